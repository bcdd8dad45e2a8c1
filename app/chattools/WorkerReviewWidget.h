#pragma once

#include "app/chattools/ChatToolsRequest.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class Problem;
class QBoxLayout;
class QComboBox;
class QGroupBox;
class QLabel;
class QMessageBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class SheetHost;
class WorkerReview;

// The worker review as drawn, a page pushed in the chat tools sheet.
class WorkerReviewWidget : public QWidget
{
    Q_OBJECT

public:
    WorkerReviewWidget(ChatToolsRequest request, Record chat, Record worker,
                       QWidget* parent = nullptr);

    WorkerReview& review() const { return *m_review; }
    QString title() const;

Q_SIGNALS:
    void titleChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    void redrawTask();
    void redrawVerification();
    void redrawChanges();
    void redrawMessages();
    void redrawComposer();
    void ask();
    void showPortal();

    WorkerReview* m_review;
    QWidget* m_page;
    Problem* m_problem;
    QProgressBar* m_progress;
    QPushButton* m_refresh;
    QBoxLayout* m_task;
    QPushButton* m_control;
    QGroupBox* m_verificationSection;
    QBoxLayout* m_verification;
    QGroupBox* m_changesSection;
    QBoxLayout* m_changes;
    QGroupBox* m_composerSection;
    QComboBox* m_kind;
    QPlainTextEdit* m_text;
    QPushButton* m_send;
    QBoxLayout* m_messages;
    QPointer<QMessageBox> m_dialog;
    QPointer<SheetHost> m_portal;
    QString m_title;
    // What the lists were last drawn from: redrawn only when it changes, so an opened check
    // stays open while the person types.
    std::optional<Record> m_drawnWorker;
    QList<Record> m_drawnChecks;
    bool m_drawnNoChecks = false;
    std::optional<QList<Record>> m_drawnChanges;
    std::optional<QList<Record>> m_drawnMessages;
};
