/*
 * Checks the sentence errorText gives for a range of exceptions, one table row for each case. A
 * row holds a factory that wraps its error in an exception_ptr. The test body asks for the text
 * through that pointer, then rethrows the error and, where it is caught by reference, asks again
 * through that reference. Both answers must equal the row's sentence. The rethrow also shows
 * whether the error belongs to this program's own hierarchy.
 */
#include "app/kit/ErrorText.h"

#include "app/workspace/LiveFeedBroken.h"
#include "client/api/AnswerTooLarge.h"
#include "client/api/JsonParseError.h"
#include "client/api/TransportError.h"
#include "client/api/VudiError.h"
#include "client/async/Cancelled.h"
#include "host/HostError.h"
#include "host/channel/WireRefused.h"
#include "platform/SecretStoreError.h"

#include <QJsonDocument>
#include <optional>
#include <stdexcept>

namespace {

struct ErrorTextRow
{
    const char* name;
    std::function<std::exception_ptr()> raise;
    QString sentence;
    // The code read through the common base; none for what is not an error of this program.
    std::optional<QString> code;
};

// Takes the error by value because make_exception_ptr stores the static type E: passing a concrete
// class keeps that class, while deducing E from a base reference would slice it.
template <typename E> std::function<std::exception_ptr()> raising(E error)
{
    return [error] {
        return std::make_exception_ptr(error);
    };
}

QJsonParseError unterminated()
{
    QJsonParseError error;
    // The text stops after the colon, so parsing fails and fills in the error; the returned
    // document is dropped.
    QJsonDocument::fromJson("{\"a\":", &error);
    return error;
}

class ErrorTextTest : public testing::TestWithParam<ErrorTextRow>
{};

TEST_P(ErrorTextTest, ShowsTheSentenceThePersonReads)
{
    const ErrorTextRow& row = GetParam();
    const std::exception_ptr error = row.raise();
    EXPECT_EQ(errorText(error), row.sentence);
    try {
        // Handlers are tried in order, so Error stands first: one that is also a std::exception
        // would otherwise land in the second handler.
        std::rethrow_exception(error);
    } catch (const Error& ours) {
        // Stops here if the row has no code, before the optional is dereferenced. A row with
        // QString() passes, since an optional holding an empty string still has a value.
        ASSERT_TRUE(row.code) << "an error of this program";
        EXPECT_EQ(ours.code(), *row.code);
        EXPECT_EQ(errorText(ours), row.sentence);
    } catch (const std::exception& other) {
        EXPECT_FALSE(row.code) << "not derived from Error";
        EXPECT_EQ(errorText(other), row.sentence);
    } catch (...) {
        // Reached by the row that throws the int 42. There is no exception object to hand to
        // errorText, so only the pointer form is checked for it.
        EXPECT_FALSE(row.code);
    }
}

// The lambda at the end turns each row's name into a test name, so names must be unique and free
// of spaces.
INSTANTIATE_TEST_SUITE_P(
    Errors, ErrorTextTest,
    testing::Values(
        ErrorTextRow{"ServerRefusal",
                     raising(VudiError(QStringLiteral("Sign in again."), 401,
                                       QStringLiteral("unauthorized"))),
                     QStringLiteral("Sign in again."), QStringLiteral("unauthorized")},
        ErrorTextRow{"ServerAnswerWithoutMessage",
                     raising(VudiError::fromAnswer(502, "<html>Bad gateway</html>")),
                     QStringLiteral("Request failed (HTTP 502)."), QString()},
        ErrorTextRow{"LocalCheck", raising(VudiError(QStringLiteral("Nothing to save."))),
                     QStringLiteral("Nothing to save."), QString()},
        ErrorTextRow{"NoConnection",
                     raising(TransportError(QStringLiteral("Connection refused"),
                                            QNetworkReply::ConnectionRefusedError)),
                     QStringLiteral("Connection refused"), QString()},
        ErrorTextRow{"UnreadableAnswer", raising(JsonParseError(unterminated())),
                     QStringLiteral("The server's answer could not be read."), QString()},
        ErrorTextRow{"AnswerTooLarge", raising(AnswerTooLarge()),
                     QStringLiteral("The answer was larger than allowed."), QString()},
        ErrorTextRow{"Cancelled", raising(Cancelled()),
                     QStringLiteral("The operation was cancelled."), QString()},
        ErrorTextRow{"LiveFeedBroken", raising(LiveFeedBroken()),
                     QStringLiteral("The live feed's connection ended."), QString()},
        ErrorTextRow{
            "HostFailure",
            raising(HostError(QStringLiteral("forbidden_path"),
                              QStringLiteral("This folder is not shared with Velquarin."), 403)),
            QStringLiteral("This folder is not shared with Velquarin."),
            QStringLiteral("forbidden_path")},
        ErrorTextRow{"FrameRefused", raising(Wire::Refused(QStringLiteral("bad_json"))),
                     QStringLiteral("bad_json"), QStringLiteral("bad_json")},
        ErrorTextRow{"SecretStore",
                     raising(SecretStoreError(2, QStringLiteral("Le trousseau est verrouillé."))),
                     QStringLiteral("Le trousseau est verrouillé."), QString()},
        ErrorTextRow{"OtherException", raising(std::runtime_error("Disque plein à 100 %.")),
                     QStringLiteral("Disque plein à 100 %."), std::nullopt},
        ErrorTextRow{"NoException", [] { return std::make_exception_ptr(42); },
                     QStringLiteral("The operation couldn't be completed."), std::nullopt}),
    [](const testing::TestParamInfo<ErrorTextRow>& info) { return std::string(info.param.name); });

} // namespace
