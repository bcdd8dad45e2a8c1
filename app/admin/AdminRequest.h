#pragma once

#include <QString>
#include <functional>
#include <memory>

class AdminAccount;
class QWidget;
class VudiAPI;

// What every administration screen is built from: the server client, the signed-in account
// with its administrator rule, and the "Open on web" button of the server's own administration
// page. Built from the workspace in one place (AdminScreens.cpp).
struct AdminRequest
{
    std::shared_ptr<VudiAPI> api;
    std::shared_ptr<AdminAccount> account;
    std::function<QWidget*(QWidget* parent)> openOnWeb;
};
