/*
 * Turns one administrator write into a request in two steps. A static factory stores the input as
 * given, without any check, in members that the kinds share; change() then picks the branch for
 * the kind, checks the values and builds the Change. A refusal therefore comes as an exception
 * from change(), not from the factory. What a shared member such as the text, the flag or the
 * number means depends on the kind, so a factory and its branch must be changed together.
 */
#include "client/actions/AdminAction.h"

#include "client/actions/ActionKit.h"
#include "client/text/TextRules.h"

#include <algorithm>

using ActionKit::require;

namespace {

const QString users = QStringLiteral("/api/admin/users/");

// Every id that goes into a path here passes through this check, whether it names a person or a
// sandbox. An id that is no UUID is put down to a stale list, hence the sentence.
QString targetSegment(const QString& id)
{
    return ActionKit::uuidSegment(id, QStringLiteral("Reload this list."));
}

// Shared by creating a person and by setting a password, so both keep the same minimum. The
// password is counted and sent as typed, spaces at its ends included.
void requireLongPassword(const QString& password)
{
    require(TextRules::graphemeCount(password) >= 10,
            QStringLiteral("Use at least 10 characters."));
}

// An absent value passes, because leaving a limit out is allowed; callers check separately that
// there is something to save. With 1 to 100, no value and 100 pass, while 0 and 101 fail.
bool within(const std::optional<qint64>& value, qint64 low, qint64 high)
{
    return !value || (*value >= low && *value <= high);
}

} // namespace

AdminAction AdminAction::createUser(QString name, QString email, QString password, bool admin)
{
    AdminAction action(Kind::CreateUser);
    action.m_text = std::move(name);
    action.m_email = std::move(email);
    action.m_password = std::move(password);
    action.m_flag = admin;
    return action;
}

// The record is kept whole because updateChange() compares the new values with it and takes the id
// from it.
AdminAction AdminAction::update(Record person, QString name, QString email, bool admin,
                                bool enabled)
{
    AdminAction action(Kind::Update);
    action.m_person = std::move(person);
    action.m_text = std::move(name);
    action.m_email = std::move(email);
    action.m_flag = admin;
    action.m_enabled = enabled;
    return action;
}

AdminAction AdminAction::password(Record person, QString password)
{
    AdminAction action(Kind::Password);
    action.m_person = std::move(person);
    action.m_password = std::move(password);
    return action;
}

AdminAction AdminAction::signOut(Record person)
{
    AdminAction action(Kind::SignOut);
    action.m_person = std::move(person);
    return action;
}

AdminAction AdminAction::deleteUser(Record person)
{
    AdminAction action(Kind::DeleteUser);
    action.m_person = std::move(person);
    return action;
}

AdminAction AdminAction::stopSandbox(QString sandboxID)
{
    AdminAction action(Kind::StopSandbox);
    action.m_text = std::move(sandboxID);
    return action;
}

AdminAction AdminAction::sandboxLimit(qint64 sandboxes)
{
    AdminAction action(Kind::SandboxLimit);
    action.m_number = sandboxes;
    return action;
}

AdminAction AdminAction::tavroReach(QString level, qint64 revision)
{
    AdminAction action(Kind::TavroReach);
    action.m_text = std::move(level);
    action.m_number = revision;
    return action;
}

// The first and second numbers are the two caps, either of which may be absent. apiPolicy() stores
// its key limit in the same first number, so limitsChange() has to look at the kind before it
// reads them.
AdminAction AdminAction::vodaReplies(std::optional<qint64> perAccount, std::optional<qint64> server,
                                     qint64 revision)
{
    AdminAction action(Kind::VodaReplies);
    action.m_first = perAccount;
    action.m_second = server;
    action.m_number = revision;
    return action;
}

// Only an id is given here, not a record, so it travels in the text member and change() reads it
// from there.
AdminAction AdminAction::premium(QString userID, bool on)
{
    AdminAction action(Kind::Premium);
    action.m_text = std::move(userID);
    action.m_flag = on;
    return action;
}

AdminAction AdminAction::verified(QString userID, bool on)
{
    AdminAction action(Kind::Verified);
    action.m_text = std::move(userID);
    action.m_flag = on;
    return action;
}

