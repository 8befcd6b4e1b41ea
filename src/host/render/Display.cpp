// Window or headless surface set-up. The window path sets SDL_FRAMEBUFFER_ACCELERATION=0 so a
// software renderer draws straight into the window instead of through a software-GL framebuffer.
#include "host/render/Display.h"

#include "platform/dispatch/WorkerThreads.h"
#include "platform/log/Log.h"
#include "platform/log/Trace.h"
#include "platform/ui/TextureDecoder.h"

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/mman.h>
#include <unistd.h>

namespace quill {

namespace {
constexpr size_t HugePage = size_t(2) << 20;

// Zeroed memory for the headless screen, straight from the kernel (no 8 MB memset), on huge
// pages where the system allows it, so its first touch faults a few 2 MB pages instead of two
// thousand small ones. Null when the mapping fails.
void* MapScreen(size_t bytes, size_t& mapped)
{
    mapped = (bytes + HugePage - 1) / HugePage * HugePage;
    // Over-map by a huge page to place the start on a huge-page boundary, then trim both ends.
    const size_t span = mapped + HugePage;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + HugePage - 1) / HugePage * HugePage;
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t end = start + span, alignedEnd = aligned + mapped;
    if (end > alignedEnd) munmap(reinterpret_cast<void*>(alignedEnd), end - alignedEnd);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(aligned), mapped, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

// The video drivers that can show a window here, for SDL_HINT_VIDEODRIVER: the user's own choice
// (SDL_VIDEODRIVER), else the desktop's, from its variables. Empty: there is no display. SDL's
// fallbacks (offscreen, dummy) open windows nobody sees, so they are used only when named.
// `where` says what was tried, for the line that reports a failure.
std::string WindowDrivers(std::string& where)
{
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver) {
        const std::string named(driver);
        if (named == "dummy" || named == "offscreen") return {};
        where = "SDL_VIDEODRIVER=" + named;
        return named;
    }
    std::string drivers;
    if (x && *x) {
        drivers = "x11";
        where = std::string("DISPLAY=") + x;
    }
    if (wayland && *wayland) {
        drivers += drivers.empty() ? "wayland" : ",wayland";
        where += (where.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + wayland;
    }
    return drivers;
}
// Whether this renderer draws on the CPU: SDL's own software renderer, or OpenGL on a software
// rasteriser (llvmpipe, softpipe, swrast). Our rasteriser is faster than either.
bool DrawsOnTheCpu(SDL_Renderer* renderer, std::string& what)
{
    SDL_RendererInfo info {};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return false;
    what = info.name;
    if (info.flags & SDL_RENDERER_SOFTWARE) return true;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
    if (!name) return false;
    const std::string gl(reinterpret_cast<const char*>(name));
    what += " on " + gl;
    for (const char* soft : { "llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SWR" })
        if (gl.find(soft) != std::string::npos) return true;
    return false;
}
// What GpuMayDraw needs to know of this machine and this window.
GpuProbe ProbeGpu()
{
    GpuProbe probe;
#ifdef __EMSCRIPTEN__
    probe.renderNode = true; // the page's WebGL: the browser's GPU, or its own rasteriser
    return probe;
#endif
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    probe.renderDriverChosen = chosen && *chosen;
    const char* soft = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    probe.softwareForced = soft && *soft && std::strcmp(soft, "0") != 0 && std::strcmp(soft, "false") != 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/dev/dri", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (it->path().filename().string().starts_with("renderD") && access(it->path().c_str(), R_OK | W_OK) == 0)
            probe.renderNode = true;
    }
    if (access("/dev/nvidiactl", R_OK | W_OK) == 0) probe.renderNode = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) {
        probe.x11 = true;
        // libX11 is loaded already (SDL's X11 driver uses it). A connection of our own asks the
        // server for its extensions (SDL's header for its own would bring X11's macros in).
        using OpenDisplay = void* (*)(const char*);
        using CloseDisplay = int (*)(void*);
        using QueryExtension = int (*)(void*, const char*, int*, int*, int*);
        if (void* x11 = SDL_LoadObject("libX11.so.6")) {
            auto open = reinterpret_cast<OpenDisplay>(SDL_LoadFunction(x11, "XOpenDisplay"));
            auto close = reinterpret_cast<CloseDisplay>(SDL_LoadFunction(x11, "XCloseDisplay"));
            auto query = reinterpret_cast<QueryExtension>(SDL_LoadFunction(x11, "XQueryExtension"));
            void* display = open && close && query ? open(nullptr) : nullptr;
            int opcode = 0, event = 0, error = 0;
            for (const char* dri : { "DRI3", "DRI2" })
                if (display && query(display, dri, &opcode, &event, &error)) probe.x11Direct = true;
            if (display) close(display);
            SDL_UnloadObject(x11);
        }
    }
    return probe;
}
} // namespace

