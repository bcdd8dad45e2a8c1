#pragma once

#include "app/conversation/FindBar.h"

#include <QWidget>

class ConversationView;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The find bar above the transcript: the search field, "k/n", previous, next, close and
// "Search earlier messages".
class FindBarWidget : public QWidget
{
    Q_OBJECT

public:
    FindBarWidget(ConversationView& screen, QWidget* parent = nullptr);

private:
    void redraw();

    ConversationView& m_screen;
    FindBar m_bar;
    QLineEdit* m_field;
    QLabel* m_count;
    QToolButton* m_previous;
    QToolButton* m_next;
    QToolButton* m_close;
    QPushButton* m_earlier;
};
