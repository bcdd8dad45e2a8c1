/*
 * Turns one choice on the access screen into the request that stores it. A static function records
 * the choice together with the revision or line it was made on; change() then checks it and builds
 * a PUT, so bad values surface there and not at creation. Rule changes go through ruleChange(),
 * which checks against the same options() and confirmation() tables that describe the choices, so
 * an edit to a table alters both what can be shown and what is accepted.
 */
#include "client/actions/AccessAction.h"

#include "client/actions/ActionKit.h"

#include <QJsonArray>
#include <QTimeZone>
#include <algorithm>

using ActionKit::require;

namespace {

const QString reloadAccess()
{
    return QStringLiteral("Reload Access.");
}

QList<AccessAction::Option> list(std::initializer_list<std::pair<const char*, const char*>> rows)
{
    QList<AccessAction::Option> options;
    for (const auto& [value, label] : rows)
        options.append({QString::fromUtf8(value), QString::fromUtf8(label)});
    return options;
}

} // namespace

// Each of these three functions fills only the fields its kind reads. m_flag does double duty: the
// person's consent for a rule, the switch position for a pause. Unused fields keep their defaults,
// so equal choices compare equal.
AccessAction AccessAction::rule(Record line, QString option, bool confirmed)
{
    AccessAction action(Kind::Rule);
    action.m_line = std::move(line);
    action.m_option = std::move(option);
    action.m_flag = confirmed;
    return action;
}

AccessAction AccessAction::pause(bool paused, qint64 revision)
{
    AccessAction action(Kind::Pause);
    action.m_flag = paused;
    action.m_revision = revision;
    return action;
}

AccessAction AccessAction::retention(qint64 days, qint64 revision)
{
    AccessAction action(Kind::Retention);
    action.m_days = days;
    action.m_revision = revision;
    return action;
}

// QMap sorts by key, so walking it puts chat_read straight after chat_post, not last as written
// here.
const QMap<QString, QString>& AccessAction::titles()
{
    static const QMap<QString, QString> table{
        {QStringLiteral("chat_post"), QStringLiteral("Post in your chats")},
        {QStringLiteral("room_post"), QStringLiteral("Post in group chats")},
        {QStringLiteral("personal_share"), QStringLiteral("Include your personal material")},
        {QStringLiteral("unprompted_post"), QStringLiteral("Post things it starts on its own")},
        {QStringLiteral("other_project"), QStringLiteral("Use material from your other projects")},
        {QStringLiteral("web_content"), QStringLiteral("Act after reading web pages")},
        {QStringLiteral("voda_work"), QStringLiteral("Work on your computers")},
        {QStringLiteral("unprompted_voda"), QStringLiteral("Computer work it starts on its own")},
        {QStringLiteral("write_files"), QStringLiteral("Change project files")},
        {QStringLiteral("save_files"), QStringLiteral("Save files without your review")},
        {QStringLiteral("decide"), QStringLiteral("Decide instead of asking you")},
        {QStringLiteral("chat_read"), QStringLiteral("Read your chats")},
    };
    return table;
}

// A permission without an entry here needs no consent. The value is what ruleChange() sends in
// `confirmed`.
const QMap<QString, QString>& AccessAction::confirmation()
{
    static const QMap<QString, QString> table{
        {QStringLiteral("personal_share"), QStringLiteral("personal")},
        {QStringLiteral("unprompted_post"), QStringLiteral("unprompted")},
        {QStringLiteral("other_project"), QStringLiteral("other_project")},
        {QStringLiteral("web_content"), QStringLiteral("web")},
        {QStringLiteral("voda_work"), QStringLiteral("computer")},
        {QStringLiteral("unprompted_voda"), QStringLiteral("computer_unprompted")},
    };
    return table;
}

// An unlisted permission gets the general list. The values allowHour, allowToday and allowAlways
// are not sent as such: ruleChange() splits them into a policy and an `until`. chat_read has no
// timed choices and uses the plain allow.
QList<AccessAction::Option> AccessAction::options(const QString& permission)
{
    static const QList<Option> chatRead = list({{"allow", "On"}, {"deny", "Off"}});
    static const QList<Option> decide = list({{"ask", "Wait for me"},
                                              {"allowHour", "Decide and tell me for 1 hour"},
                                              {"allowToday", "Decide and tell me today"},
                                              {"allowAlways", "Decide and tell me"}});
    static const QList<Option> saveFiles = list({{"ask", "Ask before saving"},
                                                 {"allowHour", "Save without review for 1 hour"},
                                                 {"allowToday", "Save without review today"},
                                                 {"allowAlways", "Save without review"},
                                                 {"deny", "Don't save files"}});
    static const QList<Option> general = list({{"ask", "Ask"},
                                               {"allowHour", "Allow for 1 hour"},
                                               {"allowToday", "Allow today"},
                                               {"allowAlways", "Allow always"},
                                               {"deny", "Don't allow"}});
    if (permission == QLatin1String("chat_read"))
        return chatRead;
    if (permission == QLatin1String("decide"))
        return decide;
    if (permission == QLatin1String("save_files"))
        return saveFiles;
    return general;
}