bool Display::GpuMayDraw(const GpuProbe& probe)
{
    if (probe.renderDriverChosen) return true;
    if (probe.softwareForced || !probe.renderNode) return false;
    return !probe.x11 || probe.x11Direct;
}

Display::~Display() { Close(); }

bool Display::Open(const DisplayConfig& config)
{
    Close();
    _config = config;
    if (_config.screenWidth < 1 || _config.screenHeight < 1) {
        Log::Error("Display: bad screen size " + std::to_string(_config.screenWidth) + "x"
            + std::to_string(_config.screenHeight));
        return false;
    }
    if (!config.headless) {
        bool ok = false;
        // The screensaver is the app's to keep off (its screen sleep setting), not SDL's.
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        std::string where = config.videoDriver;
        const std::string drivers = config.videoDriver.empty() ? WindowDrivers(where) : config.videoDriver;
        std::string why; // empty while there is no display at all
        if (!drivers.empty()) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
            ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
            if (!ok) why = SDL_GetError();
            SDL_ResetHint(SDL_HINT_VIDEODRIVER); // for this window only
        }
        if (ok) {
            _videoStarted = true;
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            // The screen is shrunk to fit the window: filter it (and the pictures) smoothly.
            SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
            SDL_Rect usable { 0, 0, 1280, 800 };
            SDL_GetDisplayUsableBounds(0, &usable);
            int w = 0, h = 0;
            Letterbox::FitWindow(_config.screenWidth, _config.screenHeight, usable.w, usable.h, w, h);
            _window = SDL_CreateWindow(_config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
            // Where a GPU renderer could only draw on the CPU, none is started: our own
            // rasteriser draws the window's surface from the start.
            if (_window && !config.keepSdlRenderer && !GpuMayDraw(ProbeGpu()) && SDL_GetWindowSurface(_window)) {
                _windowSurface = true;
                Log::Info("Display: no GPU to draw with here; our own rasteriser draws the window");
            } else if (_window) {
                _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
                std::string what = "no GPU renderer";
                const bool onCpu = _renderer && DrawsOnTheCpu(_renderer, what);
                if (_renderer && !onCpu) what.clear();
                _rendererDetail = what; // says where GL draws: "opengl on llvmpipe (...)"
                if (!_renderer || (onCpu && !config.keepSdlRenderer)) {
                    if (_renderer) SDL_DestroyRenderer(_renderer);
                    _renderer = nullptr;
                    if (SDL_GetWindowSurface(_window)) {
                        _windowSurface = true;
                        Log::Info("Display: " + what + " draws on the CPU; our own rasteriser draws the window");
                    } else {
                        _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
                    }
                }
            }
            if (_renderer) {
                _screen = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                    _config.screenWidth, _config.screenHeight);
            }
            ok = _window && (_windowSurface || (_renderer && _screen));
            if (!ok) {
                why = SDL_GetError();
                if (_screen) SDL_DestroyTexture(_screen);
                if (_renderer) SDL_DestroyRenderer(_renderer);
                if (_window) SDL_DestroyWindow(_window);
                _screen = nullptr;
                _renderer = nullptr;
                _window = nullptr;
                _windowSurface = false;
            }
        }
        if (!ok && drivers.empty()) Log::Info("no display: running headless");
        if (!ok && !drivers.empty()) {
            // A display that is named but does not answer (a stale DISPLAY, a server not up yet).
            Log::Info("no window could be opened on " + where + " (" + (why.empty() ? "no reason given" : why)
                + "): running headless");
        }
    }
    if ((!_window || _windowSurface) && !MakeSurface()) {
        Log::Error(std::string("Display: cannot create a software renderer: ") + SDL_GetError());
        Close();
        return false;
    }
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    UpdateMapping();
    return true;
}

