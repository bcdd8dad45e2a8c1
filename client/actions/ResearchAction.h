#pragma once

#include "client/api/Change.h"
#include "client/api/Record.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

// The requests of research runs and of the research notebook (Vantry) connection: connect,
// switch on or off, set options, link a project, test, disconnect; and on a run: queue a
// follow-up, publish result files or stop it.
class ResearchAction
{
public:
    // `url` and `key` as typed.
    static ResearchAction connect(QString url, QString key);
    static ResearchAction enable(bool on);
    // Only "harness", "model", "concurrency", "windowStart", "windowEnd" and "timeZone".
    static ResearchAction options(QJsonObject options);
    // `project` absent links the Vantry project to none of the person's projects.
    static ResearchAction link(QString slug, std::optional<QString> project);
    // `acceptance` holds one acceptance criterion per line.
    static ResearchAction follow(QString title, QString objective, QString acceptance);
    static ResearchAction publish(QStringList paths);
    static ResearchAction test();
    static ResearchAction disconnect();
    static ResearchAction stop();

    // `run` is read only by follow(), publish() and stop(); others may pass an empty record.
    Change change(const Record& run) const;

    // The bare HTTPS origin of a typed Vantry address, or nothing when it is not one.
    static std::optional<QString> vantryOrigin(const QString& typed);
    // The label of a run's state.
    static QString state(const Record& run);

    friend bool operator==(const ResearchAction&, const ResearchAction&) = default;

private:
    enum class Kind
    {
        Connect,
        Enable,
        Options,
        Link,
        Follow,
        Publish,
        Test,
        Disconnect,
        Stop
    };

    explicit ResearchAction(Kind kind) : m_kind(kind) {}

    Change connectChange() const;
    Change optionsChange() const;
    Change linkChange() const;
    Change runChange(const Record& run) const;
    Change followChange(const QString& path) const;

    Kind m_kind;
    QString m_url;
    QString m_key;
    QString m_slug;
    QString m_title;
    QString m_objective;
    QString m_acceptance;
    bool m_on = false;
    QJsonObject m_options;
    std::optional<QString> m_project;
    QStringList m_paths;
};
