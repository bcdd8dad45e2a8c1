#pragma once

#include "client/api/Record.h"

#include <QWidget>
#include <vector>

class GroupConversation;

// The row of one group message: deleted, a service event, or the sender's post with its
// quote, body, files and thread, and its action menu ("message-actions").
class MessageRowWidget : public QWidget
{
    Q_OBJECT

public:
    MessageRowWidget(GroupConversation& conversation, Record message, QWidget* parent = nullptr);

private:
    void buildPost();
    QWidget* header();
    QWidget* actionMenu();
    void followBusy();

    GroupConversation& m_conversation;
    Record m_message;
    // The controls that wait while an action of the conversation runs.
    std::vector<QWidget*> m_idleOnly;
};
