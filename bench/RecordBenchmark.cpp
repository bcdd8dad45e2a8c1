/*
 * Measures parsing a JSON history page with Record::fromData together with reading six fields of
 * each post in it. The page is built once before the timed loop, so only parsing and reading
 * count.
 */
#include "client/api/Record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <benchmark/benchmark.h>

namespace {

// A history page of 1,000 posts, about 1 MB, shaped like the server's.
QByteArray historyPage()
{
    QJsonArray posts;
    // ASCII, so each character is one byte in the JSON and the bodies alone make 900,000 bytes.
    const QString body = QString(900, QLatin1Char('x'));
    for (int i = 0; i < 1000; ++i) {
        posts.append(QJsonObject{
            {QStringLiteral("id"), QStringLiteral("post-%1").arg(i)},
            {QStringLiteral("role"), i % 2 ? QStringLiteral("assistant") : QStringLiteral("user")},
            {QStringLiteral("text"), body},
            {QStringLiteral("seq"), i},
            {QStringLiteral("failed"), false},
            {QStringLiteral("photos"), QJsonArray{QStringLiteral("a.jpg")}},
        });
    }
    return QJsonDocument(
               QJsonObject{{QStringLiteral("messages"), posts}, {QStringLiteral("hasMore"), true}})
        .toJson(QJsonDocument::Compact);
}

void readHistoryPage(benchmark::State& state)
{
    const QByteArray page = historyPage();
    for (auto _ : state) {
        const Record record = Record::fromData(page);
        // Summing what is read and handing over the total keeps the compiler from dropping the
        // reads.
        qint64 total = 0;
        for (const Record& post : record.records(QStringLiteral("messages"))) {
            // For post 1 this adds 6 + 9 + 900 + 1 + 0 + 1 = 917; a missing seq would count as 0.
            total += post.id().size() + post.text(QStringLiteral("role")).size() +
                     post.text(QStringLiteral("text")).size() +
                     post.number(QStringLiteral("seq")).value_or(0) +
                     post.flag(QStringLiteral("failed")) +
                     post.strings(QStringLiteral("photos")).size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * page.size());
}

} // namespace

BENCHMARK(readHistoryPage);
