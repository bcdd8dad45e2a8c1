/*
 * Checks that Workspace::saveAccount replaces the current account with the server's answer when
 * that answer carries the same user id, and otherwise throws and leaves the account alone. Each
 * test prepares a reply to the profile request, sends the same change, then compares the account
 * with the expected record. A refusal by the server must reach the caller with its own message and
 * status.
 */
#include "app/workspace/Workspace.h"
#include "client/api/Change.h"
#include "client/api/VudiError.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/support/AwaitTask.h"

#include <QJsonDocument>

namespace {

struct AnswerRow
{
    const char* name;
    // The current account's fields.
    QJsonObject account;
    // The server's answer body.
    QJsonObject answer;
    // True when the answer's user must become the account; false when saveAccount must throw and
    // the account must stay as it was.
    bool accepted;
};

void PrintTo(const AnswerRow& row, std::ostream* out)
{
    *out << row.name;
}

// An empty id leaves the field out altogether, which makes the rows about missing ids.
QJsonObject user(const QString& id, const QString& name)
{
    QJsonObject fields{{QStringLiteral("name"), name}};
    if (!id.isEmpty())
        fields.insert(QStringLiteral("id"), id);
    return fields;
}

QJsonObject answerWith(const QJsonObject& user)
{
    return QJsonObject{{QStringLiteral("user"), user}};
}

// The same request serves all cases, since the prepared reply and not the change decides the
// outcome.
Change profileChange()
{
    return Change::patch(QStringLiteral("/api/auth/profile"),
                         QJsonObject{{QStringLiteral("name"), QStringLiteral("Ada")}});
}

// The workspace fixture brings the workspace and the prepared replies; the parameter interface
// adds GetParam to it.
class SaveAccountTest : public WorkspaceFixture, public testing::WithParamInterface<AnswerRow>
{};

using SaveAccountRefusalTest = WorkspaceFixture;

} // namespace

TEST_P(SaveAccountTest, TakesOnlyTheSignedInUsersRecord)
{
    const AnswerRow& row = GetParam();
    workspace->setAccount(Record(row.account));
    vudi.on("PATCH", "/api/auth/profile", FakeReply::json(200, row.answer));

    if (row.accepted) {
        awaitTask(workspace->saveAccount(profileChange()));
        // The account becomes the user object inside the answer, not the whole body: for same_user
        // the name goes from "Old" to "Ada" under the id u1.
        EXPECT_EQ(workspace->account(),
                  Record(row.answer.value(QStringLiteral("user")).toObject()));
    } else {
        try {
            awaitTask(workspace->saveAccount(profileChange()));
            // Records the failure without leaving the test, so the checks below still run.
            ADD_FAILURE() << "the answer was taken";
        } catch (const VudiError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("Account update could not be verified."));
            // The reply had status 200, so this error is made on the client's side: status 0 and
            // an empty code keep it apart from a refusal by the server.
            EXPECT_EQ(error.status(), 0);
            EXPECT_TRUE(error.code().isEmpty());
        }
        EXPECT_EQ(workspace->account(), Record(row.account));
    }
    // One request in the refused cases too: a mismatch is found after the answer arrives and must
    // not lead to a second try.
    ASSERT_EQ(vudi.requestsTo("/api/auth/profile").size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SaveAccountTest,
    testing::Values(AnswerRow{"same_user", user(QStringLiteral("u1"), QStringLiteral("Old")),
                              answerWith(user(QStringLiteral("u1"), QStringLiteral("Ada"))), true},
                    AnswerRow{"another_user", user(QStringLiteral("u1"), QStringLiteral("Old")),
                              answerWith(user(QStringLiteral("u2"), QStringLiteral("Ada"))), false},
                    AnswerRow{"no_user", user(QStringLiteral("u1"), QStringLiteral("Old")),
                              QJsonObject{}, false},
                    AnswerRow{"user_without_id", user(QStringLiteral("u1"), QStringLiteral("Old")),
                              answerWith(user(QString(), QStringLiteral("Ada"))), false},
                    // Two missing ids are no proof of the same account.
                    AnswerRow{"neither_has_an_id", user(QString(), QStringLiteral("Old")),
                              QJsonObject{}, false}),
    [](const testing::TestParamInfo<AnswerRow>& info) { return std::string(info.param.name); });

TEST_F(SaveAccountRefusalTest, PassesTheServersRefusalOnUnchanged)
{
    // Taken before the call, to show that a refused change leaves no trace in the account.
    const Record before = workspace->account();
    vudi.on("PATCH", "/api/auth/profile",
            FakeReply::json(400, QJsonObject{{QStringLiteral("message"),
                                              QStringLiteral("Name is too long.")}}));
    try {
        awaitTask(workspace->saveAccount(profileChange()));
        ADD_FAILURE() << "the refusal was not thrown";
    } catch (const VudiError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Name is too long."));
        EXPECT_EQ(error.status(), 400);
    }
    EXPECT_EQ(workspace->account(), before);
}
