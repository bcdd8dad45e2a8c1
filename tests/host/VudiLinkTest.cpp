/*
 * Drives a VudiLink against a scripted local server, a memory secret store and a clock that moves
 * by hand, and checks which addresses it accepts, how answers become results or errors, how the
 * Date header corrects its timestamps and how state changes reach storage. A typical test
 * registers a route, makes a call and then reads the requests the server recorded, so the route
 * has to be in place before the call. Calls expected to succeed go through awaitTask. Those that
 * must fail or be watched halfway go through start and finish, which keep the exception for the
 * test to inspect. Address rules and error answers are tables run through one test body each.
 */
#include "host/link/VudiLink.h"
#include "client/api/TransportError.h"
#include "client/async/Cancelled.h"
#include "client/async/Wakeup.h"
#include "host/store/HostPaths.h"
#include "host/store/HostStateJson.h"
#include "tests/host/LinkFixture.h"
#include "tests/support/AwaitTask.h"

#include <QJsonArray>
#include <QTcpServer>
#include <ostream>

namespace {

using namespace std::chrono_literals;

// The two refusals separate an address that can't be used at all from a well-formed http one whose
// host is not this computer. The rows below compare the full text, so a change of wording has to
// be made here too.
const QString enterAddress =
    QStringLiteral("Enter the server's address, like https://vudi.example.com.");
const QString useHttps = QStringLiteral("Use HTTPS for a server that is not on this computer.");

// One address with the message its refusal must carry. The error code is not part of the row
// because each refusal is expected to be invalid_input.
struct AddressRow
{
    const char* address;
    // Empty when the address is accepted.
    QString refusal;
};

// GoogleTest finds this through argument-dependent lookup when it names a row, so it has to stay
// in the same namespace as AddressRow. Without it a failure would show the row's raw bytes.
void PrintTo(const AddressRow& row, std::ostream* out)
{
    *out << '"' << row.address << '"';
}

class ServerAddressTest : public testing::TestWithParam<AddressRow>
{
protected:
    MemorySecretStore store;
    ManualClock clock;
};

TEST_P(ServerAddressTest, IsCheckedWhenTheLinkIsMade)
{
    const AddressRow& row = GetParam();
    HostState state(QString::fromUtf8(row.address), InstallationKey());
    // Both outcomes are checked in both directions. An address accepted against the row fails on
    // the "accepted" line, and one refused against the row reaches the catch, where the error is
    // compared with one whose message is empty.
    try {
        const VudiLink link(state, store, clock, false);
        EXPECT_TRUE(row.refusal.isEmpty()) << "accepted";
        EXPECT_EQ(link.state(), state);
    } catch (const HostError& error) {
        EXPECT_EQ(error, HostError(QStringLiteral("invalid_input"), row.refusal));
    }
}

INSTANTIATE_TEST_SUITE_P(
    VudiLink, ServerAddressTest,
    testing::Values(AddressRow{"https://vudi.example.com", {}},
                    AddressRow{"https://vudi.example.com:8443/base?team=1", {}},
                    AddressRow{"http://localhost", {}}, AddressRow{"http://localhost:3000", {}},
                    AddressRow{"http://127.0.0.1:8080", {}}, AddressRow{"http://[::1]:8080", {}},
                    AddressRow{"http://vudi.example.com", useHttps},
                    AddressRow{"http://192.168.1.20", useHttps},
                    AddressRow{"http://127.0.0.2", useHttps},
                    AddressRow{"HTTPS://vudi.example.com", enterAddress},
                    AddressRow{"Https://vudi.example.com", enterAddress},
                    AddressRow{"ftp://vudi.example.com", enterAddress},
                    AddressRow{"wss://vudi.example.com", enterAddress},
                    AddressRow{"", enterAddress}, AddressRow{"vudi.example.com", enterAddress},
                    AddressRow{"https://", enterAddress}, AddressRow{"https:/api", enterAddress},
                    AddressRow{" https://vudi.example.com", enterAddress},
                    AddressRow{"https://vudi example.com", enterAddress}));

TEST_F(LinkFixture, RequestsReplaceTheAddresssPathAndSocketsChangeTheScheme)
{
    // The route exists at the root alone. If the link kept the /base/vudi of its address, the
    // request would ask for /base/vudi/api/voda/device/token and miss it.
    vudi.on("POST", "/api/voda/device/token", FakeReply::json(200, QJsonObject()));
    const auto withPath =
        link(HostState(vudi.originText() + QStringLiteral("/base/vudi"), InstallationKey()));
    awaitTask(withPath->call(QStringLiteral("POST"), QStringLiteral("/api/voda/device/token")));
    ASSERT_EQ(vudi.requests().size(), 1);
    EXPECT_EQ(vudi.requests()[0].path, QStringLiteral("/api/voda/device/token"));

    // The true asks for a socket address: https turns into wss and, further down, http into ws,
    // while host and port stay as they are.
    EXPECT_EQ(withPath->url(QStringLiteral("/api/voda/connect"), true).toString(),
              QStringLiteral("wss://127.0.0.1:%1/api/voda/connect").arg(vudi.port()));
    // Nothing needs to listen on port 3000, since url() is the sole thing asked of this link and
    // it sends no request.
    const VudiLink plain(HostState(QStringLiteral("http://localhost:3000/x"), InstallationKey()),
                         store, clock, false);
    EXPECT_EQ(plain.url(QStringLiteral("/api/voda/connect"), true).toString(),
              QStringLiteral("ws://localhost:3000/api/voda/connect"));
    EXPECT_EQ(plain.url(QStringLiteral("/api/voda/device")).toString(),
              QStringLiteral("http://localhost:3000/api/voda/device"));
}

// A scripted answer and the whole error it must turn into: code, message and HTTP status. The name
// serves to identify the row when it fails.
struct AnswerRow
{
    const char* name;
    FakeReply reply;
    HostError error;
};

void PrintTo(const AnswerRow& row, std::ostream* out)
{
    *out << row.name;
}

// LinkFixture brings the server and the link but no parameter, so WithParamInterface adds
// GetParam() without a second testing::Test base.
class AnswerErrorTest : public LinkFixture, public testing::WithParamInterface<AnswerRow>
{};

TEST_P(AnswerErrorTest, BecomesAHostErrorAndRedirectsAreNotFollowed)
{
    // Were a redirect followed, this route would answer it.
    vudi.on("GET", "/api/elsewhere", FakeReply::json(200, QJsonObject()));
    vudi.on("GET", "/api/voda/device/workspaces", GetParam().reply);
    const auto vudiLink = link(signedIn());
    // The call is started, not awaited, because its exception has to stay in the call object for
    // hostErrorOf to read.
    const auto call =
        start(vudiLink->call(QStringLiteral("GET"), QStringLiteral("/api/voda/device/workspaces")));
    ASSERT_TRUE(call->finish());
    EXPECT_EQ(hostErrorOf(*call), GetParam().error);
    // A followed redirect would show up as a second request, so the count catches it even if the
    // error happened to match.
    EXPECT_EQ(vudi.requests().size(), 1);
}

// The body stays empty, so a row built with this has neither code nor message to offer and must
// get both defaults.
FakeReply redirect(int status)
{
    FakeReply reply;
    reply.status = status;
    return reply.withHeader("Location", "/api/elsewhere");
}

// Sends the bytes exactly as given, which allows bodies that are not JSON or are missing
// altogether.
FakeReply raw(int status, QByteArray body)
{
    FakeReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

// Code and message fall back separately. A string under "error" is kept as the code, otherwise it
// becomes http_ plus the status; a string under "message" is kept, otherwise the text names the
// status. So found_with_code gives "moved" with "Vudi answered 302.", while code_not_a_string,
// with 7 and true, gives http_401 and "Vudi answered 401.".
INSTANTIATE_TEST_SUITE_P(
    VudiLink, AnswerErrorTest,
    testing::Values(
        AnswerRow{
            "code_without_message",
            FakeReply::json(404,
                            QJsonObject{{QStringLiteral("error"), QStringLiteral("not_found")}}),
            HostError(QStringLiteral("not_found"), QStringLiteral("Vudi answered 404."), 404)},
        AnswerRow{"code_and_message",
                  FakeReply::error(400, QStringLiteral("The code was denied."),
                                   QStringLiteral("access_denied")),
                  HostError(QStringLiteral("access_denied"), QStringLiteral("The code was denied."),
                            400)},
        AnswerRow{"not_json", raw(502, "<html>Bad gateway</html>"),
                  HostError(QStringLiteral("http_502"), QStringLiteral("Vudi answered 502."), 502)},
        AnswerRow{"code_not_a_string",
                  FakeReply::json(401, QJsonObject{{QStringLiteral("error"), 7},
                                                   {QStringLiteral("message"), true}}),
                  HostError(QStringLiteral("http_401"), QStringLiteral("Vudi answered 401."), 401)},
        AnswerRow{"array", FakeReply::json(500, QJsonArray{QStringLiteral("error")}),
                  HostError(QStringLiteral("http_500"), QStringLiteral("Vudi answered 500."), 500)},
        AnswerRow{"moved_permanently", redirect(301),
                  HostError(QStringLiteral("http_301"), QStringLiteral("Vudi answered 301."), 301)},
        AnswerRow{"found", redirect(302),
                  HostError(QStringLiteral("http_302"), QStringLiteral("Vudi answered 302."), 302)},
        AnswerRow{
            "found_with_code",
            FakeReply::json(302, QJsonObject{{QStringLiteral("error"), QStringLiteral("moved")}})
                .withHeader("Location", "/api/elsewhere"),
            HostError(QStringLiteral("moved"), QStringLiteral("Vudi answered 302."), 302)}));

TEST_F(LinkFixture, SuccessfulAnswersThatAreNoObjectReadAsEmpty)
{
    const QJsonObject object{{QStringLiteral("ok"), true}};
    // An empty body, text that is not JSON and an array all yield an empty object without an
    // error, so a caller can't tell them from a real {}. The 201 row shows that an object is
    // passed on and that success is not limited to 200.
    const std::pair<FakeReply, QJsonObject> cases[] = {
        {raw(204, {}), QJsonObject()},
        {raw(200, "not json"), QJsonObject()},
        {FakeReply::json(200, QJsonArray{1, 2}), QJsonObject()},
        {FakeReply::json(201, object), object},
    };
    const auto vudiLink = link(signedIn());
    for (const auto& [reply, expected] : cases) {
        // Registering the same route again replaces its reply, so a single link meets the four
        // answers in turn.
        vudi.on("DELETE", "/api/voda/device/workspaces/w-1", reply);
        EXPECT_EQ(awaitTask(vudiLink->call(QStringLiteral("DELETE"),
                                           QStringLiteral("/api/voda/device/workspaces/w-1"))),
                  expected)
            << reply.status << ' ' << reply.body.constData();
    }
}

TEST_F(LinkFixture, SendsJsonWithTheCallersHeadersAndNeverACookie)
{
    vudi.on("POST", "/api/voda/device/workspaces",
            FakeReply::json(200, QJsonObject()).withHeader("Set-Cookie", "vc_session=planted"));
    const auto vudiLink = link(signedIn());
    const QJsonObject body{{QStringLiteral("path"), QStringLiteral("/src/app")}};
    // The two headers test opposite rules: X-Extra must arrive unchanged, while the caller's
    // Content-Type must give way to application/json because the body is JSON.
    const VudiLink::Headers headers{{"X-Extra", "yes"}, {"Content-Type", "text/plain"}};
    // Two rounds are needed because the cookie arrives with the first answer. The second request
    // is the earliest that could send it back.
    for (int round = 0; round < 2; ++round)
        awaitTask(vudiLink->call(QStringLiteral("POST"),
                                 QStringLiteral("/api/voda/device/workspaces"), body, headers));
    awaitTask(
        vudiLink->call(QStringLiteral("POST"), QStringLiteral("/api/voda/device/workspaces")));

    const QList<FakeRequest> requests = vudi.requests();
    // Requests 0 and 1 carry the body and the extra headers, request 2 has neither. The size is
    // asserted first because the lines below index into the list.
    ASSERT_EQ(requests.size(), 3);
    for (const FakeRequest& request : requests)
        EXPECT_FALSE(request.hasHeader("cookie")) << request.header("cookie").constData();
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].json(), body);
    EXPECT_EQ(requests[1].header("content-type"), "application/json");
    EXPECT_EQ(requests[1].header("x-extra"), "yes");
    EXPECT_TRUE(requests[2].body.isEmpty());
    EXPECT_FALSE(requests[2].hasHeader("content-type"));
    // The link is signed in, yet call() adds no signature by itself; signed headers have to be
    // passed in by the caller.
    EXPECT_TRUE(carriesNoSignature(requests[2]));
}

