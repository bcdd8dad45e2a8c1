#pragma once

#include "app/library/TextEditorRequest.h"

#include <QPointer>
#include <QWidget>

class Problem;
class QLabel;
class QMessageBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TextFileEditor;

// The text editor as drawn: the problem line, the notice of an unprotected save, the text, and
// "Discard…" and "Save" above it. The conflict alert and the discard question are its dialogs.
class TextFileEditorWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TextFileEditorWidget(TextEditorRequest request, QWidget* parent = nullptr);

    TextFileEditor& editor() const { return *m_editor; }

Q_SIGNALS:
    // The navigation title; it carries a bullet while the text is unsaved.
    void titleChanged(const QString& title);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    void showConflict();
    void showDiscard();

    TextFileEditor* m_editor;
    Problem* m_problem;
    QLabel* m_unprotected;
    QPlainTextEdit* m_text;
    QWidget* m_waiting;
    QPushButton* m_retry;
    QProgressBar* m_loading;
    QPushButton* m_discard;
    QPushButton* m_save;
    QPointer<QMessageBox> m_conflictBox;
    QPointer<QMessageBox> m_discardBox;
    QString m_title;
};
