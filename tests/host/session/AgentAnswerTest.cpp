/*
 * Checks how a session handles an answer to a question its agent has asked: who may answer, what
 * the agent is sent, what is journaled and what goes back to the sender. The scripted session has
 * no real process behind it, so a test opens it, sets a pid, usually makes it ready, raises a
 * question and then hands it an answer frame. The results are read from the writes recorded on the
 * session, its journal and the frames the host fixture collected. Tables of rows cover the shapes
 * an answer can take, the frames that miss the open question, and answers sent on Tavro's behalf.
 */
#include "tests/host/session/SessionFixture.h"

#include <ostream>

namespace {

// The generation is a QJsonValue, not an int, so that a row can send a text or a null in its
// place. The default 0 matches the session that AnswerTest opens from an unchanged record.
QJsonObject answerFrame(const QString& questionId, const QString& key, const QJsonObject& response,
                        const QJsonValue& generation = 0)
{
    return {{QStringLiteral("type"), QStringLiteral("answer")},
            {QStringLiteral("chatId"), QStringLiteral("chat-1")},
            {QStringLiteral("questionId"), questionId},
            {QStringLiteral("requestKey"), key},
            {QStringLiteral("response"), response},
            {QStringLiteral("generation"), generation}};
}

// Builds the message the agent should get. It holds one answer field, so comparing whole objects
// also shows that any other field of the answer was dropped.
QJsonObject uiResponse(const QString& id, const char* field, const QJsonValue& value)
{
    return {{QStringLiteral("type"), QStringLiteral("extension_ui_response")},
            {QStringLiteral("id"), id},
            {QLatin1String(field), value}};
}

// Opens a ready session before each test, so a test need only call ask() and then
// session->answer(). Derived fixtures that need another record override SetUp() instead of
// changing the session afterwards.
class AnswerTest : public SessionFixture
{
protected:
    void SetUp() override { start(record()); }

    void start(SessionMeta meta)
    {
        session = open(std::move(meta));
        // Stands in for a launched agent; the session is given a pid and marked ready by hand,
        // with no handshake.
        session->pid = 4242;
        session->makeReady();
    }

    // The agent asks a question through its extension UI.
    void ask(const QString& id)
    {
        // Feeds the request in as an event from the agent, which opens a question under this id.
        // Answers must name the same id.
        session->event(QStringLiteral("extension_ui_request"),
                       {{QStringLiteral("type"), QStringLiteral("extension_ui_request")},
                        {QStringLiteral("id"), id},
                        {QStringLiteral("method"), QStringLiteral("select")},
                        {QStringLiteral("title"), QStringLiteral("Which one?")}});
    }

    QList<QJsonObject> acks() const { return host.sent(QStringLiteral("answer.ack")); }

    // Gives the events of one type in journal order; callers use value(0) or size() on it.
    QList<QJsonObject> journaled(const QString& type) const
    {
        return eventsOf(*session, type);
    }