TEST_F(LinkFixture, VudisDateSetsTheSkewOfTheNextSignatures)
{
    const auto vudiLink = link(signedIn());
    const QString path = QStringLiteral("/api/voda/device/workspaces");
    // Reads the corrected time out of freshly signed headers, in whole seconds. Signing sends
    // nothing, so it can't disturb the skew being measured.
    const auto timestampNow = [&] {
        return vudiLink
            ->signedHeaders(QStringLiteral("POST"), QStringLiteral("/api/voda/device/refresh"),
                            QStringLiteral("refresh-1"))
            .value("x-velquarin-timestamp")
            .toLongLong();
    };
    // The manual clock stands still during this test, so the expected timestamps can be exact.
    const qint64 local = clock.wallTime().toSecsSinceEpoch();
    EXPECT_EQ(vudiLink->skew(), 0ms);

    // The skew is the server's time minus the local time. A Date 90 seconds ahead gives +90 s, and
    // the next signature is stamped local + 90.
    vudi.on("GET", path,
            FakeReply::json(200, QJsonObject())
                .withHeader("Date", FakeReply::httpDate(clock.wallTime().addSecs(90))));
    awaitTask(vudiLink->call(QStringLiteral("GET"), path));
    EXPECT_EQ(vudiLink->skew(), 90s);
    EXPECT_EQ(timestampNow(), local + 90);

    // An answer that tells no time must leave the learned skew alone. Falling back to zero here
    // would put the next signature 90 seconds off.
    vudi.on("GET", path, FakeReply::json(200, QJsonObject()));
    awaitTask(vudiLink->call(QStringLiteral("GET"), path));
    EXPECT_EQ(vudiLink->skew(), 90s) << "no Date header";

    vudi.on("GET", path,
            FakeReply::json(200, QJsonObject()).withHeader("Date", "yesterday at noon"));
    awaitTask(vudiLink->call(QStringLiteral("GET"), path));
    EXPECT_EQ(vudiLink->skew(), 90s) << "an unreadable Date header";

    // An error answer still tells the time, before it fails the call.
    vudi.on("GET", path,
            FakeReply::error(503, QStringLiteral("Busy."), QStringLiteral("busy"))
                .withHeader("Date", FakeReply::httpDate(clock.wallTime().addSecs(-30))));
    const auto failed = start(vudiLink->call(QStringLiteral("GET"), path));
    ASSERT_TRUE(failed->finish());
    EXPECT_EQ(hostErrorOf(*failed).code(), QStringLiteral("busy"));
    // The new reading replaces the old one and is not added to it: after +90 s, a Date 30 seconds
    // behind gives -30 s, not 60 s.
    EXPECT_EQ(vudiLink->skew(), -30s);
    EXPECT_EQ(timestampNow(), local - 30);
}

