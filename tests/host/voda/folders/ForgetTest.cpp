/*
 * Checks how a folder is forgotten: its work is stopped here at once, and the record goes only
 * when Vudi answers that the folder is removed or not found. Until then a denial with all three
 * numbers stays pending and a sync error is shown. The tests look at the state twice, once right
 * after forget() returns its handle and once after finish(). They also cover ids that are not
 * registered or not valid, a store that cannot be written, and a second attempt that succeeds.
 */
#include "tests/host/voda/folders/FolderFixture.h"

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace ForgetTestLocal {

namespace {

using Denials = QMap<QString, HostState::Denial>;

const QString w1 = QStringLiteral("w-1");
const QString w2 = QStringLiteral("w-2");

class ForgetTest : public FolderFixture
{
protected:
    // Starts the removal and returns its handle at once, so a test can look at what has already
    // happened before it calls finish().
    std::shared_ptr<Running<void>> forget(const QString& id = w1)
    {
        return start(registered->forget(id));
    }
};

// What becomes of the folder after Vudi's answer to the removal.
struct Removal
{
    const char* name;
    std::function<FakeReply()> reply;
    // True for a 404 as well: if Vudi does not have the folder, there is nothing left to remove.
    bool removed;
    // The cause in the messages, when known beforehand.
    const char* cause;
};

void PrintTo(const Removal& row, std::ostream* out)
{
    *out << row.name;
}

class ForgetRemovalTest : public ForgetTest, public testing::WithParamInterface<Removal>
{};

// The last row cuts the connection during the answer. It must be treated like a refusal, because
// nothing confirms the removal.
INSTANTIATE_TEST_SUITE_P(
    Answers, ForgetRemovalTest,
    testing::Values(Removal{"removed", [] { return FakeReply::json(200, R"({})"); }, true, nullptr},
                    Removal{"already_gone",
                            [] {
                                return FakeReply::error(404, QStringLiteral("No such folder."),
                                                        QStringLiteral("not_found"));
                            },
                            true, nullptr},
                    Removal{"refused", [] { return broken(); }, false, "Vudi broke."},
                    Removal{"unreachable",
                            [] { return FakeReply::json(200, R"({})").droppedMidway(); }, false,
                            nullptr}));

TEST_P(ForgetRemovalTest, StopsTheWorkAtOnceThenRemoves)
{
    const Removal& row = GetParam();
    open(holding({folder(w1), folder(w2)}));
    vudi.on("DELETE", recordPath(w1), row.reply());

    const auto running = forget();
    // Before anything was sent: both grants withdrawn under one number, the sessions stopped.
    ASSERT_FALSE(host->enforced.isEmpty());
    // The counter starts at 0, so this first change takes number 1 and writes it to both grants
    // and to the forget.
    EXPECT_EQ(host->enforced.constLast().value(w1), (HostState::Denial{1, 1, 1}));
    // The other folder's sessions go on.
    EXPECT_EQ(host->stopped, QStringList{w1});
    ASSERT_TRUE(running->finish());

    EXPECT_EQ(callsTo("DELETE", recordPath(w1)).size(), 1);
    ASSERT_FALSE(host->published.isEmpty());
    if (row.removed) {
        EXPECT_FALSE(running->error) << qPrintable(hostErrorOf(*running).message());
        EXPECT_EQ(state().folders.size(), 1);
        EXPECT_EQ(state().folders.first().id, w2);
        EXPECT_TRUE(registered->denials().isEmpty());
        EXPECT_TRUE(registered->syncErrors().isEmpty());
        EXPECT_EQ(awaitTask(registered->flush()), std::nullopt);
        // With the last denial gone the state holds no map at all, not an empty one.
        EXPECT_EQ(state().denied, std::nullopt);
        return;
    }
    const HostError failure = hostErrorOf(*running);
    const QString prefix =
        QStringLiteral("Its work is off on this computer, but it was not forgotten: ");
    EXPECT_EQ(failure.code(), QStringLiteral("sync_failed"));
    ASSERT_TRUE(failure.message().startsWith(prefix));
    // Cuts the cause out of the message, since its wording is not known beforehand for the dropped
    // connection. The same text must then appear in the sync error, behind a different lead.
    const QString cause = failure.message().mid(prefix.size());
    EXPECT_FALSE(cause.isEmpty());
    if (row.cause) {
        EXPECT_EQ(cause, QLatin1String(row.cause));
    }
    EXPECT_EQ(registered->syncErrors().value(w1),
              QStringLiteral("Sync failed. Not forgotten yet (its work stays off): ") + cause);
    EXPECT_EQ(host->published.constLast().value(w1), registered->syncErrors().value(w1));
    // The folder stays registered with its forget pending, so a later sync can ask again.
    EXPECT_EQ(state().folders.size(), 2);
    EXPECT_EQ(registered->denials().value(w1), (HostState::Denial{1, 1, 1}));
}

TEST_F(ForgetTest, AnUnregisteredIdIsStillAskedAndSettledByVudisNotFound)
{
    open(holding({folder(w1)}));
    vudi.on("DELETE", recordPath(QStringLiteral("w-7")),
            FakeReply::error(404, QStringLiteral("No such folder."), QStringLiteral("not_found")));

    const auto running = forget(QStringLiteral("w-7"));
    // The denial is recorded although no folder has this id; Vudi's 404 then settles it like any
    // other forget.
    EXPECT_TRUE(registered->denials().contains(QStringLiteral("w-7")));
    ASSERT_TRUE(running->finish());

    EXPECT_FALSE(running->error);
    EXPECT_EQ(callsTo("DELETE", recordPath(QStringLiteral("w-7"))).size(), 1);
    EXPECT_TRUE(registered->denials().isEmpty());
    EXPECT_EQ(state().folders.size(), 1);
}

// The id would become part of the request path, and its slashes would lead to another one. It is
// turned down before a denial is recorded or a request is sent.
TEST_F(ForgetTest, AnIdThatIsNoIdentifierIsRefusedWithoutARecord)
{
    open(holding({folder(w1)}));

    const auto running = forget(QStringLiteral("w-1/../../admin"));
    ASSERT_TRUE(running->finish());

    EXPECT_EQ(hostErrorOf(*running),
              HostError(QStringLiteral("not_found"), QStringLiteral("Unknown folder.")));
    EXPECT_TRUE(registered->denials().isEmpty());
    EXPECT_TRUE(folderCalls().isEmpty());
}

TEST_F(ForgetTest, AnUnsavedForgetNamesBothCauses)
{
    open(holding({folder(w1)}), true);
    vudi.on("DELETE", recordPath(w1), broken());
    // Set after open(), so that the writes made by the forget are the ones that fail.
    store.writeFailure = -25293;

    const auto running = forget();
    ASSERT_TRUE(running->finish());
    const std::optional<QString> unsaved = awaitTask(registered->flush());

    ASSERT_TRUE(unsaved.has_value());
    // The reason for the failed write comes first, then Vudi's answer. It is taken from flush(),
    // because its wording belongs to the store.
    EXPECT_EQ(hostErrorOf(*running),
              HostError(QStringLiteral("sync_failed"),
                        QStringLiteral("Its work is off on this computer, but it was not "
                                       "forgotten: ") +
                            *unsaved + QStringLiteral(" Vudi broke.")));
}

TEST_F(ForgetTest, ASuccessClearsAnEarlierSyncError)
{
    open(holding({folder(w1)}));
    vudi.on("DELETE", recordPath(w1), broken());
    ASSERT_TRUE(forget()->finish());
    ASSERT_TRUE(registered->syncErrors().contains(w1));

    // Replaces the broken answer, so the second attempt goes through and removes the folder, its
    // denial and the error left by the first.
    vudi.on("DELETE", recordPath(w1), FakeReply::json(200, R"({})"));
    const auto running = forget();
    ASSERT_TRUE(running->finish());

    EXPECT_FALSE(running->error);
    EXPECT_TRUE(registered->syncErrors().isEmpty());
    EXPECT_TRUE(state().folders.isEmpty());
}

} // namespace

} // namespace ForgetTestLocal