    std::unique_ptr<ScriptedSession> session;
};

// One answer and its expected effect. A row without a written message expects a refusal, and its
// outcome is then left empty because the test returns before reading it.
struct Response
{
    const char* name;
    // Sent as it stands, and expected back unchanged in the journal and the acknowledgement, even
    // where the agent gets just one of its fields.
    QJsonObject response;
    // What the agent gets; absent when the answer is malformed.
    std::optional<QJsonObject> written;
    // Tells a cancelled question from an answered one in the journal; a refusal with confirmed set
    // to false still counts as answered.
    const char* outcome;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of its raw bytes, so it must stay in the namespace of the type.
void PrintTo(const Response& row, std::ostream* out)
{
    *out << row.name;
}

class ResponseTest : public AnswerTest, public ::testing::WithParamInterface<Response>
{};

// Takes one answer through to its end: either the agent, the journal and the sender all learn of
// it, or the sender gets an error and the question stays open for a better answer.
TEST_P(ResponseTest, ReachesTheAgentOrIsRefused)
{
    const Response& row = GetParam();
    ask(QStringLiteral("q1"));
    // Read after ask(), so that a rise further down can come from the answer alone and not from
    // the question.
    const int published = host.published;
    session->answer(answerFrame(QStringLiteral("q1"), QStringLiteral("k1"), row.response));

    if (!row.written) {
        EXPECT_TRUE(acks().isEmpty());
        // The error refers back to the request key, which is how the sender can match it to its
        // answer. A malformed answer gets this error and no answer.ack.
        EXPECT_EQ(host.sent(QStringLiteral("error")),
                  (QList<QJsonObject>{QJsonObject{
                      {QStringLiteral("type"), QStringLiteral("error")},
                      {QStringLiteral("voda"), QStringLiteral("bad_answer")},
                      {QStringLiteral("message"), QStringLiteral("The answer is malformed.")},
                      {QStringLiteral("ref"), QStringLiteral("k1")}}}));
        EXPECT_TRUE(session->writes.isEmpty());
        // The question must survive a malformed answer, otherwise the agent would wait for a reply
        // that could no longer be given.
        EXPECT_EQ(session->questionCount(), 1);
        EXPECT_TRUE(journaled(QStringLiteral("question_resolved")).isEmpty());
        return;
    }
    // Exactly one message, holding the field that was chosen from the answer.
    EXPECT_EQ(session->writes, QList<QJsonObject>{*row.written});
    EXPECT_EQ(session->questionCount(), 0);
    EXPECT_EQ(journaled(QStringLiteral("question_resolved")),
              (QList<QJsonObject>{
                  QJsonObject{{QStringLiteral("type"), QStringLiteral("question_resolved")},
                              {QStringLiteral("id"), QStringLiteral("q1")},
                              {QStringLiteral("outcome"), QLatin1String(row.outcome)},
                              {QStringLiteral("by"), QStringLiteral("vudi")},
                              {QStringLiteral("requestKey"), QStringLiteral("k1")},
                              {QStringLiteral("response"), row.response}}}));
    // Carries the status and who resolved the question, along with the full response and not the
    // reduced message the agent got.
    EXPECT_EQ(acks(), (QList<QJsonObject>{
                          QJsonObject{{QStringLiteral("type"), QStringLiteral("answer.ack")},
                                      {QStringLiteral("chatId"), QStringLiteral("chat-1")},
                                      {QStringLiteral("questionId"), QStringLiteral("q1")},
                                      {QStringLiteral("requestKey"), QStringLiteral("k1")},
                                      {QStringLiteral("status"), QStringLiteral("accepted")},
                                      {QStringLiteral("resolvedBy"), QStringLiteral("vudi")},
                                      {QStringLiteral("response"), row.response}}}));
    EXPECT_GT(host.published, published);
}

// Two-byte characters, so that characters and bytes differ.
QString bytesLong(qsizetype bytes)
{
    // In UTF-8 é takes two bytes. For 65,537 this gives 32,768 of them and one 'a', which is
    // 32,769 characters; a limit that counted characters would let that value through.
    return QString(bytes / 2, QChar(0xe9)) + QString(bytes % 2, QLatin1Char('a'));
}

// The rows fix the order in which the fields are looked at: cancelled counts when true and is
// passed over when false, then confirmed wins over value whatever it holds. A value may take up to
// 65,536 bytes, and one more is refused. An answer with no field, or with a field of the wrong
// type, is refused as well.
INSTANTIATE_TEST_SUITE_P(
    Answers, ResponseTest,
    ::testing::Values(
        Response{"cancel",
                 {{QStringLiteral("cancelled"), true}},
                 uiResponse(QStringLiteral("q1"), "cancelled", true),
                 "cancelled"},
        Response{"false cancel is skipped",
                 {{QStringLiteral("cancelled"), false}, {QStringLiteral("confirmed"), true}},
                 uiResponse(QStringLiteral("q1"), "confirmed", true),
                 "answered"},
        Response{
            "refusal",
            {{QStringLiteral("confirmed"), false}, {QStringLiteral("value"), QStringLiteral("x")}},
            uiResponse(QStringLiteral("q1"), "confirmed", false),
            "answered"},
        Response{"value",
                 {{QStringLiteral("value"), QStringLiteral("blue")}},
                 uiResponse(QStringLiteral("q1"), "value", QStringLiteral("blue")),
                 "answered"},
        Response{"longest value",
                 {{QStringLiteral("value"), bytesLong(65'536)}},
                 uiResponse(QStringLiteral("q1"), "value", bytesLong(65'536)),
                 "answered"},
        Response{"value one byte too long",
                 {{QStringLiteral("value"), bytesLong(65'537)}},
                 std::nullopt,
                 ""},
        Response{"empty", {}, std::nullopt, ""},
        Response{"value not a text", {{QStringLiteral("value"), 7}}, std::nullopt, ""},
        Response{"cancel not a boolean",
                 {{QStringLiteral("cancelled"), QStringLiteral("yes")}},
                 std::nullopt,
                 ""}),
    [](const auto& info) {
        // GoogleTest accepts letters, digits and underscores in the name of a parameterized test,
        // so the spaces of the readable row names are replaced. The results must stay unique
        // within the suite.
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// A sender that missed the acknowledgement may send its answer again. The request key tells such a
// repeat from a competing answer, and neither may reach the agent a second time.
TEST_F(AnswerTest, RepeatedAnswerGetsTheFirstOnesAcknowledgement)
{
    ask(QStringLiteral("q1"));
    const QJsonObject first{{QStringLiteral("value"), QStringLiteral("first")}};
    const QJsonObject second{{QStringLiteral("value"), QStringLiteral("second")}};
    session->answer(answerFrame(QStringLiteral("q1"), QStringLiteral("k1"), first));
    // Same key but another response: the key alone makes it a repeat, and the new response is
    // ignored.
    session->answer(answerFrame(QStringLiteral("q1"), QStringLiteral("k1"), second));
    session->answer(answerFrame(QStringLiteral("q1"), QStringLiteral("k2"), second));

    EXPECT_EQ(session->writes.size(), 1);
    EXPECT_EQ(journaled(QStringLiteral("question_resolved")).size(), 1);
    const QList<QJsonObject> sent = acks();
    // Stops the test here if an acknowledgement is missing, since at() below must not go past the
    // end of the list.
    ASSERT_EQ(sent.size(), 3);
    // The response is the first one in both cases, so a late sender learns what the agent was
    // really told.
    const auto expected = [&](const char* key, const char* status) {
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("answer.ack")},
                           {QStringLiteral("chatId"), QStringLiteral("chat-1")},
                           {QStringLiteral("questionId"), QStringLiteral("q1")},
                           {QStringLiteral("requestKey"), QLatin1String(key)},
                           {QStringLiteral("status"), QLatin1String(status)},
                           {QStringLiteral("resolvedBy"), QStringLiteral("vudi")},
                           {QStringLiteral("response"), first}};
    };
    EXPECT_EQ(sent.at(1), expected("k1", "accepted"));
    // Another key means another request, which came too late.
    EXPECT_EQ(sent.at(2), expected("k2", "already_resolved"));
}

TEST_F(AnswerTest, AnswerWithoutKeyLeavesTheKeyOutOfTheEvent)
{
    ask(QStringLiteral("q1"));
    const QJsonObject response{{QStringLiteral("confirmed"), true}};
    session->answer(answerFrame(QStringLiteral("q1"), QString(), response));
    // Two empty keys match each other, so this second answer is also taken as a repeat and is
    // acknowledged as accepted.
    session->answer(answerFrame(QStringLiteral("q1"), QString(), response));

    // If nothing was journaled, value(0) is an empty object; the check for the key would then
    // pass, but the comparison of the response below would fail.
    const QJsonObject event = journaled(QStringLiteral("question_resolved")).value(0);
    EXPECT_FALSE(event.contains(QStringLiteral("requestKey")));
    EXPECT_EQ(event.value(QStringLiteral("response")).toObject(), response);
    EXPECT_EQ(acks().value(1).value(QStringLiteral("status")).toString(),
              QStringLiteral("accepted"));
}

// One frame or session state that does not fit the open question. The session is at generation 2
// and its question is q1, so a fitting frame names both.
struct Invalid
{
    const char* name;
    QString questionId;
    QJsonValue generation;
    bool ready;
};

void PrintTo(const Invalid& row, std::ostream* out)
{
    *out << row.name;
}

class InvalidTest : public AnswerTest, public ::testing::WithParamInterface<Invalid>
{
protected:
    // Replaces the base SetUp() without calling it, because the generation has to be in the record
    // before the session opens and one row needs a session that is not ready.
    void SetUp() override
    {
        SessionMeta meta = record();
        meta.generation = 2;
        session = open(meta);
        session->pid = 4242;
        if (GetParam().ready)
            session->makeReady();
        // The question is opened even when the agent is not ready, so that row is turned down for
        // the missing readiness and not for an unknown question.
        ask(QStringLiteral("q1"));
    }
};

// The response itself is well formed here. A frame that misses its question is therefore
// acknowledged as invalid, without a resolver or a response, while a malformed answer gets an
// error.
TEST_P(InvalidTest, LeavesTheQuestionOpen)
{
    const Invalid& row = GetParam();
    session->answer(answerFrame(row.questionId, QStringLiteral("k1"),
                                {{QStringLiteral("value"), QStringLiteral("v")}}, row.generation));

    EXPECT_EQ(acks(), (QList<QJsonObject>{
                          QJsonObject{{QStringLiteral("type"), QStringLiteral("answer.ack")},
                                      {QStringLiteral("chatId"), QStringLiteral("chat-1")},
                                      {QStringLiteral("questionId"), row.questionId},
                                      {QStringLiteral("requestKey"), QStringLiteral("k1")},
                                      {QStringLiteral("status"), QStringLiteral("invalid")}}}));
    EXPECT_TRUE(session->writes.isEmpty());
    EXPECT_EQ(session->questionCount(), 1);
    EXPECT_TRUE(journaled(QStringLiteral("question_resolved")).isEmpty());
}

// Each row departs from a fitting frame in one point, so its result shows that this point alone is
// enough. A null generation and the text "2" do not pass for the number 2.
INSTANTIATE_TEST_SUITE_P(
    Answers, InvalidTest,
    ::testing::Values(Invalid{"unknown question", QStringLiteral("q9"), 2, true},
                      Invalid{"agent not ready", QStringLiteral("q1"), 2, false},
                      Invalid{"older generation", QStringLiteral("q1"), 1, true},
                      Invalid{"missing generation", QStringLiteral("q1"), QJsonValue(), true},
                      Invalid{"generation as text", QStringLiteral("q1"), QStringLiteral("2"),
                              true}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// Resolutions are remembered so that repeats can be acknowledged, but their number is bounded.
// This test goes one past the bound and looks at both sides of it.
TEST_F(AnswerTest, OldestResolutionIsForgottenPastTheLimit)
{
    const QJsonObject response{{QStringLiteral("confirmed"), true}};
    // Runs from 0 to 256 inclusive, which makes 257 resolved questions, one more than are kept.
    for (int i = 0; i <= 256; ++i) {
        const QString id = QStringLiteral("q%1").arg(i);
        ask(id);
        session->answer(answerFrame(id, QStringLiteral("k%1").arg(i), response));
    }
    EXPECT_EQ(session->resolved().size(), 256);
    // q0 was the first to be resolved and has dropped out, so its repeat looks like an answer to
    // an unknown question. q1 is now the oldest one kept.
    session->answer(answerFrame(QStringLiteral("q0"), QStringLiteral("k0"), response));
    session->answer(answerFrame(QStringLiteral("q1"), QStringLiteral("k1"), response));

    // The loop left acknowledgements 0 to 256, so the repeats for q0 and q1 are at 257 and 258.
    const QList<QJsonObject> sent = acks();
    EXPECT_EQ(sent.value(257).value(QStringLiteral("status")).toString(),
              QStringLiteral("invalid"));
    EXPECT_EQ(sent.value(258).value(QStringLiteral("status")).toString(),
              QStringLiteral("accepted"));
}

// One answer given by Tavro in the user's place, with the two checks it has to pass: the session's
// own delegation and the host's permission.
struct Lead
{
    const char* name;
    bool delegated;
    // What the host replies when asked for permission; nothing means that it allows the answer.
    std::optional<HostError> refusal;
    // The error sent; none when the answer goes through.
    const char* code;
    QString message;
};

void PrintTo(const Lead& row, std::ostream* out)
{
    *out << row.name;
}

// Delegation is part of the record, so it is set before the session opens.
class LeadTest : public AnswerTest, public ::testing::WithParamInterface<Lead>
{
protected:
    void SetUp() override
    {
        SessionMeta meta = record();
        meta.tavro = GetParam().delegated;
        start(meta);
        ask(QStringLiteral("q1"));
    }
};

TEST_P(LeadTest, AnswersOnlyWhereDelegatedAndAllowed)
{
    const Lead& row = GetParam();
    host.refusal = row.refusal;
    const QJsonObject response{{QStringLiteral("value"), QStringLiteral("v")}};
    QJsonObject frame = answerFrame(QStringLiteral("q1"), QStringLiteral("k1"), response);
    // Marks the answer as Tavro's; without this the delegation would not come into play.
    frame.insert(QStringLiteral("tavro"), true);
    // Drops whatever opening the session and asking the question recorded, leaving the list to
    // show this answer's request alone.
    host.askedTavro.clear();
    session->answer(frame);

    if (row.code) {
        EXPECT_EQ(host.sent(QStringLiteral("error")),
                  (QList<QJsonObject>{QJsonObject{{QStringLiteral("type"), QStringLiteral("error")},
                                                  {QStringLiteral("voda"), QLatin1String(row.code)},
                                                  {QStringLiteral("message"), row.message},
                                                  {QStringLiteral("ref"), QStringLiteral("k1")}}}));
        // A refused answer leaves no trace on the agent's side, and the question stays open for
        // the user.
        EXPECT_TRUE(acks().isEmpty());
        EXPECT_TRUE(session->writes.isEmpty());
        EXPECT_EQ(session->questionCount(), 1);
        return;
    }
    EXPECT_EQ(host.askedTavro, QList<bool>{true});
    EXPECT_EQ(acks().value(0).value(QStringLiteral("resolvedBy")).toString(),
              QStringLiteral("tavro"));
    EXPECT_EQ(journaled(QStringLiteral("question_resolved")).value(0).value(QStringLiteral("by")),
              QStringLiteral("tavro"));
    EXPECT_EQ(session->writes.size(), 1);
}

// Without delegation the session refuses by itself, as the host has no refusal set in that row.
// When the host refuses, its code and message are passed on unchanged.
INSTANTIATE_TEST_SUITE_P(
    Answers, LeadTest,
    ::testing::Values(
        Lead{"not delegated", false, std::nullopt, "forbidden",
             QStringLiteral("Tavro never answers this session's questions; they come to you.")},
        Lead{"folder refuses", true,
             HostError(QStringLiteral("registration_disabled"),
                       QStringLiteral("App control is off.")),
             "registration_disabled", QStringLiteral("App control is off.")},
        Lead{"delegated and allowed", true, std::nullopt, nullptr, QString()}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

} // namespace
