/*
 * Holds an edited copy of the account's preferences. `fill` loads it, the setters change it and
 * emit `changed`, and `save` compares it with the account as it is at that moment. When nothing
 * differs the sheet finishes at once; otherwise `send` saves the account and then refreshes the
 * chat list. m_saving stays set across both waits and makes canSave false, so a second save cannot
 * start meanwhile.
 */
#include "app/settings/PreferencesView.h"

#include "app/kit/ErrorText.h"
#include "app/workspace/Alerts.h"
#include "app/workspace/ChatList.h"
#include "client/actions/AccountChange.h"
#include "client/async/Cancellation.h"
#include "client/text/TextRules.h"

#include <QPointer>

namespace {

QString nameKey()
{
    return QStringLiteral("name");
}

QString helpersKey()
{
    return QStringLiteral("rururHelpers");
}

QString rururKey()
{
    return QStringLiteral("defaultRurur");
}

QString text(const Record& account, const QString& key, const QString& fallback)
{
    return account.text(key, fallback);
}

} // namespace

PreferencesView::PreferencesView(SettingsRequest context, QObject* parent)
    : QObject(parent), m_context(std::move(context))
{
    fill();
}

void PreferencesView::fill()
{
    const Record account = m_context.account();
    m_name = account.text(nameKey());
    m_mode = text(account, QStringLiteral("defaultMode"), QStringLiteral("chat"));
    m_harness = text(account, QStringLiteral("defaultHarness"), QStringLiteral("pi"));
    m_model = account.text(QStringLiteral("defaultModel"));
    m_thinking = account.text(QStringLiteral("defaultThinking"));
    m_timeZone = text(account, QStringLiteral("timeZone"), m_context.timeZone());
    m_visuals = text(account, QStringLiteral("visuals"), QStringLiteral("auto"));
    m_rurur = account.flag(rururKey());
    m_helpers = int(account.number(helpersKey()).value_or(1));
    // Needs both the model and the level, so it follows them; listeners then never see a pair that
    // does not match.
    correctThinking();
    Q_EMIT changed();
}

void PreferencesView::setName(const QString& name)
{
    m_name = name;
    Q_EMIT changed();
}

void PreferencesView::setMode(const QString& mode)
{
    m_mode = mode;
    Q_EMIT changed();
}

void PreferencesView::setHarness(const QString& harness)
{
    m_harness = harness;
    Q_EMIT changed();
}

void PreferencesView::setModel(const QString& model)
{
    m_model = model;
    // Comes before the signal, so a redraw finds a level that belongs to the new model.
    correctThinking();
    Q_EMIT changed();
}

void PreferencesView::setThinking(const QString& thinking)
{
    m_thinking = thinking;
    Q_EMIT changed();
}

void PreferencesView::useDeviceTimeZone()
{
    m_timeZone = m_context.timeZone();
    Q_EMIT changed();
}

void PreferencesView::setVisuals(const QString& visuals)
{
    m_visuals = visuals;
    Q_EMIT changed();
}

void PreferencesView::setRurur(bool rurur)
{
    m_rurur = rurur;
    Q_EMIT changed();
}

void PreferencesView::setHelpers(int helpers)
{
    m_helpers = helpers;
    Q_EMIT changed();
}

void PreferencesView::setCurrent(const QString& current)
{
    m_current = current;
    Q_EMIT changed();
}

void PreferencesView::setPassword(const QString& password)
{
    m_password = password;
    Q_EMIT changed();
}

void PreferencesView::setSignOut(bool signOut)
{
    m_signOut = signOut;
    Q_EMIT changed();
}

QStringList PreferencesView::levels() const
{
    return ModelChoices::levels(m_context.chatList.models(), m_model);
}

QList<ModelChoices::Choice> PreferencesView::modelChoices() const
{
    return ModelChoices::models(m_context.chatList.models(), m_model);
}

