/*
 * Adds folders through RegisteredFolders against a fake Vudi and real folders on disk, then checks
 * what was posted, what is stored and which error came back. SetUp opens a signed-in link and
 * installs a default answer to the POST; a test that needs another starting state or answer calls
 * open() or vudi.on() again before it adds. The parameterised tests read their rows from the table
 * above them. Order matters throughout: state, then answers, then the addition, then the checks.
 */
#include "host/files/Git.h"
#include "tests/host/voda/folders/FolderFixture.h"

#include <QFile>

namespace {

class AddFolderTest : public FolderFixture
{
protected:
    void SetUp() override
    {
        open(signedIn());
        vudi.on("POST", listPath(), [](const FakeRequest& request) {
            QJsonObject workspace{{QStringLiteral("id"), QStringLiteral("w-new")}};
            // Sends the posted name back, so the name stored from this answer equals the name
            // sent. The answer carries no appControl or tavroDelegation.
            workspace.insert(QStringLiteral("name"), request.json().value(QLatin1String("name")));
            return answering(workspace);
        });
    }

    HostState::Folder add(const QString& path, std::optional<QByteArray> bookmark = std::nullopt)
    {
        // Runs the addition to its end; an error in the task comes out here as an exception, which
        // refusalOf relies on.
        return awaitTask(registered->addFolder(path, std::move(bookmark)));
    }

