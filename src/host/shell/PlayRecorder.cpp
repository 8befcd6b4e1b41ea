// The play recorder: the window's input as script lines, the microphone's captures as WAV files
// beside the script, and the expect lines of where the play ended.
#include "host/shell/PlayRecorder.h"

#include "host/script/SceneQuery.h"
#include "host/script/ScriptRunner.h"
#include "host/shell/HostApp.h"
#include "host/shell/HostOptions.h"
#include "host/shell/HostPermissions.h"
#include "host/shell/HostScriptWorld.h"
#include "localization/DLanguage.h"
#include "localization/DTextSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/Microphone.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/PointerDispatcher.h"
#include "platform/ui/Slider.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

namespace quill {

namespace {

// A word as the script parser reads it back: quoted when it holds a blank, a quote or a '#'.
std::string RecordedWord(const std::string& word)
{
    // An empty word is quoted as well, so it still counts as a word on the line. A backslash
    // forces quotes because it is the escape character inside them: a"b becomes "a\"b".
    if (!word.empty() && word.find_first_of(" \t\"\\#") == std::string::npos) return word;
    std::string out = "\"";
    for (char c : word) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// One decimal at most, with a trailing .0 cut: 12.04 prints as 12.0 and becomes 12. A small
// negative such as -0.04 would end as -0, so it is turned into 0.
std::string RecordedNumber(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
    std::string s = text;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s == "-0" ? "0" : s;
}

// The stored value as `expect pref` compares it; empty when a line cannot hold it.
std::string RecordedValue(const PrefsValue& value)
{
    if (const auto* i = std::get_if<std::int32_t>(&value)) return std::to_string(*i);
    // Nine significant digits are enough for a 32-bit float to read back as exactly the same
    // value.
    if (const auto* f = std::get_if<float>(&value)) {
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(*f));
        return text;
    }
    const std::string& s = std::get<std::string>(value);
    // The empty result can stand for "not recordable" because a stored empty string comes out of
    // RecordedWord as two quotes, not as nothing. Finish relies on that difference.
    if (s.find_first_of("\r\n") != std::string::npos) return {};
    return RecordedWord(s);
}

// Appends the lowest bytes of the value, least significant first, whatever the byte order of the
// machine: 44100 (0xAC44) in 4 bytes gives 44 AC 00 00.
void PutLe(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// A mono or stereo WAV of 32-bit float samples, as the microphone's feed reads them.
bool WriteFloatWav(const std::filesystem::path& file, const std::vector<float>& samples, int channels, int rate)
{
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * sizeof(float));
    std::string header = "RIFF";
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the fmt chunk (8 of header,
    // 16 of body) and 8 of the data header make 36, then the samples.
    PutLe(header, 36 + dataBytes, 4);
    header += "WAVEfmt ";
    PutLe(header, 16, 4);
    PutLe(header, 3, 2); // IEEE float
    PutLe(header, static_cast<std::uint32_t>(channels), 2);
    PutLe(header, static_cast<std::uint32_t>(rate), 4);
    // Bytes per second, then bytes per frame: mono at 48000 gives 192000 and 4.
    PutLe(header, static_cast<std::uint32_t>(rate * channels * 4), 4);
    PutLe(header, static_cast<std::uint32_t>(channels * 4), 2);
    PutLe(header, 32, 2);
    header += "data";
    PutLe(header, dataBytes, 4);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    for (float s : samples) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &s, sizeof bits);
        std::string le;
        PutLe(le, bits, 4);
        out.write(le.data(), 4);
    }
    // Flushed before the state is tested, so a write that fails only when the buffer is emptied
    // still makes the result false.
    out.flush();
    return static_cast<bool>(out);
}

// The options of the play that no script line sets: the replay needs them on its command line.
std::string ReplayOptions(const HostOptions& o)
{
    // Screen size and dpi are compared with a default-constructed HostOptions, so a changed
    // default needs no edit here. Each option brings its own leading blank, which lets Begin
    // append the result straight after the folder.
    const HostOptions defaults;
    std::string out;
    if (!o.startScene.empty()) out += " --scene " + RecordedWord(o.startScene);
    if (o.screenWidth != defaults.screenWidth || o.screenHeight != defaults.screenHeight)
        out += " --screen " + std::to_string(o.screenWidth) + "x" + std::to_string(o.screenHeight);
    if (o.dpi != defaults.dpi) out += " --dpi " + RecordedNumber(o.dpi);
    if (o.safeArea) {
        const Rect& r = *o.safeArea;
        out += " --safe-area " + RecordedNumber(r.x) + "," + RecordedNumber(r.y) + "," + RecordedNumber(r.width) + ","
            + RecordedNumber(r.height);
    }
    if (o.noAds) out += " --no-ads";
    if (o.noAndroid) out += " --no-android";
    if (o.devPanel) out += " --dev-panel";
    if (!o.analyticsStatus.empty()) out += " --analytics-status " + RecordedWord(o.analyticsStatus);
    if (!o.assets.empty()) out += " --assets " + RecordedWord(o.assets);
    return out;
}

} // namespace

