#pragma once

#include "app/computers/VodaContents.h"
#include "client/api/Record.h"

#include <QWidget>
#include <functional>
#include <memory>

class Alerts;
class NavigationStack;
class QPushButton;
class QVBoxLayout;
class VudiAPI;

// "Review" of a Voda session chat: its changes or its files, each opened listing pushed over
// the one before. Switching between changes and files starts over with a new load.
class FileInspectorWidget : public QWidget
{
    Q_OBJECT

public:
    FileInspectorWidget(std::shared_ptr<VudiAPI> api, Alerts& alerts, Record chat,
                        std::function<void()> dismiss, QWidget* parent = nullptr);

    void setFiles(bool files);

private:
    void rebuild();
    QWidget* listing(NavigationStack* stack, VodaContents::Kind kind, const QString& path);

    std::shared_ptr<VudiAPI> m_api;
    Alerts& m_alerts;
    Record m_chat;
    bool m_files = false;
    QPushButton* m_changesChoice;
    QPushButton* m_filesChoice;
    QVBoxLayout* m_content;
    NavigationStack* m_stack = nullptr;
};
