// The app's language: where it starts, and the recordings it picks for the clips it loads.
#include "localization/DLanguage.h"

#include "platform/audio/AudioClip.h"
#include "platform/resources/Resources.h"
#include "support/TempFolder.h"
#include "support/WavWriter.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using DTools::DLanguage;
using quill::AudioClip;
using quill::AudioClipPtr;
using quill::SystemLanguage;

TEST(DLanguage, StartsInTheLocalesLanguageAndKeepsWhatIsSetUntilReset)
{
    // getenv returns a pointer into the environment that a later setenv may invalidate, so the
    // value is copied into a string before LC_ALL is changed. An empty optional records that the
    // variable was not set at all.
    const char* was = std::getenv("LC_ALL");
    const std::optional<std::string> saved = was ? std::optional<std::string>(was) : std::nullopt;
    setenv("LC_ALL", "ru_RU.UTF-8", 1);
    DLanguage::Reset();
    EXPECT_EQ(DLanguage::Current(), SystemLanguage::Russian);
    DLanguage::Set(SystemLanguage::German);
    // The locale changes while German is set: Current must keep answering German, and only the
    // Reset below lets the new locale through as Japanese.
    setenv("LC_ALL", "ja_JP", 1);
    EXPECT_EQ(DLanguage::Current(), SystemLanguage::German);
    EXPECT_FALSE(DLanguage::IsRussian());
    DLanguage::Reset();
    EXPECT_EQ(DLanguage::Current(), SystemLanguage::Japanese);
    // An absent variable is removed again rather than left empty. The Reset after it drops the
    // Japanese taken from the test's locale.
    saved ? setenv("LC_ALL", saved->c_str(), 1) : unsetenv("LC_ALL");
    DLanguage::Reset();
}

TEST(DLanguage, ARussianAppTakesTheRussianRecordingWhereOneExists)
{
    quilltest::TempFolder temp("quill-language");
    auto dir = temp.Path() / "assets";
    std::filesystem::create_directories(dir / "sound" / "ru");
    // The sample counts tell the recordings apart in the checks below: one for the common hello,
    // two for the Russian one, three for the clip without a Russian version.
    quilltest::WriteFile(dir / "sound" / "hello.wav", quilltest::Wav16({ 0.5f }, 22050));
    quilltest::WriteFile(dir / "sound" / "ru" / "hello.wav", quilltest::Wav16({ 0.25f, 0.25f }, 22050));
    quilltest::WriteFile(dir / "sound" / "only.wav", quilltest::Wav16({ 0.5f, 0.5f, 0.5f }, 22050));
    quill::Resources::SetRoot(dir);

    DLanguage::Set(SystemLanguage::Russian);
    // The language set at the moment of loading picks the recording; the clips are checked after
    // Reset and must still hold what they loaded.
    AudioClipPtr ru = AudioClip::Load("sound/hello");
    AudioClipPtr only = AudioClip::Load("sound/only"); // no Russian file: the common one
    DLanguage::Set(SystemLanguage::English);
    AudioClipPtr en = AudioClip::Load("sound/hello");
    DLanguage::Set(SystemLanguage::German);
    AudioClipPtr de = AudioClip::Load("sound/hello");
    DLanguage::Reset();

    ASSERT_TRUE(ru && en && de && only);
    EXPECT_EQ(ru->Samples(), 2);
    EXPECT_EQ(en->Samples(), 1);
    EXPECT_EQ(de, en); // every other language shares the common recording
    EXPECT_EQ(only->Samples(), 3);
    EXPECT_EQ(ru->Name(), en->Name()); // the same clip name either way
    // The path stays the one asked for, though the samples came from sound/ru/hello.wav.
    EXPECT_EQ(ru->ResourcePath(), "sound/hello");
    quill::Resources::SetRoot(QUILL_SOURCE_ASSETS);
}
