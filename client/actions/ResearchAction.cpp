/*
 * Turns one research action into the request that carries it out. Each factory stores the values
 * its kind needs, and change() picks the builder by kind: connection and link requests use fixed
 * paths, while the run requests take their path from the run's id. Input is checked with require
 * before a request is built, and the code after it relies on the condition holding, for example by
 * dereferencing an optional without a second test. The same file turns a typed address into a bare
 * origin and a run's state into a label.
 */
#include "client/actions/ResearchAction.h"

#include "client/actions/ActionKit.h"
#include "client/text/TextRules.h"

#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <algorithm>

using ActionKit::require;

namespace {

constexpr qsizetype maxTitle = 200;
constexpr qsizetype maxObjective = 8'000;
constexpr qsizetype maxPublished = 10;
constexpr int httpsPort = 443;

const QString accepted()
{
    return QStringLiteral("accepted");
}

bool isOptionKey(const QString& key)
{
    static const QSet<QString> keys{QStringLiteral("harness"),     QStringLiteral("model"),
                                    QStringLiteral("concurrency"), QStringLiteral("windowStart"),
                                    QStringLiteral("windowEnd"),   QStringLiteral("timeZone")};
    return keys.contains(key);
}

// QUrl folds "https://@host" into no user at all, so the authority is looked at as typed.
bool hasUserInfo(const QString& address)
{
    const QString rest = address.mid(address.indexOf(QLatin1String("://")) + 3);
    qsizetype end = rest.size();
    for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0)
            end = std::min(end, at);
    }
    return rest.left(end).contains(QLatin1Char('@'));
}

// One criterion per line, without the spaces and tabs around it; blank lines drop out.
QJsonArray criteria(const QString& acceptance)
{
    QJsonArray result;
    for (const QString& line : acceptance.split(QLatin1Char('\n'))) {
        const QString criterion = TextRules::trimmedSpacesAndTabs(line);
        if (!criterion.isEmpty())
            result.append(criterion);
    }
    return result;
}

bool within(const QString& text, qsizetype most)
{
    // Length is counted in user-perceived characters, not UTF-16 units, so an emoji made of
    // several units counts once. The lower bound makes empty text fail.
    const qsizetype length = TextRules::graphemeCount(text);
    return length >= 1 && length <= most;
}

} // namespace

ResearchAction ResearchAction::connect(QString url, QString key)
{
    ResearchAction action(Kind::Connect);
    action.m_url = std::move(url);
    action.m_key = std::move(key);
    return action;
}

ResearchAction ResearchAction::enable(bool on)
{
    ResearchAction action(Kind::Enable);
    action.m_on = on;
    return action;
}

ResearchAction ResearchAction::options(QJsonObject options)
{
    ResearchAction action(Kind::Options);
    action.m_options = std::move(options);
    return action;
}

ResearchAction ResearchAction::link(QString slug, std::optional<QString> project)
{
    ResearchAction action(Kind::Link);
    action.m_slug = std::move(slug);
    action.m_project = std::move(project);
    return action;
}

ResearchAction ResearchAction::follow(QString title, QString objective, QString acceptance)
{
    ResearchAction action(Kind::Follow);
    action.m_title = std::move(title);
    action.m_objective = std::move(objective);
    action.m_acceptance = std::move(acceptance);
    return action;
}

ResearchAction ResearchAction::publish(QStringList paths)
{
    ResearchAction action(Kind::Publish);
    action.m_paths = std::move(paths);
    return action;
}

ResearchAction ResearchAction::test()
{
    return ResearchAction(Kind::Test);
}

ResearchAction ResearchAction::disconnect()
{
    return ResearchAction(Kind::Disconnect);
}

ResearchAction ResearchAction::stop()
{
    return ResearchAction(Kind::Stop);
}

Change ResearchAction::change(const Record& run) const
{
    const QString connection = QStringLiteral("/api/research/connection");
    switch (m_kind) {
    case Kind::Connect:
        return connectChange();
    case Kind::Enable:
        return Change::patch(connection, QJsonObject{{QStringLiteral("enabled"), m_on}});
    case Kind::Options:
        return optionsChange();
    case Kind::Link:
        return linkChange();
    case Kind::Test:
        return Change::post(connection + QStringLiteral("/test"));
    case Kind::Disconnect:
        return Change::remove(connection);
    // These three share the run's path and the check of its id, so they are sorted out further in
    // runChange(). Nothing above this point reads the run.
    case Kind::Follow:
    case Kind::Publish:
    case Kind::Stop:
        return runChange(run);
    }
    Q_UNREACHABLE();
}

