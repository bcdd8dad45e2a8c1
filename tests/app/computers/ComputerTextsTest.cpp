/*
 * Feeds small JSON records to the two text builders and compares the whole line each returns. Both
 * tests are tables whose rows pair a record with the exact text expected, so the separators, the
 * capitals and the order of the parts all count.
 */
#include "app/computers/ComputerTexts.h"
#include "client/api/Record.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace ComputerTextsTestLocal {

// Text that does not parse as a JSON object yields an empty record, so a typo in a row would
// behave like the {} row instead of stopping the test.
Record parsed(const char* fields)
{
    return Record(QJsonDocument::fromJson(QByteArray(fields)).object());
}

TEST(ComputerTextsTest, SummaryLeavesOutEmptyParts)
{
    // Only a JSON true counts as online: the string "yes" in the last row reads as Offline, just
    // as a missing flag does.
    const struct
    {
        const char* record;
        const char* summary;
    } cases[] = {
        {R"({"online": true})", "Online"},
        {R"({})", "Offline"},
        {R"({"online": true, "environment": {"kind": "windows"}, "version": "2.4.1"})",
         "Windows \u00B7 Online \u00B7 2.4.1"},
        {R"({"online": false, "environment": {"kind": "macos"}})", "Macos \u00B7 Offline"},
        {R"({"online": true, "environment": {"kind": "LINUX desktop"}})",
         "Linux Desktop \u00B7 Online"},
        {R"({"online": "yes", "version": "1.0"})", "Offline \u00B7 1.0"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.record);
        EXPECT_EQ(ComputerTexts::summary(parsed(row.record)), QString::fromUtf8(row.summary));
    }
}

TEST(ComputerTextsTest, GrantsLineNamesBothGrants)
{
    const struct
    {
        const char* record;
        const char* line;
    } cases[] = {
        {R"({})", "App control off \u00B7 Tavro off"},
        {R"({"appControl": true})", "App control on \u00B7 Tavro off"},
        {R"({"appControl": false, "tavroDelegation": true})", "App control off \u00B7 Tavro on"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.record);
        EXPECT_EQ(ComputerTexts::grants(parsed(row.record)), QString::fromUtf8(row.line));
    }
}

} // namespace ComputerTextsTestLocal
