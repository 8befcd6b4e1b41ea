// Ogg Vorbis files: decoded to their exact length and rate, one clear error naming the byte for
// each broken stream, and a loaded clip decoded on the worker before anything plays it.
#include "platform/audio/VorbisLoader.h"

#include "AudioTestUtil.h"
#include "platform/audio/ClipDecoder.h"
#include "platform/log/Log.h"
#include "platform/resources/Resources.h"
#include "support/OggVorbisWriter.h"
#include "support/TempFolder.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <thread>

using namespace quill;
using namespace quill::test;
using namespace quilltest;

namespace {

// A tone on each channel (440 Hz left, 660 Hz right), half a second, at half scale.
std::vector<float> Tones(int channels, int rate, int frames)
{
    // Samples are interleaved: channel c of frame i sits at i * channels + c, so 3 stereo frames
    // fill 6 floats, left before right in each pair.
    std::vector<float> s(std::size_t(frames) * std::size_t(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[std::size_t(i * channels + c)]
                = 0.5f * float(std::sin(2 * std::numbers::pi * (440.0 + 220.0 * c) * i / rate));
    return s;
}

// How far a decoded channel is from a source channel: the RMS of the difference.
double Error(
    const float* got, int gotChannel, const std::vector<float>& want, int wantChannel, int channels, int frames)
{
    // Both buffers are interleaved with the same channel count, yet the two channel indexes are
    // separate, so a decoded left can be held against a source right. The sum is divided by
    // frames, which must not be 0.
    double sum = 0;
    for (int i = 0; i < frames; ++i) {
        const double d = got[i * channels + gotChannel] - want[std::size_t(i * channels + wantChannel)];
        sum += d * d;
    }
    return std::sqrt(sum / frames);
}

// With no argument this is 11025 frames at 22050 Hz, half a second of mono.
std::vector<std::uint8_t> Tone(int frames = 11025) { return OggVorbis(Tones(1, 22050, frames), 1, 22050); }

} // namespace

TEST(VorbisLoader, DecodesMonoAndStereoAtTheirRatesToTheExactLength)
{
    struct Case {
        int channels, rate, frames;
    };
    // Vorbis codes sound in blocks, so lengths such as 1000 or 3 frames come out exact only when
    // what the last block holds past the end is trimmed.
    for (Case c :
        { Case { 1, 22050, 11025 }, Case { 2, 44100, 22050 }, Case { 1, 48000, 1000 }, Case { 2, 8000, 3 } }) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.rate));
        const std::vector<float> source = Tones(c.channels, c.rate, c.frames);
        ClipLoadResult r = VorbisLoader::LoadMemory(OggVorbis(source, c.channels, c.rate), "tone");
        // ASSERT rather than EXPECT: the checks below read through r.clip, which a failed load
        // does not give.
        ASSERT_TRUE(r) << r.description;
        EXPECT_EQ(r.clip->Name(), "tone");
        EXPECT_EQ(r.clip->Channels(), c.channels);
        EXPECT_EQ(r.clip->Frequency(), c.rate);
        EXPECT_EQ(r.clip->Samples(), c.frames);
        if (c.frames < 100) continue; // too short for the codec to hold a tone
        for (int ch = 0; ch < c.channels; ++ch) {
            // The codec is lossy, so samples are compared by error and not for equality. A
            // half-scale sine has an RMS of about 0.35, which makes 0.02 a small part of the tone.
            EXPECT_LT(Error(r.clip->Data(), ch, source, ch, c.channels, c.frames), 0.02) << "channel " << ch;
            if (c.channels == 2) { // not swapped: the other channel's tone is far off
                // Two half-scale sines of different pitch differ by an RMS of sqrt(0.125 + 0.125)
                // = 0.5, well over the 0.3 asked for here.
                EXPECT_GT(Error(r.clip->Data(), ch, source, 1 - ch, c.channels, c.frames), 0.3) << "channel " << ch;
            }
        }
    }
}

