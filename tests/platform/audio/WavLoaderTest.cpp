// WAV files: the formats read, and one clear error for each broken file.
#include "platform/audio/WavLoader.h"

#include "AudioTestUtil.h"
#include "platform/log/Log.h"
#include "platform/resources/Resources.h"
#include "support/TempFolder.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

using namespace quill;
using namespace quill::test;
using namespace quilltest;

namespace {

std::vector<std::uint8_t> Bytes(std::initializer_list<int> v)
{
    // Each int keeps its low 8 bits, so letters and hex values can be mixed in one list.
    std::vector<std::uint8_t> b;
    for (int x : v)
        b.push_back(std::uint8_t(x));
    return b;
}

std::vector<std::uint8_t> FloatBytes(std::initializer_list<float> v)
{
    std::vector<std::uint8_t> b;
    for (float f : v) {
        std::uint32_t u;
        // The bit pattern is copied, not the value converted: 0.25f gives 0x3E800000. memcpy does
        // this without breaking the aliasing rules.
        std::memcpy(&u, &f, 4);
        Put32(b, u);
    }
    return b;
}

std::vector<std::uint8_t> DoubleBytes(std::initializer_list<double> v)
{
    std::vector<std::uint8_t> b;
    for (double d : v) {
        std::uint64_t u;
        std::memcpy(&u, &d, 8);
        // WAV data is little-endian, so the low half goes first: 0.125 is 0x3FC0000000000000,
        // written as 0 and then 0x3FC00000.
        Put32(b, std::uint32_t(u));
        Put32(b, std::uint32_t(u >> 32));
    }
    return b;
}

// The spec describes the file to build, and expected holds one value per channel per frame, so two
// stereo frames need four entries.
struct FormatCase {
    const char* what;
    WavSpec spec;
    std::vector<float> expected; // interleaved
};

} // namespace

TEST(WavLoader, ConvertsEverySupportedSampleFormatToFloat)
{
    // Tag 1 is integer PCM and tag 3 is float. 8-bit samples are unsigned around 128: 0xC0 gives
    // (192 - 128) / 128 = 0.5. Wider ones are signed, low byte first, and divided by half their
    // range: 00 40 is 16384 / 32768 = 0.5. The last case needs the clamp done on the double:
    // -1e300 narrowed to float first would be an infinity and read as 0 instead of -1.
    std::vector<FormatCase> cases = {
        { "8-bit unsigned", Spec(1, 1, 8000, 8, Bytes({ 0x80, 0xFF, 0x00, 0xC0 })),
            { 0.0f, 127.0f / 128, -1.0f, 0.5f } },
        { "16-bit", Spec(1, 1, 22050, 16, Bytes({ 0x00, 0x00, 0xFF, 0x7F, 0x00, 0x80, 0x00, 0x40 })),
            { 0.0f, 32767.0f / 32768, -1.0f, 0.5f } },
        { "24-bit", Spec(1, 1, 44100, 24, Bytes({ 0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF })),
            { 0.5f, -1.0f, -1.0f / 8388608 } },
        { "32-bit integer", Spec(1, 1, 96000, 32, Bytes({ 0, 0, 0, 0x40, 0, 0, 0, 0xC0 })), { 0.5f, -0.5f } },
        { "32-bit float", Spec(3, 1, 48000, 32, FloatBytes({ 0.25f, -0.75f })), { 0.25f, -0.75f } },
        { "64-bit float", Spec(3, 1, 48000, 64, DoubleBytes({ 0.125, -1.0 })), { 0.125f, -1.0f } },
        { "stereo 16-bit", Spec(1, 2, 44100, 16, Bytes({ 0x00, 0x40, 0x00, 0xC0, 0x00, 0x00, 0xFF, 0x7F })),
            { 0.5f, -0.5f, 0.0f, 32767.0f / 32768 } },
        { "float NaN and infinity read as silence, overs as full scale",
            Spec(3, 1, 48000, 32, FloatBytes({ NAN, INFINITY, 0.5f, 3.0f })), { 0.0f, 0.0f, 0.5f, 1.0f } },
        { "64-bit float beyond the 32-bit range", Spec(3, 1, 48000, 64, DoubleBytes({ -1e300, 1e-300 })),
            { -1.0f, 0.0f } },
    };
    // From a file the samples are read again and converted at their first read; a second file
    // written over the first between load and read shows a clip that did not keep the old one.
    TempFolder dir("quill-wav");
    for (auto& c : cases) {
        // Each case runs four ways, plain and extensible, from memory and from a file, and the
        // same samples must come out every time.
        for (const bool extensible : { false, true })
            for (const bool fromFile : { false, true }) {
                SCOPED_TRACE(
                    std::string(c.what) + (extensible ? " (extensible)" : "") + (fromFile ? " from a file" : ""));
                WavSpec spec = c.spec;
                // The extensible format chunk keeps the real sample format in its sub-format
                // field, so a reader looking at the outer tag alone would refuse it.
                spec.extensible = extensible;
                const std::vector<std::uint8_t> bytes = WavBytes(spec);
                WavLoadResult r;
                if (fromFile) {
                    // The stream is a temporary: it is closed at the end of the statement, so the
                    // bytes are on disk before LoadFile runs.
                    std::ofstream(dir / "tone.wav", std::ios::binary)
                        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
                    r = WavLoader::LoadFile(dir / "tone.wav");
                    // Another file loads in between: the buffer the first was read into is reused.
                    const auto other = WavBytes(Spec(1, 2, 8000, 16, Bytes({ 1, 2, 3, 4, 5, 6, 7, 8 })));
                    std::ofstream(dir / "other.wav", std::ios::binary)
                        .write(reinterpret_cast<const char*>(other.data()), std::streamsize(other.size()));
                    ASSERT_TRUE(WavLoader::LoadFile(dir / "other.wav"));
                } else {
                    r = WavLoader::LoadMemory(bytes, "tone");
                }
                ASSERT_TRUE(r) << r.description;
                EXPECT_EQ(r.clip->Name(), "tone");
                EXPECT_EQ(r.clip->Channels(), spec.channels);
                EXPECT_EQ(r.clip->Frequency(), int(spec.rate));
                // Samples() counts frames, not single values: the stereo case has 2 frames of 2
                // channels for 4 expected floats. ASSERT keeps the loop below inside the buffer.
                ASSERT_EQ(r.clip->Samples() * r.clip->Channels(), int(c.expected.size()));
                for (std::size_t i = 0; i < c.expected.size(); ++i)
                    EXPECT_FLOAT_EQ(r.clip->Data()[i], c.expected[i]) << "sample " << i;
            }
    }
}

