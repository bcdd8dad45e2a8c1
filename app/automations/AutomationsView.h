#pragma once

#include "client/api/Record.h"

#include <QList>
#include <QObject>
#include <memory>
#include <optional>
#include <qcorotask.h>

class ChatList;
class VudiAPI;

// "Automations": every automation the person may see as of the last load, in the server's
// order, and the chats prompts may be sent into. A failed load keeps the rows shown.
class AutomationsView : public QObject
{
    Q_OBJECT

public:
    AutomationsView(std::shared_ptr<VudiAPI> api, const ChatList& chatList,
                    QObject* parent = nullptr);

    // Nothing until the first successful load.
    const std::optional<QList<Record>>& jobs() const { return m_jobs; }
    const std::optional<QString>& problem() const { return m_problem; }
    bool loading() const { return !m_jobs && !m_problem; }

    // The destination chats: the account's chats in their order, leaving out Voda sessions and
    // the chats of continuous runs.
    QList<Record> chats() const;
    // The title of the automation's chat among all the account's chats; "Chat" when not listed.
    QString chatTitle(const Record& automation) const;

    // Only the newest load writes its outcome.
    QCoro::Task<void> load();
    void reload();
    // Sends the switch's new value; the row keeps the stored one until the reload after it.
    void toggle(const Record& automation, bool on);
    // The switch's request and, once the server took it, a reload.
    QCoro::Task<void> setEnabled(Record automation, bool on);

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<VudiAPI> m_api;
    const ChatList& m_chatList;
    std::optional<QList<Record>> m_jobs;
    std::optional<QString> m_problem;
    quint64 m_loads = 0;
};
