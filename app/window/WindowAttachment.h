#pragma once

#include <functional>

class ClientView;
class QWidget;

// What an area hangs on every signed-in main window for as long as that window lives (the
// routes of shared items and notification taps). Registered in the ScreenRegistry under a
// name; the window makes each one, in registration order, once its own parts are built.
using WindowAttachment = std::function<void(ClientView& view, QWidget& window)>;
