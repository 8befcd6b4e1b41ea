// Start-up to the first drawn frame, headless: the host (SDL, software renderer, prefs store,
// engine, the gallery scene with its pictures and fonts, one frame) next to a minimal SDL2
// program (software renderer, one font, ten PNG pictures, one frame) in the same run.
// Goals: within 1.5x of the minimal program, and under 100 ms.
#include "host/HostApp.h"
#include "platform/log/Log.h"
#include "platform/ui/Font.h"
#include "platform/ui/Texture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace quill;

namespace {
double g_host = 0, g_minimal = 0;
double g_hostFirst = 0, g_minimalFirst = 0; // first rounds; the host's is the process's very first

double Ms(std::chrono::steady_clock::time_point begin)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}
}

static void BM_HostStartupToFirstFrame(benchmark::State& state)
{
    Log::SetEchoToStderr(false);
    HostOptions options;
    options.headless = true;
    options.seed = 1;
    options.dataDir = (std::filesystem::temp_directory_path() / "quill_bench_startup").string();
    double total = 0;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        {
            HostApp app;
            if (!app.Start(options)) state.SkipWithError("the host did not start");
            app.StepFrame(1.0f / 60.0f);
            const double ms = Ms(begin);
            if (total == 0) g_hostFirst = ms;
            total += ms;
            app.Stop();
        }
        // Cold again for the next round: fonts and pictures are loaded anew.
        Font::Shutdown();
        Texture::ClearCache();
    }
    g_host = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HostStartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

static void BM_MinimalSdlProgram(benchmark::State& state)
{
    const std::string images = std::string(QUILL_SOURCE_ASSETS) + "/images/";
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(images))
        if (e.path().extension() == ".png" && files.size() < 10) files.push_back(e.path().string());
    double total = 0;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        SDL_Init(SDL_INIT_EVENTS);
        TTF_Init();
        SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, 1080, 1920, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(screen);
        TTF_Font* font = TTF_OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 48);
        std::vector<SDL_Texture*> textures;
        for (const std::string& f : files) {
            SDL_Surface* s = IMG_Load(f.c_str());
            if (!s) continue;
            textures.push_back(SDL_CreateTextureFromSurface(r, s));
            SDL_FreeSurface(s);
        }
        SDL_Color white { 255, 255, 255, 255 };
        SDL_Surface* text = font ? TTF_RenderUTF8_Blended(font, "Widget gallery", white) : nullptr;
        SDL_Texture* textTexture = text ? SDL_CreateTextureFromSurface(r, text) : nullptr;
        SDL_SetRenderDrawColor(r, 30, 36, 48, 255);
        SDL_RenderClear(r);
        float x = 20;
        for (SDL_Texture* t : textures) {
            SDL_FRect d { x, 200, 96, 96 };
            SDL_RenderCopyF(r, t, nullptr, &d);
            x += 100;
        }
        if (textTexture) {
            SDL_FRect d { 100, 60, static_cast<float>(text->w), static_cast<float>(text->h) };
            SDL_RenderCopyF(r, textTexture, nullptr, &d);
        }
        SDL_RenderFlush(r);
        const double ms = Ms(begin);
        if (total == 0) g_minimalFirst = ms;
        total += ms;
        if (textTexture) SDL_DestroyTexture(textTexture);
        if (text) SDL_FreeSurface(text);
        for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
        if (font) TTF_CloseFont(font);
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(screen);
        TTF_Quit();
        SDL_Quit();
    }
    g_minimal = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MinimalSdlProgram)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_host > 0 && g_minimal > 0) {
        std::printf("start-up to the first frame %.2f ms, minimal SDL2 program %.2f ms: %.2fx (goal: within 1.5x, under 100 ms)\n",
            g_host, g_minimal, g_host / g_minimal);
        std::printf("first round: start-up %.2f ms (cold process), minimal SDL2 program %.2f ms (after the host's rounds)\n", g_hostFirst, g_minimalFirst);
    }
    benchmark::Shutdown();
    return 0;
}
