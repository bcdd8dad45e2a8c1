#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QListWidget;
class QSplitter;
class QStackedWidget;
class SessionViewWidget;
class WorkspaceView;

// The offline demo screen: the sample sessions in a sidebar and the selected one beside it.
// Owns its WorkspaceView, so leaving the demo forgets everything done in it.
class WorkspaceViewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit WorkspaceViewWidget(QWidget* parent = nullptr);

    WorkspaceView& view() const { return *m_view; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void redrawSessions();
    void redrawDetail();
    void layoutColumns();

    WorkspaceView* m_view;
    QSplitter* m_split;
    QWidget* m_sidebar;
    QListWidget* m_sessions;
    QStackedWidget* m_detail;
    QWidget* m_placeholder;
    QPointer<SessionViewWidget> m_session;
};