// Consent is due when a listed permission goes from something else to an allow. For web_content,
// choosing allowToday on a line set to ask gives true; on a line already set to allow it gives
// false, so changing only the time limit asks nothing.
bool AccessAction::needsConfirmation(const Record& line, const QString& option)
{
    return option.startsWith(QLatin1String("allow")) &&
           confirmation().contains(line.text(QStringLiteral("permission"))) &&
           line.text(QStringLiteral("setting")) != QLatin1String("allow");
}

QString AccessAction::option(const Record& line)
{
    const QString setting = line.text(QStringLiteral("setting"));
    if (setting != QLatin1String("allow"))
        return setting;
    // chat_read offers allow itself, so allowAlways would match none of its options.
    if (line.text(QStringLiteral("permission")) == QLatin1String("chat_read"))
        return setting;
    // The overview does not say how long a limit was set for, so any limit shows as today.
    return line.text(QStringLiteral("expiresAt")).isEmpty() ? QStringLiteral("allowAlways")
                                                            : QStringLiteral("allowToday");
}

Change AccessAction::overview()
{
    return Change::get(QStringLiteral("/api/access"));
}

Change AccessAction::change() const
{
    return change(QTimeZone::systemTimeZone());
}

Change AccessAction::change(const QTimeZone& zone) const
{
    switch (m_kind) {
    case Kind::Rule:
        return ruleChange(zone);
    case Kind::Pause:
        return Change::put(QStringLiteral("/api/access/pause"),
                           QJsonObject{{QStringLiteral("paused"), m_flag},
                                       {QStringLiteral("expectedRevision"), m_revision}});
    case Kind::Retention:
        // Only these lengths are accepted: 14 days is refused here, before a request is built.
        require(m_days == 1 || m_days == 7 || m_days == 30,
                QStringLiteral("Choose 1, 7 or 30 days."));
        return Change::put(QStringLiteral("/api/access/files"),
                           QJsonObject{{QStringLiteral("retentionDays"), m_days},
                                       {QStringLiteral("expectedRevision"), m_revision}});
    }
    // The switch returns for each Kind; a new one needs a case of its own, or control would run
    // into undefined behaviour here.
    Q_UNREACHABLE();
}

Change AccessAction::ruleChange(const QTimeZone& zone) const
{
    const QString permission = m_line.text(QStringLiteral("permission"));
    const QList<Option> offered = options(permission);
    // inherit is accepted although no list offers it. Otherwise the option must belong to this
    // very permission: allowHour passes for save_files but not for chat_read, and deny fails for
    // decide.
    require(m_option == QLatin1String("inherit") ||
                std::any_of(offered.begin(), offered.end(),
                            [&](const Option& option) { return option.value == m_option; }),
            reloadAccess());
    const std::optional<qint64> revision =
        ActionKit::wholeNumber(m_line, QStringLiteral("revision"));
    // A missing revision is refused, not replaced by a default. The dereference below relies on
    // require() not returning when its condition is false.
    require(revision.has_value(), reloadAccess());

    QJsonObject body{{QStringLiteral("permission"), permission},
                     {QStringLiteral("scope"),
                      QJsonObject{{QStringLiteral("level"), QStringLiteral("account")}}},
                     {QStringLiteral("expectedRevision"), *revision}};
    // Keeps the two fields together, so that an allow built here carries an `until`.
    const auto allowUntil = [&](const QString& until) {
        body.insert(QStringLiteral("policy"), QStringLiteral("allow"));
        body.insert(QStringLiteral("until"), until);
    };
    if (m_option == QLatin1String("allowHour") || m_option == QLatin1String("allowToday")) {
        allowUntil(m_option == QLatin1String("allowHour") ? QStringLiteral("hour")
                                                          : QStringLiteral("today"));
        // For example, allowToday in Europe/Paris gives policy allow, until today and timeZone
        // Europe/Paris.
        body.insert(QStringLiteral("timeZone"), QString::fromUtf8(zone.id()));
    } else if (m_option == QLatin1String("allowAlways") || m_option == QLatin1String("allow")) {
        // Plain allow is chat_read switched on, which has no end, just like allowAlways.
        allowUntil(QStringLiteral("forever"));
    } else {
        // ask, deny and inherit remain, and are policies as they stand.
        body.insert(QStringLiteral("policy"), m_option);
    }

    // Consent is sent only where it is needed: voda_work going from ask to allowHour is refused
    // without it, and with it `confirmed` becomes ["computer"]. A flag set needlessly is not sent.
    if (needsConfirmation(m_line, m_option)) {
        require(m_flag, QStringLiteral("Confirm this first."));
        body.insert(QStringLiteral("confirmed"), QJsonArray{confirmation().value(permission)});
    }
    return Change::put(QStringLiteral("/api/access/rule"), body);
}
