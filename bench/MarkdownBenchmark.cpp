/*
 * Times InlineMarkdown::html on long texts: plain prose as the baseline, an answer with mixed
 * markup, and markup repeated so that links, autolinks and emphasis stay open, nest or name an ftp
 * address. Each benchmark builds its text through filled or nested and passes it to render, whose
 * loop is the only timed part. The texts are nearly equal in length, so a cost that grows faster
 * than the text stands out beside plainProse.
 */
#include "app/conversation/markdown/InlineMarkdown.h"

#include <benchmark/benchmark.h>

namespace {

// Counted in QChars of two bytes, so a full text takes 2 MiB of memory.
constexpr qsizetype megabyte = 1 << 20;

// `piece` again and again up to a megabyte.
QString filled(const QString& piece)
{
    QString text;
    text.reserve(megabyte + piece.size());
    // Stops at the first whole piece that reaches the limit, hence the extra piece reserved above.
    // An empty piece would loop forever.
    while (text.size() < megabyte)
        text += piece;
    return text;
}

// `opening`, `middle` and `closing` as often as a megabyte holds them, each run whole in turn.
QString nested(const QString& opening, const QString& middle, const QString& closing)
{
    // Rounds down: 11 + 0 + 1 characters give 87381 runs, 1048572 characters in all. Three empty
    // strings would divide by zero.
    const qsizetype count = megabyte / (opening.size() + middle.size() + closing.size());
    return opening.repeated(count) + middle.repeated(count) + closing.repeated(count);
}

// An answer as an agent writes one: paragraphs with emphasis, code, links and lists.
QString answer()
{
    return filled(QStringLiteral(
        "The build runs **twice**: once with `cmake --preset default` and once under the "
        "*sanitizers*. See [the guide](https://x.test/guide?step=2) or <https://x.test/ci> "
        "for the details, and mind that snake_case_names stay as typed.\n\n"
        "- first, `ninja -C build`\n- then ~~never~~ always run the tests\n\n"));
}

void render(benchmark::State& state, const QString& text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(InlineMarkdown::html(text));
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
}

// The yardstick: words and punctuation with no markup at all.
void plainProse(benchmark::State& state)
{
    render(state, filled(QStringLiteral("Plain words of an answer, with commas and full stops. ")));
}

void longAnswer(benchmark::State& state)
{
    render(state, answer());
}

void unclosedDestinations(benchmark::State& state)
{
    // No `)` ever comes, so a search for one from each opening would run to the end of the text.
    render(state, filled(QStringLiteral("[a](")));
}

void unclosedAutolinks(benchmark::State& state)
{
    render(state, filled(QStringLiteral("<ab:")));
}

void refusedDestinationsInsideEachOther(benchmark::State& state)
{
    render(state, nested(QStringLiteral("[a](ftp://x"), QString(), QStringLiteral(")")));
}

void refusedLinksInsideEachOthersBrackets(benchmark::State& state)
{
    render(state, nested(QStringLiteral("["), QStringLiteral("](ftp://x"), QStringLiteral(")")));
}

void strayMarks(benchmark::State& state)
{
    render(state, filled(QStringLiteral("**a _b ~~c [d *e `f ")));
}

} // namespace

BENCHMARK(plainProse)->Unit(benchmark::kMillisecond);
BENCHMARK(longAnswer)->Unit(benchmark::kMillisecond);
BENCHMARK(unclosedDestinations)->Unit(benchmark::kMillisecond);
BENCHMARK(unclosedAutolinks)->Unit(benchmark::kMillisecond);
BENCHMARK(refusedDestinationsInsideEachOther)->Unit(benchmark::kMillisecond);
BENCHMARK(refusedLinksInsideEachOthersBrackets)->Unit(benchmark::kMillisecond);
BENCHMARK(strayMarks)->Unit(benchmark::kMillisecond);
