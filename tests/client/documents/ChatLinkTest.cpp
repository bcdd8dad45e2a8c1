/*
 * Checks how ChatLink reads pasted text as a link to an existing chat or to a new draft, measured
 * against the signed-in server's origin. Accepted texts are compared with links built by
 * existing() and draft(), while refused ones must give one fixed sentence through refusalOf.
 * Further tests cover the length limit, the ID, and how a draft's model and effort become options.
 */
#include "client/links/ChatLink.h"
#include "client/api/Origin.h"
#include "client/api/VudiError.h"
#include "tests/client/JsonFixture.h"

#include <gmock/gmock.h>
#include <ostream>

namespace {

// No port is given, so the https default applies; this is why a link that spells out :443 still
// matches, and one with :8443 does not.
const Origin origin(QStringLiteral("https://vudi.example.com"));
const QString refusal = QStringLiteral("Use a chat or draft link from your signed-in server.");
const QString chat = QStringLiteral("3d2c1b0a-9f8e-4d7c-8b6a-5f4e3d2c1b0a");

// Turns the outcome into text: the refusal's message, or "<accepted>" if nothing was thrown, so a
// link let through by mistake shows up as a readable mismatch. It also checks that a refusal has
// status 0 and no code.
QString refusalOf(const QString& text)
{
    try {
        ChatLink link(text, origin);
    } catch (const VudiError& error) {
        EXPECT_EQ(error.status(), 0);
        EXPECT_TRUE(error.code().isEmpty());
        return error.message();
    }
    return QStringLiteral("<accepted>");
}

// Pairs the typed text with the link it must equal.
struct AcceptedRow
{
    const char* text;
    ChatLink link;
};

// GoogleTest finds this by argument type, so it must stay in the namespace of AcceptedRow.
// Failures then show the link text instead of the bytes of the struct.
void PrintTo(const AcceptedRow& row, std::ostream* out)
{
    *out << row.text;
}

class ChatLinkAccepts : public testing::TestWithParam<AcceptedRow>
{};

TEST_P(ChatLinkAccepts, ReadsTheLink)
{
    EXPECT_EQ(ChatLink(QString::fromUtf8(GetParam().text), origin), GetParam().link);
}

// Letter case does not matter in the scheme, host or chat ID, and the ID comes out in lower case.
// Prompts are percent-decoded once and not trimmed: "%20%20Fix%0Athis%20" becomes two spaces,
// "Fix", a line break, "this" and a space. A plain + stays a plus sign, unlike in form encoding.
// The items may come in any order, and "effort=" or a bare "model" counts as not given.
INSTANTIATE_TEST_SUITE_P(
    Links, ChatLinkAccepts,
    testing::Values(
        AcceptedRow{"https://vudi.example.com/c/3D2C1B0A-9F8E-4D7C-8B6A-5F4E3D2C1B0A",
                    ChatLink::existing(chat)},
        AcceptedRow{
            " \n velquarin-code://vudi.example.com/c/3d2c1b0a-9f8e-4d7c-8b6a-5f4e3d2c1b0a\t",
            ChatLink::existing(chat)},
        AcceptedRow{"VELQUARIN-CODE://Vudi.Example.COM:443/c/3d2c1b0a-9f8e-4d7c-8b6a-5f4e3d2c1b0a",
                    ChatLink::existing(chat)},
        AcceptedRow{"https://vudi.example.com/new?q=Hello%20world",
                    ChatLink::draft(QStringLiteral("Hello world"))},
        AcceptedRow{
            "velquarin-code://vudi.example.com/new?q=%20%20Fix%0Athis%20&model=m-1&effort=high",
            ChatLink::draft(QStringLiteral("  Fix\nthis "), QStringLiteral("m-1"),
                            QStringLiteral("high"))},
        AcceptedRow{"https://vudi.example.com/new?q=a+b%2Bc%26d%3De",
                    ChatLink::draft(QStringLiteral("a+b+c&d=e"))},
        AcceptedRow{"https://vudi.example.com/new?effort=&q=x&model",
                    ChatLink::draft(QStringLiteral("x"))},
        AcceptedRow{"https://vudi.example.com/new?q=%C3%A9t%C3%A9",
                    ChatLink::draft(QStringLiteral("été"))}));

class ChatLinkRefuses : public testing::TestWithParam<const char*>
{};

TEST_P(ChatLinkRefuses, WithTheOneSentence)
{
    EXPECT_EQ(refusalOf(QString::fromUtf8(GetParam())), refusal);
}

// Paths are compared as written, before decoding: %33 stands for "3" and %65 for "e", yet both
// links are refused. A prompt must hold more than blanks after decoding, so "%20%0A%09" fails, and
// so does the malformed escape %zz.
INSTANTIATE_TEST_SUITE_P(
    Links, ChatLinkRefuses,
    testing::Values(
        // Chat links: the exact path of one chat and nothing more.
        "https://vudi.example.com/c/3d2c1b0a-9f8e-4d7c-8b6a-5f4e3d2c1b0a/",
        "https://vudi.example.com/c/3d2c1b0a-9f8e-4d7c-8b6a-5f4e3d2c1b0a?x=1",
        "https://vudi.example.com/c/3d2c1b0a-9f8e-4d7c-8b6a-5f4e3d2c1b0a?",
        "https://vudi.example.com/c/%33d2c1b0a-9f8e-4d7c-8b6a-5f4e3d2c1b0a",
        "https://vudi.example.com/c/3d2c1b0a-9f8e-4d7c-8b6a-5f4e3d2c1b0a%2F",
        "https://vudi.example.com/c/{3d2c1b0a-9f8e-4d7c-8b6a-5f4e3d2c1b0a}",
        "https://vudi.example.com/c/3d2c1b0a9f8e4d7c8b6a5f4e3d2c1b0a",
        "https://vudi.example.com/c/",
        "https://vudi.example.com/C/3d2c1b0a-9f8e-4d7c-8b6a-5f4e3d2c1b0a",
        // Another server, however it is written.
        "https://other.example.com/c/3d2c1b0a-9f8e-4d7c-8b6a-5f4e3d2c1b0a",
        "velquarin-code://other.example.com/c/3d2c1b0a-9f8e-4d7c-8b6a-5f4e3d2c1b0a",
        "http://vudi.example.com/c/3d2c1b0a-9f8e-4d7c-8b6a-5f4e3d2c1b0a",
        "https://vudi.example.com:8443/c/3d2c1b0a-9f8e-4d7c-8b6a-5f4e3d2c1b0a",
        "https://ada@vudi.example.com/c/3d2c1b0a-9f8e-4d7c-8b6a-5f4e3d2c1b0a",
        "velquarin-code:/c/3d2c1b0a-9f8e-4d7c-8b6a-5f4e3d2c1b0a",
        "/c/3d2c1b0a-9f8e-4d7c-8b6a-5f4e3d2c1b0a",
        // Fragments, even empty ones.
        "https://vudi.example.com/c/3d2c1b0a-9f8e-4d7c-8b6a-5f4e3d2c1b0a#",
        "https://vudi.example.com/new?q=x#top",
        // Draft links: "/new" with a prompt and only the three known items, once each.
        "https://vudi.example.com/new", "https://vudi.example.com/new?",
        "https://vudi.example.com/new?q=%20%0A%09", "https://vudi.example.com/new?q=",
        "https://vudi.example.com/new?q", "https://vudi.example.com/new?model=m-1",
        "https://vudi.example.com/new?q=x&other=1", "https://vudi.example.com/new?q=x&Model=m",
        "https://vudi.example.com/new?q=x&model=a&model=b", "https://vudi.example.com/new?q=x&q=y",
        "https://vudi.example.com/new?q=x&&model=a", "https://vudi.example.com/new?q=x&",
        "https://vudi.example.com/new/?q=x", "https://vudi.example.com/New?q=x",
        "https://vudi.example.com/n%65w?q=x", "https://vudi.example.com/?q=x",
        // Not a link at all.
        "", "   ", "mailto:ada@vudi.example.com", "https://vudi.example.com/new?q=%zz",
        "https://vudi example.com/new?q=x"));

TEST(ChatLink, RefusesTextsLongerThan8000Characters)
{
    // The prefix has 31 characters, so the longest accepted prompt here is 8000 - 31 = 7,969
    // letters.
    const QString prefix = QStringLiteral("https://vudi.example.com/new?q=");
    const QString longest = prefix + QString(8000 - prefix.size(), QLatin1Char('a'));
    EXPECT_EQ(ChatLink(longest, origin).text().size(), 8000 - prefix.size());
    // Blanks around the link do not count.
    EXPECT_TRUE(ChatLink(QStringLiteral("  ") + longest + QStringLiteral("\n"), origin).isDraft());
    // One more letter makes 8,001 characters, which is refused although the link is otherwise well
    // formed.
    EXPECT_EQ(refusalOf(longest + QLatin1Char('a')), refusal);
}

TEST(ChatLink, IdIsTheChatOrDraft)
{
    EXPECT_EQ(ChatLink::existing(chat).id(), chat);
    EXPECT_FALSE(ChatLink::existing(chat).isDraft());
    EXPECT_EQ(ChatLink::draft(QStringLiteral("a")).id(), QStringLiteral("draft"));
    EXPECT_EQ(ChatLink::draft(QStringLiteral("b"), QStringLiteral("m")).id(),
              QStringLiteral("draft"));
    // Drafts share the ID "draft" even when their prompts differ, so an equal ID does not mean an
    // equal link.
    EXPECT_NE(ChatLink::draft(QStringLiteral("a")), ChatLink::draft(QStringLiteral("b")));
}

TEST(ChatLink, OptionsKeepOnlyWhatTheServerOffers)
{
    // The list holds a repeated ID, a model without levels, and one whose levels are a text
    // instead of a list. The last two offer no effort, so "high" is dropped for m-2 and m-3 while
    // the model stays.
    const QList<Record> models = {
        jsonRecord(R"({"id":"m-1","thinkingLevels":["low","high"]})"),
        jsonRecord(R"({"id":"m-1","thinkingLevels":["max"]})"),
        jsonRecord(R"({"id":"m-2"})"),
        jsonRecord(R"({"id":"m-3","thinkingLevels":"high"})"),
    };
    using Options = QMap<QString, QString>;
    const QString model = QStringLiteral("model");
    const QString thinking = QStringLiteral("thinking");
    // Model and effort must match the offered names exactly, so "HIGH" and "M-1" do not count. An
    // effort is kept only together with a known model: with m-9 or no model there is nothing to
    // check it against, and the options stay empty.
    const struct
    {
        ChatLink link;
        Options options;
    } cases[] = {
        {ChatLink::draft(QStringLiteral("x"), QStringLiteral("m-1"), QStringLiteral("high")),
         {{model, QStringLiteral("m-1")}, {thinking, QStringLiteral("high")}}},
        // The first model of that id decides.
        {ChatLink::draft(QStringLiteral("x"), QStringLiteral("m-1"), QStringLiteral("max")),
         {{model, QStringLiteral("m-1")}}},
        {ChatLink::draft(QStringLiteral("x"), QStringLiteral("m-1"), QStringLiteral("HIGH")),
         {{model, QStringLiteral("m-1")}}},
        {ChatLink::draft(QStringLiteral("x"), QStringLiteral("m-1")),
         {{model, QStringLiteral("m-1")}}},
        {ChatLink::draft(QStringLiteral("x"), QStringLiteral("m-2"), QStringLiteral("high")),
         {{model, QStringLiteral("m-2")}}},
        {ChatLink::draft(QStringLiteral("x"), QStringLiteral("m-3"), QStringLiteral("high")),
         {{model, QStringLiteral("m-3")}}},
        {ChatLink::draft(QStringLiteral("x"), QStringLiteral("M-1"), QStringLiteral("high")), {}},
        {ChatLink::draft(QStringLiteral("x"), QStringLiteral("m-9"), QStringLiteral("high")), {}},
        {ChatLink::draft(QStringLiteral("x"), QString(), QStringLiteral("high")), {}},
        {ChatLink::existing(chat), {}},
    };
    // The rows have no names, so a failure prints the link's model and effort to show which one it
    // was.
    for (const auto& row : cases)
        EXPECT_EQ(row.link.options(models), row.options)
            << row.link.model().toStdString() << " " << row.link.effort().toStdString();
}

} // namespace
