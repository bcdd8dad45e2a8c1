/*
 * Checks the model behind the research connection settings against a fake server, without widgets.
 * A test sets the reply for the connection path, gets a loaded screen from the fixture, fills in
 * fields and awaits an action, then reads the activity's done and problem lines and the recorded
 * requests. Most writes are followed by a reload of the same path, so many checks hinge on how the
 * two outcomes combine and on how many requests went out.
 */
#include "app/research/ResearchConnectionSettings.h"
#include "tests/app/research/ResearchFixture.h"
#include "tests/support/AsRead.h"
#include "tests/support/CapturedLog.h"

namespace ResearchConnectionSettingsTestLocal {

const QString connectionPath = u"/api/research/connection"_s;
// Used as the typed key. It has to reach the PUT body and must not turn up in the captured log.
const QString secretKey = u"vtk_live_4f9a7c21"_s;

// The answer of a server with a working connection, one link and one project. Having keys inside
// `connection` is what makes the screen show the connected view.
QJsonObject connectedState(const QJsonObject& connection = {
                               {u"url"_s, u"https://vantry.example.com"_s}, {u"enabled"_s, true}})
{
    return QJsonObject{
        {u"connection"_s, connection},
        {u"links"_s, QJsonArray{QJsonObject{{u"slug"_s, u"energy"_s}, {u"name"_s, u"Energy"_s}}}},
        {u"projects"_s,
         QJsonArray{QJsonObject{{u"id"_s, researchProjectId}, {u"name"_s, u"Supply chain"_s}}}}};
}

class ResearchConnectionSettingsTest : public ResearchFixture
{
protected:
    // Awaits the first load before handing the screen over, so a test starts with one GET already
    // recorded on the connection path.
    std::unique_ptr<ResearchConnectionSettings> screen()
    {
        auto made = std::make_unique<ResearchConnectionSettings>(api);
        awaitTask(made->load());
        return made;
    }
};

TEST_F(ResearchConnectionSettingsTest, AConnectionObjectWithAnyKeyShowsTheConnectedView)
{
    struct ViewCase
    {
        const char* name;
        QJsonObject answer;
        bool connected;
    };
    // What counts is whether the object has a key, not what the key holds: a missing, null or
    // empty connection shows the form, while `{"url": ""}` already counts as connected.
    const std::vector<ViewCase> cases{
        {"no connection", QJsonObject{}, false},
        {"null", QJsonObject{{u"connection"_s, QJsonValue::Null}}, false},
        {"empty", QJsonObject{{u"connection"_s, QJsonObject{}}}, false},
        {"an empty address", QJsonObject{{u"connection"_s, QJsonObject{{u"url"_s, u""_s}}}}, true},
    };
    for (const ViewCase& row : cases) {
        SCOPED_TRACE(row.name);
        vudi.on("GET", connectionPath, FakeReply::json(200, row.answer));
        EXPECT_EQ(screen()->showsConnected(), row.connected);
    }
    vudi.on("GET", connectionPath, FakeReply::json(200, QJsonObject{{u"server"_s, true}}));
    EXPECT_EQ(screen()->intro(), u"Research runs on your own Vantry instance. Until you connect "
                                 u"yours, research uses the server's Vantry."_s);
}

// A message from the server comes before the off state, and the off state before the key name. So
// "Key revoked." wins although `enabled` is false, and a key name is added only when research is
// on.
TEST_F(ResearchConnectionSettingsTest, StatusWordsInOrderOfPrecedence)
{
    const auto status = [](const QJsonObject& fields) {
        return ResearchConnectionSettings::status(Record(fields));
    };
    EXPECT_EQ(status({{u"message"_s, u"Key revoked."_s}, {u"enabled"_s, false}}),
              u"Key revoked."_s);
    EXPECT_EQ(status({{u"enabled"_s, false}, {u"keyName"_s, u"voda"_s}}), u"Research is off"_s);
    EXPECT_EQ(status({{u"enabled"_s, true}}), u"Connected"_s);
    EXPECT_EQ(asRead(status({{u"enabled"_s, true}, {u"keyName"_s, u"voda"_s}})),
              u"Connected \u00b7 voda"_s);
}

TEST_F(ResearchConnectionSettingsTest, TheKeyIsSentOnceAndEmptiedAfterEveryAttemptWithoutALogLine)
{
    vudi.on("GET", connectionPath, FakeReply::json(200, QJsonObject{}));
    const auto shown = screen();
    const CapturedLog log;
    // Blank fields do not disable connecting; the address is refused when the attempt is made, so
    // the user gets a sentence that says why.
    shown->setUrl(u"   "_s);
    shown->setKey(u"  "_s);
    EXPECT_TRUE(shown->canConnect());
    awaitTask(shown->connectNotebook());
    EXPECT_EQ(shown->activity().problem(),
              u"Use your Vantry's HTTPS address, such as https://vantry.example.com."_s);
    EXPECT_TRUE(shown->key().isEmpty());
    EXPECT_EQ(shown->url(), u"   "_s);
    // One GET from `screen()` and one from the reload make 2; a PUT for the refused address would
    // have made it 3.
    EXPECT_TRUE(vudi.requestsTo(connectionPath).size() == 2) << "the refusal still reloads";

    vudi.on("PUT", connectionPath, FakeReply::error(400, u"Vantry refused the key."_s, u"k"_s));
    shown->setUrl(u" Vantry.Example.com:443 "_s);
    shown->setKey(u" "_s + secretKey + u"\n"_s);
    awaitTask(shown->connectNotebook());
    // GET and PUT share the path, so the writes have to be picked out by method.
    const QList<FakeRequest> puts = [&] {
        QList<FakeRequest> found;
        for (const FakeRequest& request : vudi.requestsTo(connectionPath))
            if (request.method == "PUT")
                found.append(request);
        return found;
    }();
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(puts.first().json(),
              (QJsonObject{{u"url"_s, u"https://vantry.example.com"_s}, {u"apiKey"_s, secretKey}}));
    EXPECT_EQ(shown->activity().problem(), u"Vantry refused the key."_s);
    EXPECT_TRUE(shown->key().isEmpty());
    EXPECT_FALSE(log.text().contains(secretKey));

    vudi.on("PUT", connectionPath, FakeReply::json(200, QJsonObject{}));
    vudi.on("GET", connectionPath, FakeReply::json(200, connectedState()));
    // The attempt before emptied the key, so it has to be typed again; the address was kept.
    shown->setKey(secretKey);
    awaitTask(shown->connectNotebook());
    EXPECT_EQ(shown->activity().done(), u"Vantry connected"_s);
    EXPECT_FALSE(shown->activity().problem());
    EXPECT_TRUE(shown->showsConnected());
    EXPECT_TRUE(shown->key().isEmpty());
    // The tidied address goes only into the request. The field keeps the text exactly as typed,
    // even after a success.
    EXPECT_EQ(shown->url(), u" Vantry.Example.com:443 "_s);
}

TEST_F(ResearchConnectionSettingsTest, ReplacingShowsTheFormUntilCancelledOrConnected)
{
    vudi.on("GET", connectionPath, FakeReply::json(200, connectedState()));
    const auto shown = screen();
    shown->beginReplacing();
    EXPECT_FALSE(shown->showsConnected());
    // Replacing starts from the address in use, while the key has to be entered anew. Cancelling
    // drops whatever key was typed.
    EXPECT_EQ(shown->url(), u"https://vantry.example.com"_s);
    EXPECT_EQ(shown->formHeader(), u"Change Vantry or key"_s);
    EXPECT_EQ(shown->connectLabel(), u"Save"_s);
    EXPECT_TRUE(shown->intro().isEmpty());
    shown->setKey(secretKey);
    shown->cancelReplacing();
    EXPECT_TRUE(shown->showsConnected());
    EXPECT_TRUE(shown->key().isEmpty());

    vudi.on("PUT", connectionPath, FakeReply::error(409, u"That key is in use."_s, u"k"_s));
    shown->beginReplacing();
    shown->setKey(secretKey);
    awaitTask(shown->connectNotebook());
    EXPECT_TRUE(shown->replacing()) << "a refused connect leaves replacing as it was";
    EXPECT_EQ(shown->activity().problem(), u"That key is in use."_s);
}

// A write and the reload after it can each succeed or fail. The three parts cover a good write
// with a failed reload, both failing, and a write refused before it is sent.
TEST_F(ResearchConnectionSettingsTest, WritesReloadAndKeepTheirLineOverTheReload)
{
    vudi.on("GET", connectionPath, FakeReply::json(200, connectedState()));
    const auto shown = screen();
    vudi.on("PATCH", connectionPath, FakeReply::json(200, QJsonObject{}));
    // Changed only after the first load, so the screen already has an answer to keep when the
    // reload fails.
    vudi.on("GET", connectionPath, FakeReply::error(503, u"Vudi is restarting."_s, u"r"_s));
    awaitTask(shown->send(ResearchAction::enable(false), u"Research is off"_s));
    EXPECT_EQ(shown->activity().done(), u"Research is off"_s);
    EXPECT_EQ(shown->activity().problem(), u"Vudi is restarting."_s);
    EXPECT_TRUE(shown->showsConnected()) << "the answer already shown stays";

    vudi.on("PATCH", connectionPath, FakeReply::error(400, u"Unknown harness."_s, u"h"_s));
    awaitTask(shown->send(ResearchAction::enable(true), u"Research is on"_s));
    // The reload still answers 503 here, yet its sentence must not replace the one about the write
    // itself. The done line from the earlier success is gone too.
    EXPECT_EQ(shown->activity().problem(), u"Unknown harness."_s) << "the write's own wins";
    EXPECT_FALSE(shown->activity().done());

    // A concurrency of 8 lies outside 1 to 6, so no PATCH is sent and the single added request is
    // the reload.
    const QJsonObject tooMany{{u"harness"_s, u"pi"_s}, {u"model"_s, u""_s},
                              {u"concurrency"_s, 8},   {u"windowStart"_s, u""_s},
                              {u"windowEnd"_s, u""_s}, {u"timeZone"_s, u"Asia/Tokyo"_s}};
    const qsizetype patches = vudi.requestsTo(connectionPath).size();
    awaitTask(shown->send(ResearchAction::options(tooMany), u"Research options saved"_s));
    EXPECT_EQ(shown->activity().problem(), u"Choose 1 to 6 runs at once."_s);
    EXPECT_EQ(vudi.requestsTo(connectionPath).size(), patches + 1) << "only the reload went out";
}

TEST_F(ResearchConnectionSettingsTest, ALinkEmptiesItsFormOnlyWhenItSucceeds)
{
    vudi.on("GET", connectionPath, FakeReply::json(200, connectedState()));
    const auto shown = screen();
    shown->setSlug(u"Energy"_s);
    shown->setProject(researchProjectId);
    // The last argument asks for the link form to be emptied on success. After a refusal the slug
    // and project stay, so the user can correct them.
    awaitTask(
        shown->send(ResearchAction::link(shown->slug(), shown->project()), u"Linked"_s, true));
    EXPECT_EQ(shown->activity().problem(), u"Enter the Vantry project's slug."_s);
    EXPECT_EQ(shown->slug(), u"Energy"_s);
    EXPECT_EQ(shown->project(), researchProjectId);

    vudi.on("PUT", u"/api/research/link"_s, FakeReply::json(200, QJsonObject{}));
    shown->setSlug(u"energy-2"_s);
    awaitTask(
        shown->send(ResearchAction::link(shown->slug(), shown->project()), u"Linked"_s, true));
    EXPECT_EQ(shown->activity().done(), u"Linked"_s);
    EXPECT_TRUE(shown->slug().isEmpty());
    EXPECT_TRUE(shown->project().isEmpty());
    // The first recorded request already carries "energy-2", which shows that the refused "Energy"
    // was never sent.
    EXPECT_EQ(vudi.requestsTo(u"/api/research/link"_s).value(0).json(),
              (QJsonObject{{u"slug"_s, u"energy-2"_s}, {u"projectId"_s, researchProjectId}}));
}

// A missing key name and an empty one both read as "your key". Three tests in a row leave the
// connection path at the one GET from loading, as a test changes nothing that would need a reload.
TEST_F(ResearchConnectionSettingsTest, ATestSaysWhichKeyAnsweredAndDoesNotReload)
{
    vudi.on("GET", connectionPath, FakeReply::json(200, connectedState()));
    const auto shown = screen();
    for (const auto& [answer, line] :
         {std::pair{QJsonObject{{u"key"_s, u"voda-research"_s}}, u"Connected as voda-research"_s},
          std::pair{QJsonObject{{u"key"_s, u""_s}}, u"Connected as your key"_s},
          std::pair{QJsonObject{}, u"Connected as your key"_s}}) {
        vudi.on("POST", connectionPath + u"/test"_s, FakeReply::json(200, answer));
        awaitTask(shown->test());
        EXPECT_EQ(shown->activity().done(), line);
    }
    EXPECT_EQ(vudi.requestsTo(connectionPath).size(), 1);
}

} // namespace ResearchConnectionSettingsTestLocal
