// The minimal SDL2 program the start-up figures are measured against: SDL, a software
// renderer on a surface, one font, ten PNG pictures and one frame. The start-up benchmark runs it
// inside its own process and, built alone (SDL only), as a process of its own.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <filesystem>
#include <string>
#include <vector>

// Up to ten PNG pictures of a folder.
inline std::vector<std::string> MinimalProgramPictures(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == ".png" && files.size() < 10) files.push_back(e.path().string());
    return files;
}

// Starts SDL, draws the one frame, calls drawn() once it is flushed, then tears everything down.
template <class Drawn> void RunMinimalSdlProgram(const std::vector<std::string>& pictures, Drawn drawn)
{
    SDL_Init(SDL_INIT_EVENTS);
    TTF_Init();
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, 1080, 1920, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(screen);
    TTF_Font* font = TTF_OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 48);
    std::vector<SDL_Texture*> textures;
    for (const std::string& f : pictures) {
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
    drawn();
    if (textTexture) SDL_DestroyTexture(textTexture);
    if (text) SDL_FreeSurface(text);
    for (SDL_Texture* t : textures)
        SDL_DestroyTexture(t);
    if (font) TTF_CloseFont(font);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(screen);
    TTF_Quit();
    SDL_Quit();
}
