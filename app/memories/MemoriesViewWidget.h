#pragma once

#include "app/memories/MemoriesRequest.h"

#include <QPointer>
#include <QWidget>

class MemoriesView;
class QBoxLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SheetHost;

// The memories screen as drawn: search, the activity rows, undo, the new memory, the review
// queue and the list or its matches; the edit sheet opens over the window.
class MemoriesViewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MemoriesViewWidget(MemoriesRequest context, QWidget* parent = nullptr);
    ~MemoriesViewWidget() override;

    MemoriesView& view() const { return *m_view; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    void redrawRows();
    void followEditing();

    MemoriesView* m_view;
    QLineEdit* m_search;
    QPushButton* m_undo;
    QPlainTextEdit* m_draft;
    QPushButton* m_remember;
    QGroupBox* m_reviewSection;
    QBoxLayout* m_reviewRows;
    QGroupBox* m_listSection;
    QBoxLayout* m_listRows;
    QPointer<SheetHost> m_sheet;
};
