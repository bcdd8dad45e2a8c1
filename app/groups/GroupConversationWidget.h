#pragma once

#include "app/groups/GroupsRequest.h"
#include "client/api/Record.h"

#include <QList>
#include <QWidget>

class GroupConversation;
class NavigationStack;
class Problem;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class RowsInSight;

// The screen of one group chat or thread: the problem line, the messages (following the newest
// one), "Earlier messages", the composer or "Read-only group", and the menu "Group options".
// Threads and the room settings are pushed onto `stack`.
class GroupConversationWidget : public QWidget
{
    Q_OBJECT

public:
    GroupConversationWidget(GroupsRequest request, NavigationStack* stack,
                            QWidget* parent = nullptr);

    GroupConversation& conversation() const { return *m_conversation; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void followWindow();
    void redrawFeed();
    void redrawState();
    void fillOptions();
    void scrollToLatest();
    void openWeb();
    void openSettings();
    void openThread(const QString& id);
    void edit();
    void askConfirmation();
    void offerSave(const QByteArray& bytes, const QString& name);

    GroupConversation* m_conversation;
    NavigationStack* m_stack;
    Problem* m_problem;
    QProgressBar* m_progress;
    QToolButton* m_options;
    QScrollArea* m_scroll;
    // The topic and the way to earlier messages, above the messages.
    QVBoxLayout* m_head;
    RowsInSight* m_messages;
    // What the rows were made from: the rows of messages as they were stay as they are.
    Record m_rowsRoom;
    QList<Record> m_rowsMessages;
    QWidget* m_composer;
    QLabel* m_readOnly;
};
