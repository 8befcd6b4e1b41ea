// --frame-stats and --trace on a whole headless run: the policy popup, its acceptance and the
// menu's first frames, with the scene load between them.
#include "host/desktop/DesktopServices.h"
#include "host/shell/HostApp.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/ui/Texture.h"
#include "support/TempFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <json/json.h>
#include <set>

using namespace quill;

namespace {

// Plays a short script through a whole headless host and checks the two files a run can leave: the
// frame statistics and the trace. The fixture prepares the script and the options, and each test
// adds its own output paths before Run. ReadJson reads a file back after the run; a parse error
// fails the test but does not stop it, and the root is returned either way.
Json::Value ReadJson(const std::filesystem::path& file)
{
    std::ifstream in(file);
    Json::Value root;
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &root, &errors)) << file << ": " << errors;
    return root;
}

class FrameFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        Device::Reset();
        Texture::ClearCache(); // pictures an earlier test loaded decode again, so the trace has their jobs
        options.headless = true;
        options.dataDir = (folder / "data").string();
        options.seed = 3;
        options.script = (folder / "run.script").string();
        // The tap stands between two stretches of frames, so both scenes and the load between them
        // fall inside the run. 4 + 20 = 24 is the least number of frames the first test accepts.
        std::ofstream(options.script) << "frames 4\ntap PolicyOk\nframes 20\n";
    }
    void TearDown() override
    {
        Texture::ClearCache();
        Device::Reset();
    }

    quilltest::TempFolder folder { "quill-frames" };
    HostOptions options;
};

} // namespace

TEST_F(FrameFiles, StatisticsAndTraceNameEveryFrameAndPhase)
{
    options.frameStats = (folder / "stats.json").string();
    options.trace = (folder / "trace.json").string();
    HostApp app { DesktopServices() };
    ASSERT_EQ(app.Run(options), 0);

    const Json::Value stats = ReadJson(options.frameStats);
    const int frames = stats["frames"].asInt();
    EXPECT_GE(frames, 24); // the script's, and the frames its tap runs
    EXPECT_GT(stats["drawn"].asInt(), 1);
    EXPECT_LT(stats["drawn"].asInt(), frames); // a still popup is not drawn again
    EXPECT_LE(stats["p50_ms"].asDouble(), stats["p99_ms"].asDouble());
    EXPECT_LE(stats["p99_ms"].asDouble(), stats["max_ms"].asDouble());
    ASSERT_EQ(stats["longest"].size(), 5u);
    // The list runs from the longest frame down, so its first entry has to equal the maximum.
    EXPECT_DOUBLE_EQ(stats["longest"][0]["ms"].asDouble(), stats["max_ms"].asDouble());
    EXPECT_TRUE(stats["longest"][0]["phases"].isMember("draw"));

    const Json::Value trace = ReadJson(options.trace);
    std::set<std::string> names;
    // Sets, because a name or a frame number may turn up in many events and only the distinct ones
    // matter.
    std::set<int> framesTraced;
    for (const Json::Value& e : trace["traceEvents"]) {
        names.insert(e["name"].asString());
        if (e["cat"].asString() == "frame") framesTraced.insert(e["args"]["frame"].asInt());
    }
    for (const char* phase : { "events", "input", "logic", "tweens", "layout", "draw", "end of frame", "scene load",
             "decode ahead", "audio", "present", "decode picture", "check picture", "draw strip", "thread_name" })
        EXPECT_TRUE(names.count(phase)) << "no '" << phase << "' in the trace";
    // One distinct number for each frame the statistics counted, so the two files agree on the
    // length of the run.
    EXPECT_EQ(framesTraced.size(), static_cast<size_t>(frames));
}

TEST_F(FrameFiles, AFileThatCannotBeWrittenGivesOneErrorNamingIt)
{
    // The folder "missing" is never created, so neither file can be opened for writing.
    options.frameStats = (folder / "missing" / "stats.json").string();
    options.trace = (folder / "missing" / "trace.json").string();
    LogCapture log;
    HostApp app { DesktopServices() };
    EXPECT_EQ(app.Run(options), 0); // the run itself went well
    // The full path is part of the message, and a count of 1 rules out a repeat of it.
    EXPECT_EQ(log.Count("cannot write the frame statistics to " + options.frameStats), 1);
    EXPECT_EQ(log.Count("cannot write the trace to " + options.trace), 1);
}
