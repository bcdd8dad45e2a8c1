#pragma once

#include <functional>

class QWidget;
class Workspace;

// A switch another area adds to the "Notifications" page, below the in-app alert switch
// (background alerts). Registered in the ScreenRegistry under a name; made with each page.
using NotificationSwitch = std::function<QWidget*(Workspace& workspace)>;
