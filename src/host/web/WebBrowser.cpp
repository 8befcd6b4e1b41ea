// The browser calls behind WebBrowser, as JavaScript inside the module.
#include "host/web/WebBrowser.h"

#include "platform/device/Input.h"
#include "platform/device/Permissions.h"

#include <algorithm>
#include <cstdlib>
#include <emscripten.h>
#include <emscripten/html5.h>

namespace {

// The last answer to a microphone request in this visit; MicrophoneGranted falls back on it when
// the browser's own state does not decide.
bool g_microphoneGranted = false;
// The permission named in the last request, kept because the answer arrives later and does not
// carry the name.
std::string g_microphonePermission;
// Takes the back gesture when set; while it is empty, the gesture goes into the app's input as a
// back key.
std::function<void()> g_onBack;

// clang-format off
EM_JS(char*, quill_js_language, (), {
    const text = (navigator.languages && navigator.languages[0]) || navigator.language || "";
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});

// noopener makes window.open answer null even when the tab opened, so there is nothing to tell.
EM_JS(void, quill_js_open, (const char* url), {
    window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
});

// The picture is copied out of the module's memory by slice, because the share may fail long after
// the C++ buffer is gone, and the fallback still needs the bytes. The fallback downloads the
// picture and copies the text to the clipboard.
EM_JS(void, quill_js_share, (const char* text, const uint8_t* png, int size, const char* name), {
    const words = UTF8ToString(text);
    const fileName = UTF8ToString(name);
    const bytes = HEAPU8.slice(png, png + size);
    const fallback = () => {
        if (size > 0) Module.quillDownload(bytes, fileName);
        if (words && navigator.clipboard) navigator.clipboard.writeText(words).catch(() => {});
        Module.quillShared = { how: "download", text: words, file: fileName, bytes: size };
    };
    let data = { text: words };
    if (size > 0 && typeof File === "function") data.files = [new File([bytes], fileName, { type: "image/png" })];
    if (navigator.share && (!navigator.canShare || navigator.canShare(data))) {
        Module.quillShared = { how: "share", text: words, file: fileName, bytes: size };
        // AbortError means that the person closed the sheet, which is no reason to download
        // anything; any other refusal takes the fallback.
        navigator.share(data).catch((e) => { if (!e || e.name !== "AbortError") fallback(); });
    } else {
        fallback();
    }
});

EM_JS(void, quill_js_download, (const uint8_t* png, int size, const char* name), {
    Module.quillDownload(HEAPU8.slice(png, png + size), UTF8ToString(name));
    Module.quillSaved = (Module.quillSaved || 0) + 1;
});

// The pointer is a byte address while HEAP32 counts in 4-byte integers, hence the shift by 2. An
// empty list is sent as 0, which stops a vibration that is running.
EM_JS(void, quill_js_vibrate, (const int* pattern, int count), {
    const list = [];
    for (let i = 0; i < count; ++i) list.push(HEAP32[(pattern >> 2) + i]);
    Module.quillVibrations = (Module.quillVibrations || []).concat([list]);
    if (navigator.vibrate) navigator.vibrate(count ? list : 0);
});

// Answers with a JSON array of [key, value] pairs, the prefix cut from each key. The text is
// allocated here and the caller has to free it, which Take does. If the browser refuses access to
// the storage, the pairs found so far are returned, perhaps none.
EM_JS(char*, quill_js_entries, (const char* prefix), {
    const p = UTF8ToString(prefix);
    const out = [];
    try {
        for (let i = 0; i < localStorage.length; ++i) {
            const k = localStorage.key(i);
            if (k !== null && k.startsWith(p)) out.push([k.substring(p.length), localStorage.getItem(k)]);
        }
    } catch (e) {}
    const json = JSON.stringify(out);
    const size = lengthBytesUTF8(json) + 1;
    const text = _malloc(size);
    stringToUTF8(json, text, size);
    return text;
});

// setItem throws when the storage is full or barred; the exception must not leave the script, so
// it becomes a 0.
EM_JS(int, quill_js_store, (const char* key, const char* value), {
    try {
        localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
        return 1;
    } catch (e) {
        return 0;
    }
});

EM_JS(int, quill_js_unstore, (const char* key), {
    try {
        localStorage.removeItem(UTF8ToString(key));
        return 1;
    } catch (e) {
        return 0;
    }
});

// Really writes and removes an entry, because a browser can offer localStorage and still throw
// once it is used.
EM_JS(int, quill_js_storage_available, (), {
    try {
        const probe = "quillmere:probe";
        localStorage.setItem(probe, "1");
        localStorage.removeItem(probe);
        return 1;
    } catch (e) {
        return 0;
    }
});

// The answer comes back later through quill_web_microphone, also when the browser has no such
// call: the timeout of 0 keeps it from arriving while the request is still being made.
EM_JS(void, quill_js_ask_microphone, (), {
    const answer = (granted) => Module.ccall("quill_web_microphone", null, ["number"], [granted ? 1 : 0]);
    if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) {
        setTimeout(() => answer(false), 0);
        return;
    }
    navigator.mediaDevices.getUserMedia({ audio: true }).then((stream) => {
        stream.getTracks().forEach((t) => t.stop());
        answer(true);
    }, (e) => {
        // A refusal gets the page's explanation of how to allow it again; no device, its own line.
        const name = e && e.name;
        if (name === "NotFoundError" || name === "OverconstrainedError") Module.quillMicrophoneMissing();
        else Module.quillMicrophoneDenied();
        answer(false);
    });
});

