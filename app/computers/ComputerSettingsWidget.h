#pragma once

#include <QWidget>
#include <memory>
#include <optional>

class ChatList;
class NavigationStack;
class Record;
class VudiAPI;

// The connected computers of the account's settings, with their own navigation: "Your
// computers" or "Project permissions" at the root, a computer's page and a folder's permissions
// pushed over it.
class ComputerSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    enum class Root
    {
        Computers,
        Permissions
    };

    ComputerSettingsWidget(std::shared_ptr<VudiAPI> api, ChatList& list, Root root,
                           QWidget* parent = nullptr);

private:
    void openComputer(const Record& computer);
    void openPermissions(std::optional<QString> folder);

    std::shared_ptr<VudiAPI> m_api;
    ChatList& m_list;
    NavigationStack* m_stack;
};
