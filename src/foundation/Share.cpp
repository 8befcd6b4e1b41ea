// Share: the capture, the routines that follow it over frames, and the gallery calls.
#include "foundation/Share.h"

#include "foundation/VToast.h"
#include "localization/LanguageController.h"
#include "platform/capture/PngCodec.h"
#include "platform/capture/PngWorker.h"
#include "platform/capture/ScreenCapture.h"
#include "platform/device/Device.h"
#include "platform/log/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Canvas.h"

#include <cmath>

using namespace quill;

namespace {

const char* const IntentClass = "android.content.Intent";

// The routine's own wait for the worker: encodes off the main thread, then resumes a frame later.
struct Encoded {
    std::shared_ptr<PngResult> result = std::make_shared<PngResult>();
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
};

Encoded StartEncoding(RgbaImage image, std::filesystem::path file)
{
    Encoded e;
    PngWorker::Shared().Encode(std::move(image), std::move(file), [e](const PngResult& r) {
        *e.result = r;
        *e.done = true;
    });
    return e;
}

// The intent every share starts from: action ACTION_SEND, the type and the text.
JavaInstance SendIntent(const JavaType& intentClass, const std::string& type, const std::string& text)
{
    JavaInstance intent = JavaInstance::New(IntentClass, {});
    intent.Call("setAction", { intentClass.GetStatic("ACTION_SEND") });
    intent.Call("setType", { std::string(type) });
    intent.Call("putExtra", { intentClass.GetStatic("EXTRA_TEXT"), text });
    return intent;
}

// The file and its address; logs whether the file is there and adds it to the intent if so.
void AttachFile(const JavaType& intentClass, JavaInstance& intent, const std::string& path)
{
    JavaInstance file = JavaInstance::New("java.io.File", { path });
    JavaType uriClass = JavaType::Find("android.net.Uri");
    JavaInstance uri = JavaAs<JavaInstance>(uriClass.CallStatic("fromFile", { file }), "fromFile");
    const bool exists = JavaAs<bool>(file.Call("exists"), "exists");
    Log::Info(std::string("File exist : ") + (exists ? "True" : "False"));
    if (exists) intent.Call("putExtra", { intentClass.GetStatic("EXTRA_STREAM"), uri });
}

void StartActivity(const JavaInstance& intent)
{
    // The activity is read afresh here, not taken from the cached one.
    JavaInstance activity = JavaBridge::Require().CurrentActivity();
    activity.Call("startActivity", { intent });
}

bool Available(const char* line)
{
    if (JavaBridge::Available()) return true;
    Log::Info(line);
    return false;
}

} // namespace

std::filesystem::path Share::ShareFile(const std::string& filename)
{
    return Device::DataFolder() / (filename + ".png");
}

float Share::CaptureScale(const RectTransform& rt)
{
    float canvasScale = 1.0f;
    if (Canvas* canvas = Engine::Current().FindObjectOfType<Canvas>()) canvasScale = canvas->Object().LocalScale().x;
    return canvasScale * rt.LocalScale().x;
}

Rect Share::CaptureArea(const RectTransform& rt, float k)
{
    // The rectangle as it lies around its pivot: a screen laid out from its top edge (a pivot at
    // its top, shortened above the banner) is read where it is drawn, not half a margin lower.
    const Vec2 size = rt.Size();
    const Vec2 pivot = rt.Pivot();
    const Vec3 p = rt.WorldPosition();
    return { p.x - size.x * k * pivot.x, p.y - size.y * k * pivot.y, size.x * k, size.y * k };
}

void Share::OnShareTextWithImage(const std::string& text, const std::string& filename, RectTransform* rt)
{
    if (!Available("Share with image")) return;
    if (!rt) throw std::invalid_argument("Share: OnShareTextWithImage needs a rectangle");
    StartRoutine(Capture(Handle<RectTransform>(rt), CaptureScale(*rt),
        [this, text, filename](RgbaImage image) { StartRoutine(SaveAndShare(text, std::move(image), filename)); }));
}

void Share::OnSaveImage(const std::string& path, const std::string& filename)
{
    if (!Available("Save image")) return;
    RectTransform* rt = shareRectSource ? shareRectSource() : nullptr;
    if (!rt) throw std::invalid_argument("Share: OnSaveImage needs the controller's share rectangle");
    StartRoutine(Capture(Handle<RectTransform>(rt), CaptureScale(*rt),
        [this, path, filename](RgbaImage image) { StartRoutine(Save(path, std::move(image), filename)); }));
}

void Share::OnShareSimpleText(const std::string& text)
{
    if (!Available("Share simple text")) return;
    StartRoutine(ShareAndroidText(text));
}

void Share::OnShareTextWithAudio(const std::string& text, const std::string& path)
{
    if (!Available("Share with audio")) return;
    StartRoutine(ShareTextAudio(text, path));
}

