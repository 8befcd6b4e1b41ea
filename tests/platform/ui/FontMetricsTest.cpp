// Layout metrics against SDL_ttf's own for the same face file opened at the reference size with
// hinting off: ascent, descent, line skip, every glyph box and advance of the characters the app's
// texts use (and whole blocks around them, missing characters included), and kerning pairs; on
// the whole DejaVu faces the app's own are cut from, and the app's cut faces against those.
#include "platform/ui/Font.h"
#include "platform/ui/Markup.h"

#include <SDL_ttf.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using namespace quill;
namespace fs = std::filesystem;

namespace {

// Every character of the app's texts in assets, Basic Latin to CJK punctuation in full, and the
// edges: the replacement glyph, byte order marks, the last code point and one beyond.
// The app's texts: the assets' files, and the messages in the code (the in-game table).
std::set<char32_t> TextCodePoints()
{
    std::set<char32_t> all;
    const fs::path assets = QUILL_SOURCE_ASSETS;
    for (const fs::path& root : { assets, assets.parent_path() / "src" })
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".xml" && ext != ".json" && ext != ".cpp")) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (char32_t cp : Markup::DecodeUtf8(text))
                all.insert(cp);
        }
    return all;
}

std::vector<char32_t> CodePoints()
{
    std::set<char32_t> all = TextCodePoints();
    for (char32_t cp = 0; cp < 0x3000; ++cp)
        all.insert(cp);
    all.insert({ 0xFEFF, 0xFFFE, 0xFFFD, 0x10FFFF, 0x110000 });
    return { all.begin(), all.end() };
}

// The letters a text puts next to each other: printable Basic Latin, the Latin-1 letters, the
// Cyrillic alphabets, a character the faces lack and a byte order mark.
std::vector<char32_t> PairLetters()
{
    std::vector<char32_t> letters;
    for (char32_t cp = 0x20; cp < 0x7F; ++cp)
        letters.push_back(cp);
    for (char32_t cp = 0xC0; cp <= 0xFF; ++cp)
        letters.push_back(cp);
    for (char32_t cp = 0x400; cp < 0x460; ++cp)
        letters.push_back(cp);
    letters.push_back(0x4E2D);
    letters.push_back(0xFEFF);
    return letters;
}

struct ReferenceFont {
    explicit ReferenceFont(const std::string& path)
        : font(TTF_OpenFont(path.c_str(), Font::ReferenceSize))
    {
        if (font) TTF_SetFontHinting(font, TTF_HINTING_NONE);
    }
    ~ReferenceFont()
    {
        if (font) TTF_CloseFont(font);
    }
    TTF_Font* font;
};

struct Counts {
    int provided = 0, missing = 0, kerned = 0;
};

// Ours are per font size 1: times the reference size they must be SDL_ttf's whole numbers
// exactly (a value left unrounded shows as a fraction).
double Units(float perSize1) { return static_cast<double>(perSize1) * Font::ReferenceSize; }

// Compares the face with SDL_ttf's reading of its file; counts the characters it has and lacks.
void ExpectMetricsOf(FontFace face, Counts& counts)
{
    ASSERT_EQ(Font::Resolve(face), face);
    const ReferenceFont ref(Font::FacePath(face));
    ASSERT_NE(ref.font, nullptr) << TTF_GetError();
    EXPECT_EQ(Units(Font::Ascent(face)), TTF_FontAscent(ref.font));
    EXPECT_EQ(Units(Font::Descent(face)), TTF_FontDescent(ref.font));
    EXPECT_EQ(Units(Font::LineHeight(face)), TTF_FontLineSkip(ref.font));
    int wrong = 0;
    for (char32_t cp : CodePoints()) {
        int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
        const bool has = TTF_GlyphIsProvided32(ref.font, cp) != 0
            && TTF_GlyphMetrics32(ref.font, cp, &minX, &maxX, &minY, &maxY, &advance) == 0;
        const GlyphMetrics& m = Font::Glyph(face, cp);
        const std::vector<double> want
            = { double(has), double(minX), double(maxX), double(minY), double(maxY), double(advance) };
        const std::vector<double> got
            = { double(m.provided), Units(m.minX), Units(m.maxX), Units(m.minY), Units(m.maxY), Units(m.advance) };
        (has ? counts.provided : counts.missing) += 1;
        if (got != want && ++wrong <= 5)
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(cp) << std::dec << ": provided, box, advance "
                          << testing::PrintToString(got) << " instead of " << testing::PrintToString(want);
    }
    EXPECT_EQ(wrong, 0);
}

// Compares every pair of PairLetters; counts the pairs SDL_ttf kerns.
void ExpectKerningOf(FontFace face, Counts& counts)
{
    ASSERT_EQ(Font::Resolve(face), face);
    const ReferenceFont ref(Font::FacePath(face));
    ASSERT_NE(ref.font, nullptr) << TTF_GetError();
    const std::vector<char32_t> letters = PairLetters();
    int wrong = 0;
    for (char32_t left : letters)
        for (char32_t right : letters) {
            const int want = TTF_GetFontKerningSizeGlyphs32(ref.font, left, right);
            const double got = Units(Font::Kerning(face, left, right));
            counts.kerned += want != 0;
            if (got != want && ++wrong <= 5)
                ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(left) << " U+"
                              << static_cast<unsigned>(right) << std::dec << ": " << got << " instead of " << want;
        }
    EXPECT_EQ(wrong, 0);
}

