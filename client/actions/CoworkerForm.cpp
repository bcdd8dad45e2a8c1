/*
 * Holds a coworker's editable profile and turns it into a request. create() sends the whole
 * profile with the request key. save() builds a second form from the loaded record, compares the
 * two field by field and sends only the differences, together with the record's revision.
 */
#include "client/actions/CoworkerForm.h"

#include "client/actions/ActionKit.h"
#include "client/api/Record.h"
#include "client/text/TextRules.h"

using ActionKit::require;

// The remaining fields keep the defaults of their declarations, such as "pi" for the harness.
CoworkerForm::CoworkerForm() : requestID(TextRules::newUuid())
{}

// save() reads its base through this constructor too, so a default filled in here is the same on
// both sides and does not count as a change.
CoworkerForm::CoworkerForm(const Record& coworker)
    : name(coworker.text(QStringLiteral("name"))),
      description(coworker.text(QStringLiteral("description"))),
      instructions(coworker.text(QStringLiteral("instructions"))),
      harness(coworker.text(QStringLiteral("harness"), QStringLiteral("pi"))),
      model(coworker.text(QStringLiteral("model"))),
      thinking(coworker.text(QStringLiteral("thinking"), QStringLiteral("high"))),
      projectId(coworker.text(QStringLiteral("projectId"))), requestID(TextRules::newUuid())
{}

// A new profile field has to be added here and to the table in save(), or edits to it go
// unnoticed. Names are compared untrimmed, so "Ann " differs from "Ann".
bool operator==(const CoworkerForm& a, const CoworkerForm& b)
{
    return a.name == b.name && a.description == b.description && a.instructions == b.instructions &&
           a.harness == b.harness && a.model == b.model && a.thinking == b.thinking &&
           a.projectId == b.projectId;
}

Change CoworkerForm::create() const
{
    const QString trimmedName = TextRules::trimmed(name);
    require(!trimmedName.isEmpty() && !model.isEmpty(),
            QStringLiteral("Enter a name and choose a model."));
    // The key belongs to the form, so calling create() again on the same form repeats it. Only the
    // name is trimmed.
    QJsonObject body{{QStringLiteral("requestKey"), requestID},
                     {QStringLiteral("scope"),
                      projectId.isEmpty() ? QStringLiteral("personal") : QStringLiteral("project")},
                     {QStringLiteral("name"), trimmedName},
                     {QStringLiteral("description"), description},
                     {QStringLiteral("instructions"), instructions},
                     {QStringLiteral("harness"), harness},
                     {QStringLiteral("model"), model},
                     {QStringLiteral("thinking"), thinking}};
    // Goes with the scope above: "project" is sent with an id, "personal" without one.
    if (!projectId.isEmpty()) {
        require(TextRules::isUuid(projectId), QStringLiteral("Choose a project you own."));
        body.insert(QStringLiteral("projectId"), projectId);
    }
    return Change::post(QStringLiteral("/api/agents"), body);
}

Change CoworkerForm::save(const Record& coworker) const
{
    const QString notManager = QStringLiteral("Only its manager changes this coworker.");
    const std::optional<qint64> revision =
        ActionKit::wholeNumber(coworker, QStringLiteral("revision"));
    // The id, the permission and a revision above 0 share one message. Checking the revision here
    // is what allows the dereference below.
    require(TextRules::isUuid(coworker.id()) &&
                ActionKit::isTrue(coworker, QStringLiteral("canManage")) && revision &&
                *revision > 0,
            notManager);
    const CoworkerForm base(coworker);

    // The revision is in the body from the start, so its size is 1 before a change is added; the
    // final check for more than 1 rests on that.
    QJsonObject body{{QStringLiteral("expectedRevision"), *revision}};
    // The lead agent's name is fixed, whatever the field shows.
    const QString trimmedName = TextRules::trimmed(name);
    // The trimmed name is compared, so blanks added around it are no change. An empty name is
    // refused only when it would be sent.
    if (coworker.text(QStringLiteral("kind")) != QLatin1String("tavro") &&
        trimmedName != base.name) {
        require(!trimmedName.isEmpty(), QStringLiteral("Enter a name."));
        body.insert(QStringLiteral("name"), trimmedName);
    }
    // Pairs each JSON key with the member it comes from, so one loop compares and inserts them
    // all. Values go out untrimmed, and a cleared field is sent as an empty string.
    const std::pair<const char*, QString CoworkerForm::*> fields[] = {
        {"description", &CoworkerForm::description},
        {"instructions", &CoworkerForm::instructions},
        {"harness", &CoworkerForm::harness},
        {"model", &CoworkerForm::model},
        {"thinking", &CoworkerForm::thinking}};
    for (const auto& [key, field] : fields) {
        if (this->*field != base.*field)
            body.insert(QLatin1String(key), this->*field);
    }
    // A coworker's project never changes, so projectId is not sent.
    require(body.size() > 1, QStringLiteral("Nothing changed."));
    return Change::patch(
        QStringLiteral("/api/agents/") + ActionKit::uuidSegment(coworker.id(), notManager), body);
}
