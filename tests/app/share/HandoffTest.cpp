/*
 * Checks how opened files become drops in the box, whose they are, and what survives a change of
 * sign-in. open() returns while the copy is still under way, and intakes() counts the copies not
 * yet ended, so results are read once it is back at 0. An intake ends as an arrival, as a problem,
 * or silently when a full sign-out overtook it. What must outlast the process lies in the box's
 * folder and in the preferences, while the route, the unsaved drops and the generation are asked
 * of the handoff itself.
 */
#include "app/share/Handoff.h"

#include "app/account/Vault.h"
#include "tests/app/share/ShareFixture.h"
#include "tests/support/WaitUntil.h"

#include <QDir>

namespace HandoffTestLocal {

class HandoffTest : public ShareFixture
{
protected:
    // Everything in the box's folder but "targets.json".
    QStringList leftInBox() const
    {
        // The lookahead rejects exactly "targets.json". A name that merely begins with it, such as
        // a leftover "targets.json.part", would still be listed and fail a test.
        return QDir(boxFolder.path())
            .entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot)
            .filter(QRegularExpression(QStringLiteral("^(?!targets\\.json$)")));
    }

    // Writes the credentials straight into the secrets, so there is a saved sign-in to find
    // although no workspace is attached. The client id is the part the owner tests vary.
    void saveSignIn(const QString& clientId)
    {
        secrets.items[{Vault::service(), QStringLiteral("active")}] =
            Credentials{vudi.originText(), QStringLiteral("token"), clientId}.encoded();
    }