AdminAction AdminAction::apiPolicy(std::optional<bool> enabled, std::optional<qint64> maxKeys,
                                   qint64 revision)
{
    AdminAction action(Kind::ApiPolicy);
    action.m_optionalFlag = enabled;
    action.m_first = maxKeys;
    action.m_number = revision;
    return action;
}

AdminAction AdminAction::vantry(bool enabled)
{
    AdminAction action(Kind::Vantry);
    action.m_flag = enabled;
    return action;
}

AdminAction AdminAction::lookup(QString reference)
{
    AdminAction action(Kind::Lookup);
    action.m_text = std::move(reference);
    return action;
}

AdminAction AdminAction::vantryTest()
{
    return AdminAction(Kind::VantryTest);
}

// Both the picker's choices and the check in change() use this list, so a level added here is
// offered and accepted at once.
const QList<AdminAction::Level>& AdminAction::reachLevels()
{
    static const QList<Level> levels{
        {QStringLiteral("off"), QStringLiteral("Off")},
        {QStringLiteral("pilot"), QStringLiteral("Pilot")},
        {QStringLiteral("chats"), QStringLiteral("Chats")},
        {QStringLiteral("chats_and_voda"), QStringLiteral("Chats and Voda")},
    };
    return levels;
}

Change AdminAction::change() const
{
    switch (m_kind) {
    case Kind::CreateUser:
        return createUserChange();
    case Kind::Update:
        return updateChange();
    case Kind::Password: {
        // The id is checked before the password, so a stale list is reported even when the
        // password is too short as well.
        const QString id = targetSegment(m_person.id());
        requireLongPassword(m_password);
        return Change::patch(users + id, QJsonObject{{QStringLiteral("password"), m_password}});
    }
    case Kind::SignOut:
        return Change::post(users + targetSegment(m_person.id()) + QStringLiteral("/sign-out"));
    case Kind::DeleteUser:
        return Change::remove(users + targetSegment(m_person.id()));
    case Kind::StopSandbox:
        return Change::post(QStringLiteral("/api/admin/sandboxes/") + targetSegment(m_text) +
                            QStringLiteral("/stop"));
    case Kind::SandboxLimit:
        require(m_number >= 1 && m_number <= 50, QStringLiteral("Enter 1 to 50."));
        return Change::patch(QStringLiteral("/api/admin/server-limits"),
                             QJsonObject{{QStringLiteral("agentSandboxes"), m_number}});
    case Kind::TavroReach:
        // The stored value is compared, not the title, and case matters: "chats" passes and
        // "Chats" is refused.
        require(std::any_of(reachLevels().begin(), reachLevels().end(),
                            [&](const Level& level) { return level.value == m_text; }),
                QStringLiteral("Choose a level."));
        return Change::patch(QStringLiteral("/api/admin/tavro"),
                             QJsonObject{{QStringLiteral("reach"), m_text},
                                         {QStringLiteral("expectedRevision"), m_number}});
    case Kind::VodaReplies:
    case Kind::ApiPolicy:
        return limitsChange();
    case Kind::Premium:
        return Change::put(QStringLiteral("/api/admin/premium/users/") + targetSegment(m_text),
                           QJsonObject{{QStringLiteral("premium"), m_flag}});
    case Kind::Verified:
        return Change::patch(users + targetSegment(m_text) + QStringLiteral("/verified"),
                             QJsonObject{{QStringLiteral("verified"), m_flag}});
    case Kind::Vantry:
        return Change::patch(QStringLiteral("/api/admin/research"),
                             QJsonObject{{QStringLiteral("enabled"), m_flag}});
    case Kind::Lookup: {
        // Trimming comes before counting, so a reference of spaces alone has length 0 and is
        // refused, and spaces around a pasted one do not count towards the 64.
        const QString reference = TextRules::trimmed(m_text);
        const qsizetype length = TextRules::graphemeCount(reference);
        require(length >= 1 && length <= 64,
                QStringLiteral("Enter an error reference, such as VQ-\u2026."));
        return Change::post(QStringLiteral("/api/admin/diagnostics/lookup"),
                            QJsonObject{{QStringLiteral("reference"), reference}});
    }
    case Kind::VantryTest:
        return Change::post(QStringLiteral("/api/admin/research/test"));
    }
    // Each kind returns from its case above. A new kind needs its own case, since running into
    // this line is undefined behaviour.
    Q_UNREACHABLE();
}

