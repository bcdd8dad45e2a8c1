/*
 * Builds the requests that create, control and delete a project's runs. The factories fill only
 * the fields of their kind and leave the checks to change(), which passes a create on to
 * createChange() and holds the other kinds against the run's record. controls() maps a run's state
 * to the words it permits; change() asks it again, so a word the run has stopped offering is
 * refused.
 */
#include "client/actions/ContinuousAction.h"

#include "client/actions/ActionKit.h"
#include "client/api/Record.h"
#include "client/text/TextRules.h"

using ActionKit::require;

namespace {

constexpr qsizetype maxTaskLength = 16'000;
constexpr qsizetype maxTitleLength = 120;
// In minutes, like longestRun, and both ends are allowed: 10 passes, 9 does not.
constexpr qint64 shortestRun = 10;
constexpr qint64 longestRun = 44'640; // 31 days

} // namespace

ContinuousAction ContinuousAction::create(QString task, QString title, QString model,
                                          qint64 minutes, bool start)
{
    ContinuousAction action(Kind::Create);
    action.m_task = std::move(task);
    action.m_title = std::move(title);
    action.m_model = std::move(model);
    action.m_minutes = minutes;
    action.m_start = start;
    return action;
}

ContinuousAction ContinuousAction::control(QString word)
{
    ContinuousAction action(Kind::Control);
    action.m_word = std::move(word);
    return action;
}

ContinuousAction ContinuousAction::remove()
{
    return ContinuousAction(Kind::Remove);
}

const QList<ContinuousAction::Duration>& ContinuousAction::durations()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QList<Duration> table{
        {60, QStringLiteral("1 hour")},   {180, QStringLiteral("3 hours")},
        {480, QStringLiteral("8 hours")}, {1440, QStringLiteral("1 day")},
        {4320, QStringLiteral("3 days")},
    };
    return table;
}

QStringList ContinuousAction::controls(const Record& run)
{
    // Without this flag the list is empty, which makes change() refuse deletion as well as
    // control.
    if (!ActionKit::isTrue(run, QStringLiteral("canControl")))
        return {};
    const QString state = run.text(QStringLiteral("state"));
    // Has to come before the general "waiting" case below, which would offer a stalled run pause
    // in place of retry.
    if (state == QLatin1String("waiting") &&
        run.text(QStringLiteral("waitingReason")) == QLatin1String("stalled"))
        return QStringList{QStringLiteral("retry"), QStringLiteral("stop")};
    if (state == QLatin1String("draft"))
        return QStringList{QStringLiteral("start"), QStringLiteral("delete")};
    if (state == QLatin1String("running") || state == QLatin1String("waiting"))
        return QStringList{QStringLiteral("pause"), QStringLiteral("stop")};
    if (state == QLatin1String("paused"))
        return QStringList{QStringLiteral("resume"), QStringLiteral("stop")};
    if (state == QLatin1String("finished"))
        return QStringList{QStringLiteral("delete")};
    // An unknown state offers nothing, so change() refuses to act on it.
    return {};
}

Change ContinuousAction::change(const QString& project, const Record& run) const
{
    const QString projectId =
        ActionKit::uuidSegment(project, QStringLiteral("Project unavailable."));
    // Returns before the run is read, so a create does not depend on what record is passed.
    if (m_kind == Kind::Create)
        return createChange(projectId);

    const QString refresh = QStringLiteral("Refresh this run and try again.");
    const QString base =
        QStringLiteral("/api/continuous/") + ActionKit::uuidSegment(run.id(), refresh);
    const std::optional<qint64> revision = ActionKit::wholeNumber(run, QStringLiteral("revision"));
    // The run must belong to the project given. A revision is required here for both remaining
    // kinds, although only a control sends it.
    require(run.text(QStringLiteral("projectId")) == project && revision, refresh);

    const QStringList offered = controls(run);
    // Only drafts and finished runs offer "delete"; a run in another state is refused here.
    if (m_kind == Kind::Remove) {
        require(offered.contains(QLatin1String("delete")),
                QStringLiteral("Stop the run before deleting it."));
        return Change::remove(base);
    }
    // A draft or finished run does offer "delete", but that goes out through remove() as a request
    // of its own; as a control word it would become a POST to a "/delete" path.
    require(offered.contains(m_word) && m_word != QLatin1String("delete"),
            QStringLiteral("This run no longer offers that."));
    // A stalled run is retried by resuming it.
    const QString pathWord = m_word == QLatin1String("retry") ? QStringLiteral("resume") : m_word;
    return Change::post(base + QLatin1Char('/') + pathWord,
                        QJsonObject{{QStringLiteral("expectedRevision"), *revision}});
}

Change ContinuousAction::createChange(const QString& project) const
{
    const QString task = TextRules::trimmed(m_task);
    const QString title = TextRules::trimmed(m_title);
    require(!task.isEmpty(), QStringLiteral("Describe the task."));
    // Both lengths are taken after trimming. An empty title passes, since the title is optional.
    require(TextRules::graphemeCount(task) <= maxTaskLength &&
                TextRules::graphemeCount(title) <= maxTitleLength,
            QStringLiteral("Use up to 16,000 characters for the task and 120 for the title."));
    require(!m_model.isEmpty(), QStringLiteral("Choose a model."));
    require(m_minutes >= shortestRun && m_minutes <= longestRun,
            QStringLiteral("Choose how long the run may work."));

    QJsonObject body{{QStringLiteral("task"), task},
                     {QStringLiteral("model"), m_model},
                     {QStringLiteral("thinking"), QStringLiteral("off")},
                     {QStringLiteral("durationMinutes"), m_minutes},
                     {QStringLiteral("start"), m_start}};
    // An empty title is left out of the body, not sent as an empty string.
    if (!title.isEmpty())
        body.insert(QStringLiteral("title"), title);
    return Change::post(QStringLiteral("/api/projects/") + project + QStringLiteral("/continuous"),
                        body);
}
