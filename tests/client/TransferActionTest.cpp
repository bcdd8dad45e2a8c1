/*
 * Checks what a file transfer action becomes when it is asked for a change on behalf of a chat:
 * either the exact request to send or the refusal sentence to show. The helpers wrap a call in a
 * closure without running it, so a table row can pair the closure with its expected outcome and
 * leave the call to the matcher. No server takes part here. Starting checks paths and chat ids,
 * while cancelling and approving check the chat against both ends of a transfer record.
 */
#include "client/actions/TransferAction.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace {

const QString here = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
// Written in upper case so that its lower-case form is a different string, which the cancel test
// uses to show that ids are compared exactly.
const QString there = QStringLiteral("9A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
const QString third = QStringLiteral("00000000-0000-4000-8000-000000000001");
const QString transferId = QStringLiteral("5d41402a-bc4b-4a76-b971-9d911017c592");
// Exactly 64 hex digits. The approval test cuts it to 63, extends it to 65 and swaps one digit to
// break a single rule at a time.
const QString digest =
    QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");

// A sentence can stand for more than one fault. badSource also answers an empty request key,
// elsewhere also answers a transfer whose own id is not a UUID, and stale covers both a wrong
// state and a malformed digest.
const Refusal noConversation{QStringLiteral("Select a conversation.")};
const Refusal badSource{QStringLiteral("Choose a file inside the workspace.")};
const Refusal badDestination{
    QStringLiteral("Select a different session and a relative destination path.")};
const Refusal elsewhere{QStringLiteral("This transfer belongs to another conversation.")};
const Refusal stale{QStringLiteral("Refresh the file details before approving.")};

// By default this is a transfer that can be approved, going from here to there. A test overrides
// just the part it wants to break.
Record transfer(const QString& state = QStringLiteral("awaiting_approval"),
                const QString& sha = digest, const QString& id = transferId)
{
    return Record(QJsonObject{{QStringLiteral("id"), id},
                              {QStringLiteral("sourceChatId"), here},
                              {QStringLiteral("destinationChatId"), there},
                              {QStringLiteral("state"), state},
                              {QStringLiteral("sha256"), sha}});
}

auto in(TransferAction action, const QString& chat = here)
{
    // The action and the chat are captured by copy, because the temporaries they come from are
    // gone by the time the matcher runs the closure.
    return [=] {
        return action.change(chat);
    };
}

// The default key has to stay equal to the one that started() writes into its body, or the
// successful start cases stop matching.
auto startFrom(QString path, QString to = {}, QString name = {},
               QString key = QStringLiteral("K-1"))
{
    return in(
        TransferAction::start(std::move(path), std::move(to), std::move(name), std::move(key)));
}

Change started(const QString& path, const QString& to = {}, const QString& name = {})
{
    QJsonObject body{{QStringLiteral("sourceChatId"), here},
                     {QStringLiteral("sourcePath"), path},
                     {QStringLiteral("requestKey"), QStringLiteral("K-1")}};
    // Both destination fields depend on the chat id alone. With an empty id the name is dropped,
    // so the expected body is the same whatever name was passed.
    if (!to.isEmpty()) {
        body.insert(QStringLiteral("destinationChatId"), to);
        body.insert(QStringLiteral("destinationPath"), name);
    }
    return post(QStringLiteral("/api/file-transfers"), body);
}

TEST(TransferActionTest, OnlyRelativeWorkspacePathsAreValid)
{
    // Dots are refused only where they make up a whole segment as "." or "..". Three dots, or a
    // leading dot as in ".hidden", are ordinary names, and spaces are kept as typed, even at the
    // ends.
    const char* valid[] = {"a.txt", "dir/a.txt", "...", ".hidden", "a/.../b", "a b/c d", " x "};
    // A leading, trailing or doubled slash leaves an empty segment, and that is refused just like
    // an empty path. A backslash is refused wherever it stands.
    const char* invalid[] = {"",     "/x", "x/", "a//b", "a\\b", "\\", "a/./b",
                             "../x", ".",  "..", "a/..", "./a",  "/"};
    for (const char* path : valid) {
        SCOPED_TRACE(path);
        const QString text = QString::fromUtf8(path);
        EXPECT_TRUE(gives(startFrom(text), started(text)));
        // The source "a" is valid here, so the outcome depends on the destination path alone.
        EXPECT_TRUE(gives(startFrom(QStringLiteral("a"), there, text),
                          started(QStringLiteral("a"), there, text)));
    }
    for (const char* path : invalid) {
        SCOPED_TRACE(path);
        const QString text = QString::fromUtf8(path);
        EXPECT_TRUE(gives(startFrom(text), badSource));
        EXPECT_TRUE(gives(startFrom(QStringLiteral("a"), there, text), badDestination));
    }
}

TEST(TransferActionTest, StartsATransferFromThisChat)
{
    // Rows with several faults fix the order of the checks. "/a.txt" sent to this same chat as
    // "/b" breaks the source rule and two destination rules, yet gives the source sentence.
    expectCases({
        {"no destination: the name is neither checked nor sent",
         startFrom(QStringLiteral("out/report.pdf"), {}, QStringLiteral("../bad")),
         started(QStringLiteral("out/report.pdf"))},
        {"to another chat", startFrom(QStringLiteral("a.txt"), there, QStringLiteral("in/a.txt")),
         started(QStringLiteral("a.txt"), there, QStringLiteral("in/a.txt"))},
        {"empty request key", startFrom(QStringLiteral("a.txt"), {}, {}, QString()), badSource},
        {"the source path is checked before the destination",
         startFrom(QStringLiteral("/a.txt"), here, QStringLiteral("/b")), badSource},
        {"to this chat itself", startFrom(QStringLiteral("a.txt"), here, QStringLiteral("b.txt")),
         badDestination},
        {"to an id that is not a UUID",
         startFrom(QStringLiteral("a.txt"), QStringLiteral("chat-2"), QStringLiteral("b.txt")),
         badDestination},
        {"from a chat id that is not a UUID",
         in(TransferAction::start(QStringLiteral("a"), {}, {}, QStringLiteral("K")),
            QStringLiteral("chat-1")),
         noConversation},
    });
}

TEST(TransferActionTest, EitherEndCancelsWhateverItsState)
{
    // Cancelling carries no body at all, which is different from an empty object. The transfer's
    // id becomes part of the path, and an id that is not a UUID is refused.
    const Change cancelled{QStringLiteral("/api/file-transfers/") + transferId +
                               QStringLiteral("/cancel"),
                           QStringLiteral("POST"),
                           std::nullopt,
                           {}};
    expectCases({
        {"the sending chat", in(TransferAction::cancel(transfer())), cancelled},
        {"the receiving chat", in(TransferAction::cancel(transfer()), there), cancelled},
        {"a finished transfer", in(TransferAction::cancel(transfer(QStringLiteral("completed")))),
         cancelled},
        {"a third chat", in(TransferAction::cancel(transfer()), third), elsewhere},
        {"the receiving chat's id in another case",
         in(TransferAction::cancel(transfer()), there.toLower()), elsewhere},
        {"a transfer without a UUID id",
         in(TransferAction::cancel(transfer(QStringLiteral("x"), digest, QStringLiteral("t-1")))),
         elsewhere},
        {"a chat id that is not a UUID",
         in(TransferAction::cancel(transfer()), QStringLiteral("c")), noConversation},
    });
}

TEST(TransferActionTest, ApprovesTheDigestThatWasShown)
{
    // The digest in the body is the one held by the record, unchanged even in its letter case.
    const auto approved = [](const QString& sha) {
        return post(QStringLiteral("/api/file-transfers/") + transferId +
                        QStringLiteral("/approve"),
                    QJsonObject{{QStringLiteral("sha256"), sha}});
    };
    const QString upper = digest.toUpper();
    QString outOfRange = digest;
    // Replacing a character keeps the length at 64, so this row can fail on the digit alone. The
    // shared digest stays as it was, since QString detaches its copy on writing.
    outOfRange[10] = QLatin1Char('g');
    expectCases({
        {"awaiting approval", in(TransferAction::approve(transfer())), approved(digest)},
        {"by the receiving chat", in(TransferAction::approve(transfer()), there), approved(digest)},
        {"upper-case digest sent unchanged",
         in(TransferAction::approve(transfer(QStringLiteral("awaiting_approval"), upper))),
         approved(upper)},
        {"63 digits",
         in(TransferAction::approve(
             transfer(QStringLiteral("awaiting_approval"), digest.left(63)))),
         stale},
        {"65 digits",
         in(TransferAction::approve(
             transfer(QStringLiteral("awaiting_approval"), digest + QLatin1Char('0')))),
         stale},
        {"a letter beyond f",
         in(TransferAction::approve(transfer(QStringLiteral("awaiting_approval"), outOfRange))),
         stale},
        {"no digest",
         in(TransferAction::approve(transfer(QStringLiteral("awaiting_approval"), {}))), stale},
        {"already approved", in(TransferAction::approve(transfer(QStringLiteral("approved")))),
         stale},
        {"ownership is checked before the state",
         in(TransferAction::approve(transfer(QStringLiteral("approved"))), third), elsewhere},
    });
}

} // namespace