std::unique_ptr<PlayRecorder> PlayRecorder::Open(const std::filesystem::path& file)
{
    std::unique_ptr<PlayRecorder> recorder(new PlayRecorder(file));
    // The constructor cannot report failure, so the stream is tested here. The caller gets null,
    // with the reason in the log, and never a recorder without a file.
    if (!recorder->_out) {
        Log::Error("Record: cannot write '" + file.string() + "': " + std::strerror(errno));
        return nullptr;
    }
    return recorder;
}

// _out opens the path held in _file, since the parameter has been moved from by then. That needs
// _file to be declared before _out. Opening empties a script that already exists under this name.
PlayRecorder::PlayRecorder(std::filesystem::path file)
    : _file(std::move(file))
    , _out(_file, std::ios::out | std::ios::trunc)
{
}

void PlayRecorder::Line(const std::string& text)
{
    // Flushed line by line: a play cut short by a crash or a kill still replays up to there.
    _out << text << '\n';
    _out.flush();
}

std::string PlayRecorder::Seconds(int frames)
{
    // The shortest decimal whose frame count reads back as the same number of frames.
    const double seconds = frames / 60.0;
    char text[32];
    // Tries one decimal, then two, up to nine, and tests each text with the parser and the frame
    // count the replay itself uses, so its rounding is matched rather than assumed.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*f", digits, seconds);
        std::string s = text;
        // The zeros go first and the point stops them, so 600 frames turn from 10.0 into 10 and
        // not into 1.
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.') s.pop_back();
        float value = 0;
        if (ScriptParser::ReadFloat(s, value) && ScriptRunner::FramesFor(value) == frames) return s;
    }
    return text;
}

// Looks for the shortest target that matches this object and no other: its name, then the name
// with one more ancestor in front at each step, then the full path. If "OK" matches two buttons,
// "Sheet/OK" is tried next. The result is empty when nothing is unique, and callers must handle
// that.
std::string PlayRecorder::TargetName(HostApp& app, const SceneObject& object)
{
    HostScriptWorld world(app);
    auto namesItAlone = [&](const std::string& target) {
        std::vector<SceneObject*> found = world.Matches(target);
        return found.size() == 1 && found[0] == &object;
    };
    const std::string& name = object.Name();
    // A slash inside a name would read as a step between parent and child, so such a name cannot
    // be used. The climb below stops at an ancestor like that for the same reason.
    if (name.empty() || name.find('/') != std::string::npos) return {};
    if (namesItAlone(name)) return name;
    std::string below = name;
    for (const SceneObject* above = object.Parent(); above; above = above->Parent()) {
        if (above->Name().empty() || above->Name().find('/') != std::string::npos) break;
        below = above->Name() + "/" + below;
        if (namesItAlone(below)) return below;
    }
    return namesItAlone(object.Path()) ? object.Path() : std::string();
}

