// The screens as they ship: the voice scans' answers (a picture and a caption for every result
// clip in both languages, twenty answers or more a language for the oracle, every one of them
// fitting its label on the phone's screen; only the drawn one shows in a run, so each is put
// there), and one address of the policy wherever the app links to it.
#include "app/Game.h"
#include "foundation/VLab.h"
#include "host/script/SceneQuery.h"
#include "host/script/ScriptParser.h"
#include "host/script/ScriptRunner.h"
#include "host/shell/HostApp.h"
#include "host/shell/HostScriptWorld.h"
#include "platform/device/Device.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/Label.h"
#include "play/GameMode.h"
#include "policy/PolicyTextCache.h"
#include "support/ScriptedHostTest.h"
#include "support/TempFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace quill;

namespace {

class ShippedScreens : public quilltest::ScriptedHostTest {
protected:
    ShippedScreens()
        : ScriptedHostTest("answers.script")
    {
    }
    void SetUp() override
    {
        ScriptedHostTest::SetUp();
        options.headless = true;
        options.seed = 3;
        options.permission = "grant";
        options.ads = "interstitial=nofill";
        options.dataDir = folder.Path().string();
        options.startScene = "screens";
        StartHost(false);
        ASSERT_TRUE(runner);
        world->AddServiceCommands(*runner);
        const std::string voice = std::string(QUILL_TEST_DATA) + "/audio/voice.wav";
        const ScriptOutcome out = Run("frames 30\ntap btnPlay\nwait 1\ntap ModeButton0\nwait 1\nmic " + voice
            + "\nhold RecordButton 1.2\nwait 2.6\nexpect visible ResultPanel\n");
        ASSERT_EQ(out.exitCode, 0) << out.message;
        SceneObject* play = app.GetEngine().FindIncludingInactive("PlayScreen");
        ASSERT_NE(play, nullptr);
        mode = play->GetComponent<GameMode>();
        ASSERT_NE(mode, nullptr);
    }
    // Puts each text into the label on screen and collects what does not fit.
    std::vector<std::string> Misfits(Label& label, const std::vector<std::string>& texts)
    {
        std::vector<std::string> out;
        for (const std::string& text : texts) {
            label.SetText(text);
            app.StepFrame(1 / 60.0f);
            for (const std::string& p : SceneQuery::LabelFitProblems(app.GetEngine(), 12))
                out.push_back(p);
        }
        return out;
    }

    quilltest::TempFolder folder { "quill-shipped" };
    GameMode* mode = nullptr;
};

} // namespace

TEST_F(ShippedScreens, EveryResultClipHasAPictureAndACaptionAndEveryAnswerFits)
{
    const size_t clips = mode->animalAudioClipL.size();
    ASSERT_GE(clips, 1u);
    EXPECT_EQ(mode->animalSpriteL.size(), clips);
    for (const std::string* names : { &mode->enAnimalName, &mode->ruAnimalName })
        EXPECT_EQ(VLab::parseString(*names, "|").size(), clips) << *names;
    for (const std::string* answers : { &mode->enPhrase, &mode->ruPhrase })
        EXPECT_GE(VLab::parseString(*answers, "|").size(), 20u) << *answers;

    Label* caption = mode->animalCaption.Get();
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->Object().ActiveInHierarchy());
    EXPECT_FALSE(Misfits(*caption, { "You sound like a very, very, very large sea lion!" }).empty()); // it is seen
    EXPECT_TRUE(Misfits(*caption, VLab::parseString(mode->enAnimalName, "|")).empty());
    EXPECT_TRUE(Misfits(*caption, VLab::parseString(mode->ruAnimalName, "|")).empty());

    Label* answer = mode->animalText.Get();
    ASSERT_NE(answer, nullptr);
    answer->Object().Parent()->SetActive(true); // the oracle's panel, in mode 1
    const std::vector<std::string> en = Misfits(*answer, VLab::parseString(mode->enPhrase, "|"));
    const std::vector<std::string> ru = Misfits(*answer, VLab::parseString(mode->ruPhrase, "|"));
    EXPECT_TRUE(en.empty()) << en.front();
    EXPECT_TRUE(ru.empty()) << ru.front();
}

TEST_F(ShippedScreens, ThePolicyHasOneAddressAndMoreGamesOneOfItsOwn)
{
    Game* game = Game::instance.Get();
    ASSERT_NE(game, nullptr);
    const std::string policy = game->urlPolicy;
    EXPECT_EQ(policy.rfind("https://", 0), 0u) << policy;
    EXPECT_EQ(game->urlMoreGames.rfind("https://", 0), 0u) << game->urlMoreGames;
    EXPECT_NE(game->urlMoreGames, policy);
    for (const std::string& url : { policy, game->urlMoreGames })
        EXPECT_EQ(url.find("example"), std::string::npos) << url;

    std::ifstream file(std::string(QUILL_SOURCE_ASSETS) + "/scenes/policy.json");
    std::stringstream popup;
    popup << file.rdbuf();
    EXPECT_NE(popup.str().find("\"urlLink\": \"" + policy + "\""), std::string::npos); // the start-up popup's link
    PolicyTextCache* cache = PolicyTextCache::Instance();
    ASSERT_NE(cache, nullptr);
    EXPECT_NE(cache->Read().find("href=\"" + policy + "\""), std::string::npos); // the page's own "whole policy" link
    EXPECT_EQ(cache->Read().find("example"), std::string::npos);
}