TEST(WavLoader, AFileChangedOrGoneBeforeItsFirstPlayGivesSilenceAndOneLine)
{
    TempFolder dir("quill-wav-changed");
    // Both samples are 0.5, so zeros read back later can only be the silence put in their place.
    const std::vector<std::uint8_t> bytes = WavBytes(Spec(1, 1, 8000, 16, Bytes({ 0x00, 0x40, 0x00, 0x40 })));
    auto write = [&](const std::filesystem::path& f, std::size_t size) {
        // Opening for output empties an existing file, so a smaller size leaves a shorter file and
        // not old bytes at its end.
        std::ofstream(f, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(size));
    };
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> change;
        const char* says;
    };
    // Cutting 2 bytes removes exactly one 16-bit sample, while the header still declares both.
    const std::vector<Case> cases = {
        { "cut short", [&](const std::filesystem::path& f) { write(f, bytes.size() - 2); },
            "changed since it was loaded" },
        { "removed", [](const std::filesystem::path& f) { std::filesystem::remove(f); }, "cannot read the samples" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = dir / "tone.wav";
        // The previous case left the file short, so it is written whole again before each load.
        write(file, bytes.size());
        WavLoadResult r = WavLoader::LoadFile(file);
        ASSERT_TRUE(r) << r.description;
        c.change(file);
        // Capture starts after the load and the change, so only what the first read of the samples
        // logs is counted.
        LogCapture log;
        // The length was fixed at load and stays 2 although the file no longer backs it.
        ASSERT_EQ(r.clip->Samples(), 2);
        EXPECT_EQ(r.clip->Data()[0], 0.0f);
        EXPECT_EQ(r.clip->Data()[1], 0.0f);
        // Data() has been called twice by now, yet one line is expected: the failure is reported
        // once, not at each read.
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find(c.says), std::string::npos) << log.Errors()[0];
        EXPECT_NE(log.Errors()[0].find(file.string()), std::string::npos) << log.Errors()[0];
    }
}