TEST_F(LinkFixture, TheSkewIsSavedWithTheStateAndSignsTheNextLinksFirstRequest)
{
    const auto learning = link(signedIn(), true);
    const QString path = QStringLiteral("/api/voda/device/workspaces");
    vudi.on("GET", path,
            FakeReply::json(200, QJsonObject())
                .withHeader("Date", FakeReply::httpDate(clock.wallTime().addSecs(400))));
    awaitTask(learning->call(QStringLiteral("GET"), path));
    // The change touches the name and nothing else, so a skew found in the saved state must have
    // been put there by the link.
    const VudiLink::StateChange rename = [](HostState& state) {
        state.deviceName = QStringLiteral("Desk 2");
    };
    awaitTask(learning->update(rename));
    const std::optional<HostState> saved = awaitTask(HostPaths::load(store));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->skew, 400s);

    // This link has received no answer yet, so the 400 seconds in its timestamp can come from
    // nowhere but the loaded state.
    const auto next = link(*saved);
    const VudiLink::Headers headers = next->signedHeaders(
        QStringLiteral("GET"), QStringLiteral("/api/voda/connect"), QStringLiteral("access-1"));
    EXPECT_EQ(headers.value("x-velquarin-timestamp").toLongLong(),
              clock.wallTime().toSecsSinceEpoch() + 400);
}

