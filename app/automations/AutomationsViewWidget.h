#pragma once

#include "app/automations/AutomationsView.h"

#include <QWidget>
#include <functional>

class Problem;
class QBoxLayout;
class QLabel;
class QPushButton;

// "Automations": the lead line, the hint without destination chats, the problem line and one
// row per automation; "New automation" goes into the title bar given.
class AutomationsViewWidget : public QWidget
{
    Q_OBJECT

public:
    using Open = std::function<void(const Record& automation)>;
    using Create = std::function<void(const QList<Record>& chats)>;

    AutomationsViewWidget(std::shared_ptr<VudiAPI> api, const ChatList& chatList, Open open,
                          Create create, QWidget* toolbar = nullptr, QWidget* parent = nullptr);

    AutomationsView& view() const { return *m_view; }

private:
    void redraw();
    QWidget* row(const Record& automation);

    AutomationsView* m_view;
    Open m_open;
    QPushButton* m_create;
    QLabel* m_noChats;
    Problem* m_problem;
    QLabel* m_loading;
    QLabel* m_empty;
    QBoxLayout* m_rows;
};