Change ResearchAction::connectChange() const
{
    const std::optional<QString> origin = vantryOrigin(m_url);
    require(origin.has_value(),
            QStringLiteral("Use your Vantry's HTTPS address, such as https://vantry.example.com."));
    // Trimming comes before the emptiness test, so a key of nothing but spaces is refused, and the
    // trimmed key is the one sent.
    const QString key = TextRules::trimmed(m_key);
    require(!key.isEmpty(), QStringLiteral("Enter the API key from Vantry \u2192 Agents."));
    return Change::put(
        QStringLiteral("/api/research/connection"),
        QJsonObject{{QStringLiteral("url"), *origin}, {QStringLiteral("apiKey"), key}});
}

Change ResearchAction::optionsChange() const
{
    const QStringList keys = m_options.keys();
    // all_of accepts an empty list, hence the separate emptiness test. One unknown key refuses the
    // whole set; it is not dropped silently.
    require(!keys.isEmpty() && std::all_of(keys.begin(), keys.end(), isOptionKey),
            QStringLiteral("Invalid research options."));
    const Record options(m_options);
    // A count given some other way is the server's to judge.
    const std::optional<qint64> concurrency =
        ActionKit::wholeNumber(options, QStringLiteral("concurrency"));
    require(!concurrency || (*concurrency >= 1 && *concurrency <= 6),
            QStringLiteral("Choose 1 to 6 runs at once."));
    // Comparing the two emptiness results accepts both set or both empty, and refuses a start
    // without an end or the reverse.
    require(options.text(QStringLiteral("windowStart")).isEmpty() ==
                options.text(QStringLiteral("windowEnd")).isEmpty(),
            QStringLiteral("Set both hours, or leave both empty."));
    return Change::patch(QStringLiteral("/api/research/connection"), m_options);
}

Change ResearchAction::linkChange() const
{
    // Anchoring makes the pattern cover the whole slug; without it, a valid stretch inside a bad
    // slug would be enough. The length comes to 2 to 64 characters, so "a" and "-ab" are refused.
    static const QRegularExpression slugPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z0-9][a-z0-9-]{1,63}")));
    require(slugPattern.match(m_slug).hasMatch(),
            QStringLiteral("Enter the Vantry project's slug."));
    require(!m_project || TextRules::isUuid(*m_project), QStringLiteral("Choose a project."));
    // An absent project is sent as an explicit null under "projectId", not left out of the body.
    return Change::put(
        QStringLiteral("/api/research/link"),
        QJsonObject{{QStringLiteral("slug"), m_slug},
                    {QStringLiteral("projectId"),
                     m_project ? QJsonValue(*m_project) : QJsonValue(QJsonValue::Null)}});
}

Change ResearchAction::runChange(const Record& run) const
{
    // The id is checked before any rule of the single kinds, so a run with a malformed id gets
    // "Reload research." whatever its state or outcome.
    const QString path =
        QStringLiteral("/api/research/") +
        ActionKit::uuidSegment(run.text(QStringLiteral("id")), QStringLiteral("Reload research."));
    switch (m_kind) {
    case Kind::Follow:
        require(run.text(QStringLiteral("outcome")) == accepted(),
                QStringLiteral("Only accepted research can be continued."));
        return followChange(path);
    case Kind::Publish: {
        // A run that already lists published paths cannot publish again, even with other files.
        require(run.text(QStringLiteral("outcome")) == accepted() &&
                    run.strings(QStringLiteral("publishedPaths")).isEmpty(),
                QStringLiteral("This run can no longer publish."));
        // The set collapses equal paths, so "a", "a", "b" gives 2 against 3 and is refused. Paths
        // are compared as plain strings: "a" and "./a" count as two.
        const qsizetype distinct = QSet<QString>(m_paths.begin(), m_paths.end()).size();
        require(!m_paths.isEmpty() && m_paths.size() <= maxPublished && distinct == m_paths.size(),
                QStringLiteral("Choose up to 10 files."));
        return Change::post(
            path + QStringLiteral("/publish"),
            QJsonObject{{QStringLiteral("paths"), QJsonArray::fromStringList(m_paths)}});
    }
    case Kind::Stop:
        // A run that is "ending" may still be asked to stop; "ended" is the one state refused
        // here.
        require(run.text(QStringLiteral("state")) != QLatin1String("ended"),
                QStringLiteral("This run has ended."));
        return Change::post(path + QStringLiteral("/stop"));
    // change() passes on only Follow, Publish and Stop. The other kinds are listed so that the
    // switch names every value of the enum.
    case Kind::Connect:
    case Kind::Enable:
    case Kind::Options:
    case Kind::Link:
    case Kind::Test:
    case Kind::Disconnect:
        break;
    }
    Q_UNREACHABLE();
}

