#pragma once

#include <functional>

class QWidget;

// Whether the application is in front, as the background alert check asks: one of its windows
// is on screen, not minimised, and holds the desktop's focus. Qt's application state is no
// answer on X, where it stays "active" with every window hidden and another program focused.
class ApplicationFront
{
public:
    // The application's window that holds the desktop's focus; none while another program
    // holds it.
    using Focus = std::function<const QWidget*()>;

    // The focus as Qt reports it, unless `focus` is given.
    explicit ApplicationFront(Focus focus = {});

    bool operator()() const;

private:
    Focus m_focus;
};
