/*
 * Plain string building: each function works from its arguments and fixed texts, and an absent
 * optional becomes an empty string or a stock phrase, so callers need not check first.
 */
#include "app/thismac/ThisMacTexts.h"

#include "app/kit/Composed.h"
#include "host/channel/VelquarinHostInfo.h"

namespace ThisMacTexts {

QString approvedBy(const HostState::Account& account)
{
    // Without a name, the joined form would begin with a bare separator.
    if (account.name.isEmpty())
        return account.email;
    return composed(QStringLiteral("%1 \u00b7 %2"), {account.name, account.email});
}

QString consentTitle(bool tavro)
{
    return tavro ? QStringLiteral("Turn on Tavro delegation?")
                 : QStringLiteral("Turn on App control?");
}

QString consentMessage(bool tavro, const QString& path, const std::optional<QString>& email)
{
    const QString consent = tavro ? QString(VelquarinHostInfo::tavroConsent)
                                  : QString(VelquarinHostInfo::appControlConsent);
    // The consent text, a blank line, then the path and the account on lines of their own; without
    // an email the last line ends after "Account: ".
    return consent + QStringLiteral("\n\n") + path + QStringLiteral("\nAccount: ") +
           email.value_or(QString());
}

QString forgetTitle(const std::optional<HostState::Folder>& folder)
{
    return QStringLiteral("Forget ") + (folder ? folder->name : QStringLiteral("this folder")) +
           QLatin1Char('?');
}

QString forgetMessage(const std::optional<HostState::Folder>& folder)
{
    return (folder ? folder->path : QString()) +
           QStringLiteral("\nYour files stay where they are.");
}

QString waiting(int questions)
{
    return QString::number(questions) + QStringLiteral(" waiting");
}

} // namespace ThisMacTexts