TEST(WavLoader, SkipsOtherChunksWithTheirPaddingAndCutsPartialFrames)
{
    // A stereo 16-bit frame takes 4 bytes, so these 6 make one whole frame and 2 bytes that must
    // be dropped.
    WavSpec spec = Spec(1, 2, 48000, 16, Bytes({ 0x00, 0x40, 0x00, 0x40, 0x00, 0x20 })); // 1.5 frames
    // RIFF chunks start at even offsets. The size says 3 and a zero byte follows; a reader that
    // skipped only 3 would take the padding for the start of the next chunk's name.
    spec.extraChunk = Bytes({ 'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0 }); // odd size, padded
    WavLoadResult r = WavLoader::LoadMemory(WavBytes(spec), "x");
    ASSERT_TRUE(r) << r.description;
    EXPECT_EQ(r.clip->Samples(), 1);
    // Index 1 is the right channel of the only frame: 00 40 gives 0.5.
    EXPECT_FLOAT_EQ(r.clip->Data()[1], 0.5f);
}

TEST(WavLoader, RefusesBrokenAndUnsupportedFilesNamingThePlace)
{
    // A valid mono file of two samples, 48 bytes in all. Most cases below change one thing in it,
    // so the error can come from that change alone.
    auto good = [] { return Spec(1, 1, 48000, 16, Bytes({ 1, 0, 2, 0 })); };
    // Each call starts from a new good spec, so one case's change does not carry over to the next.
    auto with = [&](auto change) {
        WavSpec s = good();
        change(s);
        return WavBytes(s);
    };
    auto bytes = WavBytes(good());
    auto truncated = bytes;
    // The data chunk's header is at byte 36 and its samples start at 44, so of 47 bytes only 3 are
    // left for the 4 declared.
    truncated.resize(truncated.size() - 1);
    auto noData = bytes;
    noData.resize(36); // RIFF header and fmt chunk only
    auto notWave = bytes;
    // Bytes 8 to 11 hold the form type, after "RIFF" and the 4-byte size.
    std::memcpy(notWave.data() + 8, "AVI ", 4);
    // The RIFF size is 0 here and in the next file. The expected errors are about the chunks, so
    // the reader must go on past that field.
    auto dataFirst
        = Bytes({ 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'd', 'a', 't', 'a', 2, 0, 0, 0, 0, 0 });
    // The chunk declares 0x7FFFFFF0 bytes, just under 2^31. Added to its start at byte 20 this
    // passes the largest signed 32-bit value, so a bounds check done in that type would overflow.
    auto hugeChunk
        = Bytes({ 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'J', 'U', 'N', 'K', 0xF0, 0xFF, 0xFF, 0x7F });

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* says;
    };
    // Places follow from the layout: the format chunk's body starts at 20 and its rate field at
    // 24, the byte named for rate 0. For "no samples" one byte of data is left, half of a 16-bit
    // sample, so no whole frame remains.
    std::vector<Case> cases = {
        { "empty", {}, "too short" },
        { "not RIFF", Bytes({ 'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E' }), "not a RIFF file at byte 0" },
        { "not WAVE", notWave, "not WAVE at byte 8" },
        { "no data chunk", noData, "no data chunk" },
        { "data before format", dataFirst, "data chunk before the format chunk at byte 12" },
        { "chunk past the end", hugeChunk, "runs past the end" },
        { "data past the end", truncated, "data chunk declares 4 bytes but only 3 follow at byte 36" },
        { "compressed", with([](WavSpec& s) { s.tag = 2; }), "unsupported sample format 2" },
        { "three channels", with([](WavSpec& s) {
             s.channels = 3;
             // Six bytes are one whole frame of three 16-bit samples, so only the channel count is
             // left to object to.
             s.data.resize(6);
         }),
            "unsupported channel count 3" },
        { "12-bit", with([](WavSpec& s) { s.bits = 12; }), "unsupported PCM sample size of 12 bits" },
        { "16-bit float", with([](WavSpec& s) { s.tag = 3; }), "unsupported float sample size of 16 bits" },
        { "rate 0", with([](WavSpec& s) { s.rate = 0; }), "sample rate 0 out of range at byte 24" },
        { "no samples", with([](WavSpec& s) { s.data.resize(1); }), "data chunk holds no samples" },
        { "two format chunks", with([](WavSpec& s) {
             // This chunk is valid by itself (PCM, mono, 8000 Hz, 8 bits), so it is refused only
             // for being the second one. It begins at 36, right after the first.
             s.extraChunk = Bytes(
                 { 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0 });
         }),
            "a second format chunk at byte 36" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        WavLoadResult r = WavLoader::LoadMemory(c.bytes, "bad");
        EXPECT_FALSE(r);
        EXPECT_NE(r.description.find(c.says), std::string::npos) << r.description;
        // Beyond its own text, every case must name a byte position, including those whose
        // expected text leaves it out.
        EXPECT_NE(r.description.find("at byte"), std::string::npos) << r.description;
    }
}

TEST(WavLoader, ReadsAStreamedDataChunkOfUnknownLength)
{
    auto bytes = WavBytes(Spec(1, 1, 48000, 16, Bytes({ 0x00, 0x40, 0x00, 0x20 })));
    // Bytes 40 to 43 are the data chunk's size. Programs that stream a WAV cannot go back to fill
    // it in and leave it at 0xFFFFFFFF. Here that means "up to the end of the file", while any
    // other size that runs past the end is refused, as in the test above.
    for (int k = 0; k < 4; ++k)
        bytes[40 + std::size_t(k)] = 0xFF;
    WavLoadResult r = WavLoader::LoadMemory(bytes, "s");
    ASSERT_TRUE(r) << r.description;
    // The 4 bytes after the header make two 16-bit samples.
    EXPECT_EQ(r.clip->Samples(), 2);
}

TEST(AudioClip, LoadsByResourcePathAndNamesTheFileOnFailure)
{
    quilltest::TempFolder temp("quill-audio");
    auto dir = temp / "assets";
    std::filesystem::create_directories(dir / "sound");
    WriteFile(dir / "sound" / "beep.wav", Wav16({ 0.5f, -0.5f, 0.25f }, 22050));
    // Six bytes that begin correctly but end inside the 12-byte RIFF header.
    WriteFile(dir / "sound" / "broken.wav", { 'R', 'I', 'F', 'F', 1, 2 });
    Resources::SetRoot(dir);

    LogCapture log;
    AudioClipPtr clip = AudioClip::Load("sound/beep");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->Name(), "beep");
    EXPECT_EQ(clip->Samples(), 3);
    EXPECT_EQ(clip->Frequency(), 22050);
    EXPECT_NEAR(clip->Length(), 3.0f / 22050, 1e-9);
    // Checked before the failing loads, so the three errors counted later belong to them alone.
    EXPECT_TRUE(log.Errors().empty());

    // Three failures in a fixed order, one error line each, so the lines can be checked by index.
    // The broken file is named with its extension; the missing one has no file to name, so the
    // path asked for is quoted.
    EXPECT_FALSE(AudioClip::Load("sound/broken"));
    EXPECT_FALSE(AudioClip::Load("sound/missing"));
    EXPECT_FALSE(AudioClip::Load("../outside"));
    auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("sound/broken.wav"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("too short"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("'sound/missing'"), std::string::npos) << errors[1];
    Resources::SetRoot(QUILL_SOURCE_ASSETS);
}

TEST(AudioClip, TheChosenVariantOfAPathLoadsWhereItExists)
{
    quilltest::TempFolder temp("quill-audio");
    auto dir = temp / "assets-variant";
    std::filesystem::create_directories(dir / "sound" / "alt");
    // The three files hold 1, 2 and 3 samples, so a clip's length tells which file it came from.
    WriteFile(dir / "sound" / "hello.wav", Wav16({ 0.5f }, 22050));
    WriteFile(dir / "sound" / "alt" / "hello.wav", Wav16({ 0.25f, 0.25f }, 22050));
    WriteFile(dir / "sound" / "only.wav", Wav16({ 0.5f, 0.5f, 0.5f }, 22050));
    Resources::SetRoot(dir);

    AudioClipPtr plain = AudioClip::Load("sound/hello"); // no chooser: the path itself
    std::vector<std::string> asked;
    bool choose = true;
    AudioClip::SetVariantChooser([&](std::string_view path) {
        asked.emplace_back(path);
        // An empty answer means no variant, and the path itself is loaded.
        if (!choose) return std::string();
        // The part after the last slash is kept: "sound/hello" becomes "sound/alt/hello".
        return "sound/alt/" + std::string(path.substr(path.rfind('/') + 1));
    });
    AudioClipPtr alt = AudioClip::Load("sound/hello");
    AudioClipPtr only = AudioClip::Load("sound/only"); // no such variant: the path itself
    choose = false;
    AudioClipPtr again = AudioClip::Load("sound/hello");
    // The chooser holds references to asked and choose, so it must be gone before they are, and
    // before an assertion can end the test early.
    AudioClip::SetVariantChooser(nullptr);

    ASSERT_TRUE(plain && alt && only && again);
    // The chooser is asked once per load and in order, even for sound/hello the third time, when
    // that clip is already loaded.
    EXPECT_EQ(asked, (std::vector<std::string> { "sound/hello", "sound/only", "sound/hello" }));
    EXPECT_EQ(plain->Samples(), 1);
    EXPECT_EQ(alt->Samples(), 2);
    EXPECT_EQ(only->Samples(), 3);
    EXPECT_EQ(again, plain); // a path and its variant are two clips, each loaded once
    EXPECT_EQ(alt->Name(), plain->Name()); // the clip keeps the name and path asked for
    EXPECT_EQ(alt->ResourcePath(), "sound/hello");
    Resources::SetRoot(QUILL_SOURCE_ASSETS);
}

TEST(AudioClip, TheAppSoundsLoad)
{
    Resources::SetRoot(QUILL_SOURCE_ASSETS);
    for (const char* name : { "sound/click", "sound/squeak", "sound/bell", "sound/pluck" }) {
        AudioClipPtr clip = AudioClip::Load(name);
        ASSERT_TRUE(clip) << name;
        // These bounds catch a wrong or empty file without fixing its exact length: mono, over 100
        // samples and under a second.
        EXPECT_EQ(clip->Channels(), 1);
        EXPECT_GT(clip->Samples(), 100);
        EXPECT_LT(clip->Length(), 1.0f);
    }
}
