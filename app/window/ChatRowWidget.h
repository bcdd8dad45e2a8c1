#pragma once

#include "app/window/ChatRow.h"

#include <QWidget>

class ClampedLabel;
class QLabel;

// The two lines of one chat in the sidebar's list. A row is shown again in place when its chat
// changes, and takes its colours from the palette whenever it changes: on the list, or on the
// selection while the row is the open chat.
class ChatRowWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ChatRowWidget(QWidget* parent);

    void setRow(const ChatRow& row);
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void recolour();
    void drawDot();

    bool m_selected = false;
    QLabel* m_pin;
    QLabel* m_unread;
    ClampedLabel* m_title;
    QLabel* m_kind;
    QLabel* m_draft;
    ClampedLabel* m_subtitle;
    QLabel* m_status;
    QString m_symbol;
};
