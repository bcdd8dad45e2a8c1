#pragma once

#include "client/actions/DeviceAction.h"
#include "client/api/Record.h"

#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

class ChatList;
class VudiAPI;

// The settings page of one computer: rename it, stop all its work, or remove it. It shows the
// record the list opened it with until a rename brings a newer one; its folders follow the
// account's lists. Failures stay on the page's own problem line, a 401 included.
class DeviceDetail : public QObject
{
    Q_OBJECT

public:
    DeviceDetail(std::shared_ptr<VudiAPI> api, ChatList& list, Record initial,
                 std::function<void()> dismiss, QObject* parent = nullptr);

    // The renamed record when there is one, else the one the list gave.
    const Record& current() const { return m_device ? *m_device : m_initial; }
    QString title() const;
    QList<Record> folders() const;
    // The grants that are on, "App control" and "Tavro", joined with " · ".
    static QString grants(const Record& folder);

    const QString& name() const { return m_name; }
    void setName(const QString& name);
    // A name with something in it other than spaces, differing from the current one as typed.
    bool canRename() const;

    const std::optional<QString>& problem() const { return m_problem; }
    const std::optional<QString>& notice() const { return m_notice; }
    bool busy() const { return m_busy; }

    const std::optional<DeviceAction>& confirm() const { return m_confirm; }
    void ask(std::optional<DeviceAction> action);
    QString confirmTitle() const;
    QString stopTitle() const;
    QString removeTitle() const;

    QCoro::Task<void> act(DeviceAction action);
    void startAct(DeviceAction action);

Q_SIGNALS:
    void changed();

private:
    void apply(const DeviceAction& action, const Record& answer);
    void finish(std::optional<QString> problem);

    std::shared_ptr<VudiAPI> m_api;
    ChatList& m_list;
    Record m_initial;
    std::function<void()> m_dismiss;
    std::optional<Record> m_device;
    QString m_name;
    std::optional<QString> m_problem;
    std::optional<QString> m_notice;
    bool m_busy = false;
    std::optional<DeviceAction> m_confirm;
};
