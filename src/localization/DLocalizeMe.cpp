// DLocalizeMe: template substitution and the label look-up, done once per component.
#include "localization/DLocalizeMe.h"

#include "localization/DLocalizationManager.h"
#include "platform/scene/ComponentRegistry.h"

#include <algorithm>
#include <cctype>

using namespace quill;

namespace DTools {

namespace {
// Init computes a text and SetLocalizedText puts it into a label of the same object. Without
// substitutes the text is the dictionary's entry for the key; with them the template passes
// through each Apply in turn, which takes its replacement from the special results or else from
// the dictionary. The special results are static, shared by all components, so they must be
// registered before the Init that needs them.
DTextSource& SourceOr(DTextSource* source) { return source ? *source : DLocalizationManager::Instance(); }

// An empty string counts as blank. The unsigned char parameter matters: isspace is undefined for
// negative values, which UTF-8 bytes can give as plain char.
bool Blank(const std::string& s)
{
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}
} // namespace

void DLocalizeMe::Substitute::RegisterSpecial(const std::string& match, Special funcReplace)
{
    if (!SpecialResults) SpecialResults = std::make_unique<std::map<std::string, Special>>();
    auto it = SpecialResults->find(match);
    if (it == SpecialResults->end()) {
        if (funcReplace) SpecialResults->emplace(match, std::move(funcReplace));
    } else if (funcReplace) {
        it->second = std::move(funcReplace);
    } else {
        SpecialResults->erase(it);
    }
}

std::string DLocalizeMe::Substitute::Apply(DTextSource* source, const std::string& input) const
{
    // Besides skipping unused rows, this keeps an empty placeholder out of the loop below, where
    // it would match without ever moving forward.
    if (Blank(code)) return input;
    std::string replacement;
    const Special* special = nullptr;
    if (SpecialResults) {
        auto it = SpecialResults->find(result);
        if (it != SpecialResults->end()) special = &it->second;
    }
    // A special result hides a dictionary key of the same name. It is computed once per call, even
    // when the placeholder does not occur.
    replacement = special ? (*special)() : SourceOr(source).GetLocalText(result);
    std::string out;
    size_t from = 0;
    // The search goes on behind each match in the input, so a replacement that contains the
    // placeholder is not replaced again.
    for (size_t at; (at = input.find(code, from)) != std::string::npos; from = at + code.size()) {
        out.append(input, from, at - from);
        out += replacement;
    }
    out.append(input, from, std::string::npos);
    return out;
}

void DLocalizeMe::Init()
{
    std::string text;
    if (!substitutes.empty()) {
        text = code; // the template is not looked up
        // Order matters: a later substitute also sees the text put in by earlier ones.
        for (const Substitute& s : substitutes)
            text = s.Apply(textSource.Get(), text);
    } else {
        text = SourceOr(textSource.Get()).GetLocalText(code);
    }
    SetLocalizedText(text);
}

void DLocalizeMe::SetLocalizedText(const std::string& text)
{
    // The labels are looked for once, so one added to the object later is not noticed. The first
    // of each kind is kept.
    if (!testedForTextComponent) {
        // A rich label is a label too: the plain one is a label that is not rich.
        for (Label* l : Object().GetComponents<Label>()) {
            if (auto* rich = dynamic_cast<RichLabel*>(l)) {
                if (!localizedTextPro) localizedTextPro = Handle<RichLabel>(rich);
            } else if (!localizedText) {
                localizedText = Handle<Label>(l);
            }
        }
        hasTextComponent = localizedText || localizedTextPro;
        isTextPro = static_cast<bool>(localizedTextPro);
        testedForTextComponent = true;
    }
    if (!hasTextComponent) return;
    // With both kinds on the object, only the rich label gets the text.
    if (isTextPro) {
        if (RichLabel* l = localizedTextPro.Get()) l->SetText(text);
    } else if (Label* l = localizedText.Get()) {
        l->SetText(text);
    }
}

static const bool registeredDLocalizeMe = [] {
    RegisterRecord<DLocalizeMe::Substitute>("Substitute", [](auto& t) {
        t.Field("code", &DLocalizeMe::Substitute::code);
        t.Field("result", &DLocalizeMe::Substitute::result);
    });
    return RegisterComponent<DLocalizeMe>("DLocalizeMe", [](auto& t) {
        t.Field("textSource", &DLocalizeMe::textSource);
        t.Field("code", &DLocalizeMe::code);
        t.Field("substitutes", &DLocalizeMe::substitutes);
    });
}();

} // namespace DTools
