/*
 * Checks how an image source becomes bytes and then a picture or a notice. The parameterised test
 * loads each source through ConversationImage against a fake server and compares the bytes, the
 * failure flag and the number of requests made. The remaining tests go through the widget with
 * sources that need no server, and poll until the preview or the notice has settled.
 */
#include "app/conversation/posts/ConversationImage.h"
#include "app/conversation/attachments/ImagePreview.h"
#include "app/conversation/posts/ConversationImageWidget.h"
#include "client/api/Origin.h"
#include "client/api/SessionConfiguration.h"
#include "client/api/VudiAPI.h"
#include "tests/support/FakeVudi.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Called anew wherever the bytes are needed, so the comparisons rely on the same picture encoding
// to the same bytes each time.
QByteArray pngBytes()
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

const QString mediaPath = QStringLiteral("/api/chats/c1/media/photo.png");

struct SourceCase
{
    const char* name;
    // Either a server path or the picture itself in base64.
    QString source;
    // Requests the fake server sees for it.
    int requests;
    // A failed load must also leave the data empty.
    bool failed;
};

void PrintTo(const SourceCase& row, std::ostream* out)
{
    *out << row.name;
}

class ConversationImageTest : public testing::TestWithParam<SourceCase>
{
protected:
    ConversationImageTest()
    {
        SessionConfiguration configuration;
        // The TLS settings come from the fake server itself, so that the client can connect to it.
        configuration.tls = vudi.clientTls();
        api = std::make_unique<VudiAPI>(Origin(vudi.originText()), QStringLiteral("cookie"),
                                        configuration);
        vudi.on("GET", mediaPath, FakeReply{200, pngBytes(), {{"Content-Type", "image/png"}}});
        vudi.on("GET", QStringLiteral("/api/chats/c1/media/gone.png"),
                FakeReply::error(404, QStringLiteral("Not found."), QStringLiteral("not_found")));
    }

    // Runs one load to its end.
    static void load(ConversationImage& image)
    {
        bool done = false;
        // Connected before appear(), so that a change signalled during that call is not missed. A
        // timeout below ends only this function, and the caller's checks still run.
        QObject::connect(&image, &ConversationImage::changed, [&done] { done = true; });
        image.appear();
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }

    // Declared before api, so it is destroyed after the client that talks to it.
    FakeVudi vudi;
    std::unique_ptr<VudiAPI> api;
};

} // namespace

TEST_P(ConversationImageTest, LoadsOnlyChatMediaAndStrictBase64)
{
    const SourceCase& row = GetParam();
    ConversationImage image(*api, row.source);
    // Even a source that can never load has not failed yet: failure is the result of a load.
    EXPECT_FALSE(image.failed());
    load(image);
    EXPECT_EQ(image.failed(), row.failed);
    EXPECT_EQ(image.data().isEmpty(), row.failed);
    if (!row.failed) {
        EXPECT_EQ(image.data(), pngBytes());
    }
    // A count of 0 shows that a refused path was turned down before anything was sent.
    EXPECT_EQ(vudi.requests().size(), row.requests);
}

// The expected result for missing padding is computed, because only some lengths need it: 75 bytes
// encode without "=", while 76 end in "==". If the picture needs none, leaving it out changes
// nothing and the row must load. "ab-_" and "ab==abcd" have lengths divisible by four, so length
// alone cannot reject them.
INSTANTIATE_TEST_SUITE_P(
    Sources, ConversationImageTest,
    testing::Values(
        SourceCase{"chat_media", mediaPath, 1, false},
        SourceCase{"missing_chat_media", QStringLiteral("/api/chats/c1/media/gone.png"), 1, true},
        SourceCase{"other_server_path", QStringLiteral("/api/files/photo.png"), 0, true},
        SourceCase{"chat_path_without_media", QStringLiteral("/api/chats/c1/export"), 0, true},
        SourceCase{"base64", QString::fromLatin1(pngBytes().toBase64()), 0, false},
        SourceCase{"base64_with_line_break",
                   QString::fromLatin1(pngBytes().toBase64()).insert(8, QLatin1Char('\n')), 0,
                   true},
        SourceCase{"base64_with_space",
                   QString::fromLatin1(pngBytes().toBase64()).insert(8, QLatin1Char(' ')), 0, true},
        SourceCase{"data_url",
                   QStringLiteral("data:image/png;base64,") +
                       QString::fromLatin1(pngBytes().toBase64()),
                   0, true},
        SourceCase{"base64_without_padding",
                   QString::fromLatin1(pngBytes().toBase64(QByteArray::OmitTrailingEquals)), 0,
                   pngBytes().toBase64().endsWith('=')},
        SourceCase{"url_safe_alphabet", QStringLiteral("ab-_"), 0, true},
        SourceCase{"padding_inside", QStringLiteral("ab==abcd"), 0, true},
        SourceCase{"empty", QString(), 0, true}));

TEST(ConversationImageDecoding, BytesThatAreNoImageDrawNothingButDoNotFail)
{
    VudiAPI api(Origin(QStringLiteral("https://127.0.0.1:9")), QStringLiteral("cookie"));
    // "hello" is valid base64 input but no picture, so the load succeeds and only the decoding
    // gives nothing. The preview then stays visible with a size of zero.
    ConversationImageWidget widget(api, QString::fromLatin1(QByteArray("hello").toBase64()));
    widget.show();
    ASSERT_TRUE(waitUntil([&] { return !widget.image().data().isEmpty(); }));
    EXPECT_FALSE(widget.image().failed());
    auto* preview = widget.findChild<ImagePreview*>();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_FALSE(preview->hasImage());
    EXPECT_EQ(preview->sizeHint(), QSize(0, 0));
}

TEST(ConversationImageDecoding, AFailureShowsImageUnavailableInItsPlace)
{
    VudiAPI api(Origin(QStringLiteral("https://127.0.0.1:9")), QStringLiteral("cookie"));
    // This path is not chat media, so the load fails without needing a server at the origin above.
    ConversationImageWidget widget(api, QStringLiteral("/elsewhere/photo.png"));
    widget.show();
    auto* unavailable = widget.findChild<QWidget*>(QStringLiteral("image-unavailable"));
    ASSERT_NE(unavailable, nullptr);
    ASSERT_TRUE(waitUntil([&] { return unavailable->isVisible(); }));
    EXPECT_EQ(widget.findChild<QLabel*>(QStringLiteral("image-unavailable-text"))->text(),
              QStringLiteral("Image unavailable"));

    // A new source that loads replaces the label with the picture.
    widget.image().setSource(QString::fromLatin1(pngBytes().toBase64()));
    auto* preview = widget.findChild<ImagePreview*>();
    ASSERT_TRUE(waitUntil([&] { return preview->isVisible(); }));
    EXPECT_TRUE(preview->hasImage());
}