void PlayRecorder::ApplyStart(const std::filesystem::path& script, HostOptions& options)
{
    // A script that cannot be read or checked is the runner's to report.
    ScriptParseResult parsed = ScriptParser::ParseFile(script);
    // Only a script whose first command is seed is taken as a recording, which is why Begin writes
    // that line before any other command. For other scripts the options stay untouched.
    if (!parsed.ok || parsed.script.lines.empty() || parsed.script.lines[0].words[0] != "seed") return;
    std::string ads = options.ads.Words(); // read once, with the script's words after --ads's
    // Reads the leading setup lines and stops at the first line that is something else or is
    // malformed, such as a negative seed. A lang or ads line further down is left for the run of
    // the script.
    for (const ScriptLine& line : parsed.script.lines) {
        const std::vector<std::string>& w = line.words;
        long long seed = 0;
        if (w[0] == "seed" && w.size() == 2 && ScriptParser::ReadInt(w[1], seed) && seed >= 0) {
            options.seed = static_cast<std::uint64_t>(seed);
        } else if (w[0] == "lang" && w.size() == 2 && HostOptions::ParseLanguage(w[1])) {
            options.lang = w[1];
            options.language = HostOptions::ParseLanguage(w[1]);
        } else if (w[0] == "permission" && w.size() == 2) {
            // The script says "reset" where the option says "ask"; the other words are the same in
            // both.
            options.permission = w[1] == "reset" ? "ask" : w[1];
        } else if (w[0] == "ads" && w.size() > 1) {
            for (size_t i = 1; i < w.size(); ++i)
                ads += (ads.empty() ? "" : " ") + w[i];
        } else {
            break;
        }
    }
    if (ads != options.ads.Words()) options.ads = std::move(ads);
}

void PlayRecorder::Begin(HostApp& app, const HostOptions& options, std::uint64_t seed)
{
    // Until this is set, BeforeFrame, AfterFrame and Finish return at once, so input given to
    // Pointer or Back before Begin stays queued.
    _app = &app;
    // AfterFrame collects these copies to build the WAV files.
    AudioSystem::Mixer().KeepCaptureCopies();
    Line("# A play recorded in the window with --record. Replay it with");
    Line("#   quillmere --headless --data-dir NEW_FOLDER" + ReplayOptions(options) + " --script "
        + RecordedWord(_file.string()));
    Line("# The lines up to the first other command set up the start, as --seed, --lang, --permission");
    Line("# and --ads would.");
    Line("seed " + std::to_string(seed));
    Line("lang " + DTools::DTextSource::CodeFor(DTools::DLanguage::Current()));
    if (HostPermissions* permissions = app.Permissions()) {
        // Indexed by the numeric value of the permission's state, so the order of the words must
        // follow that enum, and a new state needs a word here.
        static const char* const words[] = { "reset", "grant", "deny" };
        Line(std::string("permission ") + words[static_cast<int>(permissions->Get(HostPermissions::Microphone))]);
    }
    if (!options.ads.empty()) {
        // Splitting on white space and joining with single blanks keeps the ads words on one
        // script line, even if their source had line breaks.
        std::istringstream words(options.ads.Words());
        std::string line = "ads", word;
        while (words >> word)
            line += " " + word;
        Line(line);
    }
    // Finish compares the store with this snapshot and writes expect lines only for what the play
    // changed.
    _storedAtStart = PrefsStore::Backend().Entries();
    if (!_storedAtStart.empty()) {
        Line("# The data folder held these values at the start; replay on a folder that holds them too");
        Line("# (quillmere prefs set KEY VALUE), or the replay starts elsewhere:");
        for (const auto& [key, value] : _storedAtStart)
            Line("#   " + key + " " + RecordedValue(value));
    }
}

// Only queues the event. BeforeFrame decides in which frame it reaches Input and the script, so
// the order of arrival is kept.
void PlayRecorder::Pointer(PointerEventKind kind, Vec2 inputPosition)
{
    _pending.push_back({ Pending::Kind::Pointer, kind, inputPosition });
}

