#include "bench/TranscriptScreen.h"

#include <benchmark/benchmark.h>

namespace {

using namespace TranscriptScreen;

// What one frame streams: words, some in emphasis or code, a paragraph break now and then,
// and every few paragraphs a code block in four frames.
QString streamedDelta(int frame)
{
    static const QStringList codeBlock = {QStringLiteral("```sh\n"), QStringLiteral("ls -la\n"),
                                          QStringLiteral("make all\n"), QStringLiteral("```\n\n")};
    if (frame % 240 >= 200 && frame % 240 < 204)
        return codeBlock.at(frame % 240 - 200);
    if (frame % 40 == 39)
        return QStringLiteral("done.\n\n");
    if (frame % 10 == 3)
        return QStringLiteral("**strongly** ");
    if (frame % 10 == 7)
        return QStringLiteral("`code` ");
    return QStringLiteral("word ");
}

// Frame `frame` of the stream on `screen`: applied to the transcript, the list kept at its
// end, and the changed part of the window painted.
void streamFrame(Screen& screen, int frame, FrameTimes& times)
{
    const Record delta(
        piFrame(QJsonObject{{QStringLiteral("type"), QStringLiteral("message_update")},
                            {QStringLiteral("assistantMessageEvent"),
                             QJsonObject{{QStringLiteral("type"), QStringLiteral("text_delta")},
                                         {QStringLiteral("contentIndex"), 0},
                                         {QStringLiteral("delta"), streamedDelta(frame)}}}}));
    times.time([&] {
        screen.workspace->openChat().receive(delta);
        screen.widget->transcript()->flush();
        QCoreApplication::processEvents();
    });
}

// One streamed frame of a long answer in a long chat, painting included, beside the same
// frames in a chat of 100 posts.
void applyLiveFrame(benchmark::State& state)
{
    Screen screen(int(state.range(0)));
    FrameTimes times;
    int frame = 0;
    for (auto _ : state)
        streamFrame(screen, frame++, times);
    Screen reference(100);
    FrameTimes small;
    for (int i = 0; i < frame; ++i)
        streamFrame(reference, i, small);
    state.counters["p50_us"] = percentile(times.wallMicros, 0.5);
    state.counters["p99_us"] = percentile(times.wallMicros, 0.99);
    state.counters["p99_cpu_us"] = percentile(times.cpuMicros, 0.99);
    state.counters["ref100_p99_us"] = percentile(small.wallMicros, 0.99);
    state.counters["p99_ratio"] =
        percentile(times.wallMicros, 0.99) / std::max(1.0, percentile(small.wallMicros, 0.99));
}

} // namespace

// 1,000 frames stream an answer of about 6,000 characters.
BENCHMARK(applyLiveFrame)->Arg(10'000)->Iterations(1'000)->Unit(benchmark::kMicrosecond);
