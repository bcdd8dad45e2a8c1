#include "bench/TranscriptScreen.h"

#include "app/conversation/TranscriptList.h"

#include <QScrollBar>
#include <benchmark/benchmark.h>

namespace {

using namespace TranscriptScreen;

// A frame longer than this misses the display's refresh at 60 Hz.
constexpr double frameBudgetMicros = 16'000;

// One step of a quick scroll up through the chat, half a page a frame, painted; from the top
// it starts again at the end.
void scrollFrame(Screen& screen, FrameTimes& times)
{
    QScrollBar* bar = screen.widget->transcript()->list()->verticalScrollBar();
    times.time([&] {
        const int next = bar->value() - bar->pageStep() / 2;
        bar->setValue(next < bar->minimum() ? bar->maximum() : next);
        QCoreApplication::processEvents();
    });
}

// Scrolling the chat with its rows built, laid out and painted as they come into view, beside
// the same scroll through a chat of 100 posts.
void scrollPainted(benchmark::State& state)
{
    Screen screen(int(state.range(0)));
    FrameTimes times;
    for (auto _ : state)
        scrollFrame(screen, times);
    Screen reference(100);
    FrameTimes small;
    for (size_t i = 0; i < times.wallMicros.size(); ++i)
        scrollFrame(reference, small);
    const auto over = [](const std::vector<double>& micros) {
        return double(std::count_if(micros.begin(), micros.end(),
                                    [](double took) { return took > frameBudgetMicros; }));
    };
    state.counters["p50_us"] = percentile(times.wallMicros, 0.5);
    state.counters["p99_us"] = percentile(times.wallMicros, 0.99);
    state.counters["p99_cpu_us"] = percentile(times.cpuMicros, 0.99);
    state.counters["over_16ms"] = over(times.wallMicros);
    state.counters["over_16ms_cpu"] = over(times.cpuMicros);
    state.counters["ref100_p99_us"] = percentile(small.wallMicros, 0.99);
    state.counters["p99_ratio"] =
        percentile(times.wallMicros, 0.99) / std::max(1.0, percentile(small.wallMicros, 0.99));
}

} // namespace

BENCHMARK(scrollPainted)->Arg(10'000)->Iterations(1'400)->Unit(benchmark::kMicrosecond);
