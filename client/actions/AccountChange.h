#pragma once

#include "client/api/Change.h"

#include <QJsonObject>
#include <QString>

class Record;

// The signed-in person's own account: profile and preference fields, the password, and one
// switch of the activity e-mails.
namespace AccountChange {

// The fields go out unchanged; a password change has its own builder.
Change me(const QJsonObject& fields);
// `signOutDevices` also signs out the person's Voda devices.
Change password(const QString& current, const QString& newPassword, const QString& confirm,
                bool signOutDevices);
// `settings` is the activity e-mail settings as the server last sent them.
Change email(const Record& settings, const QString& key, bool value);
// The account settings sheet's one save: the sheet has already chosen what differs, the
// password keys included, so nothing is refused here.
Change preferences(const QJsonObject& fields);

// The person's premium model allowance and use this month.
Change premium();
// The activity e-mail settings.
Change emailSettings();

} // namespace AccountChange
