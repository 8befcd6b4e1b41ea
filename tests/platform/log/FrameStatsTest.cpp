// The frame statistics' arithmetic over known lists of frame times, and the trace's JSON.
#include "platform/log/FrameStats.h"

#include "platform/log/Trace.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <map>
#include <memory>
#include <thread>

using namespace quill;

namespace {

// Feeds known frame times to the statistics and spans to the trace, then checks the results
// directly and through their JSON. The parsing helper fails the running test on malformed text, so
// each JSON check also proves that the output parses. The trace is state shared by the whole
// process: a test switches recording or phase timing on, reads what it needs and switches it off
// again. Phases and scopes record when they are destroyed, so the blocks around them decide what
// is finished before a result is read.
Json::Value ParseJson(const std::string& text)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    // EXPECT is used because ASSERT returns without a value, which a function returning a
    // Json::Value cannot do.
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &root, &errors)) << errors << "\n" << text;
    return root;
}

std::vector<double> OneToHundredShuffled()
{
    std::vector<double> times;
    // 37 and 100 share no factor, so the remainders do not repeat within 100 steps: 1, 38, 75, 12
    // and so on.
    for (int i = 0; i < 100; ++i)
        times.push_back((i * 37) % 100 + 1); // 1..100, each once, out of order
    return times;
}

} // namespace

TEST(FrameStats, PercentilesAreNearestRank)
{
    struct Case {
        std::vector<double> times;
        double p;
        double expected;
    };
    // The rank is p percent of the count, rounded up and kept between 1 and the count. For four
    // times, p50 gives rank 2, while p51 gives 2.04 and so rank 3. An empty list gives 0, and the
    // input need not be sorted.
    const Case cases[] = {
        { {}, 50, 0 }, { { 7 }, 50, 7 }, { { 7 }, 99, 7 }, { { 3, 1, 2 }, 50, 2 },
        { { 3, 1, 2 }, 0, 1 }, // the smallest, never below it
        { { 3, 1, 2 }, 100, 3 }, { { 4, 1, 3, 2 }, 50, 2 }, // rank 2 of 4, not the mean of the middle two
        { { 4, 1, 3, 2 }, 51, 3 }, { OneToHundredShuffled(), 50, 50 }, { OneToHundredShuffled(), 90, 90 },
        { OneToHundredShuffled(), 99, 99 }, { OneToHundredShuffled(), 99.5, 100 },
        { OneToHundredShuffled(), 150, 100 }, // clamped
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameStats::Percentile(c.times, c.p), c.expected) << c.times.size() << " times, p" << c.p;
}

TEST(FrameStats, CountsFramesAndKeepsTheFiveLongestWithTheirPhases)
{
    FrameStats stats;
    const std::vector<double> times = OneToHundredShuffled();
    for (int i = 0; i < static_cast<int>(times.size()); ++i) {
        const std::vector<Trace::PhaseTime> phases { { "logic", times[i] / 4 }, { "draw", times[i] / 2 } };
        // Every third frame from 0 to 99 counts as drawn, which makes 34.
        stats.Add(i, times[i], i % 3 == 0, phases);
    }
    EXPECT_EQ(stats.Frames(), 100);
    EXPECT_EQ(stats.Drawn(), 34);
    EXPECT_EQ(stats.Max(), 100);
    EXPECT_EQ(stats.Percentile(99), 99);

    const Json::Value json = ParseJson(stats.Json());
    EXPECT_EQ(json["frames"].asInt(), 100);
    EXPECT_EQ(json["drawn"].asInt(), 34);
    EXPECT_DOUBLE_EQ(json["p50_ms"].asDouble(), 50);
    EXPECT_DOUBLE_EQ(json["p99_ms"].asDouble(), 99);
    EXPECT_DOUBLE_EQ(json["max_ms"].asDouble(), 100);
    // The times 1 to 100 add up to 5050, so the mean is 50.5.
    EXPECT_DOUBLE_EQ(json["mean_ms"].asDouble(), 50.5);
    // The limit itself is not over it: 9 to 100 makes 92 frames, and 17 to 100 makes 84 over 16.7.
    EXPECT_EQ(json["over_8_ms"].asInt(), 92);
    EXPECT_EQ(json["over_16_7_ms"].asInt(), 84);
    const Json::Value& longest = json["longest"];
    ASSERT_EQ(longest.size(), 5u);
    for (Json::ArrayIndex i = 0; i < longest.size(); ++i) {
        // The list runs from the longest down: 100, 99, 98, 97, 96.
        const double ms = 100.0 - i;
        EXPECT_DOUBLE_EQ(longest[i]["ms"].asDouble(), ms);
        EXPECT_DOUBLE_EQ(times.at(longest[i]["frame"].asInt()), ms); // the frame that took it
        EXPECT_DOUBLE_EQ(longest[i]["phases"]["draw"].asDouble(), ms / 2);
        EXPECT_DOUBLE_EQ(longest[i]["phases"]["logic"].asDouble(), ms / 4);
    }
}

