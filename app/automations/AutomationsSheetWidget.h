#pragma once

#include <QWidget>
#include <memory>

class AutomationsViewWidget;
class ChatList;
class NavigationStack;
class Record;
class VudiAPI;

// The automations of the Tools sheet with their own navigation: the list at the root, an
// automation's page and the editor pushed over it. The list loads again whenever it shows
// again.
class AutomationsSheetWidget : public QWidget
{
    Q_OBJECT

public:
    AutomationsSheetWidget(std::shared_ptr<VudiAPI> api, const ChatList& chatList,
                           QWidget* parent = nullptr);

private:
    void openAutomation(const Record& automation);
    void push(QWidget* page, const QString& title);

    std::shared_ptr<VudiAPI> m_api;
    const ChatList& m_chatList;
    NavigationStack* m_stack;
    AutomationsViewWidget* m_list;
};
