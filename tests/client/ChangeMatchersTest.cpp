/*
 * Tests the matchers themselves by feeding them pairs that must not match. The first test changes
 * one part of a request at a time and expects sameChange to notice; the second throws refusals
 * that differ slightly from the expected sentence and expects gives to reject them.
 */
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace {

// The tables of every request action rest on these comparisons being exact.
TEST(ChangeMatchersTest, TellsApartWhatGoesOverTheWireDifferently)
{
    const Change plain = post(QStringLiteral("/api/x"), json(R"({"n": 1})"));
    EXPECT_TRUE(sameChange(plain, plain));

    Change noBody = plain;
    noBody.body.reset();
    Change emptyBody = plain;
    emptyBody.body = QJsonObject();
    // Checked in both directions, because a missing body on either side must count as a
    // difference.
    EXPECT_FALSE(sameChange(noBody, emptyBody));
    EXPECT_FALSE(sameChange(emptyBody, noBody));

    Change text = plain;
    text.body = json(R"({"n": "1"})");
    EXPECT_FALSE(sameChange(text, plain));

    Change queried = plain;
    queried.query.insert(QStringLiteral("after"), QStringLiteral("0"));
    EXPECT_FALSE(sameChange(queried, plain));

    Change patched = plain;
    patched.method = QStringLiteral("PATCH");
    EXPECT_FALSE(sameChange(patched, plain));

    Change elsewhere = plain;
    elsewhere.path = QStringLiteral("/api/y");
    EXPECT_FALSE(sameChange(elsewhere, plain));
}

TEST(ChangeMatchersTest, ARefusalMustBeTheLocalSentence)
{
    // The error is captured by value, since the inner callable outlives the parameter. The
    // explicit return type is needed: a lambda that only throws would return void and not convert
    // to std::function<Change()>.
    const auto refuse = [](VudiError error) {
        return [=]() -> Change {
            throw error;
        };
    };
    const Refusal sentence{QStringLiteral("Write a message.")};
    EXPECT_TRUE(gives(refuse(VudiError(QStringLiteral("Write a message."))), sentence));
    // Differs by the full stop alone, so the sentence is compared whole.
    EXPECT_FALSE(gives(refuse(VudiError(QStringLiteral("Write a message"))), sentence));
    EXPECT_FALSE(gives(refuse(VudiError(QStringLiteral("Write a message."), 400)), sentence));
    EXPECT_FALSE(gives(
        refuse(VudiError(QStringLiteral("Write a message."), 0, QStringLiteral("x"))), sentence));
    // The last two checks cross the kinds: a request where a refusal is due, then a refusal where
    // a request is due.
    EXPECT_FALSE(gives([] { return get(QStringLiteral("/api/x")); }, sentence));
    EXPECT_FALSE(gives(refuse(VudiError(QStringLiteral("Write a message."))),
                       get(QStringLiteral("/api/x"))));
}

} // namespace
