#pragma once

#include "client/api/Record.h"

#include <QMetaObject>
#include <QString>
#include <functional>
#include <memory>
#include <qcorotask.h>

class Alerts;
class ChatList;
class Drafts;
class QObject;
class VudiAPI;
struct Change;

// What every account settings page is built from: the server client, the account and its one
// save, the parts of the workspace the pages read, and the device's time zone. Built from the
// workspace in one place (SettingsScreens.cpp).
struct SettingsRequest
{
    std::shared_ptr<VudiAPI> api;
    std::function<Record()> account;
    // The workspace's account save: sends the change and takes the answer's "user" as the
    // account, or throws "Account update could not be verified.".
    std::function<QCoro::Task<void>(Change)> saveAccount;
    // Calls `redraw` in `receiver`'s context each time the account is replaced.
    std::function<QMetaObject::Connection(QObject* receiver, std::function<void()> redraw)>
        watchAccount;
    ChatList& chatList;
    // The in-app alert switch, and where the sheet's failed save is reported.
    Alerts& alerts;
    Drafts& drafts;
    // The IANA identifier of the device's current time zone.
    std::function<QString()> timeZone;
};
