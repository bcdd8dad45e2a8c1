#pragma once

// Whether the application starts when the person logs in. setEnabled throws Error with a
// sentence when the desktop's setting cannot be changed; enabled() always reads it afresh.
class LoginItem
{
public:
    virtual ~LoginItem() = default;

    virtual bool enabled() const = 0;
    virtual void setEnabled(bool on) = 0;

    // The desktop's autostart entry of this application, for production code.
    static LoginItem& system();
};
