#pragma once

#include <QWidget>

class ClientView;
class QPushButton;

// The bar over the window that tells of a chat wanting attention: its sentence opens the chat,
// "Dismiss" drops the notice. Takes no room while there is nothing to tell.
class NoticeBarWidget : public QWidget
{
    Q_OBJECT

public:
    explicit NoticeBarWidget(ClientView& view, QWidget* parent = nullptr);

private:
    void redraw();

    ClientView& m_view;
    QPushButton* m_open;
};
