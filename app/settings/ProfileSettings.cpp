/*
 * Holds what the profile page edits and shows: the typed name and passwords, the last premium
 * answer and the two saves. Setters store a value and emit changed(), on which a view reads the
 * getters again. show() refills the name and starts a load, whose answer arrives later through
 * fetch(). Both saves run through m_activity, so their busy, problem and done states reach the
 * view by the same signal.
 */
#include "app/settings/ProfileSettings.h"

#include "app/kit/Dollars.h"
#include "app/kit/Words.h"
#include "app/workspace/ChatList.h"
#include "client/actions/AccountChange.h"
#include "client/async/TaskSlot.h"

#include <QJsonObject>
#include <QPointer>

namespace {

QString nameKey()
{
    return QStringLiteral("name");
}

QString nameSaved()
{
    return QStringLiteral("Name saved");
}

QString passwordChanged()
{
    return QStringLiteral("Password changed. Your other sessions were signed out.");
}

} // namespace

ProfileSettings::ProfileSettings(SettingsRequest context, QObject* parent)
    : QObject(parent), m_context(std::move(context))
{
    connect(&m_activity, &ScreenActivity::busyChanged, this, &ProfileSettings::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &ProfileSettings::changed);
    connect(&m_activity, &ScreenActivity::doneChanged, this, &ProfileSettings::changed);
    // The email and canSaveName() read the account afresh on each call, so a replaced account only
    // needs the signal. A name being typed is left as it is.
    m_context.watchAccount(this, [this] { Q_EMIT changed(); });
}

void ProfileSettings::show()
{
    // This drops an unsaved name edit; the password fields keep their text.
    m_name = m_context.account().text(nameKey());
    Q_EMIT changed();
    // The load is not waited for, so the earlier premium answer stays on the page until the new
    // one arrives.
    runDetached(load(), QStringLiteral("loading the premium use"));
}

QCoro::Task<void> ProfileSettings::load()
{
    // The number lets the newest load win. If load 1 is still waiting when load 2 starts, its
    // answer finds m_loads at 2 and is dropped.
    const int number = ++m_loads;
    co_await fetch(number);
}

QCoro::Task<void> ProfileSettings::fetch(int number)
{
    const Change request = AccountChange::premium();
    // This copy keeps the client alive across the wait even if the page goes away meanwhile.
    const std::shared_ptr<VudiAPI> api = m_context.api;
    QPointer<ProfileSettings> self(this);
    Record answer;
    try {
        answer = co_await request.send(*api);
    } catch (...) {
        // A server without premium models simply shows no model sections.
        answer = Record();
    }
    // `self` has to be tested first, because reading m_loads touches this object. A failed newest
    // load passes too and replaces the earlier answer with an empty record.
    if (!self || number != m_loads)
        co_return;
    m_premium = answer;
    Q_EMIT changed();
}

void ProfileSettings::setName(const QString& name)
{
    m_name = name;
    Q_EMIT changed();
}

void ProfileSettings::setCurrent(const QString& current)
{
    m_current = current;
    Q_EMIT changed();
}

void ProfileSettings::setPassword(const QString& password)
{
    m_password = password;
    Q_EMIT changed();
}

void ProfileSettings::setConfirm(const QString& confirm)
{
    m_confirm = confirm;
    Q_EMIT changed();
}

void ProfileSettings::setSignOutDevices(bool signOutDevices)
{
    m_signOutDevices = signOutDevices;
    Q_EMIT changed();
}

QString ProfileSettings::email() const
{
    return m_context.account().text(QStringLiteral("email"));
}

bool ProfileSettings::canSaveName() const
{
    const QString trimmed = m_name.trimmed();
    // Compares the form that saveName() sends: with "Ann" in the account, "Ann " cannot be saved
    // and "Ann B" can.
    return !trimmed.isEmpty() && trimmed != m_context.account().text(nameKey());
}

bool ProfileSettings::canChangePassword() const
{
    // Tests only that all three are filled, without trimming. The confirmation is sent along with
    // the new password, not compared here.
    return !m_current.isEmpty() && !m_password.isEmpty() && !m_confirm.isEmpty();
}

bool ProfileSettings::showsSignOut() const
{
    return m_context.chatList.vodaEnabled() || !m_context.chatList.devices().isEmpty();
}

bool ProfileSettings::showsPremium() const
{
    return m_premium.flag(QStringLiteral("premium"));
}

QString ProfileSettings::premiumUse() const
{
    // Amounts come in millionths and in hundredths: usedMicros 2500000 gives 2.5 and limitCents
    // 2000 gives 20. A missing number counts as 0.
    const double used = double(m_premium.number(QStringLiteral("usedMicros")).value_or(0)) / 1e6;
    const double limit = double(m_premium.number(QStringLiteral("limitCents")).value_or(0)) / 100;
    return dollars(used) + QStringLiteral(" of ") + dollars(limit) + QStringLiteral(" · resets ") +
           Words::date(m_premium.text(QStringLiteral("resetsAt")));
}

QList<std::pair<QString, QString>> ProfileSettings::unavailableModels() const
{
    QList<std::pair<QString, QString>> rows;
    for (const Record& model : m_premium.records(QStringLiteral("models")))
        if (!model.flag(QStringLiteral("available")))
            rows.append({model.text(QStringLiteral("label"), model.id()),
                         model.text(QStringLiteral("reason"), QStringLiteral("Not available"))});
    return rows;
}

bool ProfileSettings::showsVerified() const
{
    // Asks whether the field is there, not what it holds: a false "verified" still shows the
    // section, as Off.
    return m_premium.fields().contains(QStringLiteral("verified"));
}

QCoro::Task<void> ProfileSettings::saveName()
{
    const QJsonObject fields{{nameKey(), m_name.trimmed()}};
    const auto saveAccount = m_context.saveAccount;
    const ScreenActivity::Work work = [fields, saveAccount]() -> QCoro::Task<void> {
        const Change change = AccountChange::me(fields);
        return saveAccount(change);
    };
    const std::optional<QString> success = nameSaved();
    co_await m_activity.run(ScreenActivity::Keep::nothing, success, work);
}

QCoro::Task<void> ProfileSettings::changePassword()
{
    const QString current = m_current;
    const QString password = m_password;
    const QString confirm = m_confirm;
    const bool signOut = m_signOutDevices;
    const auto saveAccount = m_context.saveAccount;
    // The lambda names only the locals copied above, so [=] does not capture `this`. Using a
    // member in it would tie the request to the page's lifetime.
    const ScreenActivity::Work work = [=]() -> QCoro::Task<void> {
        const Change change = AccountChange::password(current, password, confirm, signOut);
        return saveAccount(change);
    };
    QPointer<ProfileSettings> self(this);
    const std::optional<QString> success = passwordChanged();
    const ScreenActivity::Outcome outcome =
        co_await m_activity.run(ScreenActivity::Keep::nothing, success, work);
    // The page may be gone after the wait. On failure the typed passwords stay, so the user can
    // correct them and try again.
    if (!self || outcome.failure)
        co_return;
    m_current.clear();
    m_password.clear();
    m_confirm.clear();
    Q_EMIT changed();
}
