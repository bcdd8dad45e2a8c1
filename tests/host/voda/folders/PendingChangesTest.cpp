/*
 * Checks the numbers given to pending denials and how they are saved. Each change takes the next
 * number from a counter that starts at the largest one stored, is held in memory and is then
 * written to the store. flush() waits for the writes and returns the failure of the last one, so a
 * test calls it before saved() reads the store back.
 */
#include "tests/host/voda/folders/FolderFixture.h"

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace PendingChangesTestLocal {

namespace {

using Denials = QMap<QString, HostState::Denial>;

const QString w1 = QStringLiteral("w-1");
const QString w2 = QStringLiteral("w-2");

class PendingChangesTest : public FolderFixture
{
protected:
    // An empty object is enough to confirm a turn-off; the denial keeps its number all the same.
    void SetUp() override
    {
        for (const QString& id : {w1, w2})
            vudi.on("PATCH", recordPath(id), FakeReply::json(200, R"({})"));
    }

    // finish() only says that the change has ended, not that it succeeded. A failed ASSERT leaves
    // this helper but not the test that called it.
    void turnOff(const QString& id)
    {
        ASSERT_TRUE(start(registered->setGrants(id, false, {}))->finish());
    }

    // Loads from the store, not from the registry's memory, so it needs a flush() first to see the
    // latest change.
    HostState saved() { return awaitTask(HostPaths::load(store)).value_or(HostState()); }
};

// The change counter starts at the largest one stored.
struct Start
{
    const char* name;
    std::optional<Denials> stored;
    qint64 revision;
};

void PrintTo(const Start& row, std::ostream* out)
{
    *out << row.name;
}

class PendingChangesStartTest : public PendingChangesTest, public testing::WithParamInterface<Start>
{};

// The largest number counts, whichever folder or position it is in: from 3, 7 and 5 the counter
// starts at 7, and the next change gets 8.
INSTANTIATE_TEST_SUITE_P(States, PendingChangesStartTest,
                         testing::Values(Start{"none", std::nullopt, 0},
                                         Start{"spread_over_folders",
                                               Denials{{QStringLiteral("a"), {3, {}, {}}},
                                                       {QStringLiteral("b"), {{}, 7, {}}},
                                                       {QStringLiteral("c"), {5, 5, 5}}},
                                               7}));

TEST_P(PendingChangesStartTest, NumbersNewChangesAboveTheStoredOnes)
{
    open(holding({folder(w1)}, GetParam().stored));
    EXPECT_EQ(registered->revision(), GetParam().revision);

    // The removal has to fail, since a confirmed one would drop the denial whose numbers are
    // checked.
    vudi.on("DELETE", recordPath(w1), broken());
    ASSERT_TRUE(start(registered->forget(w1))->finish());

    const qint64 next = GetParam().revision + 1;
    EXPECT_EQ(registered->denials().value(w1), (HostState::Denial{next, next, next}));
}

TEST_F(PendingChangesTest, RevisionsGoOnAfterARestart)
{
    open(holding({folder(w1), folder(w2)}), true);
    turnOff(w1);
    turnOff(w2);
    ASSERT_EQ(awaitTask(registered->flush()), std::nullopt);

    // Opens again from what was saved, as after a restart. The stored numbers 1 and 2 put the
    // counter at 2, so the next turn-off of w-1 replaces its 1 with 3.
    open(saved(), true);
    EXPECT_EQ(registered->revision(), 2);
    EXPECT_EQ(registered->denials(), (Denials{{w1, {1, {}, {}}}, {w2, {2, {}, {}}}}));
    turnOff(w1);
    EXPECT_EQ(registered->denials().value(w1), (HostState::Denial{3, {}, {}}));
}

TEST_F(PendingChangesTest, FlushReportsOnlyTheLastWritesFailure)
{
    open(holding({folder(w1)}), true);
    EXPECT_EQ(awaitTask(registered->flush()), std::nullopt);

    store.writeFailure = -25293;
    turnOff(w1);
    const std::optional<QString> failed = awaitTask(registered->flush());
    ASSERT_TRUE(failed.has_value());
    EXPECT_FALSE(failed->isEmpty());
    // Kept in memory although not saved.
    EXPECT_EQ(state().denied, (Denials{{w1, {1, {}, {}}}}));

    store.writeFailure.reset();
    // This write carries the denials as they now stand, so it makes up for the failed one, and
    // flush() no longer reports that failure.
    turnOff(w1);
    EXPECT_EQ(awaitTask(registered->flush()), std::nullopt);
    EXPECT_EQ(saved().denied, (Denials{{w1, {2, {}, {}}}}));
}

TEST_F(PendingChangesTest, WritesLandInTheOrderTheyWereMade)
{
    open(holding({folder(w1), folder(w2)}), true);
    vudi.on("DELETE", recordPath(w2), broken());

    // Three changes in a row, none awaited before the next: the file ends with all of them.
    const auto first = start(registered->setGrants(w1, false, {}));
    const auto second = start(registered->setGrants(w2, {}, false));
    // Takes number 3 and overwrites the 2 that the change before it gave to the tavroDelegation of
    // w-2. Were the writes to land out of order, the store could end with the older entry.
    const auto third = start(registered->forget(w2));
    ASSERT_TRUE(first->finish() && second->finish() && third->finish());
    const std::optional<QString> failure = awaitTask(registered->flush());

    EXPECT_EQ(failure, std::nullopt);
    const Denials expected{{w1, {1, {}, {}}}, {w2, {3, 3, 3}}};
    EXPECT_EQ(registered->denials(), expected);
    EXPECT_EQ(saved().denied, expected);
}

// The confirmed turn-on clears the only number of the only entry. The empty map is then left out
// of the state and the store altogether.
TEST_F(PendingChangesTest, NothingPendingIsStoredAsAbsent)
{
    open(holding({folder(w1)}, Denials{{w1, {1, {}, {}}}}), true);
    vudi.on("PATCH", recordPath(w1), answering(record(w1)));

    ASSERT_TRUE(start(registered->setGrants(w1, true, {}))->finish());
    ASSERT_EQ(awaitTask(registered->flush()), std::nullopt);

    EXPECT_TRUE(registered->denials().isEmpty());
    EXPECT_EQ(state().denied, std::nullopt);
    EXPECT_EQ(saved().denied, std::nullopt);
}

} // namespace

} // namespace PendingChangesTestLocal
