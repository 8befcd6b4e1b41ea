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

TEST(HtmlEntities, AttributeValuesKeepLegacyNamesThatRunIntoAParameter)
{
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        { "https://a.example/?lang=en&amp;v=3", "https://a.example/?lang=en&v=3" },
        { "?a=1&copy=2&reg3", "?a=1&copy=2&reg3" }, // a parameter, not a sign
        { "&copy 2025 &copy;x &lt;", "\xC2\xA9 2025 \xC2\xA9x <" }, // ended by a blank or ';'
        { "&#x41;&#66 &notit;", "AB &notit;" }, // "&not" runs into "it": no reference there
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlEntities::DecodeAttribute(c.in), c.out) << c.in;
}
