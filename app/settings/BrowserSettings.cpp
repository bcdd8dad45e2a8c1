/*
 * Shows two account flags and saves a change to either one. Reads go straight to the account,
 * while set() wraps a one-key change as work for the shared activity. Account updates and the
 * activity's busy, problem and done signals all leave as changed(), so a view needs only that one
 * signal.
 */
#include "app/settings/BrowserSettings.h"

#include "client/actions/AccountChange.h"

#include <QJsonObject>

namespace {

QString saved()
{
    return QStringLiteral("Saved");
}

} // namespace

BrowserSettings::BrowserSettings(SettingsRequest context, QObject* parent)
    : QObject(parent), m_context(std::move(context))
{
    connect(&m_activity, &ScreenActivity::busyChanged, this, &BrowserSettings::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &BrowserSettings::changed);
    connect(&m_activity, &ScreenActivity::doneChanged, this, &BrowserSettings::changed);
    m_context.watchAccount(this, [this] { Q_EMIT changed(); });
}

const QList<BrowserSettings::Toggle>& BrowserSettings::toggles()
{
    // The order matters to the page, which matches its check boxes to this list by index.
    static const QList<Toggle> all{
        {QStringLiteral("chromePersistenceDefault"),
         QStringLiteral("Keep Chrome logins in new private chats"),
         QStringLiteral("Cookies and site storage survive when a workspace sleeps or restarts. "
                        "Each chat can change it.")},
        {QStringLiteral("projectChromePersistenceDefault"),
         QStringLiteral("Share Chrome logins in new projects"),
         QStringLiteral("All chats in the project share them, so members can use saved logins. "
                        "Each project can change it.")},
    };
    return all;
}

bool BrowserSettings::value(const QString& key) const
{
    return m_context.account().flag(key);
}

QCoro::Task<void> BrowserSettings::set(QString key, bool on)
{
    const QJsonObject changes{{key, on}};
    // The work holds its own copies of the save function and the changes, so it does not reach
    // back into this object.
    const auto saveAccount = m_context.saveAccount;
    const ScreenActivity::Work work = [changes, saveAccount]() -> QCoro::Task<void> {
        const Change change = AccountChange::me(changes);
        return saveAccount(change);
    };
    const std::optional<QString> success = saved();
    co_await m_activity.run(ScreenActivity::Keep::nothing, success, work);
}
