/*
 * Turns a session's config into what one agent launch needs: JSON files in its folder, an
 * environment and an argument list. The model id is resolved in one place and reused for the model
 * list, the default model, the compaction override and the command line, so these name the same
 * model. The files and the environment must be given the same port, since both point the agent at
 * the loopback gateway. The marker placed in the environment is what a later sweep searches for.
 */
#include "host/session/AgentFiles.h"

#include "client/api/JsonInteger.h"
#include "host/store/HostPaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <limits>

namespace {

const QString provider = QStringLiteral("velquarin");
const QString loopbackHosts = QStringLiteral("127.0.0.1,localhost,::1");

QString loopbackUrl(quint16 port)
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(port);
}

// Joins provider and model id, so a config without a model gives "velquarin/SmartModel". The
// prefix must equal the provider key written to "models.json".
QString modelRef(const QJsonObject& config)
{
    return provider + QLatin1Char('/') + AgentFiles::modelId(config);
}

// A config entry that names its own endpoint or credentials would send the agent past the
// loopback gateway; such entries are dropped.
bool kept(const QJsonObject& entry)
{
    // The string id is required as well, which also drops array values that are not objects: they
    // convert to an empty object without an id.
    return !entry.contains(QLatin1String("baseUrl")) && !entry.contains(QLatin1String("apiKey")) &&
           !entry.contains(QLatin1String("headers")) && entry.value(QLatin1String("id")).isString();
}

// Builds the model list from the config's usable entries and makes sure that the selected model is
// among them, even when "models" is absent or not an array.
QJsonArray modelEntries(const QJsonObject& config, const QString& model)
{
    QJsonArray entries;
    bool named = false;
    for (const QJsonValue& value : config.value(QLatin1String("models")).toArray()) {
        const QJsonObject entry = value.toObject();
        if (!kept(entry))
            continue;
        // Only kept entries count here: if the selected model's own entry was dropped for naming
        // an endpoint, the default entry below takes its place.
        named = named || entry.value(QLatin1String("id")).toString() == model;
        entries.append(entry);
    }
    if (!named) {
        entries.append(QJsonObject{
            {QStringLiteral("id"), model},
            {QStringLiteral("name"), model},
            {QStringLiteral("reasoning"), false},
            {QStringLiteral("input"), QJsonArray{QStringLiteral("text")}},
            {QStringLiteral("contextWindow"), 131072},
            {QStringLiteral("maxTokens"), 8192},
        });
    }
    const QJsonObject cost{
        {QStringLiteral("input"), 0},
        {QStringLiteral("output"), 0},
        {QStringLiteral("cacheRead"), 0},
        {QStringLiteral("cacheWrite"), 0},
    };
    // Every entry gets the zero cost, replacing one the config gave. The array hands out copies,
    // so the changed object has to be put back.
    for (qsizetype index = 0; index < entries.size(); ++index) {
        QJsonObject entry = entries.at(index).toObject();
        entry.insert(QStringLiteral("cost"), cost);
        entries.replace(index, entry);
    }
    return entries;
}

// Derives the compaction reserve from the selected model's output limit plus headroom, but never
// below the floor. A limit of 8192 gives 12288 and is raised to 32768; a limit of 64000 gives
// 68096.
qint64 reserveTokens(const QJsonArray& entries, const QString& model)
{
    constexpr qint64 floor = 32768;
    constexpr qint64 headroom = 4096;
    qint64 maxTokens = 8192;
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QLatin1String("id")).toString() != model)
            continue;
        // A "maxTokens" that does not yield an integer leaves the 8192 default in place.
        maxTokens = jsonInteger(entry.value(QLatin1String("maxTokens"))).value_or(maxTokens);
        // With duplicate ids the first entry decides.
        break;
    }
    // Checked before adding, because signed overflow is undefined behaviour; a limit this large
    // saturates instead.
    if (maxTokens > std::numeric_limits<qint64>::max() - headroom)
        return std::numeric_limits<qint64>::max();
    return std::max(floor, maxTokens + headroom);
}

QJsonObject models(const QJsonArray& entries, quint16 port, const QString& modelKey)
{
    const QJsonObject compat{
        {QStringLiteral("supportsDeveloperRole"), false},
        {QStringLiteral("supportsReasoningEffort"), false},
        {QStringLiteral("supportsStore"), false},
        {QStringLiteral("maxTokensField"), QStringLiteral("max_tokens")},
        {QStringLiteral("supportsStrictMode"), false},
    };
    // The model key is stored as this provider's "apiKey", next to the loopback address it is
    // meant for.
    const QJsonObject velquarin{
        {QStringLiteral("baseUrl"), loopbackUrl(port) + QStringLiteral("/v1")},
        {QStringLiteral("api"), QStringLiteral("openai-completions")},
        {QStringLiteral("apiKey"), modelKey},
        {QStringLiteral("compat"), compat},
        {QStringLiteral("models"), entries},
    };
    return QJsonObject{{QStringLiteral("providers"), QJsonObject{{provider, velquarin}}}};
}

