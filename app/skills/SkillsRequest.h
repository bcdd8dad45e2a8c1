#pragma once

#include "client/api/Record.h"

#include <functional>
#include <memory>

class ChatList;
class Clock;
class QWidget;
class ServerPage;
class VudiAPI;

// What the skills, routines and team-management screens are built from: the account's client,
// its lists (projects, computers, whether Voda is on), the signed-in account, the clock new
// routines are timed by, and the page sheet the screens open server pages in. Built from the
// workspace in one place (SkillScreens.cpp).
struct SkillsRequest
{
    std::shared_ptr<VudiAPI> api;
    ChatList& chatList;
    // The signed-in account as it stands.
    std::function<Record()> account;
    Clock& clock;
    // Shows a server page in a page sheet over `over`; `closed` runs once it has closed.
    std::function<void(const ServerPage& page, QWidget* over, std::function<void()> closed)>
        showPage;
};
