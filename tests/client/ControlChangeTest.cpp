/*
 * Checks the request that takes or returns control of a chat, and its refusal when the chat id
 * cannot be used in a path. control() defers the call to controlChange, controlled() builds the
 * expected post, and expectCases compares the two.
 */
#include "client/actions/ControlChange.h"
#include "client/conversation/Controller.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace ControlChangeTestLocal {

const Refusal noIdentifier{QStringLiteral("This item has no valid identifier.")};

// The kind and id of this Controller reappear as the client in controlled(), so both places must
// change together.
auto control(const QString& chat, bool take, qint64 revision = 3)
{
    return [=] {
        return controlChange(chat, take, revision,
                             Controller{QStringLiteral("macos"), QStringLiteral("C-1")});
    };
}

Change controlled(const char* action, qint64 revision)
{
    return post(QStringLiteral("/api/voda/sessions/c1/control"),
                QJsonObject{{QStringLiteral("action"), QString::fromLatin1(action)},
                            {QStringLiteral("expectedControllerRevision"), revision},
                            {QStringLiteral("client"), json(R"({"kind": "macos", "id": "C-1"})")}});
}

// Revision 0 is valid here. 5,000,000,000 exceeds 4,294,967,295, the largest unsigned 32-bit
// value, so narrowing it anywhere would send a different revision. An id with slashes is refused,
// as it would change which path is addressed.
TEST(ControlChangeTest, TakesOrReturnsControlAtTheRevisionShown)
{
    expectCases({
        {"take", control(QStringLiteral("c1"), true), controlled("take", 3)},
        {"return", control(QStringLiteral("c1"), false, 0), controlled("return", 0)},
        {"a revision beyond 32 bits stays whole", control(QStringLiteral("c1"), true, 5000000000),
         controlled("take", 5000000000)},
        {"no chat id", control(QString(), true), noIdentifier},
        {"a chat id that leaves its segment", control(QStringLiteral("c1/../../admin"), true),
         noIdentifier},
    });
}

} // namespace ControlChangeTestLocal