// The general reserve stays at 32768, while the computed one applies through an override keyed by
// provider and model, in the same form as the command line's model reference.
QJsonObject settings(const QString& model, qint64 reserve)
{
    const QJsonObject compaction{
        {QStringLiteral("enabled"), true},
        {QStringLiteral("reserveTokens"), 32768},
        {QStringLiteral("keepRecentTokens"), 20000},
        {QStringLiteral("modelOverrides"),
         QJsonObject{{provider + QLatin1Char('/') + model,
                      QJsonObject{{QStringLiteral("reserveTokens"), reserve}}}}},
    };
    const QJsonObject retry{
        {QStringLiteral("enabled"), true},
        {QStringLiteral("maxRetries"), 180},
        {QStringLiteral("baseDelayMs"), 2000},
        {QStringLiteral("maxAgentDelayMs"), 3600000},
    };
    return QJsonObject{
        {QStringLiteral("defaultProvider"), provider},
        {QStringLiteral("defaultModel"), model},
        {QStringLiteral("defaultTools"), QJsonArray{QStringLiteral("+ls")}},
        {QStringLiteral("compaction"), compaction},
        {QStringLiteral("enableInstallTelemetry"), false},
        {QStringLiteral("defaultProjectTrust"), QStringLiteral("never")},
        {QStringLiteral("cacheWarming"), QStringLiteral("off")},
        {QStringLiteral("httpIdleTimeoutMs"), 900000},
        {QStringLiteral("retry"), retry},
    };
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Matches without regard to case, so an inherited "pi_offline" is removed as well as "PI_OFFLINE".
bool hostOwned(const QString& name)
{
    const QString upper = name.toUpper();
    return upper.startsWith(QLatin1String("VELQUARIN_")) ||
           upper.startsWith(QLatin1String("VCODE_")) || upper.startsWith(QLatin1String("PI_"));
}

} // namespace

QString AgentFiles::modelId(const QJsonObject& config)
{
    // An empty string is still a string and is returned as it is; only a missing or non-string
    // value gets the default.
    const QJsonValue model = config.value(QLatin1String("model"));
    return model.isString() ? model.toString() : QStringLiteral("SmartModel");
}

// The files are replaced one after another, not as a unit: when a later write throws, the earlier
// files already hold the new launch's content.
void AgentFiles::write(const QString& folder, const QJsonObject& config, quint16 port,
                       const QString& modelKey)
{
    const QString model = modelId(config);
    const QJsonArray entries = modelEntries(config, model);
    HostPaths::write(compact(models(entries, port, modelKey)),
                     folder + QStringLiteral("/models.json"));
    HostPaths::write(compact(settings(model, reserveTokens(entries, model))),
                     folder + QStringLiteral("/settings.json"));

    const QString appendFile = folder + QStringLiteral("/APPEND_SYSTEM.md");
    // A missing or non-string value reads as an empty string and so leads to the removal below.
    const QString appendSystem = config.value(QLatin1String("appendSystem")).toString();
    if (appendSystem.isEmpty())
        QFile::remove(appendFile);
    else
        HostPaths::write(appendSystem.toUtf8(), appendFile);
}

QProcessEnvironment AgentFiles::environment(const QProcessEnvironment& inherited,
                                            const QString& folder, quint16 port,
                                            const QString& marker)
{
    // Removal works on a copy while the loop walks the names of the untouched original. It must
    // come before the inserts below, whose "PI_" and "VELQUARIN_" names the filter would match
    // too.
    QProcessEnvironment environment = inherited;
    for (const QString& name : inherited.keys()) {
        if (hostOwned(name))
            environment.remove(name);
    }

    // An empty PATH would end the list with an empty entry, which searches the working folder.
    const QString path = environment.value(QStringLiteral("PATH"));
    // The two added folders come first and therefore win over programs of the same name further
    // along. An inherited "/usr/bin" gives "/opt/homebrew/bin:/usr/local/bin:/usr/bin".
    environment.insert(
        QStringLiteral("PATH"),
        QStringLiteral("/opt/homebrew/bin:/usr/local/bin:") +
            (path.isEmpty() ? QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin") : path));

    // The upper-case variable wins whenever it is present, even when empty; the lower-case one is
    // consulted only in its absence.
    const QString exclusions = environment.contains(QStringLiteral("NO_PROXY"))
                                   ? environment.value(QStringLiteral("NO_PROXY"))
                                   : environment.value(QStringLiteral("no_proxy"));
    const QString noProxy =
        exclusions.isEmpty() ? loopbackHosts : exclusions + QLatin1Char(',') + loopbackHosts;
    // Programs differ in which spelling they read, so both get the same value.
    environment.insert(QStringLiteral("NO_PROXY"), noProxy);
    environment.insert(QStringLiteral("no_proxy"), noProxy);

    environment.insert(QStringLiteral("PI_OFFLINE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("PI_TELEMETRY"), QStringLiteral("0"));
    environment.insert(QStringLiteral("PI_SKIP_VERSION_CHECK"), QStringLiteral("1"));
    environment.insert(QStringLiteral("PI_CODING_AGENT_DIR"), folder);
    environment.insert(QStringLiteral("VELQUARIN_API_URL"), loopbackUrl(port));
    environment.insert(QStringLiteral("VELQUARIN_HOLD_MS"), QStringLiteral("600000"));
    // The name must stay identical to the one in Sweep::needle(), which compares the full entry.
    // Child processes inherit it by default, which is how a sweep finds them too.
    environment.insert(QStringLiteral("VELQUARIN_HOST_SESSION"), marker);
    return environment;
}

// Options and their values are separate list items, so paths with spaces need no quoting. A
// "thinking" that is not a string becomes "off".
QStringList AgentFiles::arguments(const QString& entry, const QString& journal,
                                  const QJsonObject& config, const QString& extension)
{
    const QJsonValue thinking = config.value(QLatin1String("thinking"));
    return {
        entry,
        QStringLiteral("--session"),
        journal,
        QStringLiteral("--model"),
        modelRef(config),
        QStringLiteral("--thinking"),
        thinking.isString() ? thinking.toString() : QStringLiteral("off"),
        QStringLiteral("--no-approve"),
        QStringLiteral("--no-extensions"),
        QStringLiteral("-e"),
        extension,
    };
}
