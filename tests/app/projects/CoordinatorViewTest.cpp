/*
 * Checks how `CoordinatorView` picks a project's coordinating chat, chooses a harness, sets up a
 * new coordinator and opens an existing one. The tests put chats and an account into the fixture's
 * shared state, build a view on top of it, and then read the view or the effects it had on the
 * workspace, such as updated chats, refreshes and opened chats. Setup goes through a POST whose
 * reply is checked before the workspace is touched.
 */
#include "app/projects/CoordinatorView.h"
#include "tests/app/projects/ProjectsFixture.h"

namespace CoordinatorViewTestLocal {

const QString coordinatorPath = u"/api/projects/"_s + projectId + u"/coordinator"_s;

Record project()
{
    return Record({{u"id"_s, projectId}, {u"name"_s, u"Garden"_s}});
}

// Places the chat in the tested project unless the caller names another, which lets a single case
// describe a foreign chat.
Record chat(QJsonObject fields)
{
    if (!fields.contains(u"projectId"_s))
        fields.insert(u"projectId"_s, projectId);
    return Record(fields);
}

class CoordinatorViewTest : public ProjectsFixture
{
protected:
    // Each call builds a new view, so two calls share no picked harness or problem. Tests that
    // follow state over several steps keep one view in `shown`.
    std::unique_ptr<CoordinatorView> view()
    {
        return std::make_unique<CoordinatorView>(request(), project());
    }

