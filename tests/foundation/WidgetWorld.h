// A widget world for the foundation component tests: an engine with a 1080 x 1920 screen (canvas
// scale 1), a canvas, elements with a rectangle and an image, and the pointer through the input
// service. Time moves in frames of 1/64 s so sums of them are exact.
#pragma once

#include "localization/DLanguage.h"
#include "platform/device/Device.h"
#include "platform/device/Input.h"
#include "platform/device/Random.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerDispatcher.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

#include <gtest/gtest.h>

namespace quilltest {

class WidgetWorld : public ::testing::Test {
protected:
    static constexpr float Step = 1.0f / 64.0f;

    void SetUp() override
    {
        quill::Device::Reset();
        DTools::DLanguage::Reset();
        quill::Input::Reset();
        quill::Random::Seed(11);
        quill::Resources::SetRoot(QUILL_SOURCE_ASSETS);
        quill::UiSystem::Install(engine);
        canvasObject = &engine.CreateObject("Canvas");
        canvasObject->AddComponent<quill::RectTransform>();
        canvasObject->AddComponent<quill::Canvas>();
    }

    // An element centred at `position` (canvas units from the centre), with an image.
    quill::Image& Element(const std::string& name, quill::Vec2 position = {}, quill::Vec2 size = { 200, 200 },
        quill::SceneObject* parent = nullptr)
    {
        quill::SceneObject& o = engine.CreateObject(name, parent ? parent : canvasObject);
        auto& rt = o.AddComponent<quill::RectTransform>();
        rt.SetSizeDelta(size);
        rt.SetAnchoredPosition(position);
        return o.AddComponent<quill::Image>();
    }
    void Advance(float seconds) { engine.Advance(seconds, Step); }
    void Frame() { engine.Frame(Step); }
    // Canvas units from the centre to the input service's pixels (y down).
    static quill::Vec2 InputPoint(quill::Vec2 p) { return quill::PointerDispatcher::ToInput({ 540 + p.x, 960 + p.y }); }
    void Pointer(quill::PointerEventKind kind, quill::Vec2 p) { quill::Input::QueuePointer(kind, InputPoint(p)); }

    quill::Engine engine;
    quill::SceneObject* canvasObject = nullptr;
};

} // namespace quilltest
