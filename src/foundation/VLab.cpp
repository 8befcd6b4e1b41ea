// The class-wide helpers: searches, text splitting and number formats, list shuffles, copies, colours.
#include "foundation/VLab.h"

#include "localization/DLanguage.h"
#include "platform/log/Log.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

using namespace quill;

namespace {

// Length of the UTF-8 sequence starting at s[i] (1 for a stray byte, so nothing is lost).
size_t Utf8Length(const std::string& s, size_t i)
{
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (i + n > s.size()) return 1;
    // A lead byte without its continuation bytes is a stray byte, so a separator after it counts.
    for (size_t k = 1; k < n; ++k) {
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    }
    return n;
}

// A whole-number pattern ("0", "00"): rounded half away from zero, at least minDigits digits,
// more when needed. Works in doubles so that times beyond the range of an integer, and the
// non-numbers, format instead of overflowing.
std::string WholeNumber(double v, int minDigits)
{
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "∞" : "-∞";
    double r = std::round(v);
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", std::fabs(r));
    std::string digits = buf;
    if (digits.size() < size_t(minDigits)) digits.insert(0, size_t(minDigits) - digits.size(), '0');
    return (r < 0 ? "-" : "") + digits;
}

std::string TwoDigits(double v) { return WholeNumber(v, 2); }

// The general number format of the device's culture: the shortest digits that read back as the
// same float, written out plainly for decimal exponents from -5 (exclusive) to 9 (exclusive), in
// scientific notation with a signed two-digit exponent ("1E+09", "1E-05") beyond them, and with a
// decimal comma in the languages that write one.
std::string GeneralNumber(float v)
{
    if (!std::isfinite(v)) return WholeNumber(v, 1);
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view sci(buf, std::size_t(end - buf)); // [-]d[.ddd]e(+|-)xx
    std::string out;
    if (sci.front() == '-') {
        out = "-";
        sci.remove_prefix(1);
    }
    std::size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos))
        if (c != '.') digits += c;
    int exponent = 0;
    std::from_chars(sci.data() + ePos + (sci[ePos + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    if (exponent > -5 && exponent < 9) {
        if (exponent < 0) {
            out += "0." + std::string(std::size_t(-exponent - 1), '0') + digits;
        } else if (digits.size() <= std::size_t(exponent) + 1) {
            out += digits + std::string(std::size_t(exponent) + 1 - digits.size(), '0');
        } else {
            out += digits.substr(0, std::size_t(exponent) + 1) + "." + digits.substr(std::size_t(exponent) + 1);
        }
    } else {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        int magnitude = exponent < 0 ? -exponent : exponent;
        out += std::string("E") + (exponent < 0 ? "-" : "+") + (magnitude < 10 ? "0" : "") + std::to_string(magnitude);
    }
    switch (DTools::DLanguage::Current()) {
    case SystemLanguage::Russian:
    case SystemLanguage::German:
    case SystemLanguage::Portuguese:
    case SystemLanguage::French:
    case SystemLanguage::Spanish:
    case SystemLanguage::Italian:
    case SystemLanguage::Ukrainian:
    case SystemLanguage::Turkish:
    case SystemLanguage::Polish:
        for (char& c : out) {
            if (c == '.') c = ',';
        }
        break;
    default:
        break;
    }
    return out;
}

} // namespace

SceneObject* VLab::findChildObj(SceneObject* trans, const std::string& name)
{
    if (!trans) return nullptr;
    if (trans->Name() == name) return trans;
    for (int i = 0; i < trans->ChildCount(); ++i) {
        if (SceneObject* found = findChildObj(trans->Child(i), name)) return found;
    }
    return nullptr;
}

std::vector<std::string> VLab::parseString(const std::string& sourceText, const std::string& separator)
{
    std::vector<std::string> result;
    if (sourceText.empty()) {
        Log::Error("Источник, пустая строка");
        return result;
    }
    std::string token;
    for (size_t i = 0; i < sourceText.size();) {
        size_t n = Utf8Length(sourceText, i);
        std::string c = sourceText.substr(i, n);
        bool last = i + n >= sourceText.size();
        if (c == separator) {
            result.push_back(token);
            token.clear();
        } else if (!token.empty() || c != " ") {
            token += c;
            if (last) result.push_back(token);
        }
        i += n;
    }
    return result;
}

void VLab::destroyAllChild(SceneObject* trans, SceneObject* exceptObj)
{
    if (!trans) return;
    std::vector<SceneObject*> doomed;
    for (SceneObject* child : trans->Children()) {
        if (exceptObj && child == exceptObj) continue;
        doomed.push_back(child);
    }
    for (SceneObject* o : doomed)
        Engine::Current().Destroy(o);
}

std::string VLab::timeString(float time, int kol)
{
    double minutes = std::floor(time / 60.0f);
    double seconds = std::fmod(std::trunc(static_cast<double>(time)), 60.0);
    double hundredths = std::fmod(time, 1.0f) * 100.0f;
    switch (kol) {
    case 2:
        return TwoDigits(minutes) + ":" + TwoDigits(seconds) + ":" + TwoDigits(hundredths);
    case 1:
        return TwoDigits(minutes) + ":" + TwoDigits(seconds);
    case 0:
        return WholeNumber(time, 1);
    default:
        return GeneralNumber(time);
    }
}

SceneObject* VLab::spawnObj(const SceneObject* obj, SceneObject* parent, Vec3 pos, Vec3 scale, bool isLocal)
{
    if (!obj) throw std::invalid_argument("spawnObj: no object to copy");
    SceneObject& copy = Engine::Current().Instantiate(*obj, parent, false);
    copy.SetLocalScale(scale);
    copy.SetLocalRotation({});
    if (isLocal) {
        copy.SetLocalPosition(pos);
    } else {
        copy.SetWorldPosition(pos);
    }
    return &copy;
}

SceneObject* VLab::spawnObj(const SceneObject* obj, SceneObject* parent)
{
    return spawnObj(obj, parent, { 0, 0, 0 }, { 1, 1, 1 }, true);
}

std::string VLab::StringFloat(const std::string& source)
{
    // Keep digits and points, then the leading digits, at most one point and the digits after it.
    std::string kept;
    for (size_t i = 0; i < source.size();) {
        size_t n = Utf8Length(source, i);
        char c = source[i];
        if (n == 1 && ((c >= '0' && c <= '9') || c == '.')) kept += c;
        i += n;
    }
    size_t i = 0;
    while (i < kept.size() && kept[i] >= '0' && kept[i] <= '9')
        ++i;
    if (i < kept.size() && kept[i] == '.') {
        ++i;
        while (i < kept.size() && kept[i] >= '0' && kept[i] <= '9')
            ++i;
    }
    return kept.substr(0, i);
}

Color VLab::Alpha(Color col, float alpha)
{
    col.a = alpha;
    return col;
}

float VLab::AngleForTwoPoint(Vec2 a, Vec2 b, float dopAngle)
{
    return std::atan2(a.y - b.y, a.x - b.x) * 57.29578f + dopAngle;
}

float VLab::AngleForTwoPoint(Vec3 a, Vec3 b, float dopAngle) { return AngleForTwoPoint(a.XY(), b.XY(), dopAngle); }

bool VLab::Rbool(float v) { return Random::Value() <= v; }

int VLab::FirstSubling(const std::vector<SceneObject*>& list)
{
    if (list.empty()) throw std::invalid_argument("FirstSubling: the list is empty");
    int smallest = list[0]->SiblingIndex();
    for (SceneObject* o : list)
        smallest = std::min(smallest, o->SiblingIndex());
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->SiblingIndex() == smallest) return static_cast<int>(i);
    }
    return 0;
}