    // Reduces the chosen chat to its id. A chat without an id would give an empty string, which
    // still differs from `nullopt`, so a wrong match cannot pass as no match.
    std::optional<QString> found()
    {
        const std::optional<Record> coordinator = view()->chat();
        return coordinator ? std::optional(coordinator->id()) : std::nullopt;
    }
};

TEST_F(CoordinatorViewTest, FindsTheFirstChatOfTheProjectThatCoordinatesIt)
{
    // An explicit role decides first: "coordinator" qualifies without being a root, and "worker"
    // fails even as its own root. Without a role the chat must be its own root and not be flagged
    // as a lead. In the case with no id and no root the two are equally missing, and that must not
    // count as a match. In the last case both "r" and "c" qualify, and "r" wins by coming earlier,
    // although "c" has the explicit role.
    const struct
    {
        const char* what;
        QList<Record> chats;
        std::optional<QString> coordinator;
    } cases[] = {
        {"a coordinator role that is no root",
         {chat({{u"id"_s, u"c"_s}, {u"agentRole"_s, u"coordinator"_s}, {u"rootChatId"_s, u"x"_s}})},
         u"c"_s},
        {"another role, even as a root",
         {chat({{u"id"_s, u"w"_s}, {u"agentRole"_s, u"worker"_s}, {u"rootChatId"_s, u"w"_s}})},
         std::nullopt},
        {"no role, its own root", {chat({{u"id"_s, u"r"_s}, {u"rootChatId"_s, u"r"_s}})}, u"r"_s},
        {"no role, its own root, but a lead",
         {chat({{u"id"_s, u"l"_s}, {u"rootChatId"_s, u"l"_s}, {u"rururLead"_s, true}})},
         std::nullopt},
        {"no role and no root", {chat({{u"id"_s, u"n"_s}})}, std::nullopt},
        {"no role and no root, without an id either", {chat({})}, std::nullopt},
        {"another project's coordinator",
         {chat({{u"id"_s, u"o"_s},
                {u"projectId"_s, otherProjectId},
                {u"agentRole"_s, u"coordinator"_s}})},
         std::nullopt},
        {"ties go to the chat order",
         {chat({{u"id"_s, u"plain"_s}}), chat({{u"id"_s, u"r"_s}, {u"rootChatId"_s, u"r"_s}}),
          chat({{u"id"_s, u"c"_s}, {u"agentRole"_s, u"coordinator"_s}})},
         u"r"_s},
    };
    for (const auto& row : cases) {
        chats = row.chats;
        EXPECT_EQ(found(), row.coordinator) << row.what;
    }
}

TEST_F(CoordinatorViewTest, PresetsDshOnlyFromTheAccountsDefaultHarness)
{
    // The match is exact, so "DSH" in capitals falls back to "pi" just like an unknown or missing
    // value.
    const struct
    {
        std::optional<QString> preset;
        QString harness;
    } cases[] = {{u"dsh"_s, u"dsh"_s},
                 {u"pi"_s, u"pi"_s},
                 {u"DSH"_s, u"pi"_s},
                 {u"codex"_s, u"pi"_s},
                 {std::nullopt, u"pi"_s}};
    for (const auto& row : cases) {
        QJsonObject fields{{u"id"_s, u"u1"_s}};
        if (row.preset)
            fields.insert(u"defaultHarness"_s, *row.preset);
        account = Record(fields);
        EXPECT_EQ(view()->harness(), row.harness) << row.preset.value_or(u"none"_s).toStdString();
    }

    // `show()` drops the pick made before it and goes back to the account's preset: "dsh" becomes
    // "pi" by hand, then "dsh" again.
    account = Record({{u"defaultHarness"_s, u"dsh"_s}});
    const auto shown = view();
    shown->setHarness(u"pi"_s);
    EXPECT_EQ(shown->harness(), u"pi"_s);
    shown->show();
    EXPECT_EQ(shown->harness(), u"dsh"_s);
}

TEST_F(CoordinatorViewTest, SetsUpWithThePickedHarnessOnlyForAChatOfThisProject)
{
    // The reply's chat carries this project's id, which setup requires before it accepts the chat.
    const QJsonObject created{{u"id"_s, u"new"_s}, {u"projectId"_s, projectId}};
    vudi.on("POST", coordinatorPath, FakeReply::json(200, QJsonObject{{u"chat"_s, created}}));
    const auto shown = view();
    shown->setHarness(u"dsh"_s);
    awaitTask(shown->setUp());
    EXPECT_FALSE(shown->problem());
    ASSERT_EQ(vudi.requestsTo(coordinatorPath).size(), 1);
    EXPECT_EQ(vudi.requestsTo(coordinatorPath).at(0).json(),
              (QJsonObject{{u"harness"_s, u"dsh"_s}}));
    EXPECT_EQ(updated, QStringList{u"new"_s});
    EXPECT_EQ(refreshes, 1);

    const struct
    {
        const char* what;
        FakeReply reply;
        QString problem;
    } cases[] = {
        {"another project's chat",
         FakeReply::json(
             200, QJsonObject{{u"chat"_s,
                               QJsonObject{{u"id"_s, u"x"_s}, {u"projectId"_s, otherProjectId}}}}),
         u"Coordinator could not be verified."_s},
        {"no chat", FakeReply::json(200, QJsonObject{{u"ok"_s, true}}),
         u"Coordinator could not be verified."_s},
        {"a refusal", FakeReply::error(409, u"A coordinator exists."_s, u"conflict"_s),
         u"A coordinator exists."_s},
    };
    // The same view runs through all the bad replies, so each one also has to replace the previous
    // problem and release `busy()`, or the next setup would start from a stuck page.
    for (const auto& row : cases) {
        vudi.on("POST", coordinatorPath, row.reply);
        awaitTask(shown->setUp());
        EXPECT_EQ(shown->problem(), row.problem) << row.what;
        EXPECT_FALSE(shown->busy());
    }
    // Still the single update and refresh from the successful setup; a chat of another project, a
    // missing chat and a refusal add nothing.
    EXPECT_EQ(updated, QStringList{u"new"_s});
    EXPECT_EQ(refreshes, 1);
}

TEST_F(CoordinatorViewTest, NamesTheCoordinatorAndOpensIt)
{
    // The status is split at the underscore and put in title case, so "needs_input" reads "Needs
    // Input" and "RUNNING" reads "Running". The record has no title, hence "New chat".
    const Record coordinator = chat(
        {{u"id"_s, u"c"_s}, {u"agentRole"_s, u"coordinator"_s}, {u"status"_s, u"needs_input"_s}});
    EXPECT_EQ(CoordinatorView::statusText(coordinator), u"Needs Input"_s);
    EXPECT_EQ(coordinator.title(), u"New chat"_s);
    EXPECT_EQ(CoordinatorView::statusText(chat({{u"status"_s, u"RUNNING"_s}})), u"Running"_s);

    chats = {coordinator};
    const auto shown = view();
    int closed = 0;
    QObject::connect(shown.get(), &CoordinatorView::closed, [&closed] { ++closed; });
    shown->open();
    EXPECT_EQ(openedChats, QStringList{u"c"_s});
    EXPECT_EQ(closed, 1);
}

} // namespace CoordinatorViewTestLocal