bool Display::MakeSurface()
{
    const size_t pitch = static_cast<size_t>(_config.screenWidth) * 4;
    const size_t bytes = pitch * static_cast<size_t>(_config.screenHeight);
    if (pitch <= 0x7fffffff / 4 && bytes / pitch == static_cast<size_t>(_config.screenHeight))
        _pixels = MapScreen(bytes, _pixelBytes);
#ifdef MADV_POPULATE_WRITE
    // The first touch of the screen's pages (the kernel zeroing them, and at times compacting
    // memory for huge pages) cost the first frame up to 20 ms: a worker faults them in while
    // the first scene loads. Populating keeps what is in a page, so drawing may begin at once.
    if (_pixels && WorkerThreads::Available) {
        _populate = std::thread([pixels = _pixels, bytes = _pixelBytes] {
            Trace::Scope span("populate screen", "job");
            madvise(pixels, bytes, MADV_POPULATE_WRITE);
        });
    }
#endif
    _surface = _pixels
        ? SDL_CreateRGBSurfaceWithFormatFrom(
            _pixels, _config.screenWidth, _config.screenHeight, 32, static_cast<int>(pitch), SDL_PIXELFORMAT_ARGB8888)
        : SDL_CreateRGBSurfaceWithFormat(0, _config.screenWidth, _config.screenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    _renderer = _surface ? SDL_CreateSoftwareRenderer(_surface) : nullptr;
    return _renderer != nullptr;
}

void Display::FreeSurface()
{
    if (_scaled) SDL_FreeSurface(_scaled);
    _scaled = nullptr;
    if (_renderer) SDL_DestroyRenderer(_renderer);
    _renderer = nullptr;
    if (_surface) SDL_FreeSurface(_surface);
    _surface = nullptr;
    if (_populate.joinable()) _populate.join();
    if (_pixels) munmap(_pixels, _pixelBytes);
    _pixels = nullptr;
    _pixelBytes = 0;
}

bool Display::ResizeScreen(int width, int height)
{
    if (width < 1 || height < 1 || (!_renderer && !_window)) return false;
    if (width == _config.screenWidth && height == _config.screenHeight) return true;
    const int oldWidth = _config.screenWidth, oldHeight = _config.screenHeight;
    _config.screenWidth = width;
    _config.screenHeight = height;
    bool ok = false;
    if (_window && !_windowSurface) {
        // A GPU window: a screen texture of the new size, the renderer kept.
        SDL_Texture* screen
            = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
        if (screen) {
            if (SDL_GetRenderTarget(_renderer) == _screen) SDL_SetRenderTarget(_renderer, nullptr);
            SDL_DestroyTexture(_screen);
            _screen = screen;
            ok = true;
        }
    } else {
        // Our own surface: made again at the new size, with a software renderer of its own.
        FreeSurface();
        ok = MakeSurface();
        if (!ok) {
            FreeSurface(); // whatever part of it was made
            _config.screenWidth = oldWidth;
            _config.screenHeight = oldHeight;
            if (!MakeSurface()) {
                Log::Error(std::string("Display: the screen is lost: ") + SDL_GetError());
                return false;
            }
        }
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    }
    if (!ok) {
        _config.screenWidth = oldWidth;
        _config.screenHeight = oldHeight;
        Log::Error("Display: cannot make a screen of " + std::to_string(width) + "x" + std::to_string(height) + ": "
            + SDL_GetError());
    }
    if (ok && _window) {
        // The window takes the new shape, as a phone turned in the hand would.
        SDL_Rect usable { 0, 0, 1280, 800 };
        SDL_GetDisplayUsableBounds(0, &usable);
        int w = 0, h = 0;
        Letterbox::FitWindow(width, height, usable.w, usable.h, w, h);
        SDL_SetWindowSize(_window, w, h);
    }
    _presentAll = true;
    UpdateMapping();
    return ok;
}

void Display::Close()
{
    if (_scaled) SDL_FreeSurface(_scaled);
    _scaled = nullptr;
    _windowSurface = false;
    _presentAll = true;
    _rendererDetail.clear();
    if (_iconJob.valid()) {
        IconResult late = _iconJob.get(); // not wanted any more
        if (late.icon) SDL_FreeSurface(late.icon);
    }
    if (_screen) SDL_DestroyTexture(_screen);
    if (_renderer) SDL_DestroyRenderer(_renderer);
    if (_window) SDL_DestroyWindow(_window);
    if (_surface) SDL_FreeSurface(_surface);
    if (_populate.joinable()) _populate.join();
    if (_pixels) munmap(_pixels, _pixelBytes);
    _pixels = nullptr;
    _pixelBytes = 0;
    _screen = nullptr;
    _renderer = nullptr;
    _window = nullptr;
    _surface = nullptr;
    if (_videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    _videoStarted = false;
    _icon.clear();
}

Display::IconResult Display::MakeIcon(const std::filesystem::path& file)
{
    constexpr std::uintmax_t MaxIconBytes = 8u << 20; // the app icon is a few kilobytes
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size > MaxIconBytes)
        return { nullptr, "Display: no window icon at '" + file.string() + "'" + (ec ? "" : " (too large)") };
    std::string reason;
    SDL_Surface* picture = TextureDecoder::DecodeFile(file, MaxIconBytes, reason);
    if (!picture)
        return { nullptr, "Display: the window icon '" + file.string() + "' is not a readable picture: " + reason };
    // Window managers show icons of up to 128 pixels: the 512-pixel app icon goes smoothly scaled
    // to that, a sixteenth of the window property it would otherwise be.
    constexpr int Side = 128;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(picture);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, Side, Side, 32, SDL_PIXELFORMAT_ARGB8888);
    const bool scaled = argb && icon && SDL_SoftStretchLinear(argb, nullptr, icon, nullptr) == 0;
    IconResult result;
    if (!scaled) result.error = "Display: the window icon '" + file.string() + "' cannot be scaled: " + SDL_GetError();
    if (argb) SDL_FreeSurface(argb);
    if (scaled) {
        result.icon = icon;
    } else if (icon) {
        SDL_FreeSurface(icon);
    }
    return result;
}

