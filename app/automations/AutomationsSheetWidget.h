#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class AutomationsViewWidget;
class ChatList;
class NavigationStack;
class Record;
class VudiAPI;

// The automations of the Tools sheet with their own navigation: the list at the root and an
// automation's page pushed over it. The list loads again whenever it shows again. Creating and
// editing go to the server's automations page (`openOnWeb`), which has the editor.
class AutomationsSheetWidget : public QWidget
{
    Q_OBJECT

public:
    AutomationsSheetWidget(std::shared_ptr<VudiAPI> api, const ChatList& chatList,
                           std::function<void()> openOnWeb, QWidget* parent = nullptr);

private:
    void openAutomation(const Record& automation);
    void push(QWidget* page, const QString& title);

    std::shared_ptr<VudiAPI> m_api;
    const ChatList& m_chatList;
    std::function<void()> m_openOnWeb;
    NavigationStack* m_stack;
    AutomationsViewWidget* m_list;
};
