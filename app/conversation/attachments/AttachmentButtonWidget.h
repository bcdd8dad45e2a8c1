#pragma once

#include "app/conversation/attachments/AttachmentButton.h"

#include <QToolButton>

// The "Add attachment" menu button: picks a photo or a file with the desktop's file chooser and
// hands it to its AttachmentButton. Its entries follow the chat as the workspace lists it.
class AttachmentButtonWidget : public QToolButton
{
    Q_OBJECT

public:
    AttachmentButtonWidget(ChatList& chatList, Drafts& drafts, Alerts& alerts, Record chat,
                           QWidget* parent = nullptr);

    AttachmentButton& button() { return m_button; }

private:
    void redraw();
    void fillMenu();
    void pickPhoto();
    void pickFile();

    AttachmentButton m_button;
};
