/*
 * Checks the static helpers of MessageRow that turn a message or file record into what a row
 * shows, without building any widget. Each test runs a table of records through one or two
 * helpers, with the fallbacks for missing values beside the ordinary cases. Only the quotes need
 * more than the record itself, since they look up the earlier post in a loaded GroupFeed.
 */
#include "app/groups/MessageRow.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace MessageRowTestLocal {

using namespace Qt::StringLiterals;

// Lets the tables hold plain JSON fields and turn them into a Record only at the call.
Record message(QJsonObject fields)
{
    return Record(std::move(fields));
}

TEST(MessageRowTest, ChoosesTheRowFormInOrder)
{
    using Form = MessageRow::Form;
    // The order matters where two forms could apply: a deleted service message is shown as
    // deleted, so deletedAt is looked at before senderKind. Agents have no form of their own and
    // share the normal one.
    const struct
    {
        const char* name;
        QJsonObject fields;
        Form form;
    } cases[] = {
        {"deleted post",
         {{u"deletedAt"_s, u"2026-12-17T09:00:00Z"_s}, {u"body"_s, u"x"_s}},
         Form::deleted},
        {"deleted service message",
         {{u"deletedAt"_s, u"2026-12-17T09:00:00Z"_s}, {u"senderKind"_s, u"service"_s}},
         Form::deleted},
        {"empty deletedAt",
         {{u"deletedAt"_s, u""_s}, {u"senderKind"_s, u"person"_s}},
         Form::normal},
        {"service", {{u"senderKind"_s, u"service"_s}}, Form::service},
        {"agent post", {{u"senderKind"_s, u"agent"_s}}, Form::normal},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MessageRow::form(message(row.fields)), row.form);
    }
}

TEST(MessageRowTest, NamesServiceEventsAndSenders)
{
    // Underscores become spaces and each word gets one capital with the rest in lower case, so
    // TOPIC_changed reads "Topic Changed". An event without a serviceVoda falls back to "Group
    // Updated", and a message without a senderName to "Member".
    const struct
    {
        QJsonObject fields;
        QString service;
        QString sender;
    } cases[] = {
        {{{u"serviceVoda"_s, u"member_joined"_s}}, u"Member Joined"_s, u"Member"_s},
        {{{u"serviceVoda"_s, u"TOPIC_changed"_s}, {u"senderName"_s, u"Voda"_s}},
         u"Topic Changed"_s,
         u"Voda"_s},
        {{}, u"Group Updated"_s, u"Member"_s},
        {{{u"serviceVoda"_s, u""_s}, {u"senderName"_s, u""_s}}, u"Group Updated"_s, u"Member"_s},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.service.toStdString());
        EXPECT_EQ(MessageRow::serviceText(message(row.fields)), row.service);
        EXPECT_EQ(MessageRow::sender(message(row.fields)), row.sender);
    }
}

TEST(MessageRowTest, QuotesOnlyLoadedMessages)
{
    const QString room = u"00000000-0000-4000-8000-000000000001"_s;
    const QString first = u"00000000-0000-4000-8000-000000000011"_s;
    const QString second = u"00000000-0000-4000-8000-000000000012"_s;
    // Holds two posts of the room, the second without a body. The ids and the room must match
    // those in the records, since a quote is found by id.
    GroupFeed loaded;
    loaded.receive(
        message({{u"messages"_s,
                  QJsonArray{QJsonObject{{u"id"_s, first},
                                         {u"roomId"_s, room},
                                         {u"seq"_s, 1},
                                         {u"body"_s, u"The first idea"_s}},
                             QJsonObject{{u"id"_s, second}, {u"roomId"_s, room}, {u"seq"_s, 2}}}}}),
        room, false);
    // A reply always gets some quote: its text when the post is loaded and has one, "Earlier post"
    // otherwise. Only a message that replies to nothing gives no value, which is how a row knows
    // to leave the quote out.
    const struct
    {
        const char* name;
        QString replyTo;
        std::optional<QString> quote;
    } cases[] = {
        {"no reply", u""_s, std::nullopt},
        {"loaded message", first, u"The first idea"_s},
        {"loaded message without body", second, u"Earlier post"_s},
        {"older than the loaded page", u"00000000-0000-4000-8000-000000000010"_s,
         u"Earlier post"_s},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MessageRow::quote(message({{u"replyToId"_s, row.replyTo}}), loaded), row.quote);
    }
}

TEST(MessageRowTest, SavesUnderTheLastPathComponent)
{
    // The label keeps the name as the server gave it, while the saved name drops the folders:
    // reports/summary.pdf is saved as summary.pdf, and a closing slash is ignored, so reports/q4/
    // gives q4. The name ../.. has no usable last part and becomes "attachment", so a file name
    // from the server can't point to a parent folder.
    const struct
    {
        QJsonValue name;
        QString label;
        QString saved;
    } cases[] = {
        {u"reports/summary.pdf"_s, u"reports/summary.pdf"_s, u"summary.pdf"_s},
        {u"notes.txt"_s, u"notes.txt"_s, u"notes.txt"_s},
        {u"reports/q4/"_s, u"reports/q4/"_s, u"q4"_s},
        {u"../.."_s, u"../.."_s, u"attachment"_s},
        {u""_s, u"Save attachment"_s, u"attachment"_s},
        {QJsonValue(), u"Save attachment"_s, u"attachment"_s},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.saved.toStdString());
        const Record file(QJsonObject{{u"name"_s, row.name}});
        EXPECT_EQ(MessageRow::fileLabel(file), row.label);
        EXPECT_EQ(MessageRow::saveName(file), row.saved);
    }
}

} // namespace MessageRowTestLocal
