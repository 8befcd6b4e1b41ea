// Implemented by a component that lives beside a label and works from its generated geometry
// (link areas, effects): told after every rebuild, with the label's vertices ready to read.
#pragma once

namespace quill {

class Label;

class LabelCompanion {
public:
    virtual ~LabelCompanion() = default;
    virtual void OnLabelRebuilt(const Label& label) = 0;
};

} // namespace quill
