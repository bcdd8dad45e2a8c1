#pragma once

#include "app/kit/ScreenActivity.h"
#include "app/projects/ProjectsRequest.h"
#include "client/actions/ProjectAction.h"

#include <QObject>
#include <qcorotask.h>

// The page of one project: its name and shared instructions, its members and skills. Every
// member may read it and leave; only the owner changes it.
class ProjectEditor : public QObject
{
    Q_OBJECT

public:
    // What a member's row offers.
    struct MemberActions
    {
        // The actions menu shows at all.
        bool menu = false;
        bool transfer = false;
        // "Remove access" for the owner, "Leave project" for anyone else.
        QString remove;
    };

    ProjectEditor(ProjectsRequest request, Record project, QObject* parent = nullptr);

    ScreenActivity& activity() { return m_activity; }
    const std::optional<QString>& problem() const { return m_activity.problem(); }
    // A change is being sent: the whole form is off.
    bool busy() const { return m_activity.busy(); }

    const Record& project() const { return m_project; }
    // Only a record saying "owner" for this very account makes the person the owner.
    bool owner() const;
    bool administrator() const;

    const QString& name() const { return m_name; }
    void setName(QString name);
    const QString& instructions() const { return m_instructions; }
    void setInstructions(QString instructions);
    const QString& email() const { return m_email; }
    void setEmail(QString email);
    const QList<Record>& members() const { return m_members; }
    const QList<Record>& skills() const { return m_skills; }

    // The member's first line: the name, or the e-mail without one.
    static QString memberName(const Record& member);
    // "Invited", or the role with each word capitalised.
    static QString memberDetail(const Record& member);
    MemberActions actions(const Record& member) const;

    QString inviteQuestion() const;
    QString transferQuestion(const Record& member) const;
    QString removeQuestion(const Record& member) const;

    // The record's name and instructions replace the fields, then members and skills load.
    void show();
    // Members, then skills; a failed members load skips the skills. Never throws.
    QCoro::Task<void> load();

    // Each sends one change; it ends even when the page has closed. Never throws.
    QCoro::Task<void> save();
    QCoro::Task<void> invite();
    QCoro::Task<void> remove(Record member);
    QCoro::Task<void> transfer(Record member);
    QCoro::Task<void> setSkill(Record skill, bool enabled);

Q_SIGNALS:
    void changed();
    // The page is done: after a save, a hand-over or leaving.
    void finished();

private:
    QCoro::Task<void> submit(ProjectAction action, bool closes);
    QCoro::Task<void> send(ProjectAction action, bool closes);

    ProjectsRequest m_request;
    Record m_project;
    ScreenActivity m_activity;
    QString m_name;
    QString m_instructions;
    QString m_email;
    QList<Record> m_members;
    QList<Record> m_skills;
};
