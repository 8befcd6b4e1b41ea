// Link areas from glyph vertices: a link's box grows over its vertices and starts anew when a
// vertex stands left of the box, that is, when the link wraps onto the next line.
#include "policy/HypertextContainer.h"

#include "platform/device/Device.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <climits>

namespace {
const bool registeredHypertextContainer = quill::RegisterComponent<HypertextContainer>("HypertextContainer");
}

void HypertextContainer::ResetHrefs() { m_HrefInfos.clear(); }

void HypertextContainer::AddHref(int startIndex, int endIndex, std::string link)
{
    auto vertex
        = [](long long index) { return static_cast<int>(std::clamp(index, (long long)INT_MIN, (long long)INT_MAX)); };
    m_HrefInfos.push_back(HrefInfo { vertex(startIndex * 4LL), vertex(endIndex * 4LL + 3), std::move(link), {} });
}

void HypertextContainer::OnGeometryRebuilt(std::span<const quill::Vec2> vertices)
{
    const long long count = static_cast<long long>(vertices.size());
    for (HrefInfo& info : m_HrefInfos) {
        info.boxes.clear();
        if (info.startVertexIndex < 0 || info.startVertexIndex >= count) continue;
        quill::Vec2 lo = vertices[info.startVertexIndex], hi = lo;
        auto close = [&] { info.boxes.push_back(quill::Rect { lo.x, lo.y, hi.x - lo.x, hi.y - lo.y }); };
        for (long long i = info.startVertexIndex; i < info.endVertexIndex && i < count; ++i) {
            quill::Vec2 p = vertices[static_cast<std::size_t>(i)];
            if (p.x < lo.x) {
                close();
                lo = hi = p;
            } else {
                lo.x = std::min(lo.x, p.x);
                lo.y = std::min(lo.y, p.y);
                hi.x = std::max(hi.x, p.x);
                hi.y = std::max(hi.y, p.y);
            }
        }
        close();
    }
}

bool HypertextContainer::OnTap(quill::Vec2 localPoint)
{
    for (const HrefInfo& info : m_HrefInfos) {
        for (const quill::Rect& box : info.boxes) {
            if (box.Contains(localPoint)) {
                InvokeHref(info.link);
                return true;
            }
        }
    }
    return false;
}

void HypertextContainer::OnLabelRebuilt(const quill::Label& label) { OnGeometryRebuilt(label.Vertices()); }

void HypertextContainer::OnPointerClick(const quill::PointerEventData& event)
{
    // The label's rectangle turns the screen point into its plane along the view it was seen in.
    auto* rect = GetComponent<quill::RectTransform>();
    if (!rect) return;
    if (std::optional<quill::Vec2> local = rect->ScreenToLocal(event.position)) OnTap(*local);
}

void HypertextContainer::InvokeHref(const std::string& name) { quill::Device::OpenUrl(name); }
