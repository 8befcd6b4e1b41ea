// The widget gallery started headless for benchmarks: the options they share, and the host
// with its animations settled.
#pragma once

#include "host/desktop/DesktopServices.h"
#include "host/render/SceneRenderer.h"
#include "host/shell/HostApp.h"
#include "platform/log/Log.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace bench {

// Headless, seeded, with a data folder of the benchmark's own under the temporary folder.
inline quill::HostOptions HeadlessOptions(const std::string& dataName)
{
    quill::HostOptions options;
    options.headless = true;
    options.seed = 1;
    options.dataDir = (std::filesystem::temp_directory_path() / dataName).string();
    options.startScene = "gallery"; // the fixture, wherever it sits in the build order
    return options;
}

struct HeadlessGallery {
    quill::HostApp app { quill::DesktopServices() };
    // redrawEveryFrame: every frame is drawn whole, as when something on the screen moves (the
    // host skips drawing a frame that repeats the last one).
    explicit HeadlessGallery(const std::string& dataName, bool redrawEveryFrame = true)
    {
        quill::Log::SetEchoToStderr(false);
        if (!app.Start(HeadlessOptions(dataName))) std::fprintf(stderr, "the gallery did not start\n");
        if (redrawEveryFrame) {
            app.SetRedrawEveryFrame(true);
            app.Renderer().GetPainter().SetSkipUnchanged(false);
        }
        for (int i = 0; i < 90; ++i)
            app.StepFrame(1.0f / 60.0f); // animations settled
    }
    ~HeadlessGallery() { app.Stop(); }
};

} // namespace bench
