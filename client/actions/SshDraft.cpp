/*
 * Carries an SSH connection between its stored record and the form: the constructor fills the
 * fields from a record, and change() cleans and checks them and builds the request. The same body
 * serves both uses; a new connection is posted to the key's list, while an edit adds the expected
 * revision and patches the connection's own path. Cleaning works on copies, so the draft keeps
 * what was typed.
 */
#include "client/actions/SshDraft.h"

#include "client/actions/ActionKit.h"
#include "client/actions/GitKeyAction.h"
#include "client/actions/TypedNumber.h"
#include "client/api/Record.h"
#include "client/text/TextRules.h"

using ActionKit::require;

// A stored port that is missing or not a whole number shows as "22", the same default a new draft
// has.
SshDraft::SshDraft(const Record& connection)
    : alias(connection.text(QStringLiteral("alias"))),
      host(connection.text(QStringLiteral("host"))),
      port(
          QString::number(ActionKit::wholeNumber(connection, QStringLiteral("port")).value_or(22))),
      user(connection.text(QStringLiteral("user"))),
      jumpID(connection.text(QStringLiteral("jumpId"))),
      hostKeys(GitKeyAction::hostKeysText(connection.records(QStringLiteral("hostKeys")))),
      note(connection.text(QStringLiteral("note"))),
      trustFirst(ActionKit::isTrue(connection, QStringLiteral("trustFirst")))
{}

Change SshDraft::change(const Record& key, const std::optional<Record>& editing) const
{
    const QString path = QStringLiteral("/api/git-keys/") +
                         ActionKit::uuidSegment(key.id(), QStringLiteral("Reload the keys.")) +
                         QStringLiteral("/connections");

    // The alias is also lower-cased, so " Work " goes out as "work"; host and user keep their
    // case.
    const QString trimmedAlias = TextRules::trimmedSpacesAndTabs(alias).toLower();
    const QString trimmedHost = TextRules::trimmedSpacesAndTabs(host);
    const QString trimmedUser = TextRules::trimmedSpacesAndTabs(user);
    const QString trimmedKeys = TextRules::trimmed(hostKeys);
    require(!trimmedAlias.isEmpty() && !trimmedHost.isEmpty() && !trimmedUser.isEmpty(),
            QStringLiteral("An SSH connection needs an alias, a host and a user."));
    const std::optional<qint64> portNumber = typedNumber(TextRules::trimmedSpacesAndTabs(port));
    // Both ends are allowed: 1 and 65535 pass, 0 and 65536 are refused, and so is text that yields
    // no number.
    require(portNumber && *portNumber >= 1 && *portNumber <= 65535,
            QStringLiteral("Enter a port from 1 to 65535."));

    // An empty jumpID is sent as JSON null, not as an empty text.
    QJsonObject body{{QStringLiteral("alias"), trimmedAlias},
                     {QStringLiteral("host"), trimmedHost},
                     {QStringLiteral("port"), *portNumber},
                     {QStringLiteral("user"), trimmedUser},
                     {QStringLiteral("jumpId"),
                      jumpID.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(jumpID)},
                     {QStringLiteral("hostKeys"), trimmedKeys},
                     // Pinned keys are the trust; first-use trust would let an unknown key in.
                     {QStringLiteral("trustFirst"), trimmedKeys.isEmpty() && trustFirst},
                     {QStringLiteral("note"), TextRules::trimmed(note)}};

    if (!editing)
        return Change::post(path, body);
    const QString reload = QStringLiteral("Reload the connection.");
    const QString id = ActionKit::uuidSegment(editing->id(), reload);
    const std::optional<qint64> revision =
        ActionKit::wholeNumber(*editing, QStringLiteral("revision"));
    // The revision only has to be present. It has no fallback, because the update must name the
    // version it was based on.
    require(revision.has_value(), reload);
    body.insert(QStringLiteral("expectedRevision"), *revision);
    return Change::patch(path + QLatin1Char('/') + id, body);
}
