// Start-up as a person meets it: from starting the process to the sign-in form drawn on an X
// display, and the resident memory at that moment, beside the smallest Qt form program built in
// the same tree. Both are started in turn, each with a fresh home, on a virtual X server and a
// session bus of the benchmark's own; the paint probe of each program says when the form has
// been painted.
// VELQUARIN_STARTUP_APP names another program to measure in place of this build's application
// (another build of it, say), which must print the same "painted" line.

#include "ProgramStart.h"
#include "StartFailure.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

Start startForm(const std::string& program, const Desktop& desktop)
{
    return startOnce(std::vector<std::string>{program}, desktop, "sign-in");
}

void StartToSignInForm(benchmark::State& state)
{
    const std::string app = measuredApplication();
    std::unique_ptr<Desktop> desktop;
    try {
        desktop = std::make_unique<Desktop>();
        // Unmeasured: fills the page cache for both programs.
        startForm(app, *desktop);
        startForm(SMALLEST_FORM, *desktop);
    } catch (const std::exception& error) {
        failStart(state, error.what());
        return;
    }
    std::vector<double> ms, referenceMs, msRatio, mb, referenceMb, mbRatio;
    Start last, lastReference;
    for (auto _ : state) {
        try {
            last = startForm(app, *desktop);
            lastReference = startForm(SMALLEST_FORM, *desktop);
        } catch (const std::exception& error) {
            failStart(state, error.what());
            break;
        }
        state.SetIterationTime(last.ms / 1000.0);
        ms.push_back(last.ms);
        referenceMs.push_back(lastReference.ms);
        msRatio.push_back(last.ms / lastReference.ms);
        mb.push_back(last.residentMb);
        referenceMb.push_back(lastReference.residentMb);
        mbRatio.push_back(last.residentMb / lastReference.residentMb);
    }
    state.counters["start_ms"] = median(ms);
    state.counters["ref_start_ms"] = median(referenceMs);
    state.counters["start_ratio"] = median(msRatio);
    state.counters["rss_mb"] = median(mb);
    state.counters["ref_rss_mb"] = median(referenceMb);
    state.counters["rss_ratio"] = median(mbRatio);
    state.counters["libraries"] = last.libraries;
    state.counters["ref_libraries"] = lastReference.libraries;
}

} // namespace

// Each iteration starts both programs in turn; the ratios are the medians of the pairs.
BENCHMARK(StartToSignInForm)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);
