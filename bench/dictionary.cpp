// Building a 10,000-entry text dictionary (six language columns, one language loaded) through
// the resources, next to pugixml reading and selecting the same file alone, in the same run.
// Goal: the dictionary build within 1.5x of pugixml alone.
#include "localization/DTextSource.h"
#include "platform/log/Log.h"
#include "platform/resources/Resources.h"
#include "support/BenchSupport.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <string>

namespace {

// Both benchmarks work from one generated XML file, written on the first call to Folder() and
// shared from then on. The dictionary side finds it by resource name under the root set to that
// folder, while the reference side opens the path itself. main() runs both through a reporter that
// holds times by benchmark name, compares the two, and deletes the folder last, once nothing reads
// it.
const int kEntries = 10000;

std::filesystem::path Folder()
{
    // The static is initialised once, so the file is written on the first call and later calls
    // only return the path. Both benchmarks call Folder() before their timed loop, which keeps the
    // writing out of the figures.
    static const std::filesystem::path folder = [] {
        auto f = std::filesystem::temp_directory_path() / "quillmere-bench-dictionary";
        std::filesystem::create_directories(f);
        std::ofstream out(f / "Bench.xml", std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<texts>\n";
        for (int i = 0; i < kEntries; ++i) {
            // The index makes every element name unique, key_0 to key_9999, so the number of
            // loaded keys can be checked against kEntries. The &amp; gives the parser an escape to
            // decode in each entry.
            out << "  <key_" << i << " EN=\"Text number " << i << " of the menu &amp; play screens\""
                << " RU=\"Текст номер " << i << " экранов меню и игры\" DE=\"Text Nummer " << i << "\""
                << " PT=\"Texto número " << i << "\" JP=\"テキスト" << i << "\" CN=\"文字" << i << "\" />\n";
        }
        out << "</texts>\n";
        return f;
    }();
    return folder;
}

void BuildDictionary(benchmark::State& state)
{
    quill::Resources::SetRoot(Folder());
    DTools::DTextSource dictionary; // a dictionary object alone: the scene plays no part in the build
    dictionary.resource = "Bench";
    dictionary.runtimeLanguageDefinition = false;
    dictionary.language = "RU";
    for (auto _ : state) {
        dictionary.Init(true);
        benchmark::DoNotOptimize(dictionary.KeysTotal());
    }
    // A partial load would take less time and pass for a gain, so any count other than 10,000 is
    // reported as an error.
    if (dictionary.KeysTotal() != kEntries) state.SkipWithError("not every entry was loaded");
    state.SetLabel("DTextSource.Init: resource, parse, select, 10k keys");
}
BENCHMARK(BuildDictionary)->Unit(benchmark::kMillisecond)->Repetitions(7);

void PugixmlAlone(benchmark::State& state)
{
    const auto file = Folder() / "Bench.xml";
    // Compared with pugixml's default set this leaves out parse_wconv_attribute, so line breaks
    // and tabs inside attribute values are kept as they are.
    const unsigned options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol;
    std::size_t selected = 0;
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary | std::ios::ate); // read as the dictionary reads it
        // The stream was opened at its end, so tellg() gives the size in bytes; the seek back to 0
        // must come before the read.
        std::string text(static_cast<std::size_t>(in.tellg()), '\0');
        in.seekg(0);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        pugi::xml_document doc;
        doc.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
        pugi::xml_node root = doc.document_element();
        benchmark::DoNotOptimize(root.select_node("*[1]").node());
        pugi::xpath_node_set set = root.select_nodes("*[@RU]");
        selected = set.size();
        benchmark::DoNotOptimize(selected);
    }
    if (selected != static_cast<std::size_t>(kEntries)) state.SkipWithError("selection is short");
    state.SetLabel("reference: read file, pugixml parse, XPath select");
}
BENCHMARK(PugixmlAlone)->Unit(benchmark::kMillisecond)->Repetitions(7);

} // namespace

int main(int argc, char** argv)
{
    bench::KeepFreedMemory();
    quill::Log::SetEchoToStderr(false);
    benchmark::Initialize(&argc, argv);
    bench::FastestRunReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double build = reporter.times["BuildDictionary"], alone = reporter.times["PugixmlAlone"];
    // A benchmark left out by a filter has no positive time, and then no ratio is printed. A build
    // of 6 ms against 4 ms alone gives 1.50x, which still meets the goal.
    if (build > 0 && alone > 0) {
        std::printf("fastest runs: dictionary build %.3f ms, pugixml alone %.3f ms: %.2fx (goal: at most 1.5x): %s\n",
            build, alone, build / alone, build / alone <= 1.5 ? "met" : "NOT met");
    }
    std::filesystem::remove_all(Folder());
    return 0;
}