TEST(VorbisLoader, EveryBrokenStreamGivesOneDescriptionWithItsPlace)
{
    const std::vector<std::uint8_t> good = Tone();
    // The page spans serve as a map of the good stream: damage is placed by them and the expected
    // byte positions are computed from them.
    const std::vector<OggPageSpan> pages = OggPages(good);
    // pages[2] is indexed below, so fewer than three pages has to end the test here.
    ASSERT_GE(pages.size(), 3u);
    const OggPageSpan& last = pages.back();

    auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + long(n)); };
    auto flipped = good;
    // One bit changes in the sixth body byte of the third page. The page header stays whole, so
    // only the checksum can tell, and the error names the start of the page, not the changed byte.
    flipped[pages[2].offset + pages[2].headerBytes + 5] ^= 0x40;
    auto trailing = good;
    // The tail is longer than the 27 fixed bytes of an Ogg page header, so it is refused for not
    // being a page and not for being cut short.
    trailing.insert(trailing.end(),
        { 'j', 'u', 'n', 'k', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
    auto chained = good;
    // Serial 8 sets this stream apart from the first. Both are whole, so the only thing to refuse
    // is that another one begins at good.size().
    const auto second = OggVorbis(Tones(1, 22050, 2000), 1, 22050, 8);
    chained.insert(chained.end(), second.begin(), second.end());
    std::vector<std::uint8_t> wav = Wav16({ 0.5f, -0.5f }, 22050);
    auto notVorbis = good; // a whole page of something else: its first packet is no Vorbis header
    // The first packet opens with a type byte and then the word "vorbis"; offset 1 of the page
    // body is the v.
    notVorbis[pages[0].offset + pages[0].headerBytes + 1] = 'x';
    // Without a new checksum the page would be refused as damaged before its packet was looked at.
    ResealOggPage(notVorbis, pages[0]);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string expected;
    };
    // For both cut streams the place named is where the unfinished page starts, not where the
    // bytes stop: a cut 10 bytes into page 1 is still reported at pages[1].offset.
    const Case cases[] = {
        { "empty", {}, "not an Ogg Vorbis stream (no Ogg page) at byte 0" },
        { "a WAV file", wav, "damaged Ogg page (wrong checksum or no page header) at byte 0" },
        { "cut in its last page", cut(last.offset + 40), "an Ogg page cut off at byte " + std::to_string(last.offset) },
        { "cut in a page header", cut(pages[1].offset + 10),
            "an Ogg page cut off at byte " + std::to_string(pages[1].offset) },
        { "a byte changed", flipped,
            "damaged Ogg page (wrong checksum or no page header) at byte " + std::to_string(pages[2].offset) },
        { "bytes after the end", trailing,
            "damaged Ogg page (wrong checksum or no page header) at byte " + std::to_string(good.size()) },
        { "two streams chained", chained, "a second stream (serial 8) at byte " + std::to_string(good.size()) },
        { "a stream of another codec", notVorbis,
            "not an Ogg Vorbis stream (no Vorbis identification header) at byte 0" },
        { "three channels", OggVorbis(std::vector<float>(3000, 0.1f), 3, 22050), "unsupported channel count 3" },
    };
    for (const Case& c : cases) {
        ClipLoadResult r = VorbisLoader::LoadMemory(c.bytes, "bad");
        EXPECT_FALSE(r) << c.what;
        EXPECT_NE(r.description.find(c.expected), std::string::npos) << c.what << ": " << r.description;
    }
}

