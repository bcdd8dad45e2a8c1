#pragma once

#include <QWidget>

class GroupConversation;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The composer at the bottom of a group conversation: the agent-mode line, the reply and file
// chips, "Attach file", the message field and "Send".
class GroupComposerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit GroupComposerWidget(GroupConversation& conversation, QWidget* parent = nullptr);

private:
    void redraw();
    void chooseFile();

    GroupConversation& m_conversation;
    QLabel* m_caption;
    QPushButton* m_reply;
    QPushButton* m_staged;
    QToolButton* m_attach;
    QPlainTextEdit* m_text;
    QToolButton* m_send;
};
