// The message table: language choice at every call, exact texts, pass-through of non-keys.
#include "localization/LanguageController.h"

#include "localization/DLanguage.h"

#include <gtest/gtest.h>

using DTools::DLanguage;
using quill::SystemLanguage;

namespace {
struct LanguageCase {
    SystemLanguage language;
    const char* key;
    const char* expected;
};

class LanguageControllerTest : public ::testing::TestWithParam<LanguageCase> {
protected:
    // Set changes a language that outlives the test object, so it is put back after each case,
    // also after a failed one.
    void TearDown() override { DLanguage::Reset(); }
};
} // namespace

TEST_P(LanguageControllerTest, PicksTextByDeviceLanguage)
{
    DLanguage::Set(GetParam().language);
    EXPECT_EQ(LanguageController::GetString(GetParam().key), GetParam().expected);
}

// Of the languages tried, Russian alone gets the Russian text; German, Ukrainian and Unknown get
// English. A string that is not a key comes back unchanged, so Saved with a capital stays English
// on a Russian device although saved is translated.
INSTANTIATE_TEST_SUITE_P(Cases, LanguageControllerTest,
    ::testing::Values(LanguageCase { SystemLanguage::Russian, "saved", "Сохранено" },
        LanguageCase { SystemLanguage::German, "saved", "Saved" },
        LanguageCase { SystemLanguage::Ukrainian, "yes", "Yes" },
        LanguageCase { SystemLanguage::Unknown, "app_name", "Quillmere" },
        // Entry 0 has no final full stop, entry 9 has one, in both languages.
        LanguageCase {
            SystemLanguage::Russian, "vendor_failed", "Не удалось загрузить видео. Проверьте соединение с интернетом" },
        LanguageCase {
            SystemLanguage::English, "vendor_failed", "Failed to load the video. Check internet connection" },
        LanguageCase { SystemLanguage::Russian, "video_skipped", "Чтобы получить награду, не пропускайте видео." },
        LanguageCase { SystemLanguage::English, "video_skipped", "To win the award, don't miss the video." },
        // Not keys: wrong case, empty, arbitrary scene text.
        LanguageCase { SystemLanguage::Russian, "Saved", "Saved" }, LanguageCase { SystemLanguage::English, "", "" },
        LanguageCase { SystemLanguage::Russian, "Watch and win!", "Watch and win!" }));

TEST(LanguageController, ReadsTheLanguageAtEveryCall)
{
    // Nothing is reloaded between the two switches: the same key must follow the language at once,
    // so a text cached by the first call would fail here.
    DLanguage::Set(SystemLanguage::Russian);
    EXPECT_EQ(LanguageController::GetString("inapp"), "в приложении");
    DLanguage::Set(SystemLanguage::English);
    EXPECT_EQ(LanguageController::GetString("inapp"), "in the app");
    // A plain TEST has no TearDown, so the reset is done by hand. A failed EXPECT does not return
    // early, so this line is still reached.
    DLanguage::Reset();
}
