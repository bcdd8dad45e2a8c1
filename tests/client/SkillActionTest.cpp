/*
 * Checks which request each skill action builds from a record, or which refusal it gives instead,
 * without sending anything. Every case wraps one action and one record in a callable, and
 * expectCases compares its outcome with the expected Change or Refusal. The records start from a
 * permitted draft and change only what a case is about, so a refusal can be traced to that one
 * difference. Where a record breaks two rules, the expected refusal also fixes the order of the
 * checks.
 */
#include "client/actions/SkillAction.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace {

const QString skillPath = QStringLiteral("/api/agent-skills/8a9b0c1d-2e3f-4a5b-8c6d-7e8f9a0b1c2d");
// Saving and activating need a revision of exactly 64 characters; the tests below try 63 and 65 as
// the nearest lengths on either side.
const QString digest = QString(64, QLatin1Char('f'));

const Refusal unavailable{QStringLiteral("Skill unavailable.")};
const Refusal notComplete{QStringLiteral("Only a completed task can be saved as a skill.")};
const Refusal cannotSave{QStringLiteral("Only a draft you can edit is saved.")};
const Refusal ownerManages{QStringLiteral("The project owner manages this skill.")};
const Refusal noProject{QStringLiteral("Project unavailable.")};
const Refusal ownerActivates{QStringLiteral("The project owner must activate this draft.")};
const Refusal cannotDiscard{QStringLiteral("This draft can\u2019t be discarded here.")};

// A skill with the given fields over a personal, editable draft that may be activated.
Record skill(const QJsonObject& fields = {})
{
    // The given fields are merged last, so they replace these defaults. There is no canDiscard
    // here: a plain skill() is therefore one that may not be discarded.
    return Record(QJsonObject{{QStringLiteral("id"),
                               QStringLiteral("8a9b0c1d-2e3f-4a5b-8c6d-7e8f9a0b1c2d")},
                              {QStringLiteral("status"), QStringLiteral("draft")},
                              {QStringLiteral("revision"), digest},
                              {QStringLiteral("canEdit"), true},
                              {QStringLiteral("canActivate"), true}})
        .merging(fields);
}

// Only the status differs from skill(), so editing and activating stay permitted and a refusal for
// this record comes from its status.
Record active(const QJsonObject& fields = {})
{
    return skill(QJsonObject{{QStringLiteral("status"), QStringLiteral("active")}}).merging(fields);
}

// The lambda holds copies of the action and the record, so a case does not depend on the
// temporaries it was built from, and change() runs only when the case is called.
auto act(SkillAction action, Record target)
{
    return [=] {
        return action.change(target);
    };
}

// The id is checked before anything else. The first record has no status either, so enabling it
// would otherwise be refused with the owner's message, and its canDiscard would otherwise let the
// discard through.
TEST(SkillActionTest, EveryActionNeedsItsRecordsId)
{
    for (const SkillAction& action :
         {SkillAction::save(QStringLiteral("Do it")), SkillAction::enable(true),
          SkillAction::draft(), SkillAction::activate(), SkillAction::discard()}) {
        expectCases({
            {"no id", act(action, record(R"({"state": "complete", "canDiscard": true})")),
             unavailable},
            {"id that is not a UUID",
             act(action, record(R"({"id": "skill-1", "state": "complete"})")), unavailable},
        });
    }
}

// The target here is a task, not a skill: its id goes into the task path and the request has no
// body. Both "complete" and "completed" count as finished, while a missing state is treated like a
// running one.
TEST(SkillActionTest, DraftsASkillFromACompletedTask)
{
    expectCases({
        {"completed task",
         act(SkillAction::draft(),
             record(R"({"id": "1f2e3d4c-5b6a-4978-8a9b-0c1d2e3f4a5b", "state": "complete"})")),
         Change{QStringLiteral("/api/agent-tasks/1f2e3d4c-5b6a-4978-8a9b-0c1d2e3f4a5b/skill-draft"),
                QStringLiteral("POST"),
                std::nullopt,
                {}}},
        {"task in the completed state of the task list",
         act(SkillAction::draft(),
             record(R"({"id": "1f2e3d4c-5b6a-4978-8a9b-0c1d2e3f4a5b", "state": "completed"})")),
         Change{QStringLiteral("/api/agent-tasks/1f2e3d4c-5b6a-4978-8a9b-0c1d2e3f4a5b/skill-draft"),
                QStringLiteral("POST"),
                std::nullopt,
                {}}},
        {"running task",
         act(SkillAction::draft(),
             record(R"({"id": "1f2e3d4c-5b6a-4978-8a9b-0c1d2e3f4a5b", "state": "running"})")),
         notComplete},
        {"task without a state",
         act(SkillAction::draft(), record(R"({"id": "1f2e3d4c-5b6a-4978-8a9b-0c1d2e3f4a5b"})")),
         notComplete},
    });
}

