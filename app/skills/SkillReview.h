#pragma once

#include "app/kit/NewestLoad.h"
#include "app/kit/ScreenActivity.h"
#include "client/actions/SkillAction.h"
#include "client/api/Record.h"

#include <QObject>
#include <memory>
#include <optional>
#include <qcorotask.h>

class VudiAPI;

// "Review skill": one version of a learned skill, its instructions editable while it is a
// draft the person may edit, with the draft's save, activation and discard, and the switch of a
// finished skill. What is offered comes from the permission flags the server puts on the skill.
class SkillReview : public QObject
{
    Q_OBJECT

public:
    SkillReview(std::shared_ptr<VudiAPI> api, QString id, QObject* parent = nullptr);

    ScreenActivity& activity() { return m_activity; }
    bool busy() const { return m_activity.busy(); }
    const QString& id() const { return m_id; }
    // None before the first load and after a failed one.
    const std::optional<Record>& skill() const { return m_skill; }
    const QString& body() const { return m_body; }
    void setBody(const QString& body);
    bool dirty() const;
    bool canSave() const;
    bool isDraft() const;

    // "Personal · only you" or "Shared with a project", then the state.
    static QString caption(const Record& skill);

    void reload();
    // The detail and the list, together; the detail's failure is the one shown. Never throws.
    QCoro::Task<void> load();
    void startAct(SkillAction action);
    // One write, then what follows it; a refusal or failure keeps the skill and the editor's
    // text. Never throws.
    QCoro::Task<void> act(SkillAction action);

Q_SIGNALS:
    void changed();
    // The loaded text replaced the editor's.
    void bodyLoaded();
    // The draft is gone: the review closes.
    void dismissed();

private:
    void setId(const QString& id);

    std::shared_ptr<VudiAPI> m_api;
    QString m_id;
    ScreenActivity m_activity{ScreenActivity::WhileBusy::overlap};
    NewestLoad m_loads;
    std::optional<Record> m_skill;
    QString m_body;
};
