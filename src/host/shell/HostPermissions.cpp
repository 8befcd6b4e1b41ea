// The permission record in the data folder and the dialog that asks for a permission.
#include "host/shell/HostPermissions.h"

#include "host/shell/OverlayWidgets.h"
#include "localization/DLanguage.h"
#include "platform/log/Log.h"
#include "platform/resources/DataFile.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"

#include <cstdio>
#include <sstream>
#include <sys/stat.h>
#include <system_error>

namespace quill {

namespace {
constexpr std::uintmax_t MaxFileSize = 64 * 1024; // a record of a few lines; anything larger is not ours

struct DialogTexts {
    std::string question, allow, deny;
};

// What the system would say, in its own language; the app's name is not translated.
DialogTexts TextsFor(const std::string& permission)
{
    // Russian gets its own words; every other language falls back to English.
    const bool ru = DTools::DLanguage::IsRussian();
    const bool audio = permission == HostPermissions::Microphone;
    if (ru) {
        return { audio ? "Разрешить приложению Quillmere записывать аудио?"
                       : "Разрешить приложению Quillmere доступ (" + permission + ")?",
            "Разрешить", "Запретить" };
    }
    return { audio ? "Allow Quillmere to record audio?" : "Allow Quillmere access (" + permission + ")?", "Allow",
        "Deny" };
}

using overlay::Place;
using overlay::Text;
} // namespace

// The record is read here, so IsGranted and Get know the earlier answers from the start.
HostPermissions::HostPermissions(Engine& engine, std::filesystem::path folder)
    : _engine(engine)
    , _file(std::move(folder) / "permissions")
{
    Load();
}

// These are the words of options and scripts, not of the record, which holds "granted" and
// "denied". For an unknown word, state is left as it was.
bool HostPermissions::ParseState(const std::string& word, State& state)
{
    if (word == "grant")
        state = State::Granted;
    else if (word == "deny")
        state = State::Denied;
    else if (word == "ask" || word == "reset")
        state = State::Ask;
    else
        return false;
    return true;
}

void HostPermissions::Load()
{
    struct stat there { };
    // lstat looks at the name itself, so a link that leads nowhere still counts as a record and
    // goes on to be read.
    if (::lstat(_file.c_str(), &there) != 0) return; // nothing asked yet
    std::string why;
    std::optional<std::string> text = DataFile::Read(_file, MaxFileSize, why);
    if (!text) {
        KeepAside("cannot be read (" + why + ")");
        return;
    }
    int bad = 0, firstBad = 0, number = 0;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        ++number;
        std::istringstream words(line);
        std::string name, state, extra;
        // Words are split at white space, so indentation and a trailing carriage return do no
        // harm, and a blank line leaves name empty and is skipped.
        words >> name >> state;
        if (name.empty()) continue;
        // Exactly two words make a good line: a missing state, any other state word or a third
        // word makes it bad.
        if ((state != "granted" && state != "denied") || (words >> extra)) {
            if (bad++ == 0) firstBad = number;
            continue;
        }
        // When a permission stands on several good lines, the last one wins.
        _states[name] = state == "granted" ? State::Granted : State::Denied;
    }
    if (bad == 0) return;
    // One line for the whole record, however much of it is broken; its good lines are kept.
    KeepAside("line " + std::to_string(firstBad) + (bad > 1 ? " and " + std::to_string(bad - 1) + " more" : "")
        + ": expected a permission and granted or denied");
    // The broken file has been moved away by now, so the good lines are written as a new record.
    // If the move failed, _unsaved makes Save return at once and the file stays untouched.
    if (!_states.empty()) Save();
}

// A record that is not what Save writes is moved to the first free "permissions.corrupt-N", so
// nothing of it is lost, and the next answer starts a new one.
void HostPermissions::KeepAside(const std::string& what)
{
    std::error_code ec;
    for (int n = 1; n <= 1000; ++n) {
        std::filesystem::path aside = _file;
        aside += ".corrupt-" + std::to_string(n);
        // rename would replace an existing file, so a number already used is passed over.
        // symlink_status does not follow links, so a link that leads nowhere also counts as used.
        if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) continue;
        if (::rename(_file.c_str(), aside.c_str()) == 0) {
            Log::Error("Permissions: '" + _file.string() + "' " + what + "; kept aside as '" + aside.string() + "'");
            return;
        }
        // A failed rename is not tried again under another number; it ends in the error below, as
        // does finding all 1000 names used.
        break;
    }
    Log::Error("Permissions: '" + _file.string() + "' " + what
        + " and could not be kept aside; the answers last this run only");
    // From here on Save does nothing, so the record that could not be moved is never overwritten;
    // answers live in _states alone.
    _unsaved = true;
}

void HostPermissions::Save() const
{
    // Written whole under a partial name made new (never through a link), then renamed: an
    // interrupted write leaves the old record.
    if (_unsaved) return;
    std::error_code ec;
    std::filesystem::create_directories(_file.parent_path(), ec);
    std::string record;
    // The map holds only Granted and Denied, since Ask is kept as a missing entry; whatever is not
    // granted can therefore be written as denied. Its sorted keys give the same answers the same
    // file.
    for (const auto& [name, state] : _states)
        record += name + (state == State::Granted ? " granted\n" : " denied\n");
    std::string why;
    if (!DataFile::WriteReplacing(_file, record, why))
        Log::Error("Permissions: cannot write '" + _file.string() + "': " + why + "; the answer lasts this run only");
}