void PlayRecorder::Back() { _pending.push_back({ Pending::Kind::Back, {}, {} }); }

// Inverts CanvasToScreen by sampling it at (0,0) and (1,1), which holds while the mapping is a
// shift and a scale per axis. With origin (0,100) and scale 2, screen (50,140) gives (25,20). A
// zero scale cannot be inverted, so the point is returned as it came.
Vec2 PlayRecorder::ToCanvas(Vec2 screen) const
{
    Engine& engine = _app->GetEngine();
    const Vec2 origin = SceneQuery::CanvasToScreen(engine, { 0, 0 });
    const Vec2 scale = SceneQuery::CanvasToScreen(engine, { 1, 1 }) - origin;
    if (scale.x == 0 || scale.y == 0) return screen;
    return { (screen.x - origin.x) / scale.x, (screen.y - origin.y) / scale.y };
}

std::string PlayRecorder::CanvasPoint(Vec2 screen) const
{
    const Vec2 canvas = ToCanvas(screen);
    return RecordedNumber(canvas.x) + "," + RecordedNumber(canvas.y);
}

// _cursor is the frame the script has reached so far. With the cursor at 10, waiting until 40
// writes a wait of 30 frames, 0.5 seconds. A frame at or before the cursor writes nothing, and the
// cursor never moves back.
void PlayRecorder::WaitUntil(int frame)
{
    if (frame > _cursor) Line("wait " + Seconds(frame - _cursor));
    _cursor = std::max(_cursor, frame);
}

void PlayRecorder::BeforeFrame(int frame)
{
    // One change of the pointer or the back key a frame, and none before the script's last
    // command has run its frames, as the commands of the script make them: the window plays
    // exactly what the replay will. What has to wait goes in a later frame.
    if (!_app) return;
    if (_finished) { // the recording has ended (the web page saved it): the input goes straight on
        for (const Pending& p : _pending) {
            if (p.kind == Pending::Kind::Back) {
                Input::QueueBack();
            } else {
                Input::QueuePointer(p.pointer, p.position);
            }
        }
        _pending.clear();
        return;
    }
    bool changed = false;
    bool moved = false;
    Vec2 moveTo {};
    while (!_pending.empty()) {
        // An event that must wait breaks out of the loop before the pop, so it and those behind it
        // stay queued in order for a later frame.
        const Pending p = _pending.front();
        // Input counts y from the opposite edge to the screen points used for hit tests and script
        // lines: at a height of 1920, 100 becomes 1820. Input is still given the unflipped
        // position.
        const Vec2 screen { p.position.x, static_cast<float>(_app->GetDisplay().ScreenHeight()) - p.position.y };
        if (p.kind == Pending::Kind::Back) {
            if (_down || changed || frame < _cursor) break; // after the press ends
            WaitUntil(frame);
            Line("back");
            // The back command takes up two frames of the script, so the next one starts at frame
            // + 2 at the earliest.
            _cursor = frame + 2;
            Input::QueueBack();
            changed = true;
        } else if (p.pointer == PointerEventKind::Move) {
            // Moves without a press are dropped. During a press only the newest position of the
            // frame is kept, but the farthest distance is updated for each move, so a drag that
            // returns to its start still counts as a drag.
            if (_down) {
                moved = true;
                moveTo = p.position;
                _press.last = screen;
                const Vec2 d = ToCanvas(screen) - ToCanvas(_press.down);
                _press.farthest = std::max(_press.farthest, std::sqrt(d.x * d.x + d.y * d.y));
            }
        } else if (p.pointer == PointerEventKind::Down) {
            // A second down during a press is discarded, as is an up without a press further on.
            if (!_down) {
                if (changed || frame < _cursor) break;
                StartPress(frame, screen);
                Input::QueuePointer(PointerEventKind::Down, p.position);
                _down = true;
                changed = true;
                moved = false;
            }
        } else if (_down) {
            // A slider's press is a drag however short (it takes the point, not the middle), and
            // a drag needs a frame between its down and its up.
            if (changed || (_press.slider && frame < _press.frame + 2)) break;
            Input::QueuePointer(PointerEventKind::Up, p.position);
            EndPress(frame, screen);
            _down = false;
            changed = true;
            moved = false;
        }
        _pending.pop_front();
    }
    // At most one move is sent a frame, and none in a frame that already has a press or a release.
    // The release carries its own position, so the end point is not lost.
    if (moved && !changed) Input::QueuePointer(PointerEventKind::Move, moveTo);
}

