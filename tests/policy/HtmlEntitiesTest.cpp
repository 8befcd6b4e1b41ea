// Character references: named (longest match, legacy names without ';'), decimal and
// hexadecimal, with the replacements browsers make for invalid code points.
#include "policy/HtmlEntities.h"

#include <gtest/gtest.h>

TEST(HtmlEntities, DecodesEveryForm)
{
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        { "a &amp; b", "a & b" },
        { "&lt;&gt;&quot;&apos;", "<>\"'" },
        { "&copy 2025", "\xC2\xA9 2025" }, // legacy name without ';'
        { "&ampx; &notin; &notit;", "&x; \xE2\x88\x89 \xC2\xACit;" }, // the longest name that fits
        { "&NotEqualTilde;", "\xE2\x89\x82\xCC\xB8" }, // two code points
        { "&CounterClockwiseContourIntegral;", "\xE2\x88\xB3" },
        { "&#65;&#x42;&#X43;&#0068;", "ABCD" },
        { "&#65x &#x41", "Ax A" }, // ';' may be missing
        { "&#128;&#x9F;", "\xE2\x82\xAC\xC5\xB8" }, // the C1 range reads as windows-1252
        { "&#0;&#xD800;&#x110000;&#99999999999;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "&#; &#x; &; & &bogus; &Amp;", "&#; &#x; &; & &bogus; &Amp;" }, // not references
        { "tail &", "tail &" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlEntities::Decode(c.in), c.out) << c.in;
    EXPECT_EQ(HtmlEntities::Named("amp;"), "&");
    EXPECT_EQ(HtmlEntities::Named("nosuch;"), "");
}
