// Ogg Vorbis bytes made in code with libvorbisenc for the tests that read them (a fixed stream
// serial: the same bytes every run), and the pages of such bytes, to damage one on purpose.
#pragma once

#include <cstdint>
#include <cstring>
#include <ogg/ogg.h>
#include <vector>
#include <vorbis/vorbisenc.h>

namespace quilltest {

// interleaved: frames x channels samples in -1..1.
inline std::vector<std::uint8_t> OggVorbis(
    const std::vector<float>& interleaved, int channels, int rate, int serial = 7, float quality = 0.4f)
{
    std::vector<std::uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // Settings the encoder refuses give an empty result; only vi has been set up by then, so only
    // vi is cleared.
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_page og;
    // The page points into memory that os owns, so its bytes are copied out before the next call
    // on os.
    auto put = [&] {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    // Flushing forces the three header packets out even when they do not fill a page, so that
    // audio starts on a fresh page, as Vorbis in Ogg requires.
    while (ogg_stream_flush(&os, &og))
        put();
    // Takes every block the encoder has ready, but writes only pages that are full; the rest waits
    // in os for a later call or the last flush.
    auto drain = [&] {
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og))
                    put();
            }
        }
    };
    // Whole frames only: 5 samples in 2 channels make 2 frames, and the fifth is dropped.
    const long frames = long(interleaved.size()) / channels;
    for (long at = 0; at < frames; at += 1024) {
        const long n = frames - at < 1024 ? frames - at : 1024;
        float** buffer = vorbis_analysis_buffer(&vd, int(n));
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = interleaved[std::size_t((at + i) * channels + c)];
        vorbis_analysis_wrote(&vd, int(n));
        drain();
    }
    // Zero samples tell the encoder the input has ended, so the drain after it gets the held-back
    // blocks and the packet marked as last.
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &og))
        put();
    ogg_stream_clear(&os);
    // The block and the encoder state refer to vi, so vi is cleared last.
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

struct OggPageSpan {
    std::size_t offset = 0, headerBytes = 0, bodyBytes = 0;
};

// Where each page of well-formed bytes lies.
inline std::vector<OggPageSpan> OggPages(const std::vector<std::uint8_t>& bytes)
{
    std::vector<OggPageSpan> pages;
    std::size_t at = 0;
    while (at + 27 <= bytes.size() && std::memcmp(bytes.data() + at, "OggS", 4) == 0) {
        // The header is 27 fixed bytes plus one size byte per segment, and those sizes add up to
        // the body: sizes 255, 255 and 10 give a header of 30, a body of 520 and the next page 550
        // bytes on.
        const std::size_t segments = bytes[at + 26];
        std::size_t body = 0;
        for (std::size_t k = 0; k < segments; ++k)
            body += bytes[at + 27 + k];
        pages.push_back({ at, 27 + segments, body });
        at += 27 + segments + body;
    }
    return pages;
}

// A page's checksum made right again after its bytes were changed.
inline void ResealOggPage(std::vector<std::uint8_t>& bytes, const OggPageSpan& page)
{
    // The page only points into bytes, so the new checksum lands there directly; the span must
    // still match the page's sizes.
    ogg_page og;
    og.header = bytes.data() + page.offset;
    og.header_len = long(page.headerBytes);
    og.body = bytes.data() + page.offset + page.headerBytes;
    og.body_len = long(page.bodyBytes);
    ogg_page_checksum_set(&og);
}

} // namespace quilltest