TEST(SkillActionTest, SavesAndActivatesOnlyAnEditableDraft)
{
    // The spaces in front and the line break at the end must arrive unchanged in the body. White
    // space matters only in that a text made of nothing else is refused.
    const SkillAction save = SkillAction::save(QStringLiteral("  Step one\n"));
    // The revision that was read goes back as expectedRevision, for saving and for activating
    // alike.
    const QJsonObject guarded{{QStringLiteral("expectedRevision"), digest}};
    const Change activated = post(skillPath + QStringLiteral("/activate"), guarded);
    // Builds the override for one revision. A default QJsonValue is JSON null, so the rows
    // "without a revision" carry the key with a null value.
    auto revision = [](const QJsonValue& value) {
        return QJsonObject{{QStringLiteral("revision"), value}};
    };
    // The same broken revisions are tried on both actions because each answers with its own
    // refusal: saving says that only an editable draft is saved, activating points to the project
    // owner. An active skill is refused by both, although canEdit and canActivate are true in it.
    expectCases({
        {"save sends the text as typed and the revision as text", act(save, skill()),
         Change{skillPath,
                QStringLiteral("PATCH"),
                QJsonObject{{QStringLiteral("expectedRevision"), digest},
                            {QStringLiteral("body"), QStringLiteral("  Step one\n")}},
                {}}},
        {"save white space only", act(SkillAction::save(QStringLiteral(" \n\t")), skill()),
         cannotSave},
        {"save a 63-character revision", act(save, skill(revision(QString(63, QLatin1Char('a'))))),
         cannotSave},
        {"save a 65-character revision", act(save, skill(revision(QString(65, QLatin1Char('a'))))),
         cannotSave},
        {"save without a revision", act(save, skill(revision(QJsonValue()))), cannotSave},
        {"save a numeric revision", act(save, skill(revision(7))), cannotSave},
        {"save without canEdit", act(save, skill(QJsonObject{{QStringLiteral("canEdit"), false}})),
         cannotSave},
        {"save an active skill", act(save, active()), cannotSave},
        {"activate", act(SkillAction::activate(), skill()), activated},
        {"activate a 63-character revision",
         act(SkillAction::activate(), skill(revision(QString(63, QLatin1Char('a'))))),
         ownerActivates},
        {"activate without a revision", act(SkillAction::activate(), skill(revision(QJsonValue()))),
         ownerActivates},
        {"activate without canActivate",
         act(SkillAction::activate(), skill(QJsonObject{{QStringLiteral("canActivate"), false}})),
         ownerActivates},
        {"activate an active skill", act(SkillAction::activate(), active()), ownerActivates},
    });
}

TEST(SkillActionTest, SwitchesAnActiveSkillWhereItBelongs)
{
    // With a project id the switch becomes a PATCH on the skill inside that project; without one
    // it is a POST to the skill's own "enabled" path. The body is the same in both forms and
    // carries no revision.
    const QJsonObject inProject{
        {QStringLiteral("projectId"), QStringLiteral("2b3c4d5e-6f7a-4b8c-9d0e-1f2a3b4c5d6e")}};
    // The last row breaks two rules at once, with canActivate as text and a bad project id. It
    // expects the owner's refusal, so the permission is checked before the project. With the
    // permission in order, an id such as "p/../x" is refused and never becomes part of a path.
    expectCases({
        {"a personal skill on", act(SkillAction::enable(true), active()),
         post(skillPath + QStringLiteral("/enabled"), json(R"({"enabled": true})"))},
        {"a personal skill off", act(SkillAction::enable(false), active()),
         post(skillPath + QStringLiteral("/enabled"), json(R"({"enabled": false})"))},
        {"a project skill", act(SkillAction::enable(false), active(inProject)),
         Change{QStringLiteral("/api/projects/2b3c4d5e-6f7a-4b8c-9d0e-1f2a3b4c5d6e/skills/"
                               "8a9b0c1d-2e3f-4a5b-8c6d-7e8f9a0b1c2d"),
                QStringLiteral("PATCH"),
                json(R"({"enabled": false})"),
                {}}},
        {"a project id that is not a UUID",
         act(SkillAction::enable(true),
             active(QJsonObject{{QStringLiteral("projectId"), QStringLiteral("p/../x")}})),
         noProject},
        {"a draft, even one that may be activated", act(SkillAction::enable(true), skill()),
         ownerManages},
        {"without canActivate, before the project id",
         act(SkillAction::enable(true),
             active(QJsonObject{{QStringLiteral("canActivate"), QStringLiteral("yes")},
                                {QStringLiteral("projectId"), QStringLiteral("bad")}})),
         ownerManages},
    });
}

TEST(SkillActionTest, DiscardsWhateverTheStatusWhenAllowed)
{
    // Only this flag decides. The active skill with the revision "1" is still discarded, although
    // saving or activating would refuse it, while the text "true" does not count as permission.
    const QJsonObject allowed{{QStringLiteral("canDiscard"), true}};
    const Change discarded{skillPath, QStringLiteral("DELETE"), std::nullopt, {}};
    expectCases({
        {"a draft", act(SkillAction::discard(), skill(allowed)), discarded},
        {"an active skill with a short revision",
         act(SkillAction::discard(), active(allowed).merging(QJsonObject{
                                         {QStringLiteral("revision"), QStringLiteral("1")}})),
         discarded},
        {"not allowed", act(SkillAction::discard(), skill()), cannotDiscard},
        {"allowed as text",
         act(SkillAction::discard(),
             skill(QJsonObject{{QStringLiteral("canDiscard"), QStringLiteral("true")}})),
         cannotDiscard},
    });
}

} // namespace
