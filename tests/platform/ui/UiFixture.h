// A small widget world for the tests: an engine, a screen, a canvas, and helpers that build
// rectangles and press the pointer through the input service as the host does.
#pragma once

#include "platform/device/Device.h"
#include "platform/device/Input.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerDispatcher.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

#include <gtest/gtest.h>

namespace quilltest {

class UiWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        quill::Device::Reset();
        quill::Device::SetScreen(540, 960, 420); // half the reference layout: canvas scale 0.5
        quill::Input::Reset();
        quill::Resources::SetRoot(QUILL_SOURCE_ASSETS);
        quill::UiSystem::Install(engine);
        canvasObject = &engine.CreateObject("Canvas");
        canvasObject->AddComponent<quill::RectTransform>();
        canvas = &canvasObject->AddComponent<quill::Canvas>();
    }
    void TearDown() override { quill::Device::Reset(); }

    // A rectangle under parent (the canvas by default): anchors, anchored position, size delta, pivot.
    quill::RectTransform& MakeRect(const std::string& name, quill::Vec2 anchorMin, quill::Vec2 anchorMax,
        quill::Vec2 position, quill::Vec2 size, quill::Vec2 pivot = { 0.5f, 0.5f },
        quill::SceneObject* parent = nullptr)
    {
        quill::SceneObject& o = engine.CreateObject(name, parent ? parent : canvasObject);
        auto& rt = o.AddComponent<quill::RectTransform>();
        rt.SetPivot(pivot);
        rt.SetAnchors(anchorMin, anchorMax);
        rt.SetSizeDelta(size);
        rt.SetAnchoredPosition(position);
        return rt;
    }
    quill::Image& ImageAt(
        const std::string& name, quill::Vec2 centre, quill::Vec2 size, quill::SceneObject* parent = nullptr)
    {
        auto& rt = MakeRect(name, { 0.5f, 0.5f }, { 0.5f, 0.5f }, centre, size, { 0.5f, 0.5f }, parent);
        return rt.Object().AddComponent<quill::Image>();
    }

    // Pointer in canvas units from the canvas centre (y up), through the input service.
    quill::Vec2 Screen(quill::Vec2 canvasPoint) const
    {
        const float s = canvas->ScaleFactor();
        return { 270 + canvasPoint.x * s, 480 + canvasPoint.y * s };
    }
    void Pointer(quill::PointerEventKind kind, quill::Vec2 canvasPoint)
    {
        quill::Input::QueuePointer(kind, quill::PointerDispatcher::ToInput(Screen(canvasPoint)));
    }
    void Frame() { engine.Frame(1.0f / 60.0f); }
    void Tap(quill::Vec2 p)
    {
        Pointer(quill::PointerEventKind::Down, p);
        Frame();
        Pointer(quill::PointerEventKind::Up, p);
        Frame();
    }

    quill::Engine engine;
    quill::SceneObject* canvasObject = nullptr;
    quill::Canvas* canvas = nullptr;
};

} // namespace quilltest
