// PNG through libpng: encoding writes into a growing memory buffer through a write callback,
// decoding expands whatever the file holds to 8-bit RGBA rows.
#include "platform/capture/PngCodec.h"

#include "platform/resources/Resources.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace quill {

namespace {
// Turns RGBA images into PNG bytes or files and back, with ok and an error text in each result.
// Encoding drives libpng's row functions: WriteState is handed over as both I/O and error pointer,
// so WriteData appends to the result's bytes and OnError leaves its message there before jumping
// back. Writing a file encodes first, then swaps the finished bytes in by rename. Decoding uses
// libpng's simplified png_image functions, and decoding a file reads it whole and takes the same
// path.
struct WriteState {
    std::vector<std::uint8_t>* out;
    char message[160];
};

void WriteData(png_structp png, png_bytep data, png_size_t length)
{
    auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
    try {
        state->out->insert(state->out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory"); // no exception may cross libpng's frames
    }
}
void FlushData(png_structp) { }
// Must not return: libpng expects an error handler to leave by a jump. The text is stored first,
// cut to 159 characters plus the terminator, so the caller can still read it after the jump.
void OnError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) { }

// libpng leaves a failure by longjmp, so nothing here has a destructor to skip.
bool WriteRgbaPng(const std::uint8_t* pixels, int width, int height, int pitch, WriteState& state)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A null png leaves info null too, so one test covers both allocations.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(state.message, sizeof state.message, "out of memory");
        return false;
    }
    // A libpng failure in the calls below comes back here with a nonzero value. png and info are
    // not changed after this point, so they are still defined after the jump; a plain local
    // modified in between would not be.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &state, WriteData, FlushData);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
        PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace

PngResult PngCodec::Encode(const RgbaImage& image)
{
    PngResult result;
    if (image.Empty()) {
        result.error = "cannot encode an empty image";
        return result;
    }
    try {
        // A quarter of the raw size as a first guess, to spare regrowing: 1080 x 1920 has a pitch
        // of 4320, so 4320 * 1920 / 4 = 2073600 bytes. WriteData still grows the buffer if the PNG
        // is larger.
        result.bytes.reserve(static_cast<size_t>(image.Pitch()) * image.Height() / 4);
    } catch (const std::bad_alloc&) {
        result.error = "PNG encoding failed: out of memory";
        return result;
    }
    WriteState state { &result.bytes, {} };
    if (!WriteRgbaPng(image.Data(), image.Width(), image.Height(), image.Pitch(), state)) {
        result.error = std::string("PNG encoding failed: ") + state.message;
        // A failure midway leaves the start of a PNG here, which must not pass for a file.
        result.bytes.clear();
        return result;
    }
    result.ok = true;
    return result;
}

namespace {
// The partial files of a target are "<file>.<pid>.<n>.partial": never taken for the picture.
std::string PartialPrefix(const std::filesystem::path& file) { return file.filename().string() + "."; }

// A writer killed mid-write leaves its partial file behind; a later write of the same target
// clears such files away once they are older than a bound, or when the process that wrote one
// is gone. A partial file of a live writer, another process's or this one's, is left alone.
constexpr auto StalePartialAge = std::chrono::minutes(10);

void RemoveStalePartials(const std::filesystem::path& file)
{
    std::error_code ec;
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const std::string prefix = PartialPrefix(file);
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() + 8 || name.compare(0, prefix.size(), prefix) != 0
            || !name.ends_with(".partial"))
            continue;
        // "<pid>.<n>.partial" after the prefix: anything else is not one of ours.
        const std::string rest = name.substr(prefix.size());
        long long pid = 0;
        const auto [end, parsed] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
        if (parsed != std::errc() || end == rest.data() || *end != '.' || pid <= 0) continue;
        const bool gone = pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
        const auto written = std::filesystem::last_write_time(entry.path(), ec);
        const bool old = !ec && now - written > StalePartialAge;
        if ((gone || old) && entry.is_regular_file(ec)) std::filesystem::remove(entry.path(), ec);
    }
}

bool WriteAll(int fd, const std::uint8_t* data, size_t size)
{
    // write may take only part of the data, so the loop moves on by what was taken; a call
    // interrupted by a signal is simply repeated.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
} // namespace

