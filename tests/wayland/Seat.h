#pragma once

#include <QPoint>
#include <QProcess>
#include <QString>

// A person's pointer and keyboard on the test's compositor (the wayland_seat helper), which
// reaches whatever window the compositor gives them to. Each call returns once the compositor
// has taken the input.
class Seat
{
public:
    Seat();
    ~Seat();

    // Whether the helper runs and found the compositor's virtual devices; else why not.
    bool ready() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }

    // At `place` of the output layout, whose extent is `layout`.
    void click(QPoint place, QSize layout);
    // Such as "Escape" or "ctrl+shift+n".
    void press(const QString& combo);
    // A fresh activation token from the compositor, as a launcher gets one for a start.
    QString activationToken();

private:
    QString run(const QString& command);

    QProcess m_helper;
    QString m_error;
};
