/*
 * Checks what happens when the grants of a folder are changed. A turn-off takes effect here first,
 * through a numbered denial, and is then sent to Vudi; a turn-on counts only once Vudi's answer
 * says so, and may be refused before anything is sent. The tests set the reply for the PATCH, call
 * change(), run finish() and then compare the stored grants, the denials and the sync errors. The
 * stored grant and the denial are separate: a grant can still be stored as on while its number
 * holds it off.
 */
#include "tests/host/voda/folders/FolderFixture.h"

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace SetGrantsTestLocal {

namespace {

using Denials = QMap<QString, HostState::Denial>;

const QString w1 = QStringLiteral("w-1");
const char* const offPrefix = "Off on this computer, but not saved or not at Velquarin yet: ";

class SetGrantsTest : public FolderFixture
{
protected:
    // An empty optional leaves that grant out of the request; true and false ask for it to be
    // turned on or off.
    std::shared_ptr<Running<void>> change(std::optional<bool> app, std::optional<bool> tavro,
                                          const QString& id = w1)
    {
        return start(registered->setGrants(id, app, tavro));
    }

    // value(0) gives a default folder if the list is empty, so a missing folder fails a comparison
    // and does not crash the test.
    HostState::Folder stored() const { return state().folders.value(0); }
};

// A grant turned on counts only as far as Vudi's answer says.
struct TurnOn
{
    const char* name;
    std::optional<bool> app;
    std::optional<bool> tavro;
    bool storedApp;
    bool storedTavro;
    // The denial stored before the change; without a value the state is opened with no denials.
    std::optional<HostState::Denial> pending;
    QByteArray answer;
    // The exact body expected, which names only the grants given to the call.
    QJsonObject sent;
    bool app_after;
    bool tavro_after;
    // Without a value the folder must have no entry left, not even one with three empty numbers.
    std::optional<HostState::Denial> left;
};

void PrintTo(const TurnOn& row, std::ostream* out)
{
    *out << row.name;
}

class SetGrantsOnTest : public SetGrantsTest, public testing::WithParamInterface<TurnOn>
{};

const QJsonObject appOn{{QStringLiteral("appControl"), true}};

// Both grants are taken over from the record in the answer, and one that is missing counts as off:
// "no_record_in_the_answer" turns a stored tavroDelegation off although only appControl was asked
// for. A confirmed grant loses just its own number, so {4, 4, {}} becomes {{}, 4, {}}. If Vudi
// keeps the grant off, the 4 stays.
INSTANTIATE_TEST_SUITE_P(
    Answers, SetGrantsOnTest,
    testing::Values(TurnOn{"confirmed",
                           true,
                           {},
                           false,
                           false,
                           std::nullopt,
                           R"({"workspace":{"appControl":true,"tavroDelegation":false}})",
                           appOn,
                           true,
                           false,
                           std::nullopt},
                    TurnOn{"confirmed_ends_an_older_withdrawal",
                           true,
                           {},
                           true,
                           true,
                           HostState::Denial{4, 4, {}},
                           R"({"workspace":{"appControl":true,"tavroDelegation":true}})",
                           appOn,
                           true,
                           true,
                           HostState::Denial{{}, 4, {}}},
                    TurnOn{"vudi_keeps_it_off",
                           true,
                           {},
                           false,
                           false,
                           HostState::Denial{4, {}, {}},
                           R"({"workspace":{"appControl":false}})",
                           appOn,
                           false,
                           false,
                           HostState::Denial{4, {}, {}}},
                    TurnOn{"no_record_in_the_answer",
                           true,
                           {},
                           false,
                           true,
                           std::nullopt,
                           R"({})",
                           appOn,
                           false,
                           false,
                           std::nullopt},
                    TurnOn{"tavro_only_while_vudi_has_app_off",
                           {},
                           true,
                           true,
                           false,
                           std::nullopt,
                           R"({"workspace":{"appControl":false,"tavroDelegation":true}})",
                           QJsonObject{{QStringLiteral("tavroDelegation"), true}},
                           false,
                           true,
                           std::nullopt}));

TEST_P(SetGrantsOnTest, FollowsVudisAnswer)
{
    const TurnOn& row = GetParam();
    std::optional<Denials> denied;
    if (row.pending)
        denied = Denials{{w1, *row.pending}};
    open(holding({folder(w1, row.storedApp, row.storedTavro)}, denied));
    vudi.on("PATCH", recordPath(w1), FakeReply::json(200, row.answer));

    const auto running = change(row.app, row.tavro);
    ASSERT_TRUE(running->finish());

    EXPECT_FALSE(running->error) << qPrintable(hostErrorOf(*running).message());
    const QList<FakeRequest> patches = callsTo("PATCH", recordPath(w1));
    // Has to stop the test here, because first() must not be called on an empty list.
    ASSERT_EQ(patches.size(), 1);
    EXPECT_EQ(patches.first().json(), row.sent);
    EXPECT_EQ(stored().appControl, row.app_after);
    EXPECT_EQ(stored().tavroDelegation, row.tavro_after);
    // value() returns an empty denial for a missing key too, so this line alone cannot tell an
    // empty entry from none; the next one does.
    EXPECT_EQ(registered->denials().value(w1), row.left.value_or(HostState::Denial()));
    EXPECT_EQ(registered->denials().contains(w1), row.left.has_value());
    EXPECT_EQ(awaitTask(registered->flush()), std::nullopt);
    EXPECT_EQ(state().denied.value_or(Denials()), registered->denials());
    EXPECT_TRUE(registered->syncErrors().isEmpty());
}

// Turning a grant on is refused before anything is sent.
struct Refusal
{
    const char* name;
    QString id;
    std::optional<HostState::Denial> pending;
    // True if the registered record should no longer match the folder found now.
    bool replaced;
    const char* code;
    // Null where only the code is compared.
    const char* message;
};

void PrintTo(const Refusal& row, std::ostream* out)
{
    *out << row.name;
}

class SetGrantsRefusalTest : public SetGrantsTest, public testing::WithParamInterface<Refusal>
{};

// An id that is no identifier gets the same answer as an unknown one. A pending forget blocks the
// turn-on as well, so a folder on its way out cannot get a grant back.
INSTANTIATE_TEST_SUITE_P(
    Checks, SetGrantsRefusalTest,
    testing::Values(Refusal{"unknown", QStringLiteral("w-9"), std::nullopt, false, "not_found",
                            "Unknown folder."},
                    Refusal{"no_identifier", QStringLiteral("../w-1"), std::nullopt, false,
                            "not_found", "Unknown folder."},
                    Refusal{"being_forgotten", w1, HostState::Denial{2, 2, 2}, false, "not_found",
                            "This folder is being forgotten."},
                    Refusal{"another_folder_now", w1, std::nullopt, true, "workspace_unavailable",
                            nullptr}));

TEST_P(SetGrantsRefusalTest, SendsNothing)
{
    const Refusal& row = GetParam();
    HostState::Folder registeredFolder = folder(w1, false, false);
    // Gives the record a different canonicalId, which makes the registered folder count as another
    // one.
    if (row.replaced)
        registeredFolder.canonicalId = QStringLiteral("1:2");
    std::optional<Denials> denied;
    if (row.pending)
        denied = Denials{{w1, *row.pending}};
    open(holding({registeredFolder}, denied));

    const auto running = change({}, true, row.id);
    ASSERT_TRUE(running->finish());

    const HostError refusal = hostErrorOf(*running);
    EXPECT_EQ(refusal.code(), QLatin1String(row.code));
    if (row.message) {
        EXPECT_EQ(refusal.message(), QLatin1String(row.message));
    }
    // The refusal is made here alone, so neither the list nor the record is asked for at Vudi.
    EXPECT_TRUE(folderCalls().isEmpty());
    EXPECT_FALSE(stored().tavroDelegation);
    // A refused turn-on is only thrown; there is nothing to sync, so the folder shows no error.
    EXPECT_TRUE(registered->syncErrors().isEmpty());
}

TEST_F(SetGrantsTest, ATurnOffStopsTheWorkBeforeVudiIsAsked)
{
    open(holding({folder(w1)}));
    // Held so that the change cannot end before the checks on the enforced denials are made.
    vudi.on("PATCH", recordPath(w1), FakeReply::json(200, R"({})").held());

    // Checked right after the call, before the event loop ever runs.
    const auto running = change(false, {});

    ASSERT_FALSE(host->enforced.isEmpty());
    // The denial has already been passed to the host while the request is still open. If it waited
    // for Vudi, a slow or lost answer would let the work go on.
    EXPECT_TRUE(host->enforced.constLast().value(w1).app.has_value());
    EXPECT_FALSE(running->done);
    ASSERT_TRUE(vudi.waitForRequests(1));
    vudi.releaseAll();
    ASSERT_TRUE(running->finish());
}

TEST_F(SetGrantsTest, AConfirmedTurnOffKeepsItsCounterAndClearsTheSyncError)
{
    open(holding({folder(w1)}));
    vudi.on("PATCH", recordPath(w1), broken());
    ASSERT_TRUE(change(false, {})->finish());
    ASSERT_TRUE(registered->syncErrors().contains(w1));

    vudi.on("PATCH", recordPath(w1),
            FakeReply::json(200, R"({"workspace":{"appControl":false,"tavroDelegation":true}})"));
    // Turning the same grant off again takes a new number, 2, in place of the 1 from the failed
    // attempt.
    const auto running = change(false, {});
    ASSERT_TRUE(running->finish());

    EXPECT_FALSE(running->error);
    // Vudi's record is now taken over, so the grant is off in the stored state as well as through
    // its number.
    EXPECT_FALSE(stored().appControl);
    EXPECT_TRUE(stored().tavroDelegation);
    // The confirmation does not clear the number; of the cases here, only a turn-on that Vudi
    // confirms does that.
    EXPECT_EQ(registered->denials().value(w1), (HostState::Denial{2, {}, {}}));
    EXPECT_FALSE(registered->syncErrors().contains(w1));
}

// A turn-off Vudi did not confirm holds here, is shown on the folder and thrown as a sync failure.
struct Unconfirmed
{
    const char* name;
    std::function<FakeReply()> reply;
};

void PrintTo(const Unconfirmed& row, std::ostream* out)
{
    *out << row.name;
}

class SetGrantsUnconfirmedTest : public SetGrantsTest,
                                 public testing::WithParamInterface<Unconfirmed>
{};

INSTANTIATE_TEST_SUITE_P(
    Failures, SetGrantsUnconfirmedTest,
    testing::Values(Unconfirmed{"refused",
                                [] {
                                    return broken();
                                }},
                    Unconfirmed{"unreachable", [] {
                                    return FakeReply::json(200, R"({})").droppedMidway();
                                }}));

TEST_P(SetGrantsUnconfirmedTest, ThrowsSyncFailed)
{
    open(holding({folder(w1)}));
    vudi.on("PATCH", recordPath(w1), GetParam().reply());

    // Both grants go off in one call and share one number, which gives {1, 1, {}}. The third stays
    // empty because nothing is being forgotten.
    const auto running = change(false, false);
    ASSERT_TRUE(running->finish());

    const HostError failure = hostErrorOf(*running);
    EXPECT_EQ(failure.code(), QStringLiteral("sync_failed"));
    EXPECT_TRUE(failure.message().startsWith(QLatin1String(offPrefix)));
    // Some cause has to follow the lead text; its wording is left open because it differs between
    // the two failures.
    EXPECT_GT(failure.message().size(), qsizetype(strlen(offPrefix)));
    EXPECT_EQ(registered->syncErrors().value(w1),
              QStringLiteral("Sync failed. ") + failure.message());
    ASSERT_FALSE(host->published.isEmpty());
    // What the host was last given for this folder must be the same text the registry holds.
    EXPECT_EQ(host->published.constLast().value(w1), registered->syncErrors().value(w1));
    // Still on in the stored state, off through the counters.
    EXPECT_TRUE(stored().appControl);
    EXPECT_EQ(registered->denials().value(w1), (HostState::Denial{1, 1, {}}));
}

TEST_F(SetGrantsTest, AnUnsavedTurnOffIsASyncFailure)
{
    open(holding({folder(w1)}), true);
    // Vudi accepts the change, so the failed write is the only thing that can make this call fail.
    vudi.on("PATCH", recordPath(w1), FakeReply::json(200, R"({"workspace":{}})"));
    store.writeFailure = -25293;

    const auto running = change({}, false);
    ASSERT_TRUE(running->finish());
    // Fetched to build the expected message, since the text of the write failure comes from the
    // store.
    const std::optional<QString> unsaved = awaitTask(registered->flush());

    ASSERT_TRUE(unsaved.has_value());
    EXPECT_EQ(hostErrorOf(*running),
              HostError(QStringLiteral("sync_failed"),
                        QLatin1String(offPrefix) + QStringLiteral("Not saved on this computer: ") +
                            *unsaved));
    // The request is sent even though the change could not be saved here.
    EXPECT_EQ(callsTo("PATCH", recordPath(w1)).size(), 1);
}

// One call that turns a grant on and the other off sends both in one request; a failure is
// thrown as it came and shown nowhere, and the turn-off still holds.
TEST_F(SetGrantsTest, OnAndOffTogether)
{
    open(holding({folder(w1, false, true)}));
    vudi.on("PATCH", recordPath(w1), broken());

    const auto running = change(true, false);
    ASSERT_TRUE(running->finish());

    const QList<FakeRequest> patches = callsTo("PATCH", recordPath(w1));
    ASSERT_EQ(patches.size(), 1);
    EXPECT_EQ(patches.first().json(), (QJsonObject{{QStringLiteral("appControl"), true},
                                                   {QStringLiteral("tavroDelegation"), false}}));
    // Vudi's own error comes through with its status. A call that only turns grants off would
    // report sync_failed with the lead text and leave a sync error on the folder.
    EXPECT_EQ(hostErrorOf(*running),
              HostError(QStringLiteral("internal"), QStringLiteral("Vudi broke."), 500));
    EXPECT_TRUE(registered->syncErrors().isEmpty());
    EXPECT_FALSE(stored().appControl);
    // Only tavroDelegation was withdrawn, so only the second number is set. The appControl that
    // was asked for stays off, because no answer confirmed it.
    EXPECT_EQ(registered->denials().value(w1), (HostState::Denial{{}, 1, {}}));
}

// A call without any grant is not skipped: it still makes one request, whose raw body is an object
// without keys.
TEST_F(SetGrantsTest, NothingGivenSendsAnEmptyObject)
{
    open(holding({folder(w1)}));
    vudi.on("PATCH", recordPath(w1), answering(record(w1)));

    ASSERT_TRUE(change({}, {})->finish());

    const QList<FakeRequest> patches = callsTo("PATCH", recordPath(w1));
    ASSERT_EQ(patches.size(), 1);
    EXPECT_EQ(patches.first().body, QByteArray("{}"));
}

} // namespace

} // namespace SetGrantsTestLocal
