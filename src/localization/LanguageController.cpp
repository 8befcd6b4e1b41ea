// The message table and its look-up; the system language is read at every call.
#include "localization/LanguageController.h"

#include "localization/DLanguage.h"

// The row count 13 is part of the return type, so adding or removing a message means changing it
// here, in the local array and in the header. More rows than 13 do not compile; fewer leave
// trailing rows with an empty code.
const std::array<LanguageController::Trans, 13>& LanguageController::Translations()
{
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const std::array<Trans, 13> translations = { {
        { "vendor_failed",
            { "Не удалось загрузить видео. Проверьте соединение с интернетом",
                "Failed to load the video. Check internet connection" } },
        { "record_failed", { "Не удалось определить голос", "Unable to determine the voice" } },
        { "video", { "Открыть новый элемент за просмотр рекламы?", "Open new element for viewing ads?" } },
        { "yes", { "Да", "Yes" } },
        { "saved", { "Сохранено", "Saved" } },
        { "iplay", { "Я узнал свой психологический возраст!", "I found my psychological age!" } },
        { "inapp", { "в приложении", "in the app" } },
        { "app_name", { "Quillmere", "Quillmere" } },
        { "ios_alert_title", { "Ошибка", "Error" } },
        { "video_skipped",
            { "Чтобы получить награду, не пропускайте видео.", "To win the award, don't miss the video." } },
        { "unlock_not_saved",
            { "Не удалось сохранить открытие на устройстве. Попробуйте ещё раз",
                "Could not save the unlock on this device. Please try again" } },
        { "share_failed",
            { "Не удалось подготовить картинку. Проверьте свободное место",
                "Could not prepare the picture. Check the free space" } },
        { "save_failed", { "Не удалось сохранить картинку в галерею", "Could not save the picture to the gallery" } },
    } };
    return translations;
}

std::string LanguageController::GetString(std::string_view s)
{
    // Codes are compared exactly, case included, and the first match wins: a second row with the
    // same code would not be reached.
    for (const Trans& t : Translations()) {
        if (t.code != s) continue;
        bool russian = DTools::DLanguage::IsRussian();
        // For "yes" this gives val[0], "Да", on a Russian device and val[1], "Yes", elsewhere.
        return t.val[russian ? 0 : 1];
    }
    return std::string(s);
}
