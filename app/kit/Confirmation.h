#pragma once

#include <QMessageBox>
#include <QString>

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

// A question with its buttons still to add: deleted when closed, its texts plain (a name in
// them is never markup or a link), wide enough that `message` reads in at most two lines and
// the title is never cut. `name` is the box's objectName. Every question of the application is
// asked in one.
QMessageBox* questionBox(const QString& name, const QString& title, const QString& message,
                         QWidget* parent, QMessageBox::Icon icon = QMessageBox::NoIcon);

// `questionBox` with the action and Cancel; `actionName` is the action button's objectName.
Confirmation confirmation(const QString& name, const QString& title, const QString& message,
                          const QString& action, const QString& actionName, QWidget* parent,
                          Consequence consequence = Consequence::destroys);
