/*
 * Checks the form that queues a follow-up to a finished research run: how its title is prefilled,
 * what it sends, and what remains after a refusal. The form gets two callbacks that write to a
 * shared list, so a test can see whether they ran and in which order. Refusals come either from
 * the form's own checks or from the server, and both must leave it open.
 */
#include "app/research/ResearchFollowUp.h"
#include "tests/app/research/ResearchFixture.h"

namespace ResearchFollowUpTestLocal {

const QString continuePath = u"/api/research/"_s + researchRunId + u"/continue"_s;

class ResearchFollowUpTest : public ResearchFixture
{
protected:
    // Builds a form over an accepted run unless a test passes another. The first callback is a
    // coroutine, the second a plain function; both refer to the fixture, which therefore has to
    // outlive the form.
    std::unique_ptr<ResearchFollowUp> form(QJsonObject run = acceptedRun())
    {
        return std::make_unique<ResearchFollowUp>(
            api, Record(std::move(run)),
            [this]() -> QCoro::Task<void> {
                events.append(u"done"_s);
                co_return;
            },
            [this] { events.append(u"dismiss"_s); });
    }

    QStringList events;
};

// The title is derived from the run only while it is empty, so showing the form a second time does
// not overwrite "Cell makers". Without a run title just the prefix remains.
TEST_F(ResearchFollowUpTest, ShowingFillsAnEmptyTitleOnceFromTheRun)
{
    const auto titled = form();
    titled->shown();
    EXPECT_EQ(titled->title(), u"Follow-up: Battery suppliers"_s);
    titled->setTitle(u"Cell makers"_s);
    titled->shown();
    EXPECT_EQ(titled->title(), u"Cell makers"_s);

    QJsonObject untitled = acceptedRun();
    untitled.remove(u"title"_s);
    const auto bare = form(untitled);
    bare->shown();
    EXPECT_EQ(bare->title(), u"Follow-up: "_s);
}

TEST_F(ResearchFollowUpTest, AQueuedFollowUpSendsTrimmedTextsThenReloadsAndCloses)
{
    vudi.on("POST", continuePath, FakeReply::json(200, QJsonObject{}));
    const auto shown = form();
    shown->shown();
    shown->setObjective(u"  Add Korean suppliers \n"_s);
    // Each line becomes one criterion: of these four lines two are blank and dropped, and the
    // other two are trimmed.
    shown->setAcceptance(u"\t Lists five makers  \n\n   \nCites sources"_s);
    awaitTask(shown->queue());
    ASSERT_EQ(vudi.requestsTo(continuePath).size(), 1);
    EXPECT_EQ(
        vudi.requestsTo(continuePath).first().json(),
        (QJsonObject{{u"title"_s, u"Follow-up: Battery suppliers"_s},
                     {u"objective"_s, u"Add Korean suppliers"_s},
                     {u"acceptance"_s, QJsonArray{u"Lists five makers"_s, u"Cites sources"_s}}}));
    EXPECT_EQ(shown->activity().done(), u"Follow-up queued in Vantry"_s);
    // The order matters: the reload callback runs before the form is dismissed.
    EXPECT_EQ(events, (QStringList{u"done"_s, u"dismiss"_s}));
}

TEST_F(ResearchFollowUpTest, ARefusalKeepsTheFormOpenWithWhatWasTyped)
{
    const QString tooLong(201, u'x');
    struct Refused
    {
        const char* name;
        QJsonObject run;
        QString title;
        QString sentence;
    };
    // Each row breaks one rule and keeps the rest valid, so the sentence can only come from that
    // rule. The run id is checked because it becomes part of the request path.
    const std::vector<Refused> cases{
        {"a title of 201 characters", acceptedRun(), tooLong,
         u"Enter a title, what to add and at least one acceptance criterion."_s},
        {"not accepted", withFields(acceptedRun(), {{u"outcome"_s, u"review"_s}}), u"T"_s,
         u"Only accepted research can be continued."_s},
        {"not a UUID", withFields(acceptedRun(), {{u"id"_s, u"../x"_s}}), u"T"_s,
         u"Reload research."_s},
    };
    for (const Refused& row : cases) {
        SCOPED_TRACE(row.name);
        events.clear();
        const auto shown = form(row.run);
        shown->setTitle(row.title);
        shown->setObjective(u"More"_s);
        shown->setAcceptance(u"One"_s);
        awaitTask(shown->queue());
        EXPECT_EQ(shown->activity().problem(), row.sentence);
        EXPECT_EQ(shown->title(), row.title);
        EXPECT_EQ(shown->objective(), u"More"_s);
        EXPECT_FALSE(shown->busy());
        EXPECT_TRUE(events.isEmpty());
    }
    // Here the input is valid and the server is what fails; its sentence is shown and neither
    // callback runs.
    vudi.on("POST", continuePath, FakeReply::error(502, u"Vantry did not answer."_s, u"g"_s));
    const auto failing = form();
    failing->shown();
    failing->setObjective(u"More"_s);
    failing->setAcceptance(u"One"_s);
    awaitTask(failing->queue());
    EXPECT_EQ(failing->activity().problem(), u"Vantry did not answer."_s);
    EXPECT_TRUE(events.isEmpty());
}

} // namespace ResearchFollowUpTestLocal
