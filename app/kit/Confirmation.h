#pragma once

#include <QString>

class QMessageBox;
class QPushButton;
class QWidget;

// The question asked before an irreversible action (delete, sign out, discard).
struct Confirmation
{
    QMessageBox* box;
    // Carries the destructive role; Cancel, not this, is the default and the escape.
    QPushButton* action;
};

// Deleted when closed; wide enough that `message` reads in at most two lines and the title is
// never cut. `name` is the box's objectName, `actionName` the action button's.
Confirmation confirmation(const QString& name, const QString& title, const QString& message,
                          const QString& action, const QString& actionName, QWidget* parent);
