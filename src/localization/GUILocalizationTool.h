// Fills a list of labels from the global dictionary, each by its key: plain labels first, then
// rich ones, on the component's first frame (and whenever Localize is called).
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Handle.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"

#include <string>
#include <vector>

namespace DTools {

struct Localized {
    std::string key;
    virtual ~Localized() = default;
    virtual void Localize() = 0;
};

struct LocalizedText : Localized {
    quill::Handle<quill::Label> text;
    void Localize() override;
};

struct LocalizedTextMP : Localized {
    quill::Handle<quill::RichLabel> text;
    void Localize() override;
};

class GUILocalizationTool : public quill::Component {
public:
    std::vector<LocalizedText> localizedTexts;
    std::vector<LocalizedTextMP> localizedTextMPs;

    void Localize();

protected:
    void OnFirstFrame() override { Localize(); }
};

} // namespace DTools
