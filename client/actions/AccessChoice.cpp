/*
 * Builds the request that sets one permission for a single coworker, and the list of choices a
 * rule offers. coworker() pairs each label with a policy and, for an allow, how long it lasts; the
 * chosen one's change() checks it against the rule and the coworker's id before making a PUT. Both
 * take what they need from the rule record, including the label for inheriting and the token for
 * consent.
 */
#include "client/actions/AccessChoice.h"

#include "client/actions/ActionKit.h"
#include "client/api/Record.h"
#include "client/text/TextRules.h"

#include <QJsonArray>
#include <QTimeZone>
#include <algorithm>

using ActionKit::require;

namespace {

bool isOneOf(const QString& text, std::initializer_list<const char*> values)
{
    return std::any_of(values.begin(), values.end(),
                       [&](const char* value) { return text == QLatin1String(value); });
}

// Order matters: coworker() pairs these with its choices by position, so they must run ask, hour,
// today, forever, deny. decide leaves out the last.
QStringList labelsFor(const QString& permission)
{
    if (permission == QLatin1String("decide"))
        return {QStringLiteral("Wait for me"), QStringLiteral("Decide for 1 hour"),
                QStringLiteral("Decide today"), QStringLiteral("Always decide and tell me")};
    if (permission == QLatin1String("save_files"))
        return {QStringLiteral("Ask before saving"),
                QStringLiteral("Save without review for 1 hour"),
                QStringLiteral("Save without review today"),
                QStringLiteral("Always save without review"), QStringLiteral("Don't save files")};
    return {QStringLiteral("Ask every time"), QStringLiteral("Allow for 1 hour"),
            QStringLiteral("Allow today"), QStringLiteral("Allow always"),
            QStringLiteral("Don't allow")};
}

} // namespace

Change AccessChoice::change(const Record& rule, const QString& coworker, bool confirmed) const
{
    return change(rule, coworker, confirmed, QTimeZone::systemTimeZone());
}

Change AccessChoice::change(const Record& rule, const QString& coworker, bool confirmed,
                            const QTimeZone& zone) const
{
    const QString unavailable = QStringLiteral("This rule is not available here.");
    const QString permission = rule.text(QStringLiteral("permission"));
    require(TextRules::isUuid(coworker), unavailable);
    require(!permission.isEmpty(), unavailable);
    const QJsonValue applies = rule.fields().value(QStringLiteral("applies"));
    // Only an explicit false refuses the rule; a missing `applies`, or one that is not a boolean,
    // passes.
    require(!(applies.isBool() && !applies.toBool()), unavailable);
    require(isOneOf(policy, {"inherit", "ask", "allow", "deny"}), unavailable);

    // Where no whole number can be had, the revision counts as 0, the same as a rule not yet
    // created.
    const qint64 revision = ActionKit::wholeNumber(rule, QStringLiteral("revision")).value_or(0);
    QJsonObject body{
        {QStringLiteral("permission"), permission},
        {QStringLiteral("scope"),
         QJsonObject{{QStringLiteral("level"), QStringLiteral("coworker")}}},
        {QStringLiteral("coworker"), QJsonObject{{QStringLiteral("profileId"), coworker}}},
        {QStringLiteral("policy"), policy},
        {QStringLiteral("expectedRevision"), revision}};

    if (policy == QLatin1String("allow")) {
        // The rule itself names the token, so one without `confirm` needs no consent, and a policy
        // other than allow never does.
        const QString token = rule.text(QStringLiteral("confirm"));
        if (!token.isEmpty()) {
            require(confirmed, QStringLiteral("Confirm this choice first."));
            body.insert(QStringLiteral("confirmed"), QJsonArray{token});
        }
        // An unknown `until` is dropped without an error, leaving a bare allow.
        if (until && isOneOf(*until, {"hour", "today", "forever"})) {
            body.insert(QStringLiteral("until"), *until);
            if (*until == QLatin1String("today"))
                body.insert(QStringLiteral("timeZone"), QString::fromUtf8(zone.id()));
        }
    }

    // Revision 0 is a rule the coworker does not have yet, so it has no id to name.
    const QString ruleId = rule.text(QStringLiteral("ruleId"));
    // Revision 0 sends null even if an id is present. Revision 3 with an id sends that id; without
    // one the field is left out altogether.
    if (revision == 0)
        body.insert(QStringLiteral("ruleId"), QJsonValue::Null);
    else if (!ruleId.isEmpty())
        body.insert(QStringLiteral("ruleId"),
                    revision > 0 ? QJsonValue(ruleId) : QJsonValue(QJsonValue::Null));
    return Change::put(QStringLiteral("/api/access/rule"), body);
}

QList<AccessChoice::Labelled> AccessChoice::coworker(const Record& rule)
{
    static const QList<AccessChoice> choices{
        AccessChoice(QStringLiteral("ask")),
        AccessChoice(QStringLiteral("allow"), QStringLiteral("hour")),
        AccessChoice(QStringLiteral("allow"), QStringLiteral("today")),
        AccessChoice(QStringLiteral("allow"), QStringLiteral("forever")),
        AccessChoice(QStringLiteral("deny")),
    };
    const QStringList labels = labelsFor(rule.text(QStringLiteral("permission")));

    QList<Labelled> offered;
    const QString inherited = rule.object(QStringLiteral("inherit")).text(QStringLiteral("label"));
    // Inheriting comes first, and only when the rule says what would be inherited.
    if (!inherited.isEmpty())
        offered.append({inherited, AccessChoice(QStringLiteral("inherit"))});
    // The shorter list sets the end: decide has four labels for five choices, so i stops at 3 and
    // deny is not offered.
    for (qsizetype i = 0; i < std::min(labels.size(), choices.size()); ++i)
        offered.append({labels.at(i), choices.at(i)});
    return offered;
}
