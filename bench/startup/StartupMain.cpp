/*
 * Runs the registered benchmarks; failStart() sets a flag that outlives the one benchmark's state,
 * and main turns it into exit status 1.
 */
#include "StartFailure.h"

namespace {

bool anyFailed = false;

} // namespace

void failStart(benchmark::State& state, const std::string& why)
{
    anyFailed = true;
    state.SkipWithError(why.c_str());
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return anyFailed ? 1 : 0;
}
