// Sharing a screenshot (or a text, or a sound) through the Android share sheet, and saving one
// into the gallery. A capture reads one rectangle of the screen once the next frame has been
// drawn; the PNG is encoded on a worker and written whole before anything is offered. Every
// Android step goes through the Java bridge; a failing step ends the routine there. Without a
// bridge (Android not available) each entry point only logs.
//
//   Share* share = GetComponent<Share>();   // on the screen-flow controller's object
//   share->OnShareTextWithImage("Look!", "quill_20260101", shareRect.Get());
//   share->OnSaveImage("Quillmere", "quill_20260101"); // captures the controller's shareRect
#pragma once

#include "platform/android/JavaBridge.h"
#include "platform/capture/RgbaImage.h"
#include "platform/math/Vec.h"
#include "platform/scene/Component.h"
#include "platform/ui/RectTransform.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Share : public quill::Component {
public:
    static constexpr const char* MediaStoreImagesMediaClass = "android.provider.MediaStore$Images$Media";

    // The screen-flow controller's share rectangle, which OnSaveImage captures whoever calls it;
    // the controller sets this when it is created.
    static inline std::function<quill::RectTransform*()> shareRectSource;

    void OnShareTextWithImage(const std::string& text, const std::string& filename, quill::RectTransform* rt);
    void OnSaveImage(const std::string& path, const std::string& filename);
    void OnShareSimpleText(const std::string& text);
    void OnShareTextWithAudio(const std::string& text, const std::string& path);

    // Gallery operations; they take the picture already encoded as PNG. Both throw JavaError.
    static std::string SaveImageToGallery(
        const std::vector<std::uint8_t>& png, const std::string& title, const std::string& description);
    static quill::JavaInstance Texture2DToAndroidBitmap(const std::vector<std::uint8_t>& png);
    static quill::JavaInstance Activity(); // fetched on first use from the player class and kept

    // Where a capture of the rectangle reads, in screen pixels (origin bottom left), with the
    // scale k of the rectangle times its root canvas: the image is trunc(w k) x trunc(h k).
    static quill::Rect CaptureArea(const quill::RectTransform& rt, float k);
    static float CaptureScale(const quill::RectTransform& rt); // k, as read at the call

    static std::filesystem::path ShareFile(const std::string& filename); // data folder/filename.png

private:
    using ImageDone = std::function<void(quill::RgbaImage)>;
    quill::Routine Capture(quill::Handle<quill::RectTransform> rt, float k, ImageDone then);
    quill::Routine SaveAndShare(std::string text, quill::RgbaImage texture, std::string filename);
    quill::Routine Save(std::string path, quill::RgbaImage texture, std::string filename);
    quill::Routine ShareAndroidText(std::string text);
    quill::Routine ShareTextAudio(std::string text, std::string path);

    static inline quill::JavaInstance _activity;
};