HostPermissions::State HostPermissions::Get(const std::string& permission) const
{
    auto it = _states.find(permission);
    return it == _states.end() ? State::Ask : it->second;
}

bool HostPermissions::IsGranted(const std::string& permission) const { return Get(permission) == State::Granted; }

void HostPermissions::Set(const std::string& permission, State state)
{
    // Forgetting erases the entry, which Get then reads as Ask.
    if (state == State::Ask) {
        _states.erase(permission);
    } else {
        _states[permission] = state;
    }
    Save();
    // The answer is stored and saved before Close passes it on. Ask is no answer, so it leaves an
    // open dialog standing.
    if (DialogOpen() && _asking == permission && state != State::Ask) Close(state == State::Granted);
}

void HostPermissions::Request(const std::string& permission)
{
    // A granted permission is answered before Request returns, without a dialog. A remembered
    // denial does not stop the question: it is asked again.
    if (IsGranted(permission)) {
        Permissions::Answer(permission, true);
        return;
    }
    // This holds for a request for another permission too: it is not queued, and the open dialog
    // goes on asking for _asking.
    if (DialogOpen()) return; // one question at a time, as the system asks
    ShowDialog(permission);
}

void HostPermissions::Dismiss()
{
    if (!DialogOpen()) return;
    Log::Info("Permissions: the dialog was dismissed; " + _asking + " denied this time");
    Close(false);
}

// The one way a dialog ends, whether by a button, Set or Dismiss. It does not touch _states, so a
// caller that wants the answer remembered stores it first.
void HostPermissions::Close(bool granted)
{
    // Copied because _asking is cleared before the answer goes out. Answer comes last, with the
    // dialog's state already reset, so a Request made in response to it can open a new dialog.
    const std::string permission = _asking;
    if (SceneObject* dialog = _dialog.Get()) _engine.Destroy(dialog);
    _dialog = {};
    _asking.clear();
    Permissions::Answer(permission, granted);
}

void HostPermissions::ShowDialog(const std::string& permission)
{
    _asking = permission;
    const DialogTexts texts = TextsFor(permission);
    const Color ink { 0.169f, 0.078f, 0.314f, 1 };
    const Color grape { 0.357f, 0.176f, 0.8f, 1 };

    SceneObject& root = _engine.CreateObject("PermissionDialog");
    _engine.KeepOnLoad(root);
    root.AddComponent<RectTransform>();
    auto& canvas = root.AddComponent<Canvas>();
    canvas.SetSortingOrder(30000); // above the app and its overlays, as the system's dialogs are

    SceneObject& dim = _engine.CreateObject("Dim", &root);
    Place(dim, { 0, 0 }, { 1, 1 }, { 0, 0 }, { 0, 0 });
    dim.AddComponent<Image>().SetColor({ 0, 0, 0, 0.55f }); // takes every touch outside the dialog

    SceneObject& panel = _engine.CreateObject("Panel", &root);
    Place(panel, { 0.5f, 0.5f }, { 0.5f, 0.5f }, { 0, 0 }, { 880, 470 });
    auto& back = panel.AddComponent<Image>();
    if (auto whole = Sprite::Load("images/app/panel_dialog")) {
        // The sprite is made again over the same texture with borders of 52 on each side, which
        // sliced drawing needs to keep the corners unstretched at 880 by 470. Without the picture
        // the panel stays a plain image.
        back.SetSprite(Sprite::Create(whole->GetTexture(), whole->TextureRect(), { 52, 52, 52, 52 }, "panel_dialog"));
        back.SetImageType(ImageType::Sliced);
    }

    SceneObject& question = _engine.CreateObject("Question", &panel);
    Place(question, { 0.5f, 0.5f }, { 0.5f, 0.5f }, { 0, 70 }, { 760, 220 });
    Text(question, texts.question, 48, ink, false);

    // Both buttons differ only in name, caption, place and answer. Their centres are 400 apart and
    // each is 340 wide, which leaves a gap of 60 between them.
    auto addButton = [&](const char* name, const std::string& caption, float x, bool allow) {
        SceneObject& b = _engine.CreateObject(name, &panel);
        Place(b, { 0.5f, 0.5f }, { 0.5f, 0.5f }, { x, -150 }, { 340, 120 });
        b.AddComponent<Image>().SetColor({ 1, 1, 1, 0.01f }); // a flat text button: the touch area only
        auto& button = b.AddComponent<Button>();
        button.pressedColor = { 0.72f, 0.64f, 1, 1 };
        SceneObject& text = _engine.CreateObject("Label", &b);
        Place(text, { 0, 0 }, { 1, 1 }, { 0, 0 }, { 0, 0 });
        Text(text, caption, 48, grape, true);
        button.onClick
            .Subscribe([this, allow](const Unit&) {
                // Close empties _asking, so a second press on a dialog already answered does
                // nothing.
                if (_asking.empty()) return;
                const std::string asked = _asking;
                // Stored and saved before Close, so whoever receives the answer already finds it
                // through Get and IsGranted.
                _states[asked] = allow ? State::Granted : State::Denied;
                Save();
                Close(allow);
            })
            .AddTo(button);
    };
    addButton("PermissionDeny", texts.deny, -200, false);
    addButton("PermissionAllow", texts.allow, 200, true);
    // From here DialogOpen() is true, and further requests are held off until Close resets the
    // handle.
    _dialog = Handle<SceneObject>(&root);
    Log::Info("Permissions: asking for " + permission);
}

} // namespace quill
