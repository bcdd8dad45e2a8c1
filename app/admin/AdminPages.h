#pragma once

#include <QString>

class NavigationStack;
class QWidget;
struct AdminRequest;

// The page behind the hub's row titled `title`, new each time; pages that open pages of their
// own push them onto `stack`.
QWidget* adminPage(const QString& title, const AdminRequest& request, NavigationStack& stack);
