/*
 * Checks how message bodies are held for resending until their outcome is known. A delivery is
 * identified by a chat and a message key: body() builds and holds it, backoff() hands out the
 * waits between resends, and settle() or forget() ends it. pending() maps each chat to its held
 * key, and the tests use it to see what remains. Each test starts with an empty Outbox.
 */
#include "client/conversation/Outbox.h"
#include "client/api/TransportError.h"
#include "client/api/VudiError.h"

#include <gmock/gmock.h>

namespace {

using namespace std::chrono_literals;

const QString chat = QStringLiteral("chat");
const QString key = QStringLiteral("K1");

// The text varies with the caller while the client id stays the same, so comparing two bodies
// tells which build produced them.
QJsonObject bodyWith(const QString& text)
{
    return {{QStringLiteral("text"), text}, {QStringLiteral("clientId"), key}};
}

// Wraps an error as settle() receives it. The template keeps the concrete type, so a handler can
// still tell VudiError from TransportError.
template <typename Error> std::exception_ptr failure(Error error)
{
    return std::make_exception_ptr(std::move(error));
}

TEST(Outbox, BuildsTheBodyOncePerMessageKey)
{
    Outbox outbox;
    int builds = 0;
    const auto build = [&] {
        ++builds;
        return bodyWith(QStringLiteral("build %1").arg(builds));
    };
    // The second call must return the held body without running the builder. A rebuilt body would
    // read "build 2" and raise the count.
    const QJsonObject first = outbox.body(chat, key, build);
    EXPECT_EQ(outbox.body(chat, key, build), first);
    EXPECT_EQ(builds, 1);

    // A new key replaces the held body and starts counting resends again.
    EXPECT_EQ(outbox.backoff(chat, key), 2s);
    // A chat holds one delivery, so K2 displaces K1. Its first wait is 2s again although K1 had
    // already used that step, and K1 no longer gets a wait at all.
    EXPECT_EQ(outbox.body(chat, QStringLiteral("K2"), build), bodyWith(QStringLiteral("build 2")));
    EXPECT_EQ(outbox.backoff(chat, QStringLiteral("K2")), 2s);
    EXPECT_FALSE(outbox.backoff(chat, key));
    EXPECT_EQ(outbox.pending(), (QMap<QString, QString>{{chat, QStringLiteral("K2")}}));
}

TEST(Outbox, FailingBuilderHoldsNothing)
{
    Outbox outbox;
    // The builder's exception reaches the caller unchanged, and the chat must not be left with a
    // half-made entry.
    EXPECT_THROW(outbox.body(chat, key,
                             []() -> QJsonObject {
                                 throw VudiError(QStringLiteral("Type a message or add a photo."));
                             }),
                 VudiError);
    EXPECT_TRUE(outbox.pending().isEmpty());
}

struct SettleCase
{
    const char* name;
    std::exception_ptr error;
    // True when the server may have acted on the message despite the error, so the body has to be
    // kept for a resend.
    bool uncertain;
};

// Statuses 400 to 499 are definite refusals and drop the body. The rows on either side, 399 and
// 500, are uncertain, as are status 0, transport errors and unrelated exceptions. A null error
// means success.
TEST(Outbox, SettleDropsOnSuccessOrRefusalAndKeepsWhenUncertain)
{
    const SettleCase cases[] = {
        {"success", nullptr, false},
        {"400", failure(VudiError(QStringLiteral("Bad."), 400)), false},
        {"409",
         failure(VudiError(QStringLiteral("Used."), 409, QStringLiteral("request_key_reused"))),
         false},
        {"499", failure(VudiError(QStringLiteral("Gone."), 499)), false},
        {"0", failure(VudiError(QStringLiteral("Local."), 0)), true},
        {"399", failure(VudiError(QStringLiteral("Odd."), 399)), true},
        {"500", failure(VudiError(QStringLiteral("Down."), 500)), true},
        {"503", failure(VudiError(QStringLiteral("Busy."), 503)), true},
        {"transport",
         failure(TransportError(QStringLiteral("Lost."), QNetworkReply::RemoteHostClosedError)),
         true},
        {"other", failure(std::runtime_error("timeout")), true},
    };
    for (const SettleCase& row : cases) {
        // A fresh Outbox per row, since settling may remove the entry that the next row relies on.
        Outbox outbox;
        outbox.body(chat, key, [] { return bodyWith(QStringLiteral("x")); });
        EXPECT_EQ(Outbox::uncertain(row.error), row.uncertain) << row.name;
        EXPECT_EQ(outbox.settle(chat, key, row.error), row.uncertain) << row.name;
        EXPECT_EQ(outbox.pending().contains(chat), row.uncertain) << row.name;
    }
}

TEST(Outbox, SettleOfAnotherKeyOrChatChangesNothing)
{
    Outbox outbox;
    outbox.body(chat, key, [] { return bodyWith(QStringLiteral("x")); });
    // Both chat and key must match. The second call returns false even for a 500, because nothing
    // is held under that chat.
    EXPECT_FALSE(outbox.settle(chat, QStringLiteral("other"), nullptr));
    EXPECT_FALSE(outbox.settle(QStringLiteral("elsewhere"), key,
                               failure(VudiError(QStringLiteral("Down."), 500))));
    EXPECT_EQ(outbox.pending(), (QMap<QString, QString>{{chat, key}}));
}

TEST(Outbox, BacksOffTwoFourEightThenGivesUp)
{
    Outbox outbox;
    outbox.body(chat, key, [] { return bodyWith(QStringLiteral("x")); });
    EXPECT_EQ(outbox.backoff(chat, key), 2s);
    EXPECT_EQ(outbox.backoff(chat, key), 4s);
    EXPECT_EQ(outbox.backoff(chat, key), 8s);
    EXPECT_FALSE(outbox.backoff(chat, key));
    EXPECT_FALSE(outbox.backoff(chat, key));
    // Giving up on timed resends still holds the body for the next reconnection.
    EXPECT_EQ(outbox.pending(), (QMap<QString, QString>{{chat, key}}));

    outbox.settle(chat, key, nullptr);
    // The result is empty here because the entry is gone, not because its waits have run out.
    EXPECT_FALSE(outbox.backoff(chat, key));
}

TEST(Outbox, PendingListsEveryHeldDeliveryAndForgetDropsOne)
{
    Outbox outbox;
    outbox.body(QStringLiteral("a"), QStringLiteral("ka"), [] { return QJsonObject(); });
    outbox.body(QStringLiteral("b"), QStringLiteral("kb"), [] { return QJsonObject(); });
    // Four calls use up 2s, 4s and 8s and then get no wait, so the list below shows that an
    // exhausted delivery still counts as pending.
    for (int i = 0; i < 4; ++i)
        outbox.backoff(QStringLiteral("b"), QStringLiteral("kb"));
    EXPECT_EQ(outbox.pending(),
              (QMap<QString, QString>{{QStringLiteral("a"), QStringLiteral("ka")},
                                      {QStringLiteral("b"), QStringLiteral("kb")}}));
    // Forgetting a chat that holds nothing changes nothing.
    outbox.forget(QStringLiteral("none"));
    outbox.forget(QStringLiteral("a"));
    EXPECT_EQ(outbox.pending(),
              (QMap<QString, QString>{{QStringLiteral("b"), QStringLiteral("kb")}}));
}

} // namespace
