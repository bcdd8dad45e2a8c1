#pragma once

#include "app/keys/GitKeyView.h"

#include <QWidget>

class QBoxLayout;

// One Git key's page as drawn; its SSH connections open their form in a sheet.
class GitKeyViewWidget : public QWidget
{
    Q_OBJECT

public:
    GitKeyViewWidget(KeysRequest context, Record key, GitKeyView::Callback changed,
                     std::function<void()> leave, QWidget* parent = nullptr);

    GitKeyView& view() const { return *m_view; }

private:
    void redraw();
    void openForm(std::optional<Record> connection);
    void askDelete();

    GitKeyView* m_view;
    QWidget* m_form;
    QBoxLayout* m_connections;
};
