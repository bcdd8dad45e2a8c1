// Merging pages into a group chat's feed of 10,000 messages: the whole history at once (the first
// page of a server that sends it all, and a poll that brings it again), and the poll of a server
// that pages, whose newest page of 50 holds one new message.

#include "LargeLists.h"
#include "client/actions/GroupFeed.h"

#include <QJsonDocument>
#include <benchmark/benchmark.h>

namespace {

// The room's messages from `first` to `last`, parsed from bytes as an answer is: no two pages
// share their records.
Record messages(int first, int last)
{
    const QJsonObject page = LargeLists::messages(first, last, LargeLists::roomId());
    return Record::fromData(QJsonDocument(page).toJson(QJsonDocument::Compact));
}

void mergeWholeHistory(benchmark::State& state)
{
    const Record history = messages(1, LargeLists::roomLength);
    for (auto _ : state) {
        GroupFeed feed;
        feed.receive(history, LargeLists::roomId(), false);
        benchmark::DoNotOptimize(feed.messages().size());
    }
}
BENCHMARK(mergeWholeHistory)->Unit(benchmark::kMillisecond);

void mergeWholeHistoryAgain(benchmark::State& state)
{
    const Record history = messages(1, LargeLists::roomLength);
    GroupFeed loaded;
    loaded.receive(messages(1, LargeLists::roomLength), LargeLists::roomId(), false);
    for (auto _ : state) {
        GroupFeed feed = loaded;
        feed.receive(history, LargeLists::roomId(), false);
        benchmark::DoNotOptimize(feed.messages().size());
    }
}
BENCHMARK(mergeWholeHistoryAgain)->Unit(benchmark::kMillisecond);

void mergeNewestPage(benchmark::State& state)
{
    GroupFeed loaded;
    loaded.receive(messages(1, LargeLists::roomLength), LargeLists::roomId(), false);
    const Record newest = messages(LargeLists::roomLength - 48, LargeLists::roomLength + 1);
    for (auto _ : state) {
        GroupFeed feed = loaded;
        feed.receive(newest, LargeLists::roomId(), false);
        benchmark::DoNotOptimize(feed.messages().size());
    }
}
BENCHMARK(mergeNewestPage)->Unit(benchmark::kMicrosecond);

} // namespace
