#pragma once

#include "app/demo/SessionView.h"

#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class WorkspaceView;

// The screen of one offline demo session: its branch, the messages with the suggested change
// under the answer, "Suggest a test", and a composer along the bottom. Made afresh for each
// session, so nothing of one session's screen carries over to another.
class SessionViewWidget : public QWidget
{
    Q_OBJECT

public:
    SessionViewWidget(WorkspaceView& workspace, QUuid session, QWidget* parent = nullptr);

    QScrollArea* scrollArea() const { return m_scroll; }

private:
    void redraw();
    void showMessages(const VelquarinClient::Session& session);
    QWidget* block(const VelquarinClient::Session& session, qsizetype index);
    void fitComposer();
    void follow();

    SessionView m_view;
    QScrollArea* m_scroll;
    QWidget* m_column;
    QVBoxLayout* m_messages;
    QLabel* m_branch;
    QWidget* m_empty;
    QPushButton* m_suggest;
    QPlainTextEdit* m_composer;
    QToolButton* m_send;
    // The ids of the messages drawn, in order.
    QList<QUuid> m_shown;
    bool m_drawn = false;
    // The message to bring into view once the scroll range has grown for it.
    QPointer<QWidget> m_follow;
};
