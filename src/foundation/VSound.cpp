// The sound player pool.
#include "foundation/VSound.h"

#include "platform/audio/AudioClip.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Engine.h"

#include <stdexcept>

namespace {
// Keeps sound players in two maps, one keyed by clip and one by clip name. The static calls look a
// player up there and build a missing one through New, which assembles the scene object; OnCreate
// then enters the player into both maps and OnDestroy takes it out. Mute and volume go to the
// registered players and into the preferences, from which OnCreate sets up later players.
const bool registeredVSound = quill::RegisterComponent<VSound>("VSound");
}

void VSound::Play(const std::string& clipName)
{
    VSound* player = nullptr;
    // An entry alone is not enough: its handle can yield null, and then a player is made as if the
    // name were unknown.
    if (auto it = clipsName.find(clipName); it != clipsName.end()) player = it->second.Get();
    if (!player) player = New(clipName);
    if (player) player->play();
}

void VSound::Play(const quill::AudioClipPtr& clip)
{
    if (!clip) throw std::invalid_argument("VSound: no clip to play");
    VSound* player = nullptr;
    if (auto it = clips.find(clip); it != clips.end()) player = it->second.Get();
    if (!player) player = New(clip);
    if (player) player->play();
}

void VSound::Tap() { Play(std::string(TAP_CLIP_NAME)); }

VSound* VSound::New(const std::string& clipName)
{
    quill::AudioClipPtr clip = quill::AudioClip::Load(std::string(RESOURCES_SOUND_PATH) + "/" + clipName);
    if (!clip) return nullptr; // the loader has said what is missing
    return New(clip);
}

VSound* VSound::New(const quill::AudioClipPtr& clip)
{
    if (!clip) throw std::invalid_argument("VSound: no clip for a new player");
    // Play by name lands here when clipsName has no match, yet the clip may still have a player,
    // since that map is keyed by the clip's own name and keeps one player per name.
    if (auto it = clips.find(clip); it != clips.end()) {
        if (VSound* player = it->second.Get()) return player;
    }
    auto& object = quill::Engine::Current().CreateObject(clip->Name());
    auto& audio = object.AddComponent<quill::AudioSource>();
    audio.SetPlayOnAwake(false);
    audio.SetClip(clip);
    object.SetName(clip->Name());
    // Added last, because OnCreate registers only a player that finds a source with a clip on its
    // object.
    return &object.AddComponent<VSound>();
}

void VSound::StopAllSounds()
{
    for (auto& [clip, handle] : clips) {
        VSound* player = handle.Get();
        if (player && player->Object().Name() != TAP_CLIP_NAME) player->stop();
    }
}

void VSound::DestroyAllSounds()
{
    quill::Engine& engine = quill::Engine::Current();
    // Searches the scene instead of the maps, so players that OnCreate left unregistered are swept
    // too.
    for (VSound* player : engine.FindObjectsOfType<VSound>(false)) {
        if (player->IsDestroying() || !player->IsActiveAndEnabled()) continue;
        if (player->Object().Name() != TAP_CLIP_NAME) engine.Destroy(&player->Object());
    }
}

bool VSound::mute() { return quill::PrefsStore::GetInt(PREFS_NAME_MUTE, 0) == 1; }

void VSound::mute(bool value)
{
    for (auto& [clip, handle] : clips) {
        if (VSound* player = handle.Get(); player && player->source) player->source->SetMute(value);
    }
    quill::PrefsStore::SetInt(PREFS_NAME_MUTE, value ? 1 : 0);
}

float VSound::volume() { return quill::PrefsStore::GetFloat(PREFS_NAME_VOLUME, 1.0f); }

void VSound::volume(float value)
{
    for (auto& [clip, handle] : clips) {
        if (VSound* player = handle.Get(); player && player->source) player->source->SetVolume(value);
    }
    quill::PrefsStore::SetFloat(PREFS_NAME_VOLUME, value);
}

void VSound::play()
{
    if (source) source->Play();
}

void VSound::stop()
{
    if (source) source->Stop();
}

void VSound::OnCreate()
{
    source = quill::Handle<quill::AudioSource>(GetComponent<quill::AudioSource>());
    if (!source || !source->Clip()) {
        quill::Log::Error(
            "VSound: player '" + Object().Path() + "' has no audio source with a clip; it is not registered");
        return;
    }
    quill::AudioClipPtr clip = source->Clip();
    if (clips.contains(clip)) {
        // A scene that holds two players of one clip: the second is left out of the pool.
        quill::Log::Error(
            "VSound: clip '" + clip->Name() + "' already has a player; '" + Object().Path() + "' is not registered");
        // Leaving _registered false keeps this extra player's OnDestroy from erasing the first
        // player's entries.
        return;
    }
    clips.emplace(clip, quill::Handle<VSound>(this));
    _clip = clip;
    _registered = true;
    source->SetVolume(volume());
    source->SetMute(mute());
    clipsName.try_emplace(clip->Name(), quill::Handle<VSound>(this));
}

void VSound::OnDestroy()
{
    if (!_registered) return;
    // Uses the key stored at registration, so removal does not depend on the source still being
    // there.
    clips.erase(_clip);
    clipsName.erase(_clip->Name()); // whichever player that entry holds
    _registered = false;
}
