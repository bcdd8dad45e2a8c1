#pragma once

#include "client/api/Record.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class AdminAccount;
class Clock;
class QWidget;
class ServerPage;
class VudiAPI;

// What the board, work item and continuous-run screens are built from: the parts of the
// signed-in workspace they use, and the project they show. Built from the workspace in one
// place (BoardScreens).
struct BoardRequest
{
    std::shared_ptr<VudiAPI> api;
    // The signed-in account as it stands now; its "id" marks the person's own requests.
    std::function<Record()> account;
    // The models a new run may use, in the server's order.
    std::function<QList<Record>()> models;
    Clock* clock = nullptr;
    // The account's administrator flag; a 403 on the continuous runs takes it away.
    std::shared_ptr<AdminAccount> admin;
    // "Open on web" for a server page, drawn in the screen's own layout.
    std::function<QWidget*(const ServerPage&, QWidget* parent)> webButton;
    QString project;
};
