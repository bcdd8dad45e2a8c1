/*
 * Builds the requests for the signed-in person's account as Change values. Profile fields,
 * preferences and the password all patch one path, while the activity e-mail settings are read
 * from and put back to another. The builders for profile fields, the password and an e-mail switch
 * check their input first through require, which throws, so a refused input yields no Change at
 * all.
 */
#include "client/actions/AccountChange.h"

#include "client/actions/ActionKit.h"
#include "client/api/Record.h"
#include "client/text/TextRules.h"

using ActionKit::require;

namespace AccountChange {

namespace {

// One list serves both as the check on a key and as the names written into the body, so a name
// added here is accepted and sent together.
const QStringList& switches()
{
    static const QStringList keys{QStringLiteral("enabled"), QStringLiteral("questions"),
                                  QStringLiteral("failures"), QStringLiteral("completions"),
                                  QStringLiteral("titles")};
    return keys;
}

const QString mePath = QStringLiteral("/api/auth/me");
const QString emailPath = QStringLiteral("/api/notifications/email");

} // namespace

Change me(const QJsonObject& fields)
{
    require(!fields.isEmpty(), QStringLiteral("Nothing to save."));
    // A password sent this way would skip the length and repeat checks of password().
    require(!fields.contains(QStringLiteral("currentPassword")),
            QStringLiteral("Change the password with its own form."));
    return Change::patch(mePath, fields);
}

Change password(const QString& current, const QString& newPassword, const QString& confirm,
                bool signOutDevices)
{
    require(!current.isEmpty(), QStringLiteral("Enter your current password."));
    require(TextRules::graphemeCount(newPassword) >= 10,
            QStringLiteral("Use at least 10 characters."));
    require(newPassword == confirm, QStringLiteral("The new passwords do not match."));
    return Change::patch(mePath, QJsonObject{{QStringLiteral("currentPassword"), current},
                                             {QStringLiteral("newPassword"), newPassword},
                                             {QStringLiteral("signOutDevices"), signOutDevices}});
}

Change email(const Record& settings, const QString& key, bool value)
{
    const QString unavailable = QStringLiteral("Activity emails are not set up on this server.");
    // An unknown key gets the same sentence as a server without activity emails.
    require(switches().contains(key), unavailable);
    // Flags read as the page shows them (1 and 0 too), or one switch would turn others off.
    require(settings.flag(QStringLiteral("available")), unavailable);
    // The main switch may be turned while the address still waits for confirmation.
    if (key != QLatin1String("enabled"))
        require(!settings.flag(QStringLiteral("pending")) &&
                    !settings.flag(QStringLiteral("unconfirmed")),
                QStringLiteral("Confirm your email address first."));

    // The server replaces the whole set, so every switch goes out.
    QJsonObject body;
    for (const QString& name : switches())
        body.insert(name, settings.flag(name));
    // Must follow the loop: insert replaces the value the loop wrote. Turning off "questions"
    // first writes its old true, then false; the other order would send true again.
    body.insert(key, value);
    return Change::put(emailPath, body);
}

Change preferences(const QJsonObject& fields)
{
    return Change::patch(mePath, fields);
}

Change premium()
{
    return Change::get(QStringLiteral("/api/premium"));
}

Change emailSettings()
{
    return Change::get(emailPath);
}

} // namespace AccountChange
