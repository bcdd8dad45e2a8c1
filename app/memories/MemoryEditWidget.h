#pragma once

#include <QWidget>

class MemoriesView;
class QPlainTextEdit;
class QPushButton;

// The "Edit memory" sheet of the memory being edited: locked while the screen is busy; a failed
// save leaves it open with its text and the problem.
class MemoryEditWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MemoryEditWidget(MemoriesView& view, QWidget* parent = nullptr);

private:
    void redraw();

    MemoriesView& m_view;
    QWidget* m_form;
    QPlainTextEdit* m_text;
    QPushButton* m_cancel;
    QPushButton* m_save;
};