void PlayRecorder::StartPress(int frame, Vec2 screen)
{
    // Clears what the previous press left, including its target and captured flag. The target is
    // worked out now, before the app reacts to the press and perhaps changes the scene. An empty
    // target makes EndPress write coordinates, with the note as the reason.
    _press = {};
    _press.frame = frame;
    _press.down = _press.last = screen;
    Engine& engine = _app->GetEngine();
    SceneObject* receiver = PointerDispatcher::ReceiverOf(PointerDispatcher::HitTest(engine, screen));
    if (!receiver) {
        _press.note = "nothing takes a press here";
        return;
    }
    const std::string name = TargetName(*_app, *receiver);
    if (name.empty()) {
        _press.note = RecordedWord(receiver->Path()) + " has no name that is its alone";
        return;
    }
    // A replay presses the middle of the target: the point pressed stands in when something
    // else covers the middle.
    const Vec2 centre = SceneQuery::ScreenCentre(*receiver);
    if (PointerDispatcher::ReceiverOf(PointerDispatcher::HitTest(engine, centre)) != receiver) {
        _press.note = "the middle of " + name + " is covered";
        return;
    }
    // Set only after all the checks above have passed, so a press has either a target or a note.
    _press.target = name;
    _press.targetCentre = centre;
    _press.slider = receiver->GetComponent<Slider>() != nullptr;
}

void PlayRecorder::EndPress(int frame, Vec2 screen)
{
    // A press and release are at least one frame apart in the script. A long move that ends after
    // a single frame is written as a tap, because a drag needs two.
    const int frames = std::max(frame - _press.frame, 1);
    const bool drag = (_press.farthest > DragDistance || _press.slider) && frames >= 2;
    // The line is timed from the press, not from the release, although it is written only now that
    // its length and kind are known.
    WaitUntil(_press.frame);
    if (_press.captured) {
        // The mic line has to come before the press line, so that the replay has the sound ready
        // when the press starts the capture.
        const std::string wav = WriteCapture();
        if (!wav.empty()) Line("mic " + RecordedWord(wav));
    }
    const bool atPoint = _press.target.empty();
    const std::string where = atPoint ? CanvasPoint(_press.down) : RecordedWord(_press.target);
    const std::string comment = atPoint ? "  # " + _press.note : std::string();
    if (drag) {
        // A replayed drag starts at the middle of the target, so the distance is measured from
        // there to land on the same end point. With the middle at x 100, a press at 110 and a
        // release at 150, the line says 50, not 40.
        const Vec2 from = atPoint ? _press.down : _press.targetCentre;
        const Vec2 delta = ToCanvas(screen) - ToCanvas(from);
        Line("drag " + where + " " + RecordedNumber(delta.x) + " " + RecordedNumber(delta.y) + " " + Seconds(frames - 1)
            + comment);
    } else if (frames == 1) {
        Line("tap " + where + comment);
    } else {
        Line("hold " + where + " " + Seconds(frames) + comment);
    }
    // The release used this frame, so the next command can start in the following one at the
    // earliest.
    _cursor = frame + 1;
}