TEST_F(LinkFixture, NoAnswerLeavesTheSkewAndFailsAsUnreachable)
{
    // Listening on port 0 lets the system pick a free port. Closing the server again leaves a port
    // number where a connection is refused at once.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    const auto vudiLink =
        link(HostState(QStringLiteral("http://127.0.0.1:%1").arg(port), InstallationKey()));
    const auto call = start(vudiLink->call(QStringLiteral("GET"), QStringLiteral("/api/x")));
    ASSERT_TRUE(call->finish());
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument in two.
    EXPECT_TRUE((failedWith<QJsonObject, TransportError>(*call)));
    EXPECT_EQ(vudiLink->skew(), 0ms);
}

TEST_F(LinkFixture, ACallEndsAfterThirtySecondsOrWhenCancelled)
{
    const QString path = QStringLiteral("/api/voda/device/workspaces");
    // A held reply lets the request arrive but leaves it unanswered, so the call can end only by
    // timeout or cancellation.
    vudi.on("GET", path, FakeReply::json(200, QJsonObject()).held());
    const auto vudiLink = link(signedIn());

    const auto slow = start(vudiLink->call(QStringLiteral("GET"), path));
    // The clock may move only once the request is out, otherwise the advance could pass before the
    // call has begun to count its time.
    ASSERT_TRUE(vudi.waitForRequests(1));
    // Checks both sides of the limit: at 29,999 ms the call still runs, and one more millisecond
    // ends it.
    clock.advance(30s - 1ms);
    EXPECT_FALSE(slow->done);
    clock.advance(1ms);
    ASSERT_TRUE(slow->finish());
    ASSERT_TRUE((failedWith<QJsonObject, TransportError>(*slow)));
    // TransportError also stands for a refused connection, as in the test above, so the network
    // error inside has to be read to know that this was the timeout.
    try {
        std::rethrow_exception(slow->error);
    } catch (const TransportError& error) {
        EXPECT_EQ(error.networkError(), QNetworkReply::TimeoutError);
    }

    const Cancellation cancellation;
    const auto cancelled =
        start(vudiLink->call(QStringLiteral("GET"), path, std::nullopt, {}, cancellation));
    // The count covers the whole test, so the timed-out request is the first and this one the
    // second.
    ASSERT_TRUE(vudi.waitForRequests(2));
    cancellation.cancel();
    ASSERT_TRUE(cancelled->finish());
    EXPECT_TRUE((failedWith<QJsonObject, Cancelled>(*cancelled)));
}