    // Opens the file and waits until the intake ended one way or the other.
    void openAndWait(const QString& path)
    {
        handoff.open(QUrl::fromLocalFile(path));
        // This relies on open() counting the intake before it returns, or the wait would see 0 at
        // once. A timeout fails the test but leaves only this helper, so the caller still runs on.
        ASSERT_TRUE(waitUntil([&] { return handoff.intakes() == 0; }, 10'000));
    }
};

struct SizeCase
{
    const char* name;
    // Size of the file in bytes; the folder row opens a folder instead and does not depend on it.
    qint64 size;
    bool folder;
    bool accepted;
};

class HandoffSizeTest : public HandoffTest, public testing::WithParamInterface<SizeCase>
{};

// A refused intake must leave the box as it was, with no partial copy. An accepted file is stored
// under its position in the drop followed by its own name, here "0/report.pdf".
TEST_P(HandoffSizeTest, TakesFilesUpTo20MiBAndNothingElse)
{
    const SizeCase& c = GetParam();
    QString path = file(QStringLiteral("report.pdf"), c.size);
    if (c.folder) {
        path = files.filePath(QStringLiteral("a-folder"));
        ASSERT_TRUE(QDir().mkpath(path));
    }
    openAndWait(path);

    if (c.accepted) {
        EXPECT_EQ(handoff.arrivals(), 1);
        EXPECT_FALSE(handoff.problem());
        const QList<SharedDrop> pending = box().pending();
        ASSERT_EQ(pending.size(), 1);
        EXPECT_EQ(pending.first().files, QStringList{QStringLiteral("0/report.pdf")});
        EXPECT_TRUE(pending.first().text.isEmpty());
    } else {
        EXPECT_EQ(handoff.arrivals(), 0);
        ASSERT_TRUE(handoff.problem());
        // The folder is refused with the same sentence as the file that is too large.
        EXPECT_EQ(handoff.problem()->message,
                  QStringLiteral("Velquarin Voda opens files up to 20 MB."));
        EXPECT_TRUE(leftInBox().isEmpty()) << leftInBox().join(u' ').toStdString();
    }
}

// 20 * 1024 * 1024 is 20,971,520, the largest size that is taken. One byte more is refused.
INSTANTIATE_TEST_SUITE_P(Sizes, HandoffSizeTest,
                         testing::Values(SizeCase{"exactly20MiB", 20'971'520, false, true},
                                         SizeCase{"oneByteMore", 20'971'521, false, false},
                                         SizeCase{"folder", 0, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A missing file gets a sentence of its own, which names the file without its folder.
TEST_F(HandoffTest, AFileThatIsGoneIsRefusedAndLeavesNothing)
{
    openAndWait(files.filePath(QStringLiteral("missing.txt")));
    ASSERT_TRUE(handoff.problem());
    EXPECT_EQ(handoff.problem()->message,
              QStringLiteral("There is no file \u201Cmissing.txt\u201D to open."));
    EXPECT_TRUE(leftInBox().isEmpty());
}

struct OwnerCase
{
    const char* name;
    bool signedIn;
    bool restoring;
    // The client of the saved sign-in; empty: none saved.
    const char* savedClient;
    // Whether the drop goes to the sign-in whose key is stored under "handoff-owner". The test
    // reads it only for rows without a workspace.
    bool ownedByStoredKey;
};

class HandoffOwnerTest : public HandoffTest, public testing::WithParamInterface<OwnerCase>
{};

// With a workspace attached, its sign-in owns the drop. Without one, the stored key counts only
// while a sign-in is being restored and the saved credentials carry the same client: "client-1"
// matches and gives an owner, while "client-2" or nothing saved gives none. The "nobody" row has a
// matching client but is not restoring, so its drop has no owner either.
TEST_P(HandoffOwnerTest, TheOwnerIsSettledAtTheCall)
{
    const OwnerCase& c = GetParam();
    std::unique_ptr<Workspace> workspace;
    if (c.signedIn) {
        workspace = makeWorkspace();
        handoff.attach(*workspace);
    } else {
        preferences.setValue(QStringLiteral("handoff-owner"), signIn().key());
    }
    // Tests the first character, so an empty string saves no sign-in.
    if (*c.savedClient)
        saveSignIn(QString::fromLatin1(c.savedClient));
    handoff.setRestoring(c.restoring);

    openAndWait(file(QStringLiteral("note.txt")));

    const QList<SharedDrop> pending = box().pending();
    ASSERT_EQ(pending.size(), 1);
    if (c.signedIn || c.ownedByStoredKey)
        EXPECT_EQ(pending.first().owner, signIn());
    else
        EXPECT_FALSE(pending.first().owner);
}

INSTANTIATE_TEST_SUITE_P(
    Owners, HandoffOwnerTest,
    testing::Values(OwnerCase{"signedIn", true, false, "", true},
                    OwnerCase{"nobody", false, false, "client-1", false},
                    OwnerCase{"restoringTheSameClient", false, true, "client-1", true},
                    OwnerCase{"restoringAnotherClient", false, true, "client-2", false},
                    OwnerCase{"restoringWithNothingSaved", false, true, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The file is large and the sign-out follows open() without a wait, so that it falls into the
// copy. A full sign-out empties the box, and the late copy must neither put the drop back nor
// report a problem the user did not cause.
TEST_F(HandoffTest, AFullSignOutDuringTheCopyDeletesTheDropQuietly)
{
    const std::unique_ptr<Workspace> workspace = makeWorkspace();
    handoff.attach(*workspace);
    handoff.open(QUrl::fromLocalFile(file(QStringLiteral("big.bin"), 8'000'000)));
    handoff.signOut(false);

    // The copy ends in a box that was emptied meanwhile: nothing stays, nothing is shown.
    ASSERT_TRUE(waitUntil([&] { return handoff.intakes() == 0; }, 10'000));
    EXPECT_TRUE(leftInBox().isEmpty());
    EXPECT_FALSE(handoff.problem());
    EXPECT_EQ(handoff.arrivals(), 0);
}

// The same sequence with an expired sign-in ends as a normal arrival. The drop belongs to the
// sign-in that was attached when open() was called, although there is none any more when the copy
// ends.
TEST_F(HandoffTest, AnExpiredSignOutDuringTheCopyKeepsTheDrop)
{
    const std::unique_ptr<Workspace> workspace = makeWorkspace();
    handoff.attach(*workspace);
    handoff.open(QUrl::fromLocalFile(file(QStringLiteral("big.bin"), 8'000'000)));
    handoff.signOut(true);

    ASSERT_TRUE(waitUntil([&] { return handoff.intakes() == 0; }, 10'000));
    EXPECT_EQ(handoff.arrivals(), 1);
    const QList<SharedDrop> pending = box().pending();
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending.first().owner, signIn());
}

struct TapCase
{
    const char* name;
    QVariantMap userInfo;
    // The target comes first, a chat id or "inbox", then the key of the owner.
    Handoff::Route route;
};

class HandoffTapTest : public HandoffTest, public testing::WithParamInterface<TapCase>
{};

// A tap is not refused for what it lacks. A chat that is missing or is not text, such as the
// number 7, becomes "inbox", and a missing owner becomes an empty string, left for whoever follows
// the route to judge.
TEST_P(HandoffTapTest, ATapBecomesTheRoute)
{
    notifications.tap(GetParam().userInfo);
    ASSERT_TRUE(handoff.route());
    EXPECT_EQ(*handoff.route(), GetParam().route);
}

INSTANTIATE_TEST_SUITE_P(Taps, HandoffTapTest,
                         testing::Values(TapCase{"chat",
                                                 {{QStringLiteral("owner"), QStringLiteral("o")},
                                                  {QStringLiteral("chat"), QStringLiteral("c-1")}},
                                                 {QStringLiteral("c-1"), QStringLiteral("o")}},
                                         TapCase{"noChat",
                                                 {{QStringLiteral("owner"), QStringLiteral("o")}},
                                                 {QStringLiteral("inbox"), QStringLiteral("o")}},
                                         TapCase{"chatNotText",
                                                 {{QStringLiteral("owner"), QStringLiteral("o")},
                                                  {QStringLiteral("chat"), 7}},
                                                 {QStringLiteral("inbox"), QStringLiteral("o")}},
                                         TapCase{"noOwner",
                                                 {{QStringLiteral("chat"), QStringLiteral("c-1")}},
                                                 {QStringLiteral("c-1"), QString()}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The second workspace has the same sign-in, so attaching it is no change of owner: the waiting
// drop stays and no notifications are removed. Only the alert store moves on to the new workspace.
TEST_F(HandoffTest, AttachingTheOwnerAgainOnlyMovesTheAlertWorkspace)
{
    const std::unique_ptr<Workspace> first = makeWorkspace();
    handoff.attach(*first);
    drop(signIn(), QStringLiteral("waiting"));
    const std::unique_ptr<Workspace> again = makeWorkspace();
    handoff.attach(*again);

    EXPECT_EQ(handoff.alertStore().workspace(), again.get());
    EXPECT_EQ(pendingIds().size(), 1);
    EXPECT_EQ(notifications.removedAll, 0);
}

struct AttachCase
{
    const char* name;
    const char* account;
    const char* client;
    // Holds for the pending drops and for the list of imported ids alike.
    bool dropsStay;
};

class HandoffAttachTest : public HandoffTest, public testing::WithParamInterface<AttachCase>
{};

// A new client of the same account is treated like an expired sign-in, and both drops and the
// imported id stay. Another account is treated like a full sign-out, and all of them go. The
// stored owner key and the target list change over in both cases.
TEST_P(HandoffAttachTest, AnotherSignInSignsThePreviousOneOut)
{
    const AttachCase& c = GetParam();
    const std::unique_ptr<Workspace> first = makeWorkspace();
    handoff.attach(*first);
    drop(signIn(), QStringLiteral("mine"));
    // A drop without an owner goes too when the account changes, which is why the count falls from
    // 2 to 0 and not to 1.
    drop(std::nullopt, QStringLiteral("nobody's"));
    preferences.setValue(QStringLiteral("handoff-imported"), QStringList{QStringLiteral("X")});

    const std::unique_ptr<Workspace> next =
        makeWorkspace(QString::fromLatin1(c.account), QString::fromLatin1(c.client));
    handoff.attach(*next);

    const SignIn now = signIn(QString::fromLatin1(c.account), QString::fromLatin1(c.client));
    EXPECT_EQ(handoff.owner(), now);
    EXPECT_EQ(preferences.value(QStringLiteral("handoff-owner")).toString(), now.key());
    EXPECT_EQ(pendingIds().size(), c.dropsStay ? 2 : 0);
    EXPECT_EQ(handoff.imported().size(), c.dropsStay ? 1 : 0);
    // One removal comes from the change of sign-in; attaching the first workspace adds none.
    EXPECT_EQ(notifications.removedAll, 1);
    // The new owner starts with an empty target list.
    ASSERT_TRUE(box().targets());
    EXPECT_EQ(box().targets()->owner, now);
    EXPECT_TRUE(box().targets()->targets.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(SignIns, HandoffAttachTest,
                         testing::Values(AttachCase{"sameAccountNewClient", "u1", "client-2", true},
                                         AttachCase{"anotherAccount", "u2", "client-1", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both kinds of sign-out forget the owner, the route, the alert ledger and the targets. An expired
// one keeps the drops, the unsaved entries and the stored owner key, so the same user can go on
// after signing in again. A full one deletes these as well and raises the generation by one. The
// second pass starts with the drop the first one kept, so its empty box covers that drop too.
TEST_F(HandoffTest, SigningOutForgetsTheOwnerAndWhatBelongsToIt)
{
    for (const bool expired : {true, false}) {
        const std::unique_ptr<Workspace> workspace = makeWorkspace();
        handoff.attach(*workspace);
        drop(signIn(), QStringLiteral("waiting"));
        handoff.setRoute(Handoff::Route{QStringLiteral("c"), signIn().key()});
        handoff.alertStore().setLedger(AlertLedger(signIn()));
        handoff.unsaved().insert(QStringLiteral("D"), SharedDrop::make(QString(), {}));
        // Read after attach(), so that the comparison below measures the sign-out alone.
        const int generation = handoff.generation();

        handoff.signOut(expired);

        EXPECT_FALSE(handoff.owner());
        EXPECT_FALSE(handoff.route());
        EXPECT_EQ(handoff.alertStore().workspace(), nullptr);
        EXPECT_FALSE(preferences.values().contains(QStringLiteral("background-alerts")));
        EXPECT_FALSE(box().targets());
        EXPECT_EQ(pendingIds().isEmpty(), !expired);
        EXPECT_EQ(preferences.values().contains(QStringLiteral("handoff-owner")), expired);
        EXPECT_EQ(handoff.unsaved().isEmpty(), !expired);
        EXPECT_EQ(handoff.generation(), expired ? generation : generation + 1);
    }
    EXPECT_EQ(notifications.removedAll, 2);
}

// With 51 drops finished, the oldest id falls out and 50 remain in the order of placing, which is
// what mid(1) gives.
TEST_F(HandoffTest, RemembersTheLast50PlacedDrops)
{
    QStringList ids;
    for (int n = 0; n < 51; ++n) {
        const SharedDrop placed = drop(signIn(), QStringLiteral("n"));
        ids.append(placed.id.toUpper());
        // Takes the drop out of the box and notes its id in one go.
        handoff.finished(placed);
    }
    EXPECT_EQ(handoff.imported(), ids.mid(1));
    EXPECT_TRUE(pendingIds().isEmpty());
}

// The store keeps no copy of its own, so a value written to the preferences past it counts at the
// next read. It is enabled as long as a readable ledger is stored.
TEST_F(HandoffTest, TheAlertStoreReadsWhatIsStoredEachTime)
{
    BackgroundAlertStore& store = handoff.alertStore();
    EXPECT_FALSE(store.enabled());
    EXPECT_FALSE(store.ledger());

    AlertLedger ledger(signIn());
    const QList<Record> chats{
        Record(QJsonObject{{QStringLiteral("id"), QStringLiteral("c")},
                           {QStringLiteral("status"), QStringLiteral("error")}})};
    // The review lets the ledger take in a chat first, so the comparison after storing covers more
    // than a ledger fresh from its constructor.
    ledger.review(chats, std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc());
    store.setLedger(ledger);
    EXPECT_TRUE(store.enabled());
    EXPECT_EQ(store.ledger(), ledger);

    // Storing nothing removes the key and does not leave an empty value behind.
    store.setLedger(std::nullopt);
    EXPECT_FALSE(preferences.values().contains(QStringLiteral("background-alerts")));

    // Valid JSON whose owner is a number cannot be read as a ledger. The store then reports itself
    // as off but leaves the stored text where it is.
    preferences.setValue(QStringLiteral("background-alerts"), QStringLiteral("{\"owner\": 1}"));
    EXPECT_FALSE(store.enabled());
    EXPECT_TRUE(preferences.values().contains(QStringLiteral("background-alerts")));

    std::unique_ptr<Workspace> workspace = makeWorkspace();
    store.setWorkspace(workspace.get());
    // The store does not own the workspace. After the workspace is destroyed it must answer null,
    // not a dangling pointer.
    workspace.reset();
    EXPECT_EQ(store.workspace(), nullptr);
}

} // namespace HandoffTestLocal
