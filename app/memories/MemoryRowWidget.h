#pragma once

#include "client/api/Record.h"

#include <QWidget>

class MemoriesView;

// One memory: its text, the note of an agent's unconfirmed memory, and when it last changed;
// "Edit" and "Forget" from its context menu and from its own buttons.
class MemoryRowWidget : public QWidget
{
    Q_OBJECT

public:
    MemoryRowWidget(MemoriesView& view, Record memory, QWidget* parent = nullptr);

private:
    void showMenu(const QPoint& at);

    MemoriesView& m_view;
    Record m_memory;
};
