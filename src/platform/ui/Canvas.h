// The root of a widget tree: scales a reference layout (1080 x 1920 by default) to the screen,
// matching its width, its height or a blend of the two, and covers the whole screen. A screen
// wider than tall shows the portrait layout whole instead, centred between bars at the sides,
// unless the canvas says it adapts to landscape. World space below it is screen pixels; its own
// rectangle is the part of the screen it covers, in canvas units.
#pragma once

#include "platform/math/Vec.h"
#include "platform/scene/Component.h"
#include "platform/scene/Redraw.h"

namespace quill {

class Canvas : public Component {
public:
    Canvas();
    ~Canvas() override;

    Vec2 ReferenceResolution() const { return _referenceResolution; }
    void SetReferenceResolution(Vec2 size) { Redraw::Change(_referenceResolution, size); }
    float MatchWidthOrHeight() const { return _matchWidthOrHeight; }
    void SetMatchWidthOrHeight(float match) { Redraw::Change(_matchWidthOrHeight, match); }
    int SortingLayer() const { return _sortingLayer; }
    void SetSortingLayer(int layer) { Redraw::Change(_sortingLayer, layer); }
    int SortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order) { Redraw::Change(_sortingOrder, order); }
    bool OverrideSorting() const { return _overrideSorting; }
    void SetOverrideSorting(bool on) { Redraw::Change(_overrideSorting, on); }
    bool AdaptsToLandscape() const { return _adaptsToLandscape; }
    void SetAdaptsToLandscape(bool on) { Redraw::Change(_adaptsToLandscape, on); }

    float ScaleFactor() const; // screen pixels per canvas unit
    Rect PixelRect() const; // the part of the screen it covers, in pixels: all of it but on landscape
    Rect CanvasRect() const; // that part in canvas units, measured from its centre
    bool IsRootCanvas() const; // no canvas above it
    static Canvas* RootOf(const SceneObject& object); // the root canvas at or above the object
    static bool DisabledAt(const SceneObject& object); // a canvas at or above it is switched off

    void UpdateFromScreen(); // places and scales its object to the screen (the layout pass does this)

    static bool RegisterType();

protected:
    void OnCreate() override;

private:
    Vec2 _referenceResolution { 1080, 1920 };
    float _matchWidthOrHeight = 0.0f; // 0 matches the width, 1 the height, between blends
    int _sortingLayer = 0; // drawing order among canvases and polylines
    int _sortingOrder = 0;
    bool _overrideSorting = false; // a nested canvas: drawn by its own sorting, not in its parent's
    // A screen wider than tall: true lays out on the whole screen, as on a portrait one; false
    // (the app is made for portrait phones) keeps the reference layout's proportions, whole.
    bool _adaptsToLandscape = false;
};

} // namespace quill
