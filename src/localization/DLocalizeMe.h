// Fills the text label on its object from a dictionary: by one key, or from a template in which
// each substitute's placeholder is replaced by a translated text or a text computed in code.
//
//   code "[n] coins", substitutes [{ code: "[n]", result: "coins_count" }]
//   -> "[n]" replaced by the text of "coins_count", or by a special result of that name.
#pragma once

#include "localization/DTextSource.h"
#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace DTools {

class DLocalizeMe : public quill::Component {
public:
    struct Substitute {
        std::string code; // the placeholder looked for in the template; blank: skipped
        std::string result; // a dictionary key, or the name of a special result

        using Special = std::function<std::string()>;
        // Registers, replaces (with a function) or removes (without one) the special result `match`.
        static void RegisterSpecial(const std::string& match, Special funcReplace);
        // `input` with every occurrence of `code` replaced (ordinal, case-sensitive).
        std::string Apply(DTextSource* source, const std::string& input) const;

        static inline std::unique_ptr<std::map<std::string, Special>> SpecialResults; // made on first use
    };

    quill::Handle<DTextSource> textSource; // none: the global dictionary
    std::string code; // the key; with substitutes, the template itself
    std::vector<Substitute> substitutes;

    bool testedForTextComponent = false;
    bool hasTextComponent = false;
    bool isTextPro = false;
    quill::Handle<quill::Label> localizedText; // a plain label on the object
    quill::Handle<quill::RichLabel> localizedTextPro; // a rich label on the object

    void Init(); // computes the text and puts it into the label; also runs on the first frame

protected:
    void OnFirstFrame() override { Init(); }

private:
    void SetLocalizedText(const std::string& text);
};

} // namespace DTools
