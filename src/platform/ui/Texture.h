// Pictures loaded from PNG files (libpng) into surfaces the renderer turns into its own
// textures. A texture is readable (its texels can be asked for) only when its settings say so,
// as on a phone where pixel reads need the picture kept in memory.
#pragma once

#include "platform/ui/TextureDecoder.h"

#include <SDL.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quill {

class Texture {
public:
    // "images/button" is assets/images/button.png; an optional assets/images/button.json holds
    // its settings ({"readable": true}). Loaded once and shared. Missing or broken: none and one
    // error line naming the file.
    static std::shared_ptr<Texture> Load(std::string_view resourcePath);
    // The same, but a failure is described in `error` instead of logged.
    static std::shared_ptr<Texture> Load(std::string_view resourcePath, std::string& error);
    // The same for readers of many pictures (scene files): the size is known at once, the pixels
    // of a PNG file decode on a worker thread. Finish() says whether they came; the first use of
    // the pixels waits for them.
    static std::shared_ptr<Texture> StartLoad(std::string_view resourcePath, std::string& error);
    // The same for a scene's pictures, most of which its first frame does not draw: the size is
    // known and the file's chunks are checked at once (a damaged or cut-off file fails here);
    // the pixels decode at their first use, or on a worker after DecodeInBackground().
    static std::shared_ptr<Texture> LoadWhenUsed(std::string_view resourcePath, std::string& error);
    // Takes ownership of the surface (converted to RGBA bytes); null when the surface is null.
    static std::shared_ptr<Texture> FromSurface(SDL_Surface* surface, std::string name, bool readable);
    static void ClearCache();

    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Waits for pixels still decoding. False, with the error Load would have given, when they
    // did not come: the texture is then empty (0 x 0, no surface) and no longer cached.
    bool Finish(std::string& error);
    bool Decoding() const { return _decoding != nullptr; }
    void DecodeInBackground() const; // pixels waiting for their first use go to a worker now
    bool Queued() const { return _queued; } // sent to a worker and not taken in yet
    bool Settled() const; // the pixels came or failed: Finish will not wait
    // A scene's check of its pictures: one that nothing has asked for yet is checked on a worker
    // a row at a time, keeping no pixels; one already on its way is decoded as before.
    void CheckInBackground() const;
    bool CheckSettled() const;
    bool FinishCheck(std::string& error) const; // false: the pixels fail, with Finish's error
    // True once, for the first who asks after the pixels failed, unless a use of the pixels has
    // logged the failure already: so that a failure is reported once.
    bool ClaimFailureReport() const;

    const std::string& Name() const { return _name; }
    int Width() const { return _width; }
    int Height() const { return _height; }
    SDL_Surface* Surface() const // SDL_PIXELFORMAT_RGBA32, rows top down; waits for a decoding texture
    {
        if (_decoding) AwaitPixels(nullptr);
        return _surface;
    }
    std::uint64_t Id() const { return _id; } // unique for the run
    unsigned Generation() const { return _generation; } // changes when the pixels change

    bool Readable() const // waits for a decoding texture: its settings are read with its pixels
    {
        if (_decoding) AwaitPixels(nullptr);
        return _readable;
    }
    void SetReadable(bool readable)
    {
        if (_decoding) AwaitPixels(nullptr);
        _readable = readable;
    }
    // Memory: a scene's pictures keep their file's bytes, so their pixels can be let go while
    // nothing draws them and decoded again when something does (Surface() waits for them then,
    // DecodeInBackground() sends them to a worker first).
    void MarkUsed(long long frame) const { _lastUse = frame; } // drawn at this frame
    bool Used() const { return _lastUse >= 0; } // drawn at some frame
    bool ReleasePixels() const; // false: kept (still decoding, readable, changed, or no file bytes)
    // Lets go of the pixels of cached pictures unused for `idleFrames` frames, the least lately
    // used first, until the decoded pictures fit `budgetBytes`. Returns the bytes let go.
    static std::size_t ReleaseUnused(std::size_t budgetBytes, long long frame, long long idleFrames);
    static std::size_t DecodedBytes(); // of the cached pictures whose pixels are in memory
    // Pictures sent to the decoders that nothing holds any more but the cache (those of a scene
    // replaced before it drew a frame) drop their decode, done or not, and wait again for a
    // first use. Returns how many did.
    static std::size_t DropUnheldDecodes();

    // Alpha 0..1 of texel (x, y), y counted from the bottom row. None when the texture is not
    // readable; 0 outside the texture.
    std::optional<float> TexelAlpha(int x, int y) const;
    void SetTexel(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a); // same rows

private:
    Texture() = default;
    enum class Decode { Now, OnWorker, WhenUsed };
    static std::shared_ptr<Texture> Load(std::string_view resourcePath, std::string& error, Decode decode);
    static std::shared_ptr<Texture> Make(SDL_Surface* rgba, std::string name, bool readable);
    bool AwaitPixels(std::string* error) const; // no error wanted: a failure is logged
    void Fail(const std::string& message, std::string* error) const; // empty and uncached from now on

    std::string _name;
    mutable SDL_Surface* _surface = nullptr;
    mutable std::shared_ptr<TextureDecoder::Job> _decoding; // pixels still on their way
    mutable std::shared_ptr<TextureDecoder::Job> _checking; // a check of pixels nothing has asked for
    mutable bool _queued = false; // the pixels on their way were sent to the workers
    std::string _file; // decoded later: the file, for its settings and errors
    std::string _packed; // decoded later: the file's bytes, to decode them again after a release
    mutable long long _lastUse = -1; // the frame that drew it last; -1: none yet
    mutable std::string _failure; // decoded later: why the pixels did not come
    mutable int _width = 0;
    mutable int _height = 0;
    std::uint64_t _id = 0;
    unsigned _generation = 1;
    mutable bool _readable = false;
    mutable bool _failureReported = false;
};

} // namespace quill