bool Display::SetIcon(const std::filesystem::path& file)
{
    if (!_window) return false;
    StartIcon(file);
    return StepIcon(true);
}

void Display::StartIcon(const std::filesystem::path& file)
{
    if (!_window) return;
    StepIcon(true); // one at a time
    _iconFile = file;
    // Without threads of its own (the web build) the icon is made when it is asked for.
    const auto launch = WorkerThreads::Available ? std::launch::async : std::launch::deferred;
    _iconJob = std::async(launch, [file] {
        IconResult result;
        {
            Trace::Scope span("window icon", "job");
            result = MakeIcon(file);
        }
        if (WorkerThreads::Available) SDL_TLSCleanup(); // SDL's per-thread error text, before the thread ends
        return result;
    });
}

bool Display::StepIcon(bool wait)
{
    if (!_iconJob.valid()) return false;
    if (!wait && _iconJob.wait_for(std::chrono::seconds(0)) == std::future_status::timeout) return false;
    IconResult result = _iconJob.get();
    if (!result.icon) {
        Log::Error(result.error);
        return false;
    }
    if (_window) SDL_SetWindowIcon(_window, result.icon); // SDL keeps its own copy
    SDL_FreeSurface(result.icon);
    if (!_window) return false;
    _icon = _iconFile;
    return true;
}

std::string Display::RendererName() const
{
    if (_windowSurface) return "own software";
    if (_window && !_rendererDetail.empty() && _rendererDetail.find(" on ") != std::string::npos)
        return _rendererDetail;
    SDL_RendererInfo info {};
    if (!_renderer || SDL_GetRendererInfo(_renderer, &info) != 0) return "none";
    return info.name ? info.name : "unknown";
}

void Display::SelectScreen()
{
    if (!_renderer) return;
    if (_screen) SDL_SetRenderTarget(_renderer, _screen);
    SDL_RenderSetViewport(_renderer, nullptr);
}

void Display::BeginFrame(Color clear)
{
    if (!_renderer) return;
    SelectScreen();
    auto c = [](float v) { return static_cast<Uint8>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.0f + 0.5f); };
    SDL_SetRenderDrawColor(_renderer, c(clear.r), c(clear.g), c(clear.b), c(clear.a));
    SDL_RenderClear(_renderer);
}

