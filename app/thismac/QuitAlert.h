#pragma once

#include <QString>
#include <qcorotask.h>

// Asks whether to quit although a folder change was not saved.
class QuitAlert
{
public:
    virtual ~QuitAlert() = default;

    // True for "Quit Anyway", false for "Don't Quit" (and for closing the alert).
    virtual QCoro::Task<bool> quitAnyway(QString failure) = 0;

    // A modal message box, for production code.
    static QuitAlert& system();
};
