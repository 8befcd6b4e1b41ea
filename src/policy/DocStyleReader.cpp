// The policy page's style reader (DocLoader::CssData): the rules of its style block, merged by
// class name, their decorations and bullet substitutes.
#include "policy/DocLoader.h"
#include "policy/DocTagReader.h"

using DocText::IsBlank;

// Turns the text of a style block into units, one for each class name, and answers which
// decoration tags and bullet text a list of class names calls for. Parse takes rules off the front
// of the text with Unit::Next, drops those that fail IsCorrect, merges the rest by name and then
// notes where the first useful declarations stand. The queries go through Find and rely on those
// indexes. The unit and declaration pointers they return point into the CssData and last no longer
// than its units.
bool DocLoader::CssData::Unit::IsCorrect() const
{
    return name.find(BR_OPEN) == std::string::npos && name.find(BR_CLOSE) == std::string::npos;
}

// Cuts one rule off the front: ".list>li:before{content:-}" gives the name "list", the substitute
// "li" with "before", and one declaration. If the dot or a brace is missing, it returns with
// rawText untouched.
std::optional<DocLoader::CssData::Unit> DocLoader::CssData::Unit::Next(
    std::string_view& rawText, std::vector<std::string_view>* skipped)
{
    std::size_t dot = rawText.find(DOT);
    if (dot == std::string_view::npos) return std::nullopt;
    std::size_t open = rawText.find(BR_OPEN, dot + 1);
    if (open == std::string_view::npos) return std::nullopt;
    std::size_t close = rawText.find(BR_CLOSE, open + 1);
    if (close == std::string_view::npos) return std::nullopt;

    Unit unit;
    std::string_view selector = rawText.substr(dot + 1, open - dot - 1);
    std::size_t ext = selector.find(NAME_EXT);
    if (ext != std::string_view::npos) {
        std::string_view after = selector.substr(ext + 1);
        std::size_t colon = after.find(COLON);
        if (colon == std::string_view::npos) {
            unit.substitute = Parameter::Create(after, ""); // no pseudo-class written
        } else {
            unit.substitute = Parameter::Create(after.substr(0, colon), after.substr(colon + 1));
        }
        unit.name = std::string(selector.substr(0, ext));
    } else {
        unit.name = std::string(selector);
    }

    std::string_view body = rawText.substr(open + 1, close - open - 1);
    for (;;) {
        std::size_t semi = body.find(SEMICOLON);
        std::string_view piece = body.substr(0, semi);
        std::size_t colon = piece.find(COLON);
        if (colon != std::string_view::npos) {
            // Only the first colon splits, so a value may itself hold colons.
            unit.parameters.push_back(Parameter::Create(piece.substr(0, colon), piece.substr(colon + 1)));
        } else if (skipped && !IsBlank(piece)) {
            skipped->push_back(piece);
        }
        if (semi == std::string_view::npos) break;
        body.remove_prefix(semi + 1);
    }
    rawText.remove_prefix(close + 1);
    return unit;
}

DocLoader::CssData DocLoader::CssData::Parse(std::string_view rawText, std::vector<std::string_view>* skipped)
{
    CssData css;
    while (std::optional<Unit> unit = Unit::Next(rawText, skipped)) {
        // A dot inside a value can pass for the start of a selector: "p{margin:1.5em} .b{...}"
        // yields the name "5em} .b", and the brace in it gets the whole unit dropped.
        if (!unit->IsCorrect()) continue;
        auto found = css._byName.find(unit->name);
        if (found == css._byName.end()) {
            // The name and the declarations are copied out before the unit is moved from.
            css._byName.emplace(unit->name, css.units.size());
            css._declared.emplace_back(unit->parameters.begin(), unit->parameters.end());
            css.units.push_back(std::move(*unit));
            continue;
        }
        Unit& old = css.units[found->second];
        auto& declared = css._declared[found->second];
        if (!old.substitute) old.substitute = std::move(unit->substitute);
        // Only an equal name and value pair is dropped. A new value for a known property is
        // appended behind the old one, so 400 followed by 700 keeps both and 400 stays first.
        for (Parameter& p : unit->parameters) {
            if (declared.insert(p).second) old.parameters.push_back(std::move(p));
        }
    }
    // Runs after all merging, since the indexes refer to the finished lists. Going from last to
    // first lets the earliest declaration overwrite the later ones.
    for (Unit& unit : css.units) {
        for (int i = static_cast<int>(unit.parameters.size()) - 1; i >= 0; --i) {
            const std::string& name = unit.parameters[static_cast<std::size_t>(i)].name;
            for (int d = 0; d < 2; ++d) {
                if (name == decorationNames[d]) unit.firstDecoration[d] = i;
            }
            if (name == SUBSTITUTE_PARAM_NAME) unit.firstContent = i;
        }
    }
    return css;
}

const DocLoader::CssData::Unit* DocLoader::CssData::Find(std::string_view name) const
{
    auto it = _byName.find(name);
    return it == _byName.end() ? nullptr : &units[it->second];
}

const DocLoader::Parameter* DocLoader::CssData::FirstDeclaration(
    const std::vector<std::string_view>& unitNames, Decoration d) const
{
    const int k = static_cast<int>(d);
    for (std::string_view name : unitNames) {
        const Unit* unit = Find(name);
        if (unit && unit->firstDecoration[k] >= 0)
            return &unit->parameters[static_cast<std::size_t>(unit->firstDecoration[k])];
    }
    return nullptr;
}

const DocLoader::CssData::Unit* DocLoader::CssData::LastSubstitute(
    const std::vector<std::string_view>& unitNames, std::string_view tagName) const
{
    // Searched from the back, so the last matching class wins here, while in FirstDeclaration the
    // first one does.
    for (auto it = unitNames.rbegin(); it != unitNames.rend(); ++it) {
        const Unit* unit = Find(*it);
        if (unit && unit->substitute && unit->substitute->name == tagName) return unit;
    }
    return nullptr;
}

std::vector<std::pair<std::string_view, std::string_view>> DocLoader::CssData::GetRighTextTags(
    const std::vector<std::string_view>& unitNames) const
{
    // The first declaration of a property decides, over all the units in name order.
    std::vector<std::pair<std::string_view, std::string_view>> pairs;
    for (int d = 0; d < 2; ++d) {
        const Parameter* first = FirstDeclaration(unitNames, static_cast<Decoration>(d));
        // A first declaration with another value still decides: font-weight 400 in the first class
        // blocks 700 in the second.
        if (first && first->value == decorationValues[d]) pairs.push_back(decorationTags[d]);
    }
    return pairs;
}

std::string DocLoader::CssData::GetSubstitition(
    const std::vector<std::string_view>& unitNames, std::string_view tagName) const
{
    const Unit* last = LastSubstitute(unitNames, tagName);
    // An earlier unit is not tried when the last one has no content.
    if (!last || last->firstContent < 0) return "";
    return last->parameters[static_cast<std::size_t>(last->firstContent)].value;
}