// 1: granted, 0: denied, 2: the browser would ask, -1: the browser does not say (no Permissions
// API for the microphone).
EM_JS(int, quill_js_microphone_state, (), {
    const state = window.quillMicrophoneState;
    return state === "granted" ? 1 : state === "denied" ? 0 : state === "prompt" ? 2 : -1;
});

EM_JS(void, quill_js_stop_microphone, (), {
    if (Module.quillStopMicrophone) Module.quillStopMicrophone();
});

// Adds a history entry of its own, so that going back raises popstate instead of leaving the page.
// Each time the entry is pushed again, ready for the next gesture. The listener is installed only
// once, and quill_js_leave turns it off through quillLeaving.
EM_JS(void, quill_js_catch_back, (), {
    if (Module.quillBackCaught) return;
    Module.quillBackCaught = true;
    history.pushState({ quillmere: true }, "");
    window.addEventListener("popstate", () => {
        if (Module.quillLeaving) return;
        history.pushState({ quillmere: true }, "");
        Module.ccall("quill_web_back", null, [], []);
    });
});

EM_JS(void, quill_js_leave, (), {
    Module.quillLeaving = true;
    Module.quillQuit = true;
    // Back past the page's own history entry; when the app is the tab's first page there is
    // nowhere to go, and the page says the app is closed and reopens it on a tap.
    history.go(-2);
    setTimeout(() => { if (document.visibilityState !== "hidden" && Module.quillClosed) Module.quillClosed(); }, 400);
});

// Shifts turn byte addresses into indexes: by 2 for the 4-byte integers, by 3 for the 8-byte
// doubles. A missing pixel ratio counts as 1.
EM_JS(void, quill_js_viewport, (int* width, int* height, double* density), {
    HEAP32[width >> 2] = Math.round(window.innerWidth);
    HEAP32[height >> 2] = Math.round(window.innerHeight);
    HEAPF64[density >> 3] = window.devicePixelRatio || 1;
});

// Reads the insets from the padding of the page's "safe" element; a missing element or a value
// that is no number gives 0.
EM_JS(void, quill_js_safe_insets, (double* left, double* top, double* right, double* bottom), {
    const safe = document.getElementById("safe");
    const style = safe ? getComputedStyle(safe) : null;
    const inset = (side) => (style ? parseFloat(style.getPropertyValue("padding-" + side)) || 0 : 0);
    HEAPF64[left >> 3] = inset("left");
    HEAPF64[top >> 3] = inset("top");
    HEAPF64[right >> 3] = inset("right");
    HEAPF64[bottom >> 3] = inset("bottom");
});

// Only the first call notes the time and tells the page; later ones find it set and do nothing.
EM_JS(void, quill_js_first_frame, (), {
    if (Module.quillFirstFrame === undefined) {
        Module.quillFirstFrame = performance.now();
        if (Module.onFirstFrame) Module.onFirstFrame(Module.quillFirstFrame);
    }
});
// clang-format on

std::string Take(char* text)
{
    // Takes over a text allocated by one of the scripts above: it is copied, then freed, so the
    // pointer must not be used again. Null gives an empty string.
    std::string out = text ? text : "";
    free(text);
    return out;
}

// One level of JSON the page writes itself: an array of [key, value] string pairs.
bool ReadString(const std::string& s, size_t& i, std::string& out)
{
    // Expects i on the opening quote and leaves it just behind the closing one, so the caller can
    // test the next character directly. After a false, both i and out may be half way through.
    if (i >= s.size() || s[i] != '"') return false;
    ++i;
    out.clear();
    while (i < s.size() && s[i] != '"') {
        char c = s[i++];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i >= s.size()) return false;
        char e = s[i++];
        switch (e) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'u': {
            if (i + 4 > s.size()) return false;
            unsigned code = std::stoul(s.substr(i, 4), nullptr, 16);
            i += 4;
            // Characters above 0xFFFF are written as two escapes that have to be joined. D83D and
            // DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and i moves over the second
            // escape's six characters.
            if (code >= 0xD800 && code < 0xDC00 && i + 6 <= s.size() && s[i] == '\\' && s[i + 1] == 'u') {
                const unsigned low = std::stoul(s.substr(i + 2, 4), nullptr, 16);
                i += 6;
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            }
            // Writes the code as UTF-8, in one to four bytes by its size: 0xE9 falls in the second
            // case and becomes C3 A9.
            if (code < 0x80) {
                out += static_cast<char>(code);
            } else if (code < 0x800) {
                out += static_cast<char>(0xC0 | (code >> 6));
                out += static_cast<char>(0x80 | (code & 0x3F));
            } else if (code < 0x10000) {
                out += static_cast<char>(0xE0 | (code >> 12));
                out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (code & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | (code >> 18));
                out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (code & 0x3F));
            }
            break;
        }
        // The quote, the backslash and the slash stand for themselves after a backslash.
        default:
            out += e;
            break;
        }
    }
    // The text ended without its closing quote.
    if (i >= s.size()) return false;
    ++i;
    return true;
}

} // namespace

