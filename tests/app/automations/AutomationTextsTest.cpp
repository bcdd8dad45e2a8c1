/*
 * Checks the two short texts that describe an automation, its schedule and its state. Both are
 * worked out from the record alone by static calls, so the tests need no page and set up no
 * replies. Each case is a small JSON record beside the text expected for it.
 */
#include "app/automations/AutomationDetail.h"
#include "tests/app/automations/AutomationsFixture.h"

namespace AutomationTextsTestLocal {

using AutomationTextsTest = AutomationsFixture;

TEST_F(AutomationTextsTest, SchedulesReadInTheAutomationsZone)
{
    // Underscores in a zone name read as spaces. 12:00 UTC is 2:00 PM in Bucharest, two hours
    // ahead in March, and 23:30 UTC is 4:30 PM in Los Angeles, seven behind in July. A time that
    // cannot be read is shown as stored, without the zone.
    const struct
    {
        const char* record;
        QString schedule;
    } cases[] = {
        {R"({"kind":"webhook","timeZone":"Europe/Bucharest"})", u"Webhook"_s},
        {R"({"kind":"cron","cron":"0 9 * * 1-5","timeZone":"America/New_York"})",
         u"0 9 * * 1-5 · America/New York"_s},
        {R"({"kind":"daily","cron":"*/5 * * * *","timeZone":"UTC"})", u"*/5 * * * * · UTC"_s},
        {R"({"kind":"once","runAt":"2026-03-01T12:00:00Z","timeZone":"Europe/Bucharest"})",
         u"Once · Mar 1, 2026 2:00 PM · Europe/Bucharest"_s},
        {R"({"kind":"once","runAt":"2026-07-01T23:30:00.250Z","timeZone":"America/Los_Angeles"})",
         u"Once · Jul 1, 2026 4:30 PM · America/Los Angeles"_s},
        // An unknown zone reads in the device's own (Tokyo here), still named as stored.
        {R"({"kind":"once","runAt":"2026-03-01T12:00:00Z","timeZone":"Mars/Olympus_Mons"})",
         u"Once · Mar 1, 2026 9:00 PM · Mars/Olympus Mons"_s},
        {R"({"kind":"once","runAt":"tomorrow","timeZone":"UTC"})", u"Once · tomorrow"_s},
        {R"({"kind":"once"})", u"Once · "_s},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.record);
        EXPECT_EQ(AutomationDetail::schedule(automationRecord(row.record)), row.schedule);
    }
}

TEST_F(AutomationTextsTest, TheFirstMatchingStateWins)
{
    // Being switched off comes first, and only a true boolean counts as on: the text "true" and a
    // missing field both read as paused. Then a webhook listens whatever its next run says. For
    // the other kinds a next run means scheduled, and an empty or missing one finishing.
    const struct
    {
        const char* record;
        QString state;
    } cases[] = {
        {R"({"enabled":false,"kind":"webhook","nextRunAt":"x"})", u"Paused"_s},
        {R"({"enabled":"true","kind":"cron","nextRunAt":"x"})", u"Paused"_s},
        {R"({"kind":"cron"})", u"Paused"_s},
        {R"({"enabled":true,"kind":"webhook","nextRunAt":"x"})", u"Listening"_s},
        {R"({"enabled":true,"kind":"cron","nextRunAt":"2026-03-01T12:00:00Z"})", u"Scheduled"_s},
        {R"({"enabled":true,"kind":"once","nextRunAt":"2026-03-01T12:00:00Z"})", u"Scheduled"_s},
        {R"({"enabled":true,"kind":"cron","nextRunAt":""})", u"Finishing"_s},
        {R"({"enabled":true,"kind":"once"})", u"Finishing"_s},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.record);
        EXPECT_EQ(AutomationDetail::state(automationRecord(row.record)), row.state);
    }
}

} // namespace AutomationTextsTestLocal
