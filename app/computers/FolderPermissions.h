#pragma once

#include "client/actions/FolderAction.h"
#include "client/api/Record.h"

#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

class ChatList;
class VudiAPI;

// One folder's section of "Project permissions": its two grants, which can only be turned off
// here, and each project's policy in it. "allow" is confirmed first; "ask" and "deny" are sent
// at once. A refused or failed change reloads the rows and keeps its message above them.
class FolderPermissions : public QObject
{
    Q_OBJECT

public:
    using Changed = std::function<QCoro::Task<void>()>;

    // `changed` runs after a grant was turned off (the page reloads its folders).
    FolderPermissions(std::shared_ptr<VudiAPI> api, ChatList& list, Record folder, QString computer,
                      Changed changed, QObject* parent = nullptr);

    const Record& folder() const { return m_folder; }
    // The same folder as the page's newest load describes it; the rows and the section's
    // problem line stay.
    void setFolder(Record folder, QString computer);
    // The header: headerPattern() filled with headerNames(), the computer's name, " / ", and
    // the folder's name.
    static QString headerPattern();
    QStringList headerNames() const;
    const std::optional<QList<Record>>& projects() const { return m_projects; }
    const std::optional<QString>& problem() const { return m_problem; }
    bool busy() const { return m_busy; }

    // "allow", "ask", "deny", in the order they are offered.
    static QStringList policies();
    static QString label(const QString& policy);
    // A row without a policy counts as "ask".
    static QString policyOf(const Record& row);

    const std::optional<FolderAction>& turnOff() const { return m_turnOff; }
    void askTurnOff(std::optional<FolderAction> action);
    QString turnOffTitle() const;
    const std::optional<Record>& allow() const { return m_allow; }
    void askAllow(std::optional<Record> row);
    QString allowTitle() const;

    QCoro::Task<void> load();
    void reload();
    // What picking `policy` in a project's picker does.
    void choose(const Record& row, const QString& policy);
    QCoro::Task<void> send(FolderAction action);
    void startSend(FolderAction action);

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<VudiAPI> m_api;
    ChatList& m_list;
    Record m_folder;
    QString m_computer;
    Changed m_changed;
    std::optional<QList<Record>> m_projects;
    std::optional<QString> m_problem;
    bool m_busy = false;
    std::optional<FolderAction> m_turnOff;
    std::optional<Record> m_allow;
    quint64 m_loads = 0;
};
