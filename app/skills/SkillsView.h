#pragma once

#include "app/kit/NewestLoad.h"
#include "app/kit/ScreenActivity.h"
#include "client/api/Record.h"

#include <QList>
#include <QObject>
#include <memory>
#include <optional>
#include <qcorotask.h>

class ChatList;
class VudiAPI;

// "Learned skills": the personal skills and the project skills the person can see, filtered by
// scope, each with its place and state.
class SkillsView : public QObject
{
    Q_OBJECT

public:
    SkillsView(std::shared_ptr<VudiAPI> api, ChatList& chatList, QObject* parent = nullptr);

    ScreenActivity& activity() { return m_activity; }
    // None until the first load succeeds.
    const std::optional<QList<Record>>& skills() const { return m_skills; }
    // "all", "personal" or a project's id.
    const QString& scope() const { return m_scope; }
    void setScope(const QString& scope);
    // The projects offered as scopes, in the workspace's order.
    QList<Record> projects() const;
    // The skills of the scope, in the server's order.
    QList<Record> shown() const;

    QString place(const Record& skill) const;
    // The place, then the description when there is one.
    QString caption(const Record& skill) const;
    static bool awaitsReview(const Record& skill);
    static QString stateWord(const Record& skill);

    void reload();
    // A failure keeps the skills shown. Never throws.
    QCoro::Task<void> load();

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<VudiAPI> m_api;
    ChatList& m_chatList;
    ScreenActivity m_activity{ScreenActivity::WhileBusy::overlap};
    NewestLoad m_loads;
    std::optional<QList<Record>> m_skills;
    QString m_scope = QStringLiteral("all");
};
