#pragma once

#include <QObject>

// Keeps the right mouse button from selecting in a list: a right-click on a row opens the row's
// menu (the context menu event still comes) without choosing the row.
class RightPressGuard : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
