// The link areas of a plain text label: where each link of the label's text lies, found from
// the label's glyph vertices (four per source character), and taps that open the link.
#pragma once

#include "platform/math/Vec.h"
#include "platform/scene/Component.h"

#include <span>
#include <string>
#include <vector>

class HypertextContainer : public quill::Component {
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

    // Hooks. The label hands over its vertex positions in text order, four per character,
    // markup characters included (the first vertex of a character on its left side); a tap
    // comes in label-local coordinates. Returns whether a link was opened.
    void OnGeometryRebuilt(std::span<const quill::Vec2> vertices);
    bool OnTap(quill::Vec2 localPoint);

private:
    void InvokeHref(const std::string& name);

    std::vector<HrefInfo> m_HrefInfos;
};
