/*
 * Pins down how file bytes become an editable document. Decoding must refuse input over 1,000,000
 * bytes or input that is not plain UTF-8 text, each with its own message, and must give accepted
 * text back unchanged. The refusals run as a table, one named test per row, through a helper that
 * turns the outcome of a decode into a string. The remaining tests call the document type directly
 * for exact text, digests and names.
 */
#include "client/documents/TextDocument.h"
#include "client/api/VudiError.h"
#include "tests/client/JsonFixture.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <ostream>

namespace {

const QString tooLarge = QStringLiteral("Files up to 1 MB can be edited here.");
const QString notText = QStringLiteral("Only UTF-8 text files can be edited here.");

// Turns the thrown error into its message so a row can compare plain strings. Accepted bytes give
// "<accepted>", which equals neither refusal, so a wrongly accepted row fails with a readable
// value. An exception of another type passes through and fails the test.
QString refusalOf(const QByteArray& bytes)
{
    try {
        TextDocument::decode(bytes);
    } catch (const VudiError& error) {
        return error.message();
    }
    return QStringLiteral("<accepted>");
}

struct DecodeRow
{
    const char* name;
    QByteArray bytes;
    // Refers to one of the constants above, which live as long as the program. A temporary string
    // here would dangle, because the rows are kept until the tests run.
    const QString& refusal;
};

// GoogleTest picks this overload by argument lookup, so a failure prints the row's name instead of
// up to a million bytes.
void PrintTo(const DecodeRow& row, std::ostream* out)
{
    *out << row.name;
}

class TextDocumentDecode : public testing::TestWithParam<DecodeRow>
{};

TEST_P(TextDocumentDecode, RefusesWhatIsNotUtf8TextWithinTheLimit)
{
    EXPECT_EQ(refusalOf(GetParam().bytes), GetParam().refusal);
}

// The second row breaks both rules and expects the size message, so length must win over content.
// The zero-byte row passes its length, 3, because a plain C string would end at "a".
INSTANTIATE_TEST_SUITE_P(
    Bytes, TextDocumentDecode,
    testing::Values(DecodeRow{"too long", QByteArray(1'000'001, 'a'), tooLarge},
                    DecodeRow{"too long and binary", QByteArray(1'000'001, '\0'), tooLarge},
                    DecodeRow{"zero byte", QByteArray("a\0b", 3), notText},
                    DecodeRow{"invalid byte", QByteArray("caf\xe9"), notText},
                    DecodeRow{"cut sequence", QByteArray("caf\xc3"), notText},
                    DecodeRow{"overlong slash", QByteArray("\xc0\xaf"), notText},
                    DecodeRow{"encoded surrogate", QByteArray("\xed\xa0\x80"), notText}),
    [](const testing::TestParamInfo<DecodeRow>& info) {
        // GoogleTest allows just letters, digits and underscores in these names: "too long"
        // becomes "too_long".
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(TextDocument, DecodesUtf8TextExactly)
{
    EXPECT_EQ(TextDocument::decode(QByteArray()), QString());
    // The largest accepted size; the table above refuses one byte more.
    EXPECT_EQ(TextDocument::decode(QByteArray(1'000'000, 'a')).size(), 1'000'000);
    EXPECT_EQ(TextDocument::decode("caf\xc3\xa9 \xf0\x9f\x99\x82\n"),
              QStringLiteral("café 🙂\n"));
    // A replacement character that is really in the file is text like any other.
    EXPECT_EQ(TextDocument::decode("\xef\xbf\xbd"), QString(QChar(0xfffd)));
    // The byte order mark stays, so that a save writes the same bytes back.
    const QByteArray marked("\xef\xbb\xbfhi");
    EXPECT_EQ(TextDocument::decode(marked), QChar(0xfeff) + QStringLiteral("hi"));
    EXPECT_EQ(TextDocument::decode(marked).toUtf8(), marked);
}

TEST(TextDocument, DigestIsLowerCaseHexSha256)
{
    EXPECT_EQ(TextDocument::digest(QByteArray()),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(TextDocument::digest("abc"),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(TextDocument, NameIsTheEntrysOrThePathsLastComponent)
{
    // A name that is not a string (7) gives an empty name, and the space that begins " c.txt" is
    // kept, not trimmed.
    const struct
    {
        TextDocument::Source source;
        const char* name;
    } cases[] = {
        {TextDocument::Library{jsonRecord(R"({"name":"Plan v2.md"})"), {}}, "Plan v2.md"},
        {TextDocument::Library{jsonRecord(R"({"name":7})"), {}}, ""},
        {TextDocument::Workspace{QStringLiteral("c"), QStringLiteral("docs/notes.md")}, "notes.md"},
        {TextDocument::Workspace{QStringLiteral("c"), QStringLiteral("notes.md")}, "notes.md"},
        {TextDocument::Workspace{QStringLiteral("c"), QStringLiteral("a//b/ c.txt")}, " c.txt"},
    };
    for (const auto& row : cases) {
        const TextDocument document{row.source, {}, {}, false};
        EXPECT_EQ(document.name(), QString::fromUtf8(row.name));
    }
}

} // namespace