PngResult PngCodec::EncodeToFile(const RgbaImage& image, const std::filesystem::path& file)
{
    PngResult result = Encode(image);
    result.file = file;
    if (!result.ok) return result;
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    RemoveStalePartials(file);

    // Written whole under a partial name, flushed, then renamed over the target: a reader (or a
    // crash) sees the old file or the new one, never half of one.
    static std::atomic<unsigned> counter { 0 };
    std::filesystem::path partial;
    // A target that is there and is no regular file (a device, a FIFO, a folder) is never
    // renamed over: that is not a picture this writes.
    struct stat target { };
    if (::lstat(file.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISLNK(target.st_mode)) {
        result.ok = false;
        result.error = "cannot write '" + file.string() + "': it is " + Resources::KindOf(target.st_mode)
            + ", not a regular file";
        return result;
    }
    // Made new, never through a link or over a file that is there (one an earlier process of the
    // same number left: the next name).
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        partial = file;
        partial += "." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1)) + ".partial";
        fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    bool ok = fd >= 0 && WriteAll(fd, result.bytes.data(), result.bytes.size()) && ::fsync(fd) == 0;
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (ok && ::rename(partial.c_str(), file.c_str()) != 0) ok = false;
    if (!ok) {
        const std::string reason = std::strerror(errno);
        if (fd >= 0) std::filesystem::remove(partial, ec); // never another's file of that name
        result.ok = false;
        result.error = "cannot write '" + file.string() + "': " + reason;
        return result;
    }
    if (file.has_parent_path()) { // the rename itself survives a power cut
        const int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return result;
}

bool PngCodec::HoldsItsRows(const std::uint8_t* p, std::size_t size, std::string& reason)
{
    // Signature, then the header chunk: length 13, "IHDR", width, height, depth, colour type.
    static const unsigned char signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    if (size < 8 + 8 + 13 || std::memcmp(p, signature, 8) != 0 || std::memcmp(p + 12, "IHDR", 4) != 0) {
        reason = "no PNG header";
        return false;
    }
    auto big = [](const std::uint8_t* q) {
        return (std::uint64_t(q[0]) << 24) | (std::uint64_t(q[1]) << 16) | (std::uint64_t(q[2]) << 8) | q[3];
    };
    const std::uint64_t width = big(p + 16), height = big(p + 20), depth = p[24];
    const int colourType = p[25];
    const std::uint64_t channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    // Each row is a filter byte and its packed pixels, before compression.
    const std::uint64_t rows = height * (1 + (width * channels * depth + 7) / 8);
    constexpr std::uint64_t MaxDeflateRatio = 1032, Slack = 1024;
    if (static_cast<std::uint64_t>(size) * MaxDeflateRatio + Slack >= rows) return true;
    reason = "a file of " + std::to_string(size) + " bytes cannot hold the " + std::to_string(width) + "x"
        + std::to_string(height) + " pixels its header claims";
    return false;
}

PngDecodeResult PngCodec::Decode(const std::vector<std::uint8_t>& bytes, const std::string& name)
{
    PngDecodeResult result;
    if (bytes.empty()) {
        result.error = name + ": empty file";
        return result;
    }
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        result.error = name + ": not a readable PNG (" + image.message + ")";
        png_image_free(&image);
        return result;
    }
    image.format = PNG_FORMAT_RGBA;
    if (image.width > MaxSide || image.height > MaxSide) {
        result.error = name + ": a picture of " + std::to_string(image.width) + "x" + std::to_string(image.height)
            + " pixels is larger than " + std::to_string(MaxSide) + " on a side";
        png_image_free(&image);
        return result;
    }
    std::string reason;
    if (!HoldsItsRows(bytes.data(), bytes.size(), reason)) {
        result.error = name + ": " + reason;
        png_image_free(&image);
        return result;
    }
    RgbaImage decoded(static_cast<int>(image.width), static_cast<int>(image.height));
    // The reader frees its state either way.
    if (!png_image_finish_read(&image, nullptr, decoded.Data(), decoded.Pitch(), nullptr)) {
        result.error = name + ": damaged PNG data (" + image.message + ")";
        return result;
    }
    result.image = std::move(decoded);
    result.ok = true;
    return result;
}

PngDecodeResult PngCodec::DecodeFile(const std::filesystem::path& file)
{
    std::string why;
    std::optional<std::string> text = Resources::ReadFile(file, Resources::MaxFileBytes, &why);
    if (!text) {
        PngDecodeResult result;
        result.error = "'" + file.string() + "': cannot read: " + why;
        return result;
    }
    std::vector<std::uint8_t> bytes(text->begin(), text->end());
    return Decode(bytes, "'" + file.string() + "'");
}

} // namespace quill
