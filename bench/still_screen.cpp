// What a still screen costs: CPU time of the whole process per second of wall time while the
// host runs its own paced loop (HostApp::RunPaced: a frame at most every 1/60 s, sleeping in
// between until an event or a due timer), on the widget gallery with game time standing still
// (its animations stop), next to the same gallery with one element turning in real time (goal: a
// still screen under 2% of one core). Headless; in a window drawn by our own rasteriser, the
// host's choice where OpenGL is a software one (Mesa under Xvfb); and in a window drawn by SDL's
// renderer kept anyway, to show what that choice saves. The window runs on the display given by
// DISPLAY or, without one, on an Xvfb server of its own. Last, the app's own menu in a window, as a
// person leaves it: its entrance animations over, nothing touched, game time running.
#include "host/desktop/DesktopServices.h"
#include "host/render/SceneRenderer.h"
#include "host/shell/HostApp.h"
#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
#include "platform/time/Time.h"
#include "platform/tween/TweenManager.h"
#include "platform/tween/Tweens.h"
#include "support/HeadlessGallery.h"

#include <SDL.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr double Seconds = 3.0; // of wall time per figure

double ProcessCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Figure {
    double cpuShare = 0; // of one core, every thread of the process
    int drawn = 0, frames = 0;
};

Figure Measure(quill::HostApp& app)
{
    const int frames0 = app.FramesRun(), drawn0 = app.FramesDrawn();
    const double cpu0 = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    app.RunPaced(Seconds);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Figure f;
    f.cpuShare = (ProcessCpuSeconds() - cpu0) / wall;
    f.frames = app.FramesRun() - frames0;
    f.drawn = app.FramesDrawn() - drawn0;
    return f;
}

void Report(const std::string& where, quill::HostApp& app, bool stopGameTime = true)
{
    for (int i = 0; i < 180; ++i)
        app.StepFrame(1.0f / 60.0f); // the entrance animations settle
    // Game time stands still, and with it the gallery's endless jumps and shakes: a still screen.
    if (stopGameTime) quill::Time::SetTimeScale(0);
    const Figure still = Measure(app);
    quill::SceneObject* turning = app.GetEngine().Find("Title");
    if (!turning && !app.GetEngine().Roots().empty()) turning = app.GetEngine().Roots().front();
    if (turning) quill::Tweens::Rotation(*turning, { 0, 0, 360 }, 4.0f).SetLoops(-1).SetRealTime(true);
    const Figure moving = Measure(app);
    quill::TweenManager::Main().KillAll();
    quill::Time::SetTimeScale(1);
    std::printf("%s: still screen %.2f%% of one core (%d of %d frames drawn), one element turning %.1f%% (%d of %d "
                "drawn) (goal: still screen under 2%% of one core): %s\n",
        where.c_str(), still.cpuShare * 100, still.drawn, still.frames, moving.cpuShare * 100, moving.drawn,
        moving.frames, still.cpuShare < 0.02 ? "met" : "NOT met");
    std::fflush(stdout);
}

// An Xvfb server on a free display number, for as long as this lives; none when Xvfb is missing.
struct OwnX {
    pid_t pid = -1;
    std::string display;
    OwnX()
    {
        for (int n = 90; n < 110 && pid < 0; ++n) {
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) continue;
            display = ":" + std::to_string(n);
            pid = fork();
            if (pid == 0) {
                int null = open("/dev/null", O_WRONLY);
                dup2(null, 1), dup2(null, 2);
                execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                    static_cast<char*>(nullptr));
                _exit(127);
            }
            for (int i = 0; i < 50 && !std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) != 0) pid = -1; // it did not start
        }
    }
    ~OwnX()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// The gallery (or the menu) in a window; keepSdlRenderer: SDL's renderer draws it even where that
// is on the CPU.
void Window(bool keepSdlRenderer, const std::string& scene = "gallery")
{
    quill::HostOptions options = bench::HeadlessOptions("quill-bench-still-window");
    options.headless = false;
    options.keepSdlRenderer = keepSdlRenderer;
    options.startScene = scene;
    quill::HostApp app { quill::DesktopServices() };
    if (!app.Start(options) || app.GetDisplay().Headless()) {
        std::printf("window: no window could be opened; not measured\n");
        app.Stop();
        return;
    }
    const std::string where = scene == "gallery" ? "window" : "the " + scene + " scene in a window";
    Report(where + " (" + app.GetDisplay().RendererName() + " renderer" + (keepSdlRenderer ? ", kept" : "") + ")", app,
        scene == "gallery");
    app.Stop();
}

} // namespace

int main()
{
    quill::Log::SetEchoToStderr(false);
    {
        bench::HeadlessGallery gallery("quill-bench-still", false);
        Report("headless", gallery.app);
    }
    std::unique_ptr<OwnX> ownX;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        ownX = std::make_unique<OwnX>();
        if (ownX->pid < 0) {
            std::printf("window: no display and no Xvfb to start; not measured\n");
            return 0;
        }
        setenv("DISPLAY", ownX->display.c_str(), 1);
    }
    Window(false);
    Window(true);
    Window(false, "screens");
    return 0;
}
