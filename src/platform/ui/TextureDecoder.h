// Decodes picture files on worker threads. The file's bytes are read by the caller; a job is
// decoded by the first worker to take it, or by the thread that waits for it when no worker has
// started it yet. A job can also wait for its first use, and go to the workers later (a scene's
// pictures that its first frame does not draw).
#pragma once

#include <SDL.h>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace quill {

class TextureDecoder {
public:
    class Job;

    // Width and height from the header of a PNG file. False when the bytes do not start with a
    // PNG signature and a well-formed header chunk: such files are decoded on the calling thread.
    static bool ReadPngSize(std::string_view bytes, int& width, int& height);

    // Queues the bytes of one file; a worker starts on it as soon as one is free.
    static std::shared_ptr<Job> Start(std::string bytes);
    // Holds the bytes of one file until Finish (decoded there) or Queue (a worker takes it).
    static std::shared_ptr<Job> Hold(std::string bytes);
    static void Queue(const std::shared_ptr<Job>& job); // a held job goes to the workers
    // Its decoding is over: Finish will not wait. Without workers it decodes the job here, a few
    // a frame.
    static bool Done(Job& job);
    // Jobs queued and not yet taken leave the queue (held again: Finish still decodes them).
    static void DropQueued();
    // Waits for the job (decoding it here if no worker has taken it). Returns the surface, now the
    // caller's, or null with the decoder's reason. Once per job.
    static SDL_Surface* Finish(Job& job, std::string& reason);

    // Decodes at once on this thread: PNG files through libpng, to RGBA bytes, with libpng's
    // reason on failure (and nothing printed). Other formats are refused.
    static SDL_Surface* Decode(std::string_view bytes, std::string& reason);
    // The same for a file of at most maxBytes; the reason says when it cannot be read.
    static SDL_Surface* DecodeFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& reason);

    // Checks that the pixels of a PNG file decode, a row at a time, keeping none of them: what a
    // scene's pictures that nothing shows yet are checked with. FinishCheck waits for it; false
    // with the reason the decode would give.
    static std::shared_ptr<Job> StartCheck(std::string bytes);
    static bool FinishCheck(Job& job, std::string& reason);
    static bool CheckPixels(std::string_view bytes, std::string& reason); // at once, on this thread

    static int WorkerCount(); // the workers a decode can use (started at the first Start)
    static void WaitIdle(); // until no queued job waits and no worker decodes one

    // Pictures wider or taller than this are refused before their pixels are made (at most
    // 64 megapixels, 256 MB of RGBA): a small file may declare any size.
    static constexpr int MaxSide = 8192;
    static bool WithinLimits(long long width, long long height, std::string& reason);

    // Checks a PNG file's chunks without decoding its pixels: a sound header, every chunk whole
    // with its checksum right, image data, and the end chunk. What a damaged or cut-off file
    // fails; the pixels themselves are checked when they are decoded.
    static bool CheckPngChunks(std::string_view bytes, std::string& reason);
};

} // namespace quill