Routine Share::Capture(Handle<RectTransform> rt, float k, ImageDone then)
{
    // The end of the current frame does not count: the frame after the call is read, once drawn.
    co_await EndOfFrame {};
    co_await EndOfFrame {};
    RectTransform* r = rt.Get();
    if (!r) {
        Log::Error("Share: the rectangle to capture is gone");
        co_return;
    }
    RgbaImage image = ScreenCapture::ReadScreen(CaptureArea(*r, k));
    if (image.Empty()) {
        Log::Error("Share: nothing captured");
        co_return;
    }
    then(std::move(image));
}

Routine Share::SaveAndShare(std::string text, RgbaImage texture, std::string filename)
{
    co_await EndOfFrame {};
    const std::filesystem::path file = ShareFile(filename);
    Encoded png = StartEncoding(std::move(texture), file);
    WaitUntil encoded { [done = png.done] { return *done; } }; // named: a temporary awaiter with a lambda trips g++ 12
    co_await encoded;
    if (!png.result->ok) {
        // Whatever lies under that name is not this picture: nothing is shared.
        Log::Error("Share: " + png.result->error + "; nothing is shared");
        VToast::showEvent.OnNext(LanguageController::GetString("share_failed"));
        co_return;
    }
    try {
        JavaType intentClass = JavaType::Find(IntentClass);
        JavaInstance intent = SendIntent(intentClass, "image/*", text);
        AttachFile(intentClass, intent, file.string());
        JavaInstance chooser = JavaAs<JavaInstance>(
            intentClass.CallStatic("createChooser", { intent, std::string("Share") }), "chooser");
        StartActivity(chooser);
    } catch (const JavaError& e) {
        Log::Error(std::string("Share: ") + e.what());
    }
}

Routine Share::Save(std::string path, RgbaImage texture, std::string filename)
{
    co_await EndOfFrame {};
    Encoded png = StartEncoding(std::move(texture), {});
    WaitUntil encoded { [done = png.done] { return *done; } }; // named: a temporary awaiter with a lambda trips g++ 12
    co_await encoded;
    bool saved = png.result->ok;
    if (!saved) Log::Error("Share: " + png.result->error);
    try {
        // The media store answers an insert it could not make with null, not an exception.
        if (saved && SaveImageToGallery(png.result->bytes, filename, path).empty()) {
            Log::Error("Share: the gallery did not take the picture");
            saved = false;
        }
    } catch (const JavaError& e) {
        Log::Error(std::string("Share: ") + e.what());
        saved = false;
    }
    VToast::showEvent.OnNext(LanguageController::GetString(saved ? "saved" : "save_failed"));
}

Routine Share::ShareAndroidText(std::string text)
{
    co_await EndOfFrame {};
    try {
        JavaType intentClass = JavaType::Find(IntentClass);
        StartActivity(SendIntent(intentClass, "image/*", text));
    } catch (const JavaError& e) {
        Log::Error(std::string("Share: ") + e.what());
    }
}

Routine Share::ShareTextAudio(std::string text, std::string path)
{
    co_await EndOfFrame {};
    try {
        JavaType intentClass = JavaType::Find(IntentClass);
        JavaInstance intent = SendIntent(intentClass, "audio/*", text);
        AttachFile(intentClass, intent, path);
        StartActivity(intent);
    } catch (const JavaError& e) {
        Log::Error(std::string("Share: ") + e.what());
    }
}

JavaInstance Share::Activity()
{
    // Kept for the run; a bridge replaced since (tests, a restarted runtime) is asked again.
    if (_activity.IsNull() || _activity.Bridge() != JavaBridge::Current())
        _activity = JavaBridge::Require().CurrentActivity();
    return _activity;
}

JavaInstance Share::Texture2DToAndroidBitmap(const std::vector<std::uint8_t>& png)
{
    JavaType factory = JavaType::Find("android.graphics.BitmapFactory");
    // The class handle goes back when `factory` goes, on success and on failure alike.
    return JavaAs<JavaInstance>(
        factory.CallStatic("decodeByteArray", { png, std::int32_t(0), static_cast<std::int32_t>(png.size()) }),
        "decodeByteArray");
}

std::string Share::SaveImageToGallery(
    const std::vector<std::uint8_t>& png, const std::string& title, const std::string& description)
{
    JavaInstance resolver = JavaAs<JavaInstance>(Activity().Call("getContentResolver"), "getContentResolver");
    JavaInstance bitmap = Texture2DToAndroidBitmap(png);
    JavaType media = JavaType::Find(MediaStoreImagesMediaClass);
    // resolver and media are released when they go out of scope, also when the call throws.
    return JavaAs<std::string>(
        media.CallStatic("insertImage", { resolver, bitmap, title, description }), "insertImage");
}

static const bool registeredShare = RegisterComponent<Share>("Share");
