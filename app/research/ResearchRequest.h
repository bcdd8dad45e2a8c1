#pragma once

#include <QString>
#include <functional>
#include <memory>

class ChatList;
class Clock;
class OpenChat;
class QUrl;
class VudiAPI;

// What every research page is built from: the server client, the account's lists and the chat
// the window shows, the clock of the list's reloads, the person's browser and the device's time
// zone. Built from the workspace in one place (ResearchScreens.cpp).
struct ResearchRequest
{
    std::shared_ptr<VudiAPI> api;
    ChatList& chatList;
    OpenChat& openChat;
    Clock& clock;
    // Opens a notebook page in the person's web browser, never in the web panel.
    std::function<void(const QUrl&)> openUrl;
    // The IANA identifier of the device's current time zone.
    std::function<QString()> timeZone;
};