TEST(VorbisLoader, ALoadedClipIsDecodedOnTheWorkerBeforeItsFirstPlay)
{
    quilltest::TempFolder temp("quill-vorbis");
    auto dir = temp / "assets";
    std::filesystem::create_directories(dir / "sound" / "ru");
    const std::vector<std::uint8_t> tone = Tone();
    WriteFile(dir / "sound" / "tone.ogg", tone);
    WriteFile(dir / "sound" / "tone.wav", Wav16({ 0.5f }, 22050)); // the Ogg file is taken first
    // The recording is 500 frames long against 11025 for the plain tone, so the length alone shows
    // which file was loaded.
    WriteFile(dir / "sound" / "ru" / "tone.ogg", Tone(500));
    WriteFile(dir / "sound" / "broken.ogg", std::vector<std::uint8_t>(tone.begin(), tone.end() - 10));
    Resources::SetRoot(dir);

    // The capture starts before the first load, so the single error counted at the end also shows
    // that the good loads logged none.
    LogCapture log;
    AudioClipPtr clip = AudioClip::Load("sound/tone");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->Name(), "tone");
    // The length is asked for before the wait below, so it has to be right whether or not the
    // worker has finished.
    EXPECT_EQ(clip->Samples(), 11025);
    // The wait comes before SamplesReady, and both come before the first Data() call, so that the
    // samples can only be the worker's doing.
    ClipDecoder::WaitIdle();
    EXPECT_TRUE(clip->SamplesReady()); // nothing asked for them: the worker decoded them
    ClipLoadResult direct = VorbisLoader::LoadMemory(tone, "tone");
    ASSERT_TRUE(direct);
    EXPECT_TRUE(std::equal(clip->Data(), clip->Data() + 11025, direct.clip->Data()));

    // A variant is found by the same extensions (the app's Russian recording, here).
    AudioClip::SetVariantChooser([](std::string_view path) { return path == "sound/tone" ? "sound/ru/tone" : ""; });
    AudioClipPtr ru = AudioClip::Load("sound/tone");
    // Cleared before the assertion, since a failed ASSERT leaves the test at once and would leave
    // the chooser set for later tests.
    AudioClip::SetVariantChooser(nullptr);
    ASSERT_TRUE(ru);
    EXPECT_EQ(ru->Samples(), 500);

    EXPECT_FALSE(AudioClip::Load("sound/broken"));
    auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("sound/broken.ogg"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("cut off at byte"), std::string::npos) << errors[0];
    Resources::SetRoot(QUILL_SOURCE_ASSETS);
}

TEST(VorbisLoader, AFileOverTheSizeBoundIsRefusedUnread)
{
    quilltest::TempFolder temp("quill-vorbis-big");
    const auto file = temp / "big.ogg";
    {
        // The inner scope closes the stream, so the file has its full size on disk before LoadFile
        // opens it.
        std::ofstream out(file, std::ios::binary);
        out.seekp(std::streamoff(VorbisLoader::MaxFileBytes));
        out.put('x'); // a sparse file one byte past the bound
    }
    ClipLoadResult r = VorbisLoader::LoadFile(file);
    EXPECT_FALSE(r);
    EXPECT_NE(r.description.find("cannot read the file"), std::string::npos) << r.description;
}

TEST(VorbisLoader, AClipWhoseDecodingIsDroppedAtAStopIsDecodedWholeWhenNextAskedFor)
{
    quilltest::TempFolder temp("quill-vorbis-drop");
    const std::vector<std::uint8_t> tone = Tone(22050 * 20); // long enough to be caught in hand
    const auto file = temp / "long.ogg";
    WriteFile(file, tone);
    ClipLoadResult direct = VorbisLoader::LoadMemory(tone, "long");
    ASSERT_TRUE(direct);
    for (int round = 0; round < 3; ++round) {
        // Each round loads a new clip, because one already decoded would have nothing left to
        // drop.
        ClipLoadResult r = VorbisLoader::LoadFile(file);
        ASSERT_TRUE(r) << r.description;
        ClipDecoder::Queue(r.clip);
        std::this_thread::sleep_for(std::chrono::milliseconds(round)); // 0, 1, 2 ms into the decoding
        ClipDecoder::DropQueued();
        // After the drop the worker may still have the clip in hand. Waiting first means the
        // comparison below sees a settled state: samples fully decoded, or none and a decoding on
        // demand.
        ClipDecoder::WaitIdle();
        // Dropped before, during or after its decoding: never half a clip.
        ASSERT_EQ(r.clip->Samples(), direct.clip->Samples());
        EXPECT_TRUE(std::equal(r.clip->Data(), r.clip->Data() + r.clip->Samples(), direct.clip->Data())) << round;
    }
}