TEST_F(LinkFixture, DestroyingTheLinkEndsItsRequests)
{
    const QString path = QStringLiteral("/api/voda/device/workspaces");
    vudi.on("GET", path, FakeReply::json(200, QJsonObject()).held());
    auto vudiLink = link(signedIn());
    const auto call = start(vudiLink->call(QStringLiteral("GET"), path));
    ASSERT_TRUE(vudi.waitForRequests(1));
    vudiLink.reset();
    // There is no finish() before this check. The call must already have ended when the link's
    // destructor returns, and as Cancelled, not as a transport failure.
    EXPECT_TRUE(call->done);
    EXPECT_TRUE((failedWith<QJsonObject, Cancelled>(*call)));
}

TEST(VudiLink, EnvironmentKindIsLinuxUnlessAnotherKindIsSaidExactly)
{
    // The comparison is exact and case-sensitive, so "MacOS" counts as unknown. Unknown, empty and
    // unset values all fall back to linux; nullopt is the unset case.
    const std::pair<std::optional<QByteArray>, QString> cases[] = {
        {QByteArray("linux"), QStringLiteral("linux")},
        {QByteArray("macos"), QStringLiteral("macos")},
        {QByteArray("MacOS"), QStringLiteral("linux")},
        {QByteArray("windows"), QStringLiteral("linux")},
        {QByteArray(), QStringLiteral("linux")},
        {std::nullopt, QStringLiteral("linux")},
    };
    for (const auto& [value, kind] : cases) {
        const ScopedVariable variable("VELQUARIN_HOST_KIND", value);
        EXPECT_EQ(VudiLink::environmentKind(), kind) << value.value_or("unset").constData();
    }
}