extern "C" {
// The popstate listener calls this by name, so the name must stay free of C++ mangling and the
// linker must keep the function, though no C++ code calls it.
EMSCRIPTEN_KEEPALIVE void quill_web_back()
{
    if (g_onBack) {
        g_onBack();
    } else {
        quill::Input::QueueBack();
    }
}
EMSCRIPTEN_KEEPALIVE void quill_web_microphone(int granted)
{
    // Set before Permissions hears the answer, so that code which runs in reply already gets the
    // new value from MicrophoneGranted.
    g_microphoneGranted = granted != 0;
    quill::Permissions::Answer(g_microphonePermission, granted != 0);
}
}

namespace quill {

std::string WebBrowser::Language() { return Take(quill_js_language()); }

bool WebBrowser::OpenLink(const std::string& url)
{
    quill_js_open(url.c_str());
    return true;
}

void WebBrowser::Share(const std::string& text, const std::vector<std::uint8_t>& png, const std::string& fileName)
{
    quill_js_share(text.c_str(), png.data(), static_cast<int>(png.size()), fileName.c_str());
}

void WebBrowser::Download(const std::vector<std::uint8_t>& png, const std::string& fileName)
{
    quill_js_download(png.data(), static_cast<int>(png.size()), fileName.c_str());
}

// Each time is kept between 0 and 10000 ms, which also lets it fit the int the script reads. An
// empty pattern passes through as an empty list and stops the vibration.
void WebBrowser::Vibrate(const std::vector<std::int64_t>& pattern)
{
    std::vector<int> list;
    for (std::int64_t ms : pattern)
        list.push_back(static_cast<int>(std::clamp<std::int64_t>(ms, 0, 10000)));
    quill_js_vibrate(list.data(), static_cast<int>(list.size()));
}

std::vector<std::pair<std::string, std::string>> WebBrowser::StoredEntries(const std::string& prefix)
{
    const std::string json = Take(quill_js_entries(prefix.c_str()));
    std::vector<std::pair<std::string, std::string>> out;
    // For [["a","1"],["b","2"]] the loop starts at the inner bracket, reads one pair a round and
    // steps over the comma between them. An empty array has no inner bracket and gives no entries.
    size_t i = 1; // past '['
    while (i < json.size() && json[i] == '[') {
        ++i;
        std::string key, value;
        // A pair that does not read as expected ends the loop; the entries before it are still
        // returned.
        if (!ReadString(json, i, key) || i >= json.size() || json[i] != ',') break;
        ++i;
        if (!ReadString(json, i, value) || i >= json.size() || json[i] != ']') break;
        ++i;
        out.emplace_back(std::move(key), std::move(value));
        if (i < json.size() && json[i] == ',') ++i;
    }
    return out;
}

bool WebBrowser::Store(const std::string& key, const std::string& value)
{
    return quill_js_store(key.c_str(), value.c_str()) != 0;
}

bool WebBrowser::Unstore(const std::string& key) { return quill_js_unstore(key.c_str()) != 0; }

bool WebBrowser::StorageAvailable() { return quill_js_storage_available() != 0; }

void WebBrowser::AskMicrophone(const std::string& permission)
{
    // Stored before the question is put, as the answer needs the name; a second request replaces
    // it.
    g_microphonePermission = permission;
    quill_js_ask_microphone();
}

bool WebBrowser::MicrophoneGranted()
{
    // A grant for this visit only leaves the browser's state at "prompt": the answer counts then.
    const int state = quill_js_microphone_state();
    // A denial reported by the browser overrules a grant given earlier in the visit. When it would
    // ask again or does not say, the last answer decides.
    return state == 1 || (state != 0 && g_microphoneGranted);
}

void WebBrowser::StopMicrophone() { quill_js_stop_microphone(); }

void WebBrowser::CatchBackGesture(std::function<void()> onBack)
{
    // The handler is in place before the listener can fire. A later call only replaces the
    // handler, as the listener is installed once.
    g_onBack = std::move(onBack);
    quill_js_catch_back();
}

void WebBrowser::LeavePage() { quill_js_leave(); }

void WebBrowser::Viewport(int& width, int& height, double& density) { quill_js_viewport(&width, &height, &density); }

void WebBrowser::SafeInsets(double& left, double& top, double& right, double& bottom)
{
    quill_js_safe_insets(&left, &top, &right, &bottom);
}

void WebBrowser::FirstFrameDrawn() { quill_js_first_frame(); }

} // namespace quill