Change ResearchAction::followChange(const QString& path) const
{
    const QJsonArray acceptance = criteria(m_acceptance);
    const QString title = TextRules::trimmed(m_title);
    const QString objective = TextRules::trimmed(m_objective);
    // The limits apply to the trimmed texts, which are also the ones sent. Acceptance text made of
    // blank lines yields an empty array and is refused here.
    require(within(title, maxTitle) && within(objective, maxObjective) && !acceptance.isEmpty(),
            QStringLiteral("Enter a title, what to add and at least one acceptance criterion."));
    return Change::post(path + QStringLiteral("/continue"),
                        QJsonObject{{QStringLiteral("title"), title},
                                    {QStringLiteral("objective"), objective},
                                    {QStringLiteral("acceptance"), acceptance}});
}

std::optional<QString> ResearchAction::vantryOrigin(const QString& typed)
{
    static const QRegularExpression scheme(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*://"));
    const QString trimmed = TextRules::trimmed(typed);
    if (trimmed.isEmpty())
        return std::nullopt;
    const QString address =
        scheme.match(trimmed).hasMatch() ? trimmed : QStringLiteral("https://") + trimmed;
    // Strict mode makes a malformed address invalid, where the tolerant mode would try to repair
    // it.
    const QUrl url(address, QUrl::StrictMode);
    const QString path = url.path();
    // A single "/" is the one path accepted. hasQuery() and hasFragment() are true even for a bare
    // "?" or "#", so those are refused as well.
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https") ||
        url.host().isEmpty() || hasUserInfo(address) || !url.userInfo().isEmpty() ||
        url.hasQuery() || url.hasFragment() || (!path.isEmpty() && path != QLatin1String("/")))
        return std::nullopt;

    // Building a new URL from the host and port means no other part of the typed address can reach
    // the result. The encoded host turns an international name into its ASCII form.
    QUrl origin;
    origin.setScheme(QStringLiteral("https"));
    origin.setHost(url.host(QUrl::FullyEncoded).toLower(), QUrl::StrictMode);
    // port() is -1 when none was typed, and setting -1 leaves the port unset, so an address
    // without a port and one with 443 give the same origin.
    if (url.port() != httpsPort)
        origin.setPort(url.port());
    if (!origin.isValid() || origin.host().isEmpty())
        return std::nullopt;
    return origin.toString(QUrl::FullyEncoded);
}

QString ResearchAction::state(const Record& run)
{
    const QString state = run.text(QStringLiteral("state"));
    if (state == QLatin1String("ending"))
        return QStringLiteral("Finishing");
    // Any state other than "ending" and "ended", an empty or unknown one included, reads as
    // running. The outcome matters only from here on.
    if (state != QLatin1String("ended"))
        return QStringLiteral("Running");
    static const QHash<QString, QString> outcomes{
        {QStringLiteral("review"), QStringLiteral("Awaiting review")},
        {QStringLiteral("question"), QStringLiteral("Owner question")},
        {QStringLiteral("accepted"), QStringLiteral("Accepted")},
        {QStringLiteral("failed"), QStringLiteral("Stopped")},
        {QStringLiteral("ended"), QStringLiteral("Ended")},
    };
    const QString outcome = run.text(QStringLiteral("outcome"));
    if (outcome.isEmpty())
        return QStringLiteral("Ended");
    // An outcome the table does not know is shown as it came, so a new value still gets a label.
    return outcomes.value(outcome, outcome);
}