TEST_F(LinkFixture, AFailedSaveKeepsAnUpdateButUndoesACommit)
{
    const HostState before = signedIn();
    const auto vudiLink = link(before, true);
    store.writeFailure = 9;
    // The inner lambda copies the name, so the change stays valid after the temporary string
    // passed in here is gone.
    const auto rename = [](const QString& name) {
        return [name](HostState& state) {
            state.deviceName = name;
        };
    };

    // commit is all or nothing: when the save fails, the state in memory returns to what it was.
    // The comparison covers the whole state, not just the name.
    const auto committed = start(vudiLink->commit(rename(QStringLiteral("Studio"))));
    ASSERT_TRUE(committed->finish());
    EXPECT_EQ(hostErrorOf(*committed).code(), QStringLiteral("keychain"));
    EXPECT_EQ(vudiLink->state(), before);

    // update reports the same failure but keeps the change in memory, so the link goes on with
    // "Studio" although nothing was stored.
    const auto updated = start(vudiLink->update(rename(QStringLiteral("Studio"))));
    ASSERT_TRUE(updated->finish());
    EXPECT_EQ(hostErrorOf(*updated).code(), QStringLiteral("keychain"));
    EXPECT_EQ(vudiLink->state().deviceName, QStringLiteral("Studio"));
    // A failed secret write must also keep the state file from appearing, or a later load would
    // find a file without its secret.
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("host.json"))));

    // Once writes work again, the same link can save. The loaded state must equal the one in
    // memory, which shows that the earlier failures left nothing stuck.
    store.writeFailure.reset();
    awaitTask(vudiLink->commit(rename(QStringLiteral("Loft"))));
    const std::optional<HostState> saved = awaitTask(HostPaths::load(store));
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, vudiLink->state());
    EXPECT_EQ(saved->deviceName, QStringLiteral("Loft"));
}

// A secret store whose writes wait while the test holds them.
class HeldSecretStore final : public SecretStore
{
public:
    // Reads are not held back, so a test can stop a save midway without blocking a load.
    QCoro::Task<std::optional<QByteArray>> read(QString service, QString account,
                                                Unlock unlock) override
    {
        return inner.read(std::move(service), std::move(account), unlock);
    }

    // The arguments are taken by value, so they live in the coroutine and survive the wait below.
    // The flag is looked at once, on entry; a write that is already waiting continues when its
    // wakeup fires.
    QCoro::Task<void> write(QString service, QString account, QByteArray secret,
                            QString label) override
    {
        if (holding) {
            // Shared between the list and this coroutine, so the wakeup outlives its removal from
            // the list in release().
            const auto turn = std::make_shared<Wakeup>();
            waiting.append(turn);
            co_await turn->wait();
        }
        co_await inner.write(std::move(service), std::move(account), std::move(secret),
                             std::move(label));
    }

    QCoro::Task<void> remove(QString service, QString account) override
    {
        return inner.remove(std::move(service), std::move(account));
    }

    QCoro::Task<void> unlocked(QString service, QString account, Cancellation cancellation) override
    {
        return inner.unlocked(std::move(service), std::move(account), std::move(cancellation));
    }

    // The flag is cleared first, so a write that starts while the others wake passes straight
    // through. The exchange empties the list before the loop, which keeps the iteration valid even
    // if the list changes meanwhile.
    void release()
    {
        holding = false;
        for (const auto& turn : std::exchange(waiting, {}))
            turn->fire();
    }

    MemorySecretStore inner;
    bool holding = false;
    // One entry for each write that is held, so its size tells how many saves have got as far as
    // the store.
    QList<std::shared_ptr<Wakeup>> waiting;
};

TEST_F(LinkFixture, ChangesMadeWhileASaveWaitsAreNeitherLostNorOverwritten)
{
    // Declared before the link so that it is destroyed after it. The link is built directly here
    // because it needs this store in place of the fixture's.
    HeldSecretStore held;
    VudiLink vudiLink(signedIn(), held, clock, true, vudi.clientTls());
    held.holding = true;

    const auto folder = start(vudiLink.commit([](HostState& state) {
        state.folders.append(HostState::Folder(QStringLiteral("f-1"), QStringLiteral("/src"),
                                               QStringLiteral("src")));
    }));
    // Starts while the first save is stopped inside the store. The change must be applied to the
    // current state, which already holds the new folder, and its save must queue behind the first.
    const auto renamed = start(
        vudiLink.update([](HostState& state) { state.deviceName = QStringLiteral("Studio"); }));
    EXPECT_FALSE(folder->done);
    EXPECT_EQ(held.waiting.size(), 1) << "the second save waits for its turn";

    held.release();
    ASSERT_TRUE(folder->finish());
    ASSERT_TRUE(renamed->finish());
    folder->result();
    renamed->result();

    const HostState state = vudiLink.state();
    EXPECT_EQ(state.folders.size(), 1);
    EXPECT_EQ(state.deviceName, QStringLiteral("Studio"));
    // Reads the file itself, not the link's memory. Had the saves run out of order or written
    // stale copies, either the folder or the name would be missing here.
    const std::optional<HostState> saved =
        HostStateJson::decode(readFile(home.file(QStringLiteral("host.json"))));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->folders.size(), 1);
    EXPECT_EQ(saved->deviceName, QStringLiteral("Studio"));
}

} // namespace
