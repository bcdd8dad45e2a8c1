#pragma once

#include <QString>

class QMessageBox;
class QPushButton;
class QWidget;

// The question asked before an irreversible action (delete, sign out, discard), or before one
// that is only weighty (send work to someone).
struct Confirmation
{
    QMessageBox* box;
    // Cancel, not this, is the default and the escape.
    QPushButton* action;
};

// Whether the confirmed action destroys something, which its button then shows.
enum class Consequence
{
    destroys,
    proceeds
};

// Deleted when closed; wide enough that `message` reads in at most two lines and the title is
// never cut. `name` is the box's objectName, `actionName` the action button's.
Confirmation confirmation(const QString& name, const QString& title, const QString& message,
                          const QString& action, const QString& actionName, QWidget* parent,
                          Consequence consequence = Consequence::destroys);
