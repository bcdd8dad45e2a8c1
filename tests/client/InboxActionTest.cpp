/*
 * Checks what each InboxAction makes of an inbox item: a POST to the server or a refusal with its
 * own wording. A row names the case, holds a deferred call built by on() from an action and the
 * item's JSON, and gives the expected outcome to expectCases(). The rows show which kind, state,
 * key and ids an item needs before an action applies.
 */
#include "client/actions/InboxAction.h"
#include "tests/client/ChangeMatchers.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Both ids must match the ones in the items below. The command id has capital letters on purpose
// of the comparison: the path is expected to carry them as the item gave them.
const QString commandPath = QStringLiteral("/api/chats/0f8fad5b-d9cb-469f-a165-70867728950e/"
                                           "commands/7C9E6679-7425-40DE-944B-E07FC1F90AE7");

const Refusal cannotDismiss{QStringLiteral("This problem can\u2019t be dismissed.")};
const Refusal gone{QStringLiteral("This message is no longer available.")};
const Refusal resendOnly{
    QStringLiteral("An update that did not arrive is sent again, not dismissed.")};

// Returns the call instead of making it, so nothing runs while the table is being built. The
// action is copied, but of the item only the pointer is, so the text must outlive the lambda, as
// string literals do.
auto on(InboxAction action, const char* item)
{
    return [=] {
        return action.change(record(item));
    };
}

const char* const failedCommand = R"({"kind": "command", "state": "failed", "key": "send:1",
    "chatId": "0f8fad5b-d9cb-469f-a165-70867728950e",
    "commandId": "7C9E6679-7425-40DE-944B-E07FC1F90AE7"})";
// The "wake_failed:" key is what rules out dismissing this item, not its state: a command in
// recovery without that key can be dismissed.
const char* const wakeFailed = R"({"kind": "command", "state": "recovery", "key": "wake_failed:42",
    "chatId": "0f8fad5b-d9cb-469f-a165-70867728950e",
    "commandId": "7C9E6679-7425-40DE-944B-E07FC1F90AE7"})";

// The item must be a task in needs_input with its sequence as text. The number 12 is refused
// rather than converted, and the text "12" goes into the request's list unchanged.
TEST(InboxActionTest, ClearsTheBlockerOfATaskNeedingInput)
{
    const auto clear = [](const char* item) {
        return on(InboxAction::clearBlocker(), item);
    };
    expectCases({
        {"task needing input",
         clear(R"({"kind": "task", "state": "needs_input", "blockerSeq": "12"})"),
         post(QStringLiteral("/api/attention/blockers"),
              json(R"({"seqs": ["12"], "dismissed": true})"))},
        {"the sequence as a number",
         clear(R"({"kind": "task", "state": "needs_input", "blockerSeq": 12})"), cannotDismiss},
        {"no sequence", clear(R"({"kind": "task", "state": "needs_input"})"), cannotDismiss},
        {"a task in another state",
         clear(R"({"kind": "task", "state": "running", "blockerSeq": "12"})"), cannotDismiss},
        {"a command item", clear(failedCommand), cannotDismiss},
    });
}

TEST(InboxActionTest, DismissesOrRetriesAFailedCommand)
{
    // Dismiss and retry post to the same command path and differ only in the "action" value.
    const auto commanded = [&](const char* action) {
        return post(commandPath, QJsonObject{{QStringLiteral("action"), QLatin1String(action)}});
    };
    expectCases({
        {"dismiss a failed command", on(InboxAction::dismiss(), failedCommand),
         commanded("dismiss")},
        {"retry a failed command", on(InboxAction::retry(), failedCommand), commanded("retry")},
        {"retry an update that did not arrive", on(InboxAction::retry(), wakeFailed),
         commanded("retry")},
        {"dismiss an update that did not arrive", on(InboxAction::dismiss(), wakeFailed),
         resendOnly},
        {"dismiss a command in recovery",
         on(InboxAction::dismiss(), R"({"kind": "command", "state": "recovery",
             "chatId": "0f8fad5b-d9cb-469f-a165-70867728950e",
             "commandId": "7C9E6679-7425-40DE-944B-E07FC1F90AE7"})"),
         commanded("dismiss")},
    });
    // These refusals hold for both actions, and each row misses one condition: the state, the kind
    // or one of the ids. In the last row the state "done" has to be checked before the key, or
    // dismissing would answer with the wording for updates that did not arrive.
    for (const InboxAction& action : {InboxAction::dismiss(), InboxAction::retry()}) {
        expectCases({
            {"a delivered command", on(action, R"({"kind": "command", "state": "delivered",
                 "chatId": "0f8fad5b-d9cb-469f-a165-70867728950e",
                 "commandId": "7C9E6679-7425-40DE-944B-E07FC1F90AE7"})"),
             gone},
            {"a task item", on(action, R"({"kind": "task", "state": "failed",
                 "chatId": "0f8fad5b-d9cb-469f-a165-70867728950e",
                 "commandId": "7C9E6679-7425-40DE-944B-E07FC1F90AE7"})"),
             gone},
            {"a chat id that is not a UUID",
             on(action, R"({"kind": "command", "state": "failed", "chatId": "chat-1",
                 "commandId": "7C9E6679-7425-40DE-944B-E07FC1F90AE7"})"),
             gone},
            {"no command id", on(action, R"({"kind": "command", "state": "failed",
                 "chatId": "0f8fad5b-d9cb-469f-a165-70867728950e"})"),
             gone},
            {"a gone command is refused before its key is read",
             on(action, R"({"kind": "command", "state": "done", "key": "wake_failed:1",
                 "chatId": "0f8fad5b-d9cb-469f-a165-70867728950e",
                 "commandId": "7C9E6679-7425-40DE-944B-E07FC1F90AE7"})"),
             gone},
        });
    }
}

// Two calls of retry() must give equal values with equal hashes, so the four entries leave a set
// of three.
TEST(InboxActionTest, ActionsAreValuesThatHash)
{
    const QSet<InboxAction> actions{InboxAction::dismiss(), InboxAction::retry(),
                                    InboxAction::clearBlocker(), InboxAction::retry()};
    EXPECT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions.contains(InboxAction::clearBlocker()));
}

} // namespace
