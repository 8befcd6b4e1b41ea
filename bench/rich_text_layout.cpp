// Laying out a 2,000-character rich-text label (bold, italic, colours, links, wrapping), and
// the markup scan alone.
#include "platform/ui/Markup.h"
#include "platform/ui/TextLayout.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

// The text depends on nothing but the size asked for, so both benchmarks work on the same string
// and runs can be compared.
std::string RichText(std::size_t characters)
{
    static const char* words[] = { "privacy", "policy", "Привет", "data", "<b>bold</b>", "<i>slanted</i>",
        "<color=#336699>blue</color>", "<link=https://example.org/p><#0099ff>link text</color></link>", "and", "the" };
    std::string text;
    for (int i = 0; text.size() < characters; ++i) {
        // 7 and 10 share no factor, so ten steps take each entry once, in the order 0, 7, 4, 1, 8
        // and so on; a table of another length needs this checked again.
        text += words[(i * 7) % 10];
        text += (i % 23 == 22) ? "\n" : " ";
    }
    // The loop stops at or past the size, so this only trims. Sizes are in UTF-8 bytes: the
    // Cyrillic word counts as 12.
    text.resize(characters);
    return text;
}

void BM_MarkupParse(benchmark::State& state)
{
    const std::string text = RichText(2000);
    for (auto _ : state)
        benchmark::DoNotOptimize(quill::Markup::Parse(text, { true }));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_MarkupParse);

void BM_RichTextLayout2000(benchmark::State& state)
{
    const std::string text = RichText(2000);
    quill::TextSettings settings;
    settings.fontSize = 36;
    const quill::Rect rect { -450, -800, 900, 1600 };
    quill::TextLayout::Build(text, { true }, settings, rect); // fonts opened and glyphs measured once
    for (auto _ : state)
        benchmark::DoNotOptimize(quill::TextLayout::Build(text, { true }, settings, rect));
    // Built once more outside the timed loop, so reading the line count adds nothing to the
    // figure.
    state.counters["lines"] = static_cast<double>(quill::TextLayout::Build(text, { true }, settings, rect).lineCount);
}
BENCHMARK(BM_RichTextLayout2000);

} // namespace

BENCHMARK_MAIN();