    // Turns the thrown HostError into a value that EXPECT_EQ can compare. An addition that
    // succeeds gives the code "none", which matches no expected refusal, so the comparison fails
    // and shows why. Exceptions of other types are not caught.
    HostError refusalOf(const QString& path)
    {
        try {
            add(path);
        } catch (const HostError& error) {
            return error;
        }
        return HostError(QStringLiteral("none"), QStringLiteral("nothing was thrown"));
    }
};

// Which folders may not be registered: nothing is asked of Vudi and nothing is stored.
struct Refused
{
    const char* name;
    // A function and not a string, because the rows are built before a fixture exists: the home
    // and scratch folders are known only once the test runs.
    std::function<QString(const FolderFixture&, const ScopedHostHome&, const QTemporaryDir&)> path;
    const char* code;
    const char* message;
};

// GoogleTest finds this by the argument's type and prints the row's name in place of its raw
// bytes.
void PrintTo(const Refused& row, std::ostream* out)
{
    *out << row.name;
}

class AddFolderRefusalTest : public AddFolderTest, public testing::WithParamInterface<Refused>
{};

const char* const chooseFolder = "Choose a folder.";
const char* const ownState = "That folder holds the Velquarin host's own state. Choose another.";

INSTANTIATE_TEST_SUITE_P(
    Paths, AddFolderRefusalTest,
    testing::Values(Refused{"missing",
                            [](auto&, auto&, const QTemporaryDir& scratch) {
                                // Never created, so there is nothing to resolve.
                                return scratch.path() + QStringLiteral("/gone");
                            },
                            "not_a_folder", chooseFolder},
                    Refused{"regular_file",
                            [](auto&, auto&, const QTemporaryDir& scratch) {
                                const QString file = scratch.path() + QStringLiteral("/file.txt");
                                // Opening for writing creates the empty file, and the temporary
                                // QFile closes it at the end of the statement.
                                QFile(file).open(QIODevice::WriteOnly);
                                return file;
                            },
                            "not_a_folder", chooseFolder},
                    Refused{"host_home",
                            [](auto&, const ScopedHostHome& home, auto&) {
                                // The folder has to exist, or the row could be refused as
                                // not_a_folder, like the missing one, and the rule on the host's
                                // state would go unproved.
                                QDir().mkpath(home.path());
                                return home.path();
                            },
                            "forbidden_path", ownState},
                    Refused{"inside_host_home",
                            [](auto&, const ScopedHostHome& home, auto&) {
                                QDir().mkpath(home.file(QStringLiteral("sessions/chat-1")));
                                return home.file(QStringLiteral("sessions/chat-1"));
                            },
                            "forbidden_path", ownState},
                    Refused{"link_into_host_home",
                            [](auto&, const ScopedHostHome& home, const QTemporaryDir& scratch) {
                                QDir().mkpath(home.file(QStringLiteral("worktrees")));
                                const QString link = scratch.path() + QStringLiteral("/shortcut");
                                // QFile::link takes the target first. The link itself lies in the
                                // scratch folder, so its own text looks harmless; it is refused
                                // only if the path is resolved before it is compared with the host
                                // home.
                                QFile::link(home.file(QStringLiteral("worktrees")), link);
                                return link;
                            },
                            "forbidden_path", ownState}));

TEST_P(AddFolderRefusalTest, RefusesBeforeAskingVudi)
{
    // Runs the row's function now, which also creates what the row needs on disk.
    const QString path = GetParam().path(*this, home, scratch);
    const HostError refusal = refusalOf(path);
    EXPECT_EQ(refusal,
              HostError(QLatin1String(GetParam().code), QLatin1String(GetParam().message)));
    // A refusal that came after the POST would return the same error, so the absence of requests
    // is checked on its own.
    EXPECT_TRUE(folderCalls().isEmpty());
    EXPECT_TRUE(state().folders.isEmpty());
}

// The ban works in one direction: the host home and what lies below it are refused, a folder above
// it is not.
TEST_F(AddFolderTest, AcceptsTheFolderThatHoldsTheHostHome)
{
    QDir().mkpath(home.path());
    // The stored path is a resolved one, and a temporary folder may itself be reached through a
    // link, so the expected value is resolved too.
    const QString parent = Folders::realPath(home.root()).value();

    const HostState::Folder added = add(parent);

    EXPECT_EQ(added.path, parent);
    EXPECT_EQ(state().folders, QList<HostState::Folder>{added});
}

// What Vudi hears of a new folder.
struct Registration
{
    const char* name;
    // Relative to the scratch folder; it may have several parts, as in repo/src, and the name sent
    // is then the last of them.
    QString folderName;
    bool insideRepository;
    QString sentName;
};

void PrintTo(const Registration& row, std::ostream* out)
{
    *out << row.name;
}

class AddFolderRegistrationTest : public AddFolderTest,
                                  public testing::WithParamInterface<Registration>
{};

// The limit of 80 counts characters as a reader sees them, not QString units. 100 plain letters
// become 80; 84 accented letters of two units each, 168 units, become 160. In UTF-8 that folder
// name takes 84 times 3, or 252 bytes, which still fits the 255 that common file systems allow for
// one name.
INSTANTIATE_TEST_SUITE_P(
    Bodies, AddFolderRegistrationTest,
    testing::Values(Registration{"plain", QStringLiteral("notes"), false, QStringLiteral("notes")},
                    Registration{"inside_repository", QStringLiteral("repo/src"), true,
                                 QStringLiteral("src")},
                    Registration{"long_name", QString(100, QLatin1Char('n')), false,
                                 QString(80, QLatin1Char('n'))},
                    // 84 letters with a combining accent each: cut after 80 characters, none split.
                    Registration{"long_name_of_pairs", QString::fromUtf8("e\xCC\x81").repeated(84),
                                 false, QString::fromUtf8("e\xCC\x81").repeated(80)}));

TEST_P(AddFolderRegistrationTest, PostsTheResolvedFolder)
{
    const Registration& row = GetParam();
    const QString folder = makeFolder(row.folderName);
    QString top;
    if (row.insideRepository) {
        top = makeFolder(QStringLiteral("repo"));
        // The repository starts one level above the added folder, so gitRoot must be found by
        // looking upwards and differs from displayPath.
        ASSERT_EQ(Git::run({QStringLiteral("init"), QStringLiteral("-q")}, top).status, 0);
    }
    // Chosen through a link and a relative part: Vudi gets the real path.
    const QString alias = scratch.path() + QStringLiteral("/alias");
    ASSERT_TRUE(QFile::link(folder, alias));

    const HostState::Folder added = add(alias + QStringLiteral("/."));

    const QList<FakeRequest> posts = callsTo("POST", listPath());
    // Stops the test here if nothing was posted, since first() needs a list that is not empty.
    ASSERT_EQ(posts.size(), 1);
    QJsonObject expected{{QStringLiteral("displayPath"), folder},
                         {QStringLiteral("canonicalId"), Folders::identity(folder).value()},
                         {QStringLiteral("name"), row.sentName}};
    // The bodies are compared whole, so a gitRoot sent for a folder outside a repository fails the
    // plain rows.
    if (row.insideRepository)
        expected.insert(QStringLiteral("gitRoot"), top);
    EXPECT_EQ(posts.first().json(), expected);

    // The default answer grants nothing, so the grants stay as the constructor leaves them.
    HostState::Folder stored(QStringLiteral("w-new"), folder, row.sentName);
    stored.canonicalId = Folders::identity(folder);
    EXPECT_EQ(added, stored);
    EXPECT_EQ(state().folders, QList<HostState::Folder>{stored});
    EXPECT_FALSE(host->published.isEmpty());
}

TEST_F(AddFolderTest, NamesTheFolderAsVudiDoesWhenItSaysSo)
{
    // Takes the place of the answer from SetUp: Vudi's name must win over "mine", the name of the
    // folder on disk.
    vudi.on("POST", listPath(),
            answering({{QStringLiteral("id"), QStringLiteral("w-1")},
                       {QStringLiteral("name"), QStringLiteral("Vudi's name")}}));

    EXPECT_EQ(add(makeFolder(QStringLiteral("mine"))).name, QStringLiteral("Vudi's name"));
}

// Answers that name no folder: nothing is stored.
struct Nameless
{
    const char* name;
    QByteArray body;
};

void PrintTo(const Nameless& row, std::ostream* out)
{
    *out << row.name;
}

class AddFolderNamelessTest : public AddFolderTest, public testing::WithParamInterface<Nameless>
{};

// The first rows lack a usable id. The last two have one that would change the address of the
// folder's record, since the id becomes a part of that path: "../admin" after
// /api/voda/device/workspaces/ would lead to /api/voda/device/admin.
INSTANTIATE_TEST_SUITE_P(
    Answers, AddFolderNamelessTest,
    testing::Values(Nameless{"empty", "{}"}, Nameless{"no_object", R"({"workspace":"w-1"})"},
                    Nameless{"no_id", R"({"workspace":{"name":"x"}})"},
                    Nameless{"number_id", R"({"workspace":{"id":7}})"},
                    Nameless{"id_leaving_the_path", R"({"workspace":{"id":"../admin"}})"},
                    Nameless{"id_with_slash", R"({"workspace":{"id":"w/1"}})"}));

TEST_P(AddFolderNamelessTest, IsABadResponse)
{
    // The status is 200, so the refusal can come only from reading the body.
    vudi.on("POST", listPath(), FakeReply::json(200, GetParam().body));

    EXPECT_EQ(refusalOf(makeFolder(QStringLiteral("mine"))),
              HostError(QStringLiteral("bad_response"), QStringLiteral("Vudi sent no folder.")));
    EXPECT_TRUE(state().folders.isEmpty());
}

TEST_F(AddFolderTest, VudisRefusalPassesThroughAndStoresNothing)
{
    // FakeReply::error takes the message before the code, while HostError takes the code first.
    vudi.on(
        "POST", listPath(),
        FakeReply::error(409, QStringLiteral("Already registered."), QStringLiteral("conflict")));

    EXPECT_EQ(refusalOf(makeFolder(QStringLiteral("mine"))),
              HostError(QStringLiteral("conflict"), QStringLiteral("Already registered."), 409));
    EXPECT_TRUE(state().folders.isEmpty());
}

// Adding a folder registered before: which grants it keeps.
struct Again
{
    const char* name;
    bool sameIdentity;
    // A JSON value and not a bool, so that a row can send the text "true", which must not count as
    // a grant.
    QJsonValue vudiApp;
    QJsonValue vudiTavro;
    std::optional<HostState::Denial> pending;
    bool app;
    bool tavro;
    // The pending changes left for the folder afterwards.
    std::optional<HostState::Denial> left;
};

void PrintTo(const Again& row, std::ostream* out)
{
    *out << row.name;
}

class AddFolderAgainTest : public AddFolderTest, public testing::WithParamInterface<Again>
{};

// Both grants are on beforehand. One survives only if Vudi sends a JSON true for it, no withdrawal
// of it is pending and the folder on disk is still the same one. Adding again also cancels a
// pending forget but not the withdrawals: {3, 3, 3} becomes {3, 3, none}, and both grants stay
// off.
INSTANTIATE_TEST_SUITE_P(
    Grants, AddFolderAgainTest,
    testing::Values(
        Again{"both_still_on", true, true, true, std::nullopt, true, true, std::nullopt},
        Again{"vudi_has_tavro_off", true, true, false, std::nullopt, true, false, std::nullopt},
        Again{"vudi_sends_text", true, QStringLiteral("true"), true, std::nullopt, false, true,
              std::nullopt},
        Again{"app_withdrawal_pending", true, true, true, HostState::Denial{3, {}, {}}, false, true,
              HostState::Denial{3, {}, {}}},
        Again{"forget_pending", true, true, true, HostState::Denial{3, 3, 3}, false, false,
              HostState::Denial{3, 3, {}}},
        Again{"another_folder_now", false, true, true, std::nullopt, false, false, std::nullopt}));

TEST_P(AddFolderAgainTest, KeepsOnlyGrantsStillOnEverywhere)
{
    const Again& row = GetParam();
    HostState::Folder before = folder(QStringLiteral("w-1"));
    before.bookmark = QByteArray("old bookmark");
    // Differs from the identity on disk, as if another folder now stood at the same path. The old
    // bookmark must then go as well.
    if (!row.sameIdentity)
        before.canonicalId = QStringLiteral("1:1");
    // A second folder makes the order visible: with w-1 alone, replacing in place and moving to
    // the end would look the same.
    const HostState::Folder other = folder(QStringLiteral("w-2"));
    std::optional<QMap<QString, HostState::Denial>> denied;
    if (row.pending)
        denied = QMap<QString, HostState::Denial>{{QStringLiteral("w-1"), *row.pending}};
    open(holding({before, other}, denied));
    vudi.on("POST", listPath(),
            answering(record(QStringLiteral("w-1"), row.vudiApp, row.vudiTavro)));

    const HostState::Folder added = add(before.path);

    EXPECT_EQ(added.appControl, row.app);
    EXPECT_EQ(added.tavroDelegation, row.tavro);
    EXPECT_EQ(added.bookmark,
              row.sameIdentity ? std::optional(QByteArray("old bookmark")) : std::nullopt);
    // Replaced, and moved to the end.
    EXPECT_EQ(state().folders, (QList<HostState::Folder>{other, added}));
    EXPECT_EQ(registered->denials().value(QStringLiteral("w-1")),
              row.left.value_or(HostState::Denial()));
    // value() gives an empty Denial for a missing key too, so only this tells a removed entry from
    // an empty one left behind.
    EXPECT_EQ(registered->denials().contains(QStringLiteral("w-1")), row.left.has_value());
    // Memory and stored state are compared after the flush; a state without a map counts as an
    // empty one.
    EXPECT_EQ(awaitTask(registered->flush()), std::nullopt);
    EXPECT_EQ(state().denied.value_or(QMap<QString, HostState::Denial>()), registered->denials());
}

TEST_F(AddFolderTest, AGivenBookmarkReplacesTheStoredOne)
{
    HostState::Folder before = folder(QStringLiteral("w-1"));
    before.bookmark = QByteArray("old");
    open(holding({before}));
    vudi.on("POST", listPath(), answering(record(QStringLiteral("w-1"))));

    EXPECT_EQ(add(before.path, QByteArray("new")).bookmark, QByteArray("new"));
}

TEST_F(AddFolderTest, AForgetMadeAfterTheAdditionStaysPending)
{
    const HostState::Folder before = folder(QStringLiteral("w-1"));
    open(holding({before}));
    // Held back until releaseAll(), which keeps the addition under way while the forget is made.
    vudi.on("POST", listPath(), answering(record(QStringLiteral("w-1"))).held());
    // The failing DELETE keeps the forget from being completed, so it can be seen as still
    // pending.
    vudi.on("DELETE", recordPath(QStringLiteral("w-1")), broken());

    auto adding = start(registered->addFolder(before.path, std::nullopt));
    // The POST must be out before the forget starts, or the forget might not be the later of the
    // two.
    ASSERT_TRUE(vudi.waitForRequests(1));
    // The forget waits behind the addition on the chain, but counts from a later revision.
    auto forgetting = start(registered->forget(QStringLiteral("w-1")));
    vudi.releaseAll();
    ASSERT_TRUE(adding->finish());
    ASSERT_TRUE(forgetting->finish());

    EXPECT_FALSE(adding->error);
    EXPECT_EQ(hostErrorOf(*forgetting).code(), QStringLiteral("sync_failed"));
    const HostState::Denial left = registered->denials().value(QStringLiteral("w-1"));
    EXPECT_TRUE(left.forget.has_value());
    // Vudi's answer granted appControl, yet the later forget keeps it off in the stored folder.
    EXPECT_FALSE(state().folders.first().appControl);
}

TEST_F(AddFolderTest, AFailedSaveStoresNothing)
{
    open(signedIn(), true);
    vudi.on("POST", listPath(), answering(record(QStringLiteral("w-1"))));
    // Set after open(), so that it is the save of the new folder that fails. Vudi has accepted the
    // folder by then, and the state must still stay empty.
    store.writeFailure = -25293;

    EXPECT_THROW(add(makeFolder(QStringLiteral("mine"))), std::exception);
    EXPECT_TRUE(state().folders.isEmpty());
}

} // namespace
