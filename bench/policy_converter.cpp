// Converting generated policy pages of 100 KB and 1 MB, next to a plain memchr scan of the same
// bytes (the floor) and libxml2's HTML parser reading the same page.
// Goals: 1 MB at most 12x the time of 100 KB (linear growth); within 0.15x of libxml2's time.
#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
#include "policy/DocLoader.h"
#include "policy/HypertextContainer.h"
#include "policy/PolicyTextCache.h"
#include "support/BenchSupport.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <libxml/HTMLparser.h>
#include <memory>
#include <string>

namespace {

// A page of the accepted shape: a style block, then paragraphs with bold and italic spans and
// links, and bulleted lists, repeated until the page has `bytes` bytes.
std::string Page(std::size_t bytes)
{
    // The style block defines the classes the repeated sections use: c0 bold, c1 italic, c2 for
    // paragraphs and list items, c3 for links, lst for lists. A class renamed here has to be
    // renamed in the loop as well.
    std::string page
        = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Policy</title></head><body>"
          "<div id=\"contents\"><style type=\"text/css\">.c0{font-weight:700}.c1{font-style:italic}"
          ".c2{margin:0;line-height:1.15}.c3{color:#1155cc;text-decoration:underline}"
          ".lst>li:before{content:\"\\0025cf  \"}</style><p class=\"c2\"><span class=\"c0\">Privacy policy</span></p>";
    const std::string tail = "</div></body></html>";
    // The closing tags count towards the size before they are added. Whole sections are appended
    // while the page is short, so it ends at `bytes` or over it by less than one section.
    for (int n = 0; page.size() + tail.size() < bytes; ++n) {
        // The number goes into the text and the link target, so no two sections are identical.
        std::string i = std::to_string(n);
        page += "<p class=\"c2\"><span>Section " + i
            + " says what the app keeps on your phone &amp; what it sends. </span>"
              "<span class=\"c0\">Nothing</span><span> leaves it without your say; see </span>"
              "<a class=\"c3\" href=\"https://quillmere.example/privacy#s"
            + i
            + "\">the notes</a>"
              "<span class=\"c1\"> for the details of part "
            + i
            + ".</span></p>"
              "<ul class=\"lst\"><li class=\"c2\"><span>Your settings and unlocks, item "
            + i
            + ".</span></li>"
              "<li class=\"c2\"><span class=\"c1\">Screenshots you chose to share.</span></li></ul>";
    }
    return page + tail;
}

const std::string& PageOf(int kilobytes)
{
    // A std::map does not move its elements on insertion, so a reference handed out for one size
    // stays valid when another size is added.
    static std::map<int, std::string> pages;
    auto& p = pages[kilobytes];
    // An empty string marks a size not built yet; a built page always has at least its head. 100
    // asks for 102,400 bytes and 1024 for 1,048,576.
    if (p.empty()) p = Page(static_cast<std::size_t>(kilobytes) * 1024);
    return p;
}

void Convert(benchmark::State& state)
{
    // The page is fetched ahead of the loop, so generating it is not timed.
    const std::string& page = PageOf(static_cast<int>(state.range(0)));
    quill::Engine engine;
    auto& holder = engine.CreateObject("Policy");
    DocLoader& loader = holder.AddComponent<DocLoader>();
    HypertextContainer& links = holder.AddComponent<HypertextContainer>();
    PolicyTextCache::Use(nullptr);
    loader.Init("", quill::Color { 0, 0, 1, 1 }, &links); // takes the colour and the container only
    for (auto _ : state) {
        loader.Parse(page);
        benchmark::DoNotOptimize(loader.LoadedText().size());
    }
    // Every section holds a link, so an empty link list means the conversion failed even if the
    // loop ran to its end. The error keeps such a time from counting as a result.
    if (loader.Result() != true || links.HrefInfos().empty()) state.SkipWithError("the page did not convert");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
    PolicyTextCache::Unload();
}
BENCHMARK(Convert)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond)->Repetitions(5);

void MemchrScan(benchmark::State& state)
{
    const std::string& page = PageOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::size_t tags = 0;
        const char* p = page.data();
        const char* end = p + page.size();
        // memchr returns null once no '<' is left, which ends the loop. The step past each hit is
        // needed, or the same character would be found again without end.
        while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p))))) {
            ++tags;
            ++p;
        }
        // The count has to be used, or the compiler could drop the scan altogether.
        benchmark::DoNotOptimize(tags);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(MemchrScan)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond)->Repetitions(5);

void Libxml2Html(benchmark::State& state)
{
    const std::string& page = PageOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The flags silence error and warning reports, which would add printing to the time, and
        // forbid network access. The length is passed as an int, which both page sizes fit.
        htmlDocPtr doc = htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "UTF-8",
            HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
        benchmark::DoNotOptimize(doc);
        // The caller owns the parsed tree. Freeing it inside the loop makes its release part of
        // the measured time and keeps memory from growing with the iterations.
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(Libxml2Html)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    bench::KeepFreedMemory();
    quill::Log::SetEchoToStderr(false);
    // Setting up libxml2 here keeps that one-time work out of the first timed parse. Its
    // counterpart, xmlCleanupParser(), must come after the last use of the library.
    xmlInitParser();
    benchmark::Initialize(&argc, argv);
    bench::FastestRunReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    // The large page has 1024 / 100 = 10.24 times the bytes, so strictly linear work would show
    // about 10.24x, and the limit of 12x leaves some 17% for noise and fixed costs.
    double small = t["Convert/100"], large = t["Convert/1024"];
    if (small > 0 && large > 0) {
        std::printf("fastest runs; converter growth 100 KB -> 1 MB: %.2fx (goal: at most 12x): %s\n", large / small,
            large / small <= 12 ? "met" : "NOT met");
        // Each string completes a benchmark name, so it must match an Arg value registered above.
        for (const char* size : { "100", "1024" }) {
            double c = t[std::string("Convert/") + size], x = t[std::string("Libxml2Html/") + size];
            double m = t[std::string("MemchrScan/") + size];
            // The converter's times were checked by the outer condition; these two are divisors
            // and can be missing when a filter is given. A converter time of 0.2 ms against 2 ms
            // for libxml2 gives 0.10x, which meets the goal.
            if (x > 0 && m > 0) {
                std::printf("%s KB: converter %.3f ms, libxml2 %.3f ms, memchr %.3f ms; converter / memchr %.1fx; "
                            "converter / libxml2 %.2fx (goal: within 0.15x of libxml2): %s\n",
                    size, c, x, m, c / m, c / x, c / x <= 0.15 ? "met" : "NOT met");
            }
        }
    }
    xmlCleanupParser();
    return 0;
}
