#include "app/research/ResearchPublish.h"
#include "tests/app/research/ResearchFixture.h"

namespace ResearchPublishTestLocal {

const QString filesPath = u"/api/research/"_s + researchRunId + u"/files"_s;
const QString publishPath = u"/api/research/"_s + researchRunId + u"/publish"_s;

QJsonObject file(const QString& name, std::optional<qint64> size)
{
    QJsonObject entry{{u"name"_s, name}, {u"type"_s, u"file"_s}};
    if (size)
        entry.insert(u"size"_s, *size);
    return entry;
}

FakeReply listing(const QJsonArray& entries)
{
    return FakeReply::json(200, QJsonObject{{u"entries"_s, entries}});
}

class ResearchPublishTest : public ResearchFixture
{
protected:
    std::unique_ptr<ResearchPublish> page()
    {
        return std::make_unique<ResearchPublish>(
            api, Record(acceptedRun()), u"Supply chain"_s,
            [this]() -> QCoro::Task<void> {
                events.append(u"done"_s);
                co_return;
            },
            [this] { events.append(u"dismiss"_s); });
    }

    static QStringList paths(const ResearchPublish& shown)
    {
        QStringList all;
        for (const Record& entry : shown.entries())
            all.append(entry.text(u"path"_s));
        return all;
    }

    QStringList events;
};

TEST_F(ResearchPublishTest, OpensOnOutputsAndGoesUpToTheTop)
{
    vudi.on(
        "GET", filesPath,
        listing({QJsonObject{{u"name"_s, u"data"_s}, {u"type"_s, u"dir"_s}, {u"path"_s, u"/etc"_s}},
                 file(u"report.md"_s, 1200)}));
    const auto shown = page();
    EXPECT_EQ(shown->header(), u"/workspace/outputs"_s);
    awaitTask(shown->load(shown->folder()));
    EXPECT_EQ(vudi.requestsTo(filesPath).last().query.value(u"path"_s), u"outputs"_s);
    EXPECT_EQ(paths(*shown), (QStringList{u"outputs/data"_s, u"outputs/report.md"_s}));
    EXPECT_EQ(shown->parentFolder(), QString());

    vudi.on("GET", filesPath, listing({}));
    awaitTask(shown->load(shown->parentFolder()));
    EXPECT_EQ(shown->header(), u"/workspace/"_s);
    EXPECT_TRUE(vudi.requestsTo(filesPath).last().query.contains(u"path"_s));
    EXPECT_TRUE(vudi.requestsTo(filesPath).last().query.value(u"path"_s).isEmpty());
    EXPECT_TRUE(shown->showsEmpty());
    EXPECT_EQ(shown->footer(), u"Choose up to 10 files, 25 MiB each. Members of Supply chain will "
                               u"be able to open them; all other files stay private."_s);
}

TEST_F(ResearchPublishTest, AtMostTenFilesOfAtMost25MiBCanBeChosen)
{
    QJsonArray entries;
    for (int index = 0; index < 11; ++index)
        entries.append(file(u"part-"_s + QString::number(index), 100));
    entries.append(file(u"exact.bin"_s, ResearchPublish::largestFile));
    entries.append(file(u"over.bin"_s, ResearchPublish::largestFile + 1));
    entries.append(file(u"unsized.bin"_s, std::nullopt));
    vudi.on("GET", filesPath, listing(entries));
    const auto shown = page();
    awaitTask(shown->load(shown->folder()));
    const QList<Record> rows = shown->entries();
    EXPECT_TRUE(shown->canToggle(rows.at(11)));
    EXPECT_FALSE(shown->canToggle(rows.at(12)));
    EXPECT_TRUE(shown->canToggle(rows.at(13)));

    for (int index = 0; index < 10; ++index)
        shown->toggle(rows.at(index));
    EXPECT_EQ(shown->chosen().size(), 10);
    EXPECT_FALSE(shown->canToggle(rows.at(10)));
    shown->toggle(rows.at(10));
    EXPECT_EQ(shown->chosen().size(), 10);
    EXPECT_TRUE(shown->canToggle(rows.at(3))) << "a chosen file can always be taken out";
    shown->toggle(rows.at(3));
    EXPECT_FALSE(shown->isChosen(rows.at(3)));
    EXPECT_TRUE(shown->canToggle(rows.at(10)));
}

TEST_F(ResearchPublishTest, AnOlderListingEndingLateChangesNothingNotEvenBusy)
{
    const auto shown = page();
    vudi.on("GET", filesPath, listing({file(u"stale.txt"_s, 1)}).held());
    shown->open(u"outputs"_s);
    ASSERT_TRUE(vudi.waitForRequests(1));
    vudi.on("GET", filesPath, listing({file(u"fresh.txt"_s, 1)}).held());
    shown->open(u"outputs/data"_s);
    ASSERT_TRUE(vudi.waitForRequests(2));
    ASSERT_EQ(vudi.heldCount(), 2);
    vudi.releaseOldest(filesPath);
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    settle();
    for (int round = 0; round < 20; ++round)
        settle();
    EXPECT_TRUE(shown->busy());
    EXPECT_EQ(shown->folder(), u"outputs"_s);
    EXPECT_TRUE(shown->entries().isEmpty());
    vudi.release(filesPath);
    ASSERT_TRUE(waitUntil([&] { return !shown->busy(); }));
    EXPECT_EQ(shown->folder(), u"outputs/data"_s);
    EXPECT_EQ(paths(*shown), (QStringList{u"outputs/data/fresh.txt"_s}));
}

TEST_F(ResearchPublishTest, APublishAwaitsTheRunPagesReloadBeforeClosingAndAFailureStays)
{
    vudi.on("GET", filesPath, listing({file(u"report.md"_s, 10), file(u"table.csv"_s, 10)}));
    const auto shown = page();
    awaitTask(shown->load(shown->folder()));
    shown->toggle(shown->entries().at(1));
    shown->toggle(shown->entries().at(0));

    vudi.on("POST", publishPath, FakeReply::error(403, u"Only the owner publishes."_s, u"f"_s));
    awaitTask(shown->publish());
    EXPECT_EQ(shown->activity().problem(), u"Only the owner publishes."_s);
    EXPECT_EQ(shown->chosen().size(), 2);
    EXPECT_TRUE(events.isEmpty());

    vudi.on("POST", publishPath, FakeReply::json(200, QJsonObject{}));
    awaitTask(shown->publish());
    EXPECT_EQ(
        vudi.requestsTo(publishPath).last().json(),
        (QJsonObject{{u"paths"_s, QJsonArray{u"outputs/table.csv"_s, u"outputs/report.md"_s}}}));
    EXPECT_EQ(shown->activity().done(), u"Published to Supply chain"_s);
    EXPECT_EQ(events, (QStringList{u"done"_s, u"dismiss"_s}));
}

} // namespace ResearchPublishTestLocal
