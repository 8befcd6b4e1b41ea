// PNG loading through libpng (at once, or on a decoding thread for scene files), texture
// settings from an optional JSON file beside the picture, and a cache by resource path.
#include "platform/ui/Texture.h"

#include "platform/log/Log.h"
#include "platform/log/Trace.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Redraw.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <json/json.h>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

namespace quill {

namespace {

// The map the loads fill, Fail() erases from, and the memory methods walk. It holds a strong
// reference to each texture, so a use count of 1 means nothing but the cache keeps it. The
// transparent std::less<> lets a string_view be looked up without building a string. It has no
// lock: the decoding threads touch only their jobs, so the methods that use the map must not run
// at the same time as each other.
std::map<std::string, std::shared_ptr<Texture>, std::less<>>& Cache()
{
    static std::map<std::string, std::shared_ptr<Texture>, std::less<>> cache;
    return cache;
}

std::uint64_t NextId()
{
    // Starts at 1, so an id never equals 0, the value the field has before one is given.
    static std::atomic<std::uint64_t> next { 1 };
    return next++;
}

// Reads {"readable": bool} from the settings file; anything else in it is an error line.
bool ReadSettings(const std::filesystem::path& file)
{
    auto text = Resources::ReadFile(file);
    if (!text) return false;
    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string errors;
    std::istringstream in(*text);
    if (!Json::parseFromStream(builder, in, &root, &errors) || !root.isObject()) {
        Log::Error("Texture: settings '" + file.string() + "' are not a JSON object: " + errors);
        return false;
    }
    // An unknown key is reported but does not void the file: a valid "readable" beside it still
    // counts.
    for (const auto& key : root.getMemberNames())
        if (key != "readable") Log::Error("Texture: settings '" + file.string() + "': unknown key \"" + key + "\"");
    const Json::Value& readable = root["readable"];
    if (!readable.isNull() && !readable.isBool()) {
        Log::Error("Texture: settings '" + file.string() + "': \"readable\" must be true or false");
        return false;
    }
    // A missing key gives a null value, which reads as false.
    return readable.asBool();
}

// The surface in RGBA bytes: the same one, or a converted copy (the original is freed either way).
SDL_Surface* ToRgba(SDL_Surface* surface, const std::string& name, std::string& error)
{
    if (surface->format->format == SDL_PIXELFORMAT_RGBA32) return surface;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (!rgba) error = "Texture: cannot convert '" + name + "' to RGBA: " + SDL_GetError();
    return rgba;
}

bool HasSettings(const std::filesystem::path& picture, std::filesystem::path& settings)
{
    settings = picture;
    settings.replace_extension(".json");
    return std::filesystem::exists(settings);
}

} // namespace

std::shared_ptr<Texture> Texture::Load(std::string_view resourcePath)
{
    std::string error;
    auto texture = Load(resourcePath, error);
    if (!texture) Log::Error(error);
    return texture;
}

std::shared_ptr<Texture> Texture::Load(std::string_view resourcePath, std::string& error)
{
    return Load(resourcePath, error, Decode::Now);
}

std::shared_ptr<Texture> Texture::StartLoad(std::string_view resourcePath, std::string& error)
{
    return Load(resourcePath, error, Decode::OnWorker);
}

std::shared_ptr<Texture> Texture::LoadWhenUsed(std::string_view resourcePath, std::string& error)
{
    return Load(resourcePath, error, Decode::WhenUsed);
}

// All the loads end here. A cached texture is returned first; otherwise the file is read and its
// header's size checked, then the pixels are either left to a job or decoded on the spot. A
// failure returns before the texture enters the cache, so the next load tries the file again.
std::shared_ptr<Texture> Texture::Load(std::string_view resourcePath, std::string& error, Decode decode)
{
    const bool decodeLater = decode != Decode::Now;
    auto& cache = Cache();
    if (auto it = cache.find(resourcePath); it != cache.end()) {
        // A copy, not a reference into the map: a failing Finish() erases the entry `it` points
        // to.
        std::shared_ptr<Texture> cached = it->second;
        // Only a caller that wants the pixels now waits for them; the deferred loads hand back a
        // texture that may still be decoding.
        if (!decodeLater && cached->Decoding() && !cached->Finish(error)) return nullptr;
        return cached;
    }
    auto file = Resources::Find(resourcePath, { ".png" });
    if (!file) {
        error = "Texture: no picture at '" + std::string(resourcePath) + "' (looked for "
            + (Resources::Root() / (std::string(resourcePath) + ".png")).string() + ")";
        return nullptr;
    }
    // The file is read once and decoded from memory.
    std::string why;
    std::optional<std::string> bytes = Resources::ReadFile(*file, Resources::MaxFileBytes, &why);
    if (!bytes) {
        error = "Texture: cannot read '" + file->string() + "': cannot read the file: " + why;
        return nullptr;
    }
    int width = 0, height = 0;
    std::string reason;
    // An oversized picture is refused from its header, before memory for its pixels is taken. If
    // the header cannot be read, the code goes on to Decode() below, which supplies the reason.
    if (TextureDecoder::ReadPngSize(*bytes, width, height) && !TextureDecoder::WithinLimits(width, height, reason)) {
        error = "Texture: cannot read '" + file->string() + "': " + reason;
        return nullptr;
    }
    if (decodeLater && TextureDecoder::ReadPngSize(*bytes, width, height)) {
        // The pixels may not be decoded until much later, so the chunk structure and checksums are
        // tested while the load can still fail.
        if (decode == Decode::WhenUsed && !TextureDecoder::CheckPngChunks(*bytes, reason)) {
            error = "Texture: cannot read '" + file->string() + "': " + reason;
            return nullptr;
        }
        std::shared_ptr<Texture> t(new Texture());
        t->_name = std::string(resourcePath);
        t->_file = file->string();
        t->_width = width;
        t->_height = height;
        t->_id = NextId();
        // Must copy before the next statement moves the bytes into the job.
        if (decode == Decode::WhenUsed) t->_packed = *bytes; // a scene's pictures may be let go and come again
        // Hold() only makes the job, which waits for a first use or DecodeInBackground(); Start()
        // also queues it for the workers.
        t->_decoding = decode == Decode::WhenUsed ? TextureDecoder::Hold(std::move(*bytes))
                                                  : TextureDecoder::Start(std::move(*bytes));
        // Cached before its pixels exist, so later loads of the path share this one decode. If it
        // fails, Fail() takes the entry out again.
        cache.emplace(t->_name, t);
        return t;
    }
    SDL_Surface* loaded = TextureDecoder::Decode(*bytes, reason);
    if (!loaded) {
        error = "Texture: cannot read '" + file->string() + "': " + reason;
        return nullptr;
    }
    SDL_Surface* rgba = ToRgba(loaded, std::string(resourcePath), error);
    if (!rgba) return nullptr;
    std::filesystem::path settings;
    const bool readable = HasSettings(*file, settings) && ReadSettings(settings);
    auto texture = Make(rgba, std::string(resourcePath), readable);
    cache.emplace(std::string(resourcePath), texture);
    return texture;
}

std::shared_ptr<Texture> Texture::FromSurface(SDL_Surface* surface, std::string name, bool readable)
{
    if (!surface) return nullptr;
    std::string error;
    SDL_Surface* rgba = ToRgba(surface, name, error);
    if (!rgba) {
        Log::Error(error);
        return nullptr;
    }
    return Make(rgba, std::move(name), readable);
}

// Takes ownership of `rgba`, which must not be null and must already be in RGBA32. `_packed` stays
// empty, so ReleasePixels() refuses such a texture: there would be nothing to decode it from
// again.
std::shared_ptr<Texture> Texture::Make(SDL_Surface* rgba, std::string name, bool readable)
{
    std::shared_ptr<Texture> t(new Texture());
    t->_name = std::move(name);
    t->_surface = rgba;
    t->_width = rgba->w;
    t->_height = rgba->h;
    t->_id = NextId();
    t->_readable = readable;
    return t;
}

bool Texture::Finish(std::string& error) { return AwaitPixels(&error); }

// May be called repeatedly, as the queue ignores a job already queued or taken. Without worker
// threads nothing is queued, and the decoding happens when Settled() is asked.
void Texture::DecodeInBackground() const
{
    if (!_decoding) return;
    _queued = true;
    TextureDecoder::Queue(_decoding);
}

// More than a query when there are no workers: Done() may then decode the picture in this call, at
// most two jobs a frame, so polling each frame is what moves the work along.
bool Texture::Settled() const { return !_decoding || TextureDecoder::Done(*_decoding); }

bool Texture::ClaimFailureReport() const
{
    // No surface and no job means the pixels failed; a texture whose pixels were released has a
    // job again.
    if (_surface || _decoding || _failureReported) return false;
    _failureReported = true;
    return true;
}

// Turns the pending job into a surface, or into a stored failure. It is const, working on mutable
// fields, because plain getters such as Surface() call it. Once the job is gone, later calls only
// repeat the outcome.
bool Texture::AwaitPixels(std::string* error) const
{
    if (!_decoding) {
        if (!_surface && error) *error = _failure;
        return _surface != nullptr;
    }
    std::string reason;
    Trace::Phase phase("draw: wait for picture"); // its decode, here or on a worker
    // Decodes on this thread if no worker has taken the job yet, and otherwise waits for that
    // worker.
    SDL_Surface* decoded = TextureDecoder::Finish(*_decoding, reason);
    _decoding.reset();
    std::string message;
    if (!decoded) {
        message = "Texture: cannot read '" + _file + "': " + reason;
    } else if (decoded->w != _width || decoded->h != _height) {
        SDL_FreeSurface(decoded);
        message = "Texture: cannot read '" + _file + "': the picture is not the size its header gives";
    } else {
        _surface = ToRgba(decoded, _name, message);
    }
    if (_surface) {
        std::filesystem::path settings;
        // Read here because the deferred loads skip the settings; until now `_readable` had its
        // default.
        _readable = HasSettings(_file, settings) && ReadSettings(settings);
        return true;
    }
    Fail(message, error);
    return false;
}

void Texture::Fail(const std::string& message, std::string* error) const
{
    _width = _height = 0;
    // Not cached any more: the next load of the path reads the file again, as after any failure.
    auto& cache = Cache();
    // The pointer is compared because, after ClearCache(), the path may have been loaded anew:
    // that other texture must stay cached.
    if (auto it = cache.find(_name); it != cache.end() && it->second.get() == this) {
        std::shared_ptr<Texture> keep = it->second; // erasing must not end this texture's life here
        cache.erase(it);
    }
    _failure = message;
    // Either the caller gets the message and reports it, or it is logged here and marked, so
    // ClaimFailureReport() does not have it reported again.
    if (error) {
        *error = message;
    } else {
        Log::Error(message);
        _failureReported = true;
    }
}

void Texture::CheckInBackground() const
{
    // The cheap check needs the file's bytes and a picture neither queued nor drawn. Otherwise a
    // full decode is wanted anyway, and its result serves as the check.
    if (_decoding && !_queued && !_packed.empty() && !Used()) {
        _checking = TextureDecoder::StartCheck(_packed);
    } else {
        DecodeInBackground();
    }
}

bool Texture::CheckSettled() const { return _checking ? TextureDecoder::Done(*_checking) : Settled(); }

bool Texture::FinishCheck(std::string& error) const
{
    if (!_checking) return AwaitPixels(&error);
    const std::shared_ptr<TextureDecoder::Job> check = std::move(_checking);
    _checking.reset();
    std::string reason;
    if (TextureDecoder::FinishCheck(*check, reason)) return true;
    // The texture may have been drawn between the start of the check and now, so the state of its
    // own decode is looked at before the check's failure is applied.
    if (_surface) return true; // drawn meanwhile: its own decode came through
    if (!_decoding) { // drawn meanwhile, and its decode failed as the check did
        error = _failure;
        return false;
    }
    // The decode would fail on the same bytes. The queue holds jobs weakly, so one still waiting
    // there is skipped.
    _decoding.reset();
    Fail("Texture: cannot read '" + _file + "': " + reason, &error);
    return false;
}

void Texture::ClearCache() { Cache().clear(); }

bool Texture::ReleasePixels() const
{
    // Pixels go only if decoding `_packed` would bring back the same ones. A generation other than
    // 1 means SetTexel() changed them, and those changes would be lost.
    if (!_surface || _decoding || _readable || _packed.empty() || _generation != 1) return false;
    SDL_FreeSurface(_surface);
    _surface = nullptr;
    // The size is kept, so layout goes on unchanged while the pixels are away.
    _decoding = TextureDecoder::Hold(_packed); // the same bytes: the same pixels when they come again
    _queued = false;
    return true;
}

std::size_t Texture::DecodedBytes()
{
    std::size_t bytes = 0;
    // Looks at `_surface` directly, since Surface() would wait for every pending decode. A 256x128
    // picture with a pitch of 1024 counts 131072 bytes.
    for (const auto& [name, t] : Cache())
        if (t->_surface) bytes += static_cast<std::size_t>(t->_surface->pitch) * t->_surface->h;
    return bytes;
}

std::size_t Texture::DropUnheldDecodes()
{
    std::size_t dropped = 0;
    for (const auto& [name, t] : Cache()) {
        // Passes over textures someone else holds, those not sent to a worker, and those without
        // file bytes to start a new job from.
        if (t.use_count() != 1 || !t->_decoding || !t->_queued || t->_packed.empty()) continue;
        t->_decoding = TextureDecoder::Hold(t->_packed); // a worker still on the old job frees it
        t->_queued = false;
        ++dropped;
    }
    return dropped;
}

std::size_t Texture::ReleaseUnused(std::size_t budgetBytes, long long frame, long long idleFrames)
{
    std::size_t decoded = DecodedBytes();
    if (decoded <= budgetBytes) return 0;
    std::vector<const Texture*> idle;
    // With frame 100 and idleFrames 30, pictures last drawn at frame 70 or earlier qualify. Never
    // drawn ones have -1 and so sort first.
    for (const auto& [name, t] : Cache())
        if (t->_surface && !t->_decoding && t->_lastUse <= frame - idleFrames) idle.push_back(t.get());
    std::sort(idle.begin(), idle.end(), [](const Texture* a, const Texture* b) { return a->_lastUse < b->_lastUse; });
    std::size_t released = 0;
    for (const Texture* t : idle) {
        // With 14 MB decoded, a budget of 8 MB and idle pictures of 4 MB each, two go (14, 10, 6)
        // and 8 MB is returned.
        if (decoded <= budgetBytes) break;
        // Measured before the release, which clears `_surface`.
        const std::size_t bytes = static_cast<std::size_t>(t->_surface->pitch) * t->_surface->h;
        if (!t->ReleasePixels()) continue;
        decoded -= bytes;
        released += bytes;
    }
    return released;
}

Texture::~Texture()
{
    if (_surface) SDL_FreeSurface(_surface);
}

std::optional<float> Texture::TexelAlpha(int x, int y) const
{
    if (!Readable()) return std::nullopt;
    if (!_surface || x < 0 || y < 0 || x >= _surface->w || y >= _surface->h) return 0.0f;
    // Rows are stored top down while y counts from the bottom: in a picture 4 high, y = 0 is row
    // 3.
    const int row = _surface->h - 1 - y;
    const auto* p = static_cast<const std::uint8_t*>(_surface->pixels) + row * _surface->pitch + x * 4;
    return static_cast<float>(p[3]) / 255.0f;
}

void Texture::SetTexel(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    if (!Surface() || x < 0 || y < 0 || x >= _surface->w || y >= _surface->h) return;
    auto* p = static_cast<std::uint8_t*>(_surface->pixels) + (_surface->h - 1 - y) * _surface->pitch + x * 4;
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    // Tells users of the pixels that their copy is out of date, and also keeps ReleasePixels()
    // from dropping the edit.
    ++_generation;
    Redraw::Mark(); // every image showing this picture
}

} // namespace quill
