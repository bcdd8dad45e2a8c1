#pragma once

#include "app/conversation/VodaControlBar.h"

#include <QWidget>

class ConversationView;
class QLabel;
class QPushButton;

// The strip above a Voda session's transcript: title, connection and controller, the stop
// warning, the queue, and "Take control" / "Return control".
class VodaControlBarWidget : public QWidget
{
    Q_OBJECT

public:
    VodaControlBarWidget(ConversationView& screen, QWidget* parent = nullptr);

private:
    void redraw();

    VodaControlBar m_bar;
    QLabel* m_title;
    QLabel* m_connection;
    QLabel* m_controller;
    QLabel* m_stop;
    QLabel* m_queue;
    QPushButton* m_button;
};
