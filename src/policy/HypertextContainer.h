// The link areas of a plain text label: where each link of the label's text lies, found from
// the label's glyph vertices (four per source character), and taps that open the link.
#pragma once

#include "platform/math/Vec.h"
#include "platform/scene/Component.h"
#include "platform/ui/LabelCompanion.h"
#include "platform/ui/PointerHandler.h"

#include <span>
#include <string>
#include <vector>

// Lives on the label's object: the label tells it of every rebuild, and a click on the label
// (which must accept input) comes to it as a pointer handler.
class HypertextContainer : public quill::Component, public quill::LabelCompanion, public quill::PointerHandler {
public:
    struct HrefInfo {
        int startVertexIndex = 0;
        int endVertexIndex = 0;
        std::string link;
        std::vector<quill::Rect> boxes; // label-local, one per text line the link covers
    };

    void ResetHrefs();
    void AddHref(int startIndex, int endIndex, std::string link); // character indexes, both included
    const std::vector<HrefInfo>& HrefInfos() const { return m_HrefInfos; }

    // The steps behind the hooks: vertex positions in text order, four per character, markup
    // characters included (the first vertex of a character on its left side); a tap in
    // label-local coordinates, which returns whether a link was opened.
    void OnGeometryRebuilt(std::span<const quill::Vec2> vertices);
    bool OnTap(quill::Vec2 localPoint);

    // Hooks
    void OnLabelRebuilt(const quill::Label& label) override;
    void OnPointerClick(const quill::PointerEventData& event) override; // the tap, in screen pixels

private:
    void InvokeHref(const std::string& name);

    std::vector<HrefInfo> m_HrefInfos;
};