void PlayRecorder::AfterFrame()
{
    if (!_app || _finished) return;
    // A capture that starts during a press is that press's: what it heard until the press
    // ended is its WAV, fed back before the press is replayed. It may run on afterwards.
    const std::uint32_t session = Microphone::Session("");
    // A new session number means a new capture. Sound is kept only if the pointer is down at this
    // moment; other captures are still drained below, but thrown away.
    if (session != 0 && session != _session) {
        _session = session;
        _heard.clear();
        _heardOwned = _down;
        if (AudioClipPtr clip = Microphone::Clip("")) _heardRate = clip->Frequency();
        if (_down) _press.captured = true;
    }
    CaptureChunk chunk;
    while (AudioSystem::Mixer().TakeCaptureCopy(chunk)) {
        if (!_heardOwned || chunk.generation != _session) continue;
        const std::uint64_t limit
            = static_cast<std::uint64_t>(MaxCaptureSeconds) * static_cast<std::uint64_t>(_heardRate);
        if (chunk.start >= limit) continue;
        // Cuts a chunk that crosses the limit: with a limit of 100 frames, one of 20 that starts
        // at 90 ends at 100 and only 10 samples are copied.
        const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.start + chunk.frames, limit));
        // Chunks are placed by their start position, so a gap between two of them stays as silence
        // and later sound keeps its timing.
        if (_heard.size() < end) _heard.resize(end, 0.0f);
        std::copy(chunk.samples, chunk.samples + (end - chunk.start), _heard.begin() + static_cast<long>(chunk.start));
    }
}

std::string PlayRecorder::WriteCapture()
{
    // From here on, further chunks of this capture are ignored, even if the microphone keeps
    // running.
    _heardOwned = false;
    // For a script play.txt the first capture is play-mic-1.wav in the same folder. The number
    // goes up even when the write fails.
    const std::filesystem::path wav
        = _file.parent_path() / (_file.stem().string() + "-mic-" + std::to_string(++_captures) + ".wav");
    if (!WriteFloatWav(wav, _heard, 1, _heardRate)) {
        Log::Error("Record: cannot write the microphone's capture to '" + wav.string() + "'");
        Line("# the microphone's capture could not be written to " + wav.string());
        return {};
    }
    _heard.clear();
    return wav.string();
}

void PlayRecorder::Finish(int frames)
{
    if (!_app || _finished) return;
    // Makes a second call do nothing, and lets BeforeFrame pass input straight to the app from now
    // on.
    _finished = true;
    if (_down) {
        Line("# the pointer was still down when the play ended");
        _cursor = std::max(_cursor, _press.frame);
    }
    // Brings the script to the last frame first, so the expect lines are checked at the moment the
    // play ended.
    WaitUntil(frames);
    Line("# Where the play ended: the screens on view and what it stored.");
    Engine& engine = _app->GetEngine();
    Line("expect scene " + std::to_string(engine.ActiveSceneIndex()));
    for (SceneObject* o : engine.AllObjects(false)) {
        // Only objects with a FadeGroup are considered, and of those only the ones that can be
        // seen. One without a unique target gets no line, since the check could match another
        // object.
        if (!o->GetComponent<FadeGroup>() || o->IsDestroying() || SceneQuery::EffectiveAlpha(*o) <= 0.0f
            || Canvas::DisabledAt(*o))
            continue;
        const std::string name = TargetName(*_app, *o);
        if (!name.empty()) Line("expect visible " + RecordedWord(name));
    }
    // Each key still in the store is removed from this copy, so what is left at the end are the
    // keys the play deleted, which become the no-pref lines.
    std::map<std::string, PrefsValue> before(_storedAtStart.begin(), _storedAtStart.end());
    for (const auto& [key, value] : PrefsStore::Backend().Entries()) {
        auto it = before.find(key);
        const bool same = it != before.end() && it->second == value;
        if (it != before.end()) before.erase(it);
        if (same) continue;
        const std::string text = RecordedValue(value);
        if (text.empty()) {
            Line("# " + key + " holds a text of several lines");
        } else {
            Line("expect pref " + RecordedWord(key) + " " + text);
        }
    }
    for (const auto& [key, value] : before)
        Line("expect no-pref " + RecordedWord(key));
    if (_app->QuitRequested()) Line("expect quit");
}

} // namespace quill