// With no frames there is nothing to rank or divide by, yet the output must still parse and hold
// zeros, not NaN.
TEST(FrameStats, NoFramesIsValidJsonOfZeros)
{
    const Json::Value json = ParseJson(FrameStats().Json());
    EXPECT_EQ(json["frames"].asInt(), 0);
    EXPECT_EQ(json["p99_ms"].asDouble(), 0);
    EXPECT_EQ(json["longest"].size(), 0u);
}

TEST(Trace, SpansOfEveryThreadAreChromeTraceEvents)
{
    Trace::Start();
    Trace::NameThread("main \"one\""); // escaped in the JSON
    Trace::BeginFrame(3);
    {
        Trace::Phase phase("logic");
        std::thread worker([] {
            Trace::NameThread("worker");
            // Trace::Frame() is read on the worker and must give the 3 set by the main thread.
            Trace::Scope job("decode picture", "job", Trace::Frame());
        });
        // Joining inside the block ends the job before the phase closes, which the time checks
        // below depend on.
        worker.join();
    }
    // Taken before Stop, after which no spans are kept.
    const Json::Value json = ParseJson(Trace::Json());
    Trace::Stop();

    std::map<std::string, Json::Value> byName;
    std::map<int, std::string> threads;
    for (const Json::Value& e : json["traceEvents"]) {
        // In the Chrome format "M" events carry metadata such as thread names, and "X" events are
        // complete spans with a start and a duration.
        if (e["ph"].asString() == "M" && e["name"].asString() == "thread_name")
            threads[e["tid"].asInt()] = e["args"]["name"].asString();
        if (e["ph"].asString() == "X") byName[e["name"].asString()] = e;
    }
    ASSERT_EQ(byName.size(), 2u);
    const Json::Value& logic = byName["logic"];
    const Json::Value& job = byName["decode picture"];
    EXPECT_EQ(logic["cat"].asString(), "phase");
    EXPECT_EQ(logic["args"]["frame"].asInt(), 3);
    EXPECT_EQ(job["args"]["frame"].asInt(), 3);
    EXPECT_NE(logic["tid"].asInt(), job["tid"].asInt());
    EXPECT_EQ(threads[logic["tid"].asInt()], "main \"one\"");
    EXPECT_EQ(threads[job["tid"].asInt()], "worker");
    // The job ran inside the phase that waited for it.
    EXPECT_GE(job["ts"].asDouble(), logic["ts"].asDouble());
    // The small slack keeps rounding in the separately written start and duration from failing the
    // test.
    EXPECT_LE(job["ts"].asDouble() + job["dur"].asDouble(), logic["ts"].asDouble() + logic["dur"].asDouble() + 0.002);
}

TEST(Trace, KeepsNoMoreSpansThanItsLimitAndCountsTheRest)
{
    Trace::Start(3);
    // With a limit of three, spans 0 to 2 are kept and the other two are only counted.
    for (int i = 0; i < 5; ++i)
        Trace::Add("job", "job", i, i + 1);
    EXPECT_EQ(Trace::Kept(), 3u);
    EXPECT_EQ(Trace::Dropped(), 2u);
    const Json::Value json = ParseJson(Trace::Json());
    EXPECT_EQ(json["otherData"]["dropped_spans"].asInt(), 2);
    Trace::Stop();
    Trace::Add("after", "job", 0, 1); // off: nothing kept
    EXPECT_EQ(Trace::Kept(), 0u);
}

TEST(Trace, PhasesAreTimedWithoutATrace)
{
    Trace::TimePhases(true);
    Trace::BeginFrame(0);
    for (int i = 0; i < 2; ++i) {
        Trace::Phase phase("draw"); // the same phase twice in a frame adds up
    }
    {
        Trace::Phase phase("logic");
    }
    Trace::TimePhases(false);
    // The times stay readable after timing is switched off, with one entry per name in order of
    // first use.
    const auto& phases = Trace::PhaseTimes();
    ASSERT_EQ(phases.size(), 2u);
    EXPECT_STREQ(phases[0].name, "draw");
    EXPECT_STREQ(phases[1].name, "logic");
    // Timing phases alone must not record spans.
    EXPECT_EQ(Trace::Kept(), 0u);
}