const FontFace AllFaces[] = { FontFace::Regular, FontFace::Bold, FontFace::Italic, FontFace::BoldItalic };

const char* const WholeFaceFiles[] = { "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf" };

// Every face opened from the given files from now on.
void UseFaces(const std::vector<std::string>& files)
{
    Font::Shutdown();
    for (FontFace face : AllFaces)
        Font::SetFacePath(face, files[static_cast<int>(face)]);
}

// The tests compare with SDL_ttf on the whole faces (the app's own are cut from them, and their
// tables differ in what SDL_ttf reads beyond the metrics); each restores the app's faces.
class FontMetrics : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(TTF_Init(), 0);
        for (FontFace face : AllFaces)
            _appFaces.push_back(Font::FacePath(face));
        UseFaces({ std::begin(WholeFaceFiles), std::end(WholeFaceFiles) });
    }
    void TearDown() override
    {
        UseFaces(_appFaces);
        TTF_Quit();
    }
    std::vector<std::string> _appFaces;
};

} // namespace

TEST_F(FontMetrics, MatchSdlTtfUnhintedForEveryCharacterOfTheAppsFaces)
{
    for (FontFace face : AllFaces) {
        SCOPED_TRACE(Font::FacePath(face));
        Counts counts;
        ExpectMetricsOf(face, counts);
        EXPECT_GT(counts.provided, 1000);
        EXPECT_GT(counts.missing, 100); // the app's Chinese and Japanese, at least
    }
}

TEST_F(FontMetrics, KerningMatchesSdlTtfForEveryPairOfLetters)
{
    for (FontFace face : AllFaces) {
        SCOPED_TRACE(Font::FacePath(face));
        Counts counts;
        ExpectKerningOf(face, counts);
        EXPECT_GT(counts.kerned, 100); // the faces do kern: the comparison is not of zeros
    }
}

// The app's faces are the whole faces cut down: every character of the app's texts that a whole
// face has, with the same box and advance, and every pair of letters kerned the same, so a text
// lays out and draws as it did from the whole face.
TEST_F(FontMetrics, TheAppsFacesMeasureAsTheWholeFacesForEveryLetterTheyKeep)
{
    struct Measured {
        std::vector<std::vector<double>> glyphs;
        std::vector<double> kerning;
    };
    const std::vector<char32_t> letters = PairLetters();
    auto measure = [&](FontFace face, const std::vector<char32_t>& codePoints) {
        Measured m;
        for (char32_t cp : codePoints) {
            const GlyphMetrics& g = Font::Glyph(face, cp);
            m.glyphs.push_back(
                { double(g.provided), Units(g.minX), Units(g.maxX), Units(g.minY), Units(g.maxY), Units(g.advance) });
        }
        for (char32_t left : letters)
            for (char32_t right : letters)
                m.kerning.push_back(Units(Font::Kerning(face, left, right)));
        return m;
    };
    // Latin, Cyrillic and whatever else the app's texts use: what the cut faces keep.
    const std::set<char32_t> texts = TextCodePoints();
    std::vector<char32_t> kept;
    for (char32_t cp : CodePoints())
        if ((cp >= 0x20 && cp < 0x7F) || (cp >= 0xA0 && cp < 0x180) || (cp >= 0x400 && cp < 0x460) || texts.count(cp))
            kept.push_back(cp);
    for (FontFace face : AllFaces) {
        SCOPED_TRACE(_appFaces[static_cast<int>(face)]);
        const Measured whole = measure(face, kept);
        UseFaces(_appFaces);
        ASSERT_EQ(Font::Resolve(face), face);
        const Measured cut = measure(face, kept);
        UseFaces({ std::begin(WholeFaceFiles), std::end(WholeFaceFiles) });
        int wrong = 0, provided = 0;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            provided += cut.glyphs[i][0] != 0;
            if (cut.glyphs[i] != whole.glyphs[i] && ++wrong <= 5)
                ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(kept[i]) << std::dec << ": "
                              << testing::PrintToString(cut.glyphs[i]) << " instead of "
                              << testing::PrintToString(whole.glyphs[i]);
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(provided, 400);
        EXPECT_EQ(cut.kerning, whole.kerning);
    }
}

// Face files of other kinds, where the system has them, take the branches the app's faces do
// not: outlines of another format, charmaps in another order, a face of bitmaps alone whose only
// charmap is its own encoding (FreeType picks none of it by itself).
TEST_F(FontMetrics, OtherKindsOfFaceMatchSdlTtfToo)
{
    const std::string others[] = { "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
        "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
        "/usr/share/fonts/X11/misc/10x20-ISO8859-5.pcf.gz" };
    const std::string kept = Font::FacePath(FontFace::Regular);
    int tried = 0;
    for (const std::string& path : others) {
        if (!fs::exists(path)) continue;
        SCOPED_TRACE(path);
        Font::Shutdown();
        Font::SetFacePath(FontFace::Regular, path);
        ASSERT_TRUE(Font::Available());
        ++tried;
        Counts counts;
        ExpectMetricsOf(FontFace::Regular, counts);
        ExpectKerningOf(FontFace::Regular, counts);
        EXPECT_GT(counts.provided, 90);
    }
    Font::Shutdown();
    Font::SetFacePath(FontFace::Regular, kept);
    if (tried == 0) GTEST_SKIP() << "none of these face files is installed";
}
