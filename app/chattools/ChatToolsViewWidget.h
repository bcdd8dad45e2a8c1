/*
 * Declares the widget that shows one ChatToolsView and passes the person's input on to it. Besides
 * pointers to the widgets it updates, it keeps only what redrawing needs: the worker list last
 * drawn, the open dialogs and whether it was shown before.
 */
#pragma once

#include "app/chattools/ChatToolsRequest.h"

#include <QPointer>
#include <QWidget>

class ChatToolsView;
class NavigationStack;
class Problem;
class QBoxLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class SheetHost;

// The chat tools sheet as drawn: a list in its own navigation, from which a worker's review is
// pushed.
class ChatToolsViewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ChatToolsViewWidget(ChatToolsRequest request, QWidget* parent = nullptr);

    ChatToolsView& view() const { return *m_view; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    void redrawGoal();
    void redrawWorkers();
    void ask();
    void showPortal();
    void openWorker(const QString& chatId);

    ChatToolsView* m_view;
    NavigationStack* m_stack;
    QWidget* m_list;
    Problem* m_problem;
    QProgressBar* m_progress;
    QPushButton* m_regenerate;
    QGroupBox* m_goalSection;
    QWidget* m_summary;
    QLabel* m_objectiveLine;
    QLabel* m_status;
    QLabel* m_usage;
    QBoxLayout* m_notes;
    QPushButton* m_pauseResume;
    QPushButton* m_cancelGoal;
    QWidget* m_form;
    QPlainTextEdit* m_objective;
    QLineEdit* m_tokens;
    QLineEdit* m_turns;
    QPushButton* m_start;
    QGroupBox* m_workersSection;
    QBoxLayout* m_workers;
    // The records the present rows were built from; redrawWorkers rebuilds only when the current
    // list differs.
    QList<Record> m_shownWorkers;
    // The box deletes itself on closing, and a QPointer then turns null instead of dangling.
    QPointer<QMessageBox> m_dialog;
    QPointer<SheetHost> m_portal;
    // Set by the first showEvent, so later ones do not start another read.
    bool m_appeared = false;
};
