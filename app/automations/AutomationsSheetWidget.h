#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AutomationsViewWidget;
class ChatList;
class Clock;
class NavigationStack;
class Record;
class VudiAPI;

// The automations of the Tools sheet with their own navigation: the list at the root, an
// automation's page pushed over it and the editor over either. The page below loads again once
// the page over it is gone.
class AutomationsSheetWidget : public QWidget
{
    Q_OBJECT

public:
    // `account` gives the signed-in account, whose zone a new automation starts in.
    AutomationsSheetWidget(std::shared_ptr<VudiAPI> api, const ChatList& chatList,
                           std::function<Record()> account, Clock& clock,
                           QWidget* parent = nullptr);

private:
    void openAutomation(const Record& automation);
    // A new automation into one of `chats` (`job` none), or an edit of `job`; `below` loads
    // again once the editor is gone.
    QWidget* openEditor(std::optional<Record> job, const QList<Record>& chats, QWidget* below);
    void push(QWidget* page, const QString& title, QWidget* below);

    std::shared_ptr<VudiAPI> m_api;
    const ChatList& m_chatList;
    std::function<Record()> m_account;
    Clock& m_clock;
    NavigationStack* m_stack;
    AutomationsViewWidget* m_list;
};
