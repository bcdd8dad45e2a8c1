/*
 * Keeps the activity e-mail settings as the last answer from the server and derives from it what
 * the page shows. The constructor loads nothing, so until reload() or load() brings an answer the
 * flags read as false and set() does nothing. A change goes from set() through the activity to
 * send(), whose answer replaces the whole record and emits changed().
 */
#include "app/settings/EmailSettings.h"

#include "app/kit/Composed.h"
#include "client/actions/AccountChange.h"
#include "client/async/TaskSlot.h"

#include <QPointer>

namespace {

QString enabledKey()
{
    return QStringLiteral("enabled");
}

QString confirmationSent()
{
    return QStringLiteral("Confirmation sent. Check your inbox.");
}

} // namespace

EmailSettings::EmailSettings(SettingsRequest context, QObject* parent)
    : QObject(parent), m_context(std::move(context))
{
    connect(&m_activity, &ScreenActivity::busyChanged, this, &EmailSettings::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &EmailSettings::changed);
    connect(&m_activity, &ScreenActivity::doneChanged, this, &EmailSettings::changed);
    m_context.watchAccount(this, [this] { Q_EMIT changed(); });
}

const QList<EmailSettings::Category>& EmailSettings::categories()
{
    static const QList<Category> all{
        {QStringLiteral("questions"), QStringLiteral("Questions and decisions"),
         QStringLiteral("Only when your input is needed.")},
        {QStringLiteral("failures"), QStringLiteral("Failures"),
         QStringLiteral("A task or chat needs attention after a failure.")},
        {QStringLiteral("completions"), QStringLiteral("Finished work"),
         QStringLiteral("Chat replies, coordinator and Tavro tasks, and research ready for "
                        "review.")},
    };
    return all;
}

// False both for a flag that is off and while no settings have been loaded.
bool EmailSettings::flag(const QString& key) const
{
    return m_prefs && m_prefs->flag(key);
}

// A pending confirmation counts as on, so the switch stays on between the request and the
// confirmed address.
bool EmailSettings::activityOn() const
{
    return flag(enabledKey()) || flag(QStringLiteral("pending"));
}

// Pending turns this off even when "available" is true, so the details stay closed until the
// address is confirmed.
bool EmailSettings::detailsEnabled() const
{
    return flag(QStringLiteral("available")) && !flag(QStringLiteral("pending")) &&
           !flag(QStringLiteral("unconfirmed"));
}

// Pending wins over unconfirmed: with both flags set, a confirmation is already under way and this
// is false.
bool EmailSettings::showsConfirmAddress() const
{
    return flag(QStringLiteral("unconfirmed")) && !flag(QStringLiteral("pending"));
}

QString EmailSettings::footer() const
{
    return composed(
        QStringLiteral("Sent to %1. Password recovery and security emails are always sent."),
        {m_context.account().text(QStringLiteral("email"))});
}

void EmailSettings::reload()
{
    runDetached(load(), QStringLiteral("loading the activity e-mail settings"));
}

QCoro::Task<void> EmailSettings::load()
{
    const Change request = AccountChange::emailSettings();
    const std::function<void(const Record&)> take = [this](const Record& answer) {
        m_prefs = answer;
        Q_EMIT changed();
    };
    co_await m_loads.run(this, m_activity, ScreenActivity::Keep::nothing, request, m_context.api,
                         take);
}

QCoro::Task<void> EmailSettings::set(QString key, bool value, QString doneText)
{
    if (!m_prefs)
        co_return;
    // The change is built from the settings as they were when it was asked for, even if a load
    // replaces m_prefs before the work runs.
    const Record prefs = *m_prefs;
    const ScreenActivity::Work work = [this, prefs, key, value] {
        return send(prefs, key, value);
    };
    const std::optional<QString> success = doneText;
    co_await m_activity.run(ScreenActivity::Keep::nothing, success, work);
}

QCoro::Task<void> EmailSettings::setActivity(bool on)
{
    return set(enabledKey(), on, on ? confirmationSent() : QStringLiteral("Activity emails off"));
}

QCoro::Task<void> EmailSettings::confirmAddress()
{
    // Sends the same change as switching activity e-mails on, so both paths end with the same
    // message.
    return set(enabledKey(), true, confirmationSent());
}

QCoro::Task<void> EmailSettings::send(Record prefs, QString key, bool value)
{
    const Change request = AccountChange::email(prefs, key, value);
    // This local share keeps the API alive during the wait, even if this object and its context go
    // away.
    const std::shared_ptr<VudiAPI> api = m_context.api;
    QPointer<EmailSettings> self(this);
    const Record answer = co_await request.send(*api);
    // The page may be closed while the request is out; after that no member may be touched, and
    // the answer is dropped.
    if (!self)
        co_return;
    // A load started before this change must not put the old settings back.
    m_loads.supersede();
    m_prefs = answer;
    Q_EMIT changed();
}
