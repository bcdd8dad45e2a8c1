#pragma once

#include <benchmark/benchmark.h>

#include <string>

// Marks the benchmark failed with `why`; the start-up benchmarks then exit with status 1, so a
// program that could not be measured never passes for a measured one.
void failStart(benchmark::State& state, const std::string& why);