Change AdminAction::createUserChange() const
{
    // Name and email are trimmed before the check, so a name of spaces alone counts as empty. The
    // address only has to contain an "@"; anything finer is not tested here.
    const QString name = TextRules::trimmed(m_text);
    const QString email = TextRules::trimmed(m_email);
    require(!name.isEmpty() && email.contains(QLatin1Char('@')),
            QStringLiteral("Enter a name and a valid email address."));
    requireLongPassword(m_password);
    return Change::post(QStringLiteral("/api/admin/users"),
                        QJsonObject{{QStringLiteral("name"), name},
                                    {QStringLiteral("email"), email},
                                    {QStringLiteral("password"), m_password},
                                    {QStringLiteral("isAdmin"), m_flag}});
}

// Builds the body from the differences only. A field is checked only when it differs from the
// record, so an untouched name or address cannot block the saving of another field.
Change AdminAction::updateChange() const
{
    const QString name = TextRules::trimmed(m_text);
    // Lower-casing keeps a difference in capitals alone from counting as a new address when the
    // stored one is in lower case.
    const QString email = TextRules::trimmed(m_email).toLower();
    QJsonObject body;
    if (name != m_person.text(QStringLiteral("name"))) {
        require(!name.isEmpty(), QStringLiteral("Enter a name."));
        body.insert(QStringLiteral("name"), name);
    }
    if (email != m_person.text(QStringLiteral("email"))) {
        require(email.contains(QLatin1Char('@')), QStringLiteral("Enter a valid email address."));
        body.insert(QStringLiteral("email"), email);
    }
    // A record without the field reads as false, so leaving the box off sends nothing and turning
    // it on sends true.
    if (m_flag != ActionKit::isTrue(m_person, QStringLiteral("isAdmin")))
        body.insert(QStringLiteral("isAdmin"), m_flag);
    // The form holds "enabled" while the record and the request hold "disabled", so the value is
    // negated on both uses. For a person not disabled, enabled = false gives true against false,
    // and "disabled": true is sent.
    if (!m_enabled != ActionKit::isTrue(m_person, QStringLiteral("disabled")))
        body.insert(QStringLiteral("disabled"), !m_enabled);
    // Relies on the body holding nothing but differences; an id or revision added earlier would
    // make this check pass each time.
    require(!body.isEmpty(), QStringLiteral("Nothing to save."));
    return Change::patch(users + targetSegment(m_person.id()), body);
}

Change AdminAction::limitsChange() const
{
    // The revision is in the body from the start, so the body is never empty. That is why the
    // checks for nothing to save look at the optional values instead.
    QJsonObject body{{QStringLiteral("expectedRevision"), m_number}};
    if (m_kind == Kind::VodaReplies) {
        require(within(m_first, 1, 100), QStringLiteral("Enter 1 to 100 per account."));
        require(within(m_second, 1, 1000), QStringLiteral("Enter 1 to 1000 for the server."));
        require(m_first || m_second, QStringLiteral("Nothing to save."));
        if (m_first)
            body.insert(QStringLiteral("repliesPerAccount"), *m_first);
        if (m_second)
            body.insert(QStringLiteral("repliesServer"), *m_second);
        return Change::patch(QStringLiteral("/api/admin/voda"), body);
    }
    // Zero is a valid key limit here, unlike the reply caps above, which start at 1.
    require(within(m_first, 0, 100), QStringLiteral("Enter 0 to 100."));
    // Tests whether the switch was given, not whether it is on: an optional holding false counts
    // as a change and is sent.
    require(m_optionalFlag || m_first, QStringLiteral("Nothing to save."));
    if (m_optionalFlag)
        body.insert(QStringLiteral("enabled"), *m_optionalFlag);
    if (m_first)
        body.insert(QStringLiteral("maxKeysPerAccount"), *m_first);
    return Change::patch(QStringLiteral("/api/admin/api-keys"), body);
}
