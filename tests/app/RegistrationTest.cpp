// The scene-data contract: every component and record of the screens registers its fields
// under the names the scene files use.
#include "app/Game.h"
#include "platform/scene/ComponentRegistry.h"
#include "play/GameMode.h"

#include <gtest/gtest.h>

namespace {

// Looks up registered component types and two record types and compares their field names with
// lists written out by hand, so a registration that drifts from the scene data fails here. The
// helper reduces a field list to its names in the order given, and whole vectors are compared: a
// missing, extra, renamed or reordered field is a mismatch. No component is created; only the
// registered descriptions are read.
std::vector<std::string> Names(const std::vector<quill::FieldInfo>& fields)
{
    std::vector<std::string> out;
    for (const auto& f : fields)
        out.push_back(f.name);
    return out;
}

TEST(Registration, ComponentsAndRecordsUseTheSceneDataNames)
{
    const std::pair<const char*, std::vector<std::string>> components[] = {
        { "Game",
            { "rxPopup", "preferences", "gameMode", "openItemL", "menuFadeGroup", "chooseFadeGroup", "gameFadeGroup",
                "shareFadeGroup", "shareRect", "btnChooseL", "choose", "urlMoreGames", "urlPolicy", "isOldPlayer2" } },
        { "GameMode",
            { "game", "microphone", "recordBtnImage", "tutorText", "restartBtn", "playBtn", "recordObj", "lineRend",
                "pathLine", "pointTrans", "humanAnimalObjM", "indicatorScreen", "resultObj", "animalAudioClipL",
                "animalText", "soundModeObj", "ruPhrase", "enPhrase", "phraseL", "numGroup", "groupContentL",
                "groupTransL", "btnIconTemplate", "btnPhraseTemplate", "groupBtnL", "timer", "max", "squeakModeObj",
                "squeakTrans", "btnSqueakTemplate", "squeakSound", "squeak2Sound", "squeakBtn", "squeakBtnSprites",
                "squeakSlider", "squeakGroupContent", "isSqueak", "squeakValue", "spr", "isOldPlayer", "isOldPlayer2",
                "lockCategoryList", "animalImage", "animalSpriteL", "animalCaption", "ruAnimalName", "enAnimalName",
                "modeTitle", "modeTitleL", "bonusGroupContent", "bonusTrans" } },
        { "LoadIndicator", { "timeRotation", "timeFill", "indicatorTrans", "circleL" } },
        { "RxPopup", { "messageText", "message2Text", "okBtn2", "yesText2", "yesText", "noText", "isPressedOk2Btn" } },
        { "Rubbish", { "btn", "lockObj", "isOpen", "prefsName" } },
        { "MicrophoneInput", { "sensitivity", "loudness", "isRecord" } },
    };
    for (const auto& [type, fields] : components) {
        const quill::ComponentType* t = quill::ComponentRegistry::Find(type);
        // The pointer is dereferenced on the next line, so a type that is not registered has to
        // end the test here; the rows after it are then not checked.
        ASSERT_NE(t, nullptr) << type;
        // A mismatch is recorded without stopping, so one run can report several components; the
        // type name in the message tells the row.
        EXPECT_EQ(Names(t->Fields()), fields) << type;
    }
    EXPECT_EQ(quill::RecordFields<GroupContent>::Name(), "GroupContent");
    // The expected vector stands in its own parentheses because the macro would otherwise split
    // its arguments at the commas inside the braces.
    EXPECT_EQ(Names(quill::RecordFields<GroupContent>::List()),
        (std::vector<std::string> { "clipL", "lockL", "spriteL", "enPhrase", "ruPhrase" }));
    EXPECT_EQ(Names(quill::RecordFields<PathLine>::List()), (std::vector<std::string> { "v3List" }));
}

} // namespace