void Display::Present(bool unchanged)
{
    if (!_renderer || !_window) return;
    if (_windowSurface) {
        PresentToSurface(unchanged);
        return;
    }
    // The window still shows this screen unless it was resized or uncovered since.
    if (unchanged && !_presentAll) return;
    _presentAll = false;
    SDL_SetRenderTarget(_renderer, nullptr);
    UpdateMapping();
    SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
    SDL_RenderClear(_renderer);
    const Rect v = _letterbox.Viewport();
    SDL_Rect dst { static_cast<int>(v.x), static_cast<int>(v.y), static_cast<int>(v.width),
        static_cast<int>(v.height) };
    SDL_RenderCopy(_renderer, _screen, nullptr, &dst);
    SDL_RenderPresent(_renderer);
    SDL_SetRenderTarget(_renderer, _screen);
}

void Display::PresentToSurface(bool unchanged)
{
    SDL_Surface* window = SDL_GetWindowSurface(_window); // a new one after a resize
    if (!window || !_surface) return;
    if (window->w != _windowPixelWidth || window->h != _windowPixelHeight) UpdateMapping();
    if (unchanged && !_presentAll) return; // the window still shows this screen: nothing to do
    const Rect v = _letterbox.Viewport();
    SDL_Rect dst { static_cast<int>(v.x), static_cast<int>(v.y), static_cast<int>(v.width),
        static_cast<int>(v.height) };
    if (dst.w < 1 || dst.h < 1) return;
    if (_presentAll) SDL_FillRect(window, nullptr, SDL_MapRGB(window->format, 0, 0, 0));
    if (dst.w == _surface->w && dst.h == _surface->h) {
        // The window shows the screen pixel for pixel (the web page's canvas): no stretch,
        // one converting copy straight from the screen.
        SDL_BlendMode mode = SDL_BLENDMODE_NONE;
        SDL_GetSurfaceBlendMode(_surface, &mode);
        SDL_SetSurfaceBlendMode(_surface, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(_surface, nullptr, window, &dst);
        SDL_SetSurfaceBlendMode(_surface, mode);
    } else {
        if (!_scaled || _scaled->w != dst.w || _scaled->h != dst.h) {
            if (_scaled) SDL_FreeSurface(_scaled);
            _scaled = SDL_CreateRGBSurfaceWithFormat(0, dst.w, dst.h, 32, SDL_PIXELFORMAT_ARGB8888);
            if (!_scaled) return;
        }
        // Bilinear to the window's size in the screen's format, then one converting copy.
        if (SDL_SoftStretchLinear(_surface, nullptr, _scaled, nullptr) != 0)
            SDL_BlitScaled(_surface, nullptr, _scaled, nullptr);
        SDL_SetSurfaceBlendMode(_scaled, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(_scaled, nullptr, window, &dst);
    }
    if (_presentAll) {
        SDL_UpdateWindowSurface(_window);
    } else {
        SDL_UpdateWindowSurfaceRects(_window, &dst, 1);
    }
    _presentAll = false;
}

void Display::UpdateMapping()
{
    int w = _config.screenWidth, h = _config.screenHeight;
    if (_windowSurface) {
        SDL_GetWindowSizeInPixels(_window, &w, &h);
        _windowPixelWidth = std::max(w, 1);
        _windowPixelHeight = std::max(h, 1);
        _letterbox = Letterbox(_config.screenWidth, _config.screenHeight, w, h);
        _presentAll = true;
        return;
    }
    if (_window) {
        // The renderer's output size is that of its target, which is the screen texture while a
        // frame is drawn: ask with the window as the target.
        SDL_Texture* target = SDL_GetRenderTarget(_renderer);
        if (target) SDL_SetRenderTarget(_renderer, nullptr);
        SDL_GetRendererOutputSize(_renderer, &w, &h);
        if (target) SDL_SetRenderTarget(_renderer, target);
    }
    if (w != _windowPixelWidth || h != _windowPixelHeight) _presentAll = true;
    _windowPixelWidth = std::max(w, 1);
    _windowPixelHeight = std::max(h, 1);
    _letterbox = Letterbox(_config.screenWidth, _config.screenHeight, w, h);
}

Vec2 Display::WindowPointToScreen(int x, int y) const
{
    int ww = 1, wh = 1;
    if (_window) SDL_GetWindowSize(_window, &ww, &wh);
    const Vec2 pixels { x * static_cast<float>(_windowPixelWidth) / std::max(ww, 1),
        y * static_cast<float>(_windowPixelHeight) / std::max(wh, 1) };
    return _letterbox.WindowToScreen(pixels);
}

} // namespace quill