bool PreferencesView::canSave() const
{
    // Trimming serves only this check: a name of spaces is refused, but an accepted name is sent
    // as typed.
    if (m_saving || m_name.trimmed().isEmpty())
        return false;
    // A password change is all or nothing. With both fields empty Save is allowed; with only the
    // current password typed, the new one counts 0 characters and Save is refused. Length is
    // counted in graphemes, so an emoji made of several code points counts as one.
    const bool passwordBegun = !m_password.isEmpty() || !m_current.isEmpty();
    return !passwordBegun || (TextRules::graphemeCount(m_password) >= 10 && !m_current.isEmpty());
}

QJsonObject PreferencesView::changes(const Record& account) const
{
    QJsonObject changes;
    const std::pair<QString, QString> texts[] = {
        {nameKey(), m_name},
        {QStringLiteral("defaultMode"), m_mode},
        {QStringLiteral("defaultHarness"), m_harness},
        {QStringLiteral("defaultModel"), m_model},
        {QStringLiteral("defaultThinking"), m_thinking},
        {QStringLiteral("visuals"), m_visuals},
        {QStringLiteral("timeZone"), m_timeZone},
    };
    // An emptied field leaves the stored value alone.
    for (const auto& [key, value] : texts)
        if (!value.isEmpty() && value != account.text(key))
            changes.insert(key, value);
    if (m_rurur != account.flag(rururKey()))
        changes.insert(rururKey(), m_rurur);
    // An account without this number differs from the 1 that `fill` puts in its place, so the 1 is
    // sent.
    if (account.number(helpersKey()) != std::optional<qint64>(m_helpers))
        changes.insert(helpersKey(), m_helpers);
    // There is no stored password to compare with, so a typed one always counts as a change, and
    // its three keys go together.
    if (!m_password.isEmpty()) {
        changes.insert(QStringLiteral("currentPassword"), m_current);
        changes.insert(QStringLiteral("newPassword"), m_password);
        changes.insert(QStringLiteral("signOutDevices"), m_signOut);
    }
    return changes;
}

QCoro::Task<void> PreferencesView::save()
{
    if (!canSave())
        co_return;
    setSaving(true);
    const QJsonObject body = changes(m_context.account());
    if (body.isEmpty()) {
        // Saving ends before `finished`, because the sheet cannot be dismissed while it is busy.
        setSaving(false);
        Q_EMIT finished();
        co_return;
    }
    co_await send(body);
}

QCoro::Task<void> PreferencesView::send(QJsonObject changes)
{
    // The view can be deleted during a wait. What the waits need is held in locals, and `self` is
    // checked after each wait before a member is used.
    QPointer<PreferencesView> self(this);
    const Change change = AccountChange::preferences(changes);
    const std::function<QCoro::Task<void>(Change)> saveAccount = m_context.saveAccount;
    ChatList& chatList = m_context.chatList;
    // Keeping the exception lets one check of `self` cover both success and failure.
    std::exception_ptr failure;
    try {
        co_await saveAccount(change);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        m_problem = errorText(failure);
        setSaving(false);
        Alerts& alerts = m_context.alerts;
        // Comes last, after the sheet shows the problem and can be edited again, because reporting
        // may sign the person out.
        alerts.report(failure);
        co_return;
    }
    const Cancellation whole;
    co_await chatList.refresh(whole);
    if (!self)
        co_return;
    setSaving(false);
    Q_EMIT finished();
}

void PreferencesView::correctThinking()
{
    const QStringList offered = levels();
    // With "low" and "high" offered, "medium" becomes "low". A model without levels empties the
    // field, and `changes` skips empty texts, so the stored level is then left alone.
    if (!offered.contains(m_thinking))
        m_thinking = offered.isEmpty() ? QString() : offered.first();
}

void PreferencesView::setSaving(bool saving)
{
    m_saving = saving;
    Q_EMIT changed();
}
