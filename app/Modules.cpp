/*
 * Finds replacement files for picture textures, scales the table to phone and tablet screens, and
 * decides whether the program may go online. A texture name is looked up in a table of item
 * numbers, whose files come from the item callback, and then goes to a further callback kept here.
 * The online check reads the display settings and may start a chain of popup callbacks, which ends
 * either in a flag held for this run or in settings that ask for the test at the next start.
 */
#include "Modules.h"

#include <cstring>

#include "EngDebug.h"
#include "EngLanguages.h"
#include "EngWhichDevice.h"
#include "EngWindow.h"
#include "Game.h"
#include "MWin.h"
#include "EngMemory.h"
#include "Resolution.h"
#include "UsersControl.h"

namespace
{
// Asked only when the item table gives no file; null until one is set.
EngPictureTextureFileOverwriteCB g_further = nullptr;

// Texture files named in the pictures' descriptions, with the item whose
// data file replaces them. Names match exactly, capitals included.
const struct
{
    const char* name;
    int item;
} k_items[] = {
    {"BrindlewoodRing.png", 10}, {"BwText.png", 11}, {"TexEffects1.png", 12}, {"Misc.png", 13}, {"MenuBg.jpg", 14},
};
} // namespace

void ModulesSetEngPictureTextureFileOverwriteCB(EngPictureTextureFileOverwriteCB further)
{
    // The further callback must not be ModulesEngPictureTextureFileOverwriteCB itself, which would
    // then call itself without end for a name outside the table.
    if (further) g_further = further;
    EngPictureSetTextureFileOverwriteCB(ModulesEngPictureTextureFileOverwriteCB);
}

// With the program's own callbacks, "TexEffects1.png" is item 12 and gives Data\Main\0144.dat,
// while "MainCribText.png" is not in the table and gets its file from the further callback.
char ModulesEngPictureTextureFileOverwriteCB(const char* picture_file, const char* texture_file, char* out, int size)
{
    ModulesItemFilenameCB item_filename = ModulesGetItemFilenameCB();
    // Without the item callback the lookup ends here, before the further callback is asked.
    if (!item_filename)
    {
        DebugError(ENG_FN, "CBs not setup");
        return 0;
    }
    for (const auto& entry : k_items)
    {
        if (!texture_file || strcmp(texture_file, entry.name) != 0) continue;
        const char* file = item_filename(entry.item);
        // An item without a file is no replacement: an empty path would only
        // make the picture look for a file that cannot exist.
        if (!file || !file[0])
        {
            DebugError(ENG_FN, "No file for <%s> (item %d)", texture_file, entry.item);
            // Leaves only the loop, so the further callback can still supply a file.
            break;
        }
        if (!out || size <= 0) break;
        EngSafeStrcpy(out, file, size);
        return 1;
    }
    if (g_further && g_further(picture_file, texture_file, out, size)) return 1;
    DebugError(ENG_FN, "Unexpected file <%s>", texture_file ? texture_file : "");
    return 0;
}

// ---------------------------------------------------------------- the table on phones and tablets

float Modules_GetTableAspectRatioAdjustAmount(int layout)
{
    if (!EngLayoutIsMobile(layout))
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return 1;
    }
    const bool portrait = EngLayoutIsDesktopOrPortrait(layout);
    // The shape at which the amount is exactly 1. A phone held upright with a ratio of 0.5 gives
    // 0.5 / 0.73, about 0.68.
    const float base = EngLayoutIsPhone(layout) ? (portrait ? 0.73f : 1.61f) : (portrait ? 0.8f : 1.44f);
    return eng_aspect_ratio / base;
}

void Modules_GetTableAdjustForLayout(float* first, float* second, int layout)
{
    float adjust = 1;
    if (EngLayoutIsMobile(layout))
    {
        const bool portrait = EngLayoutIsDesktopOrPortrait(layout);
        // These limits must equal the bases in Modules_GetTableAspectRatioAdjustAmount: the
        // adjustment then starts from 1 at the limit without a jump, and wider screens keep 1. A
        // tablet on its side at 1.33 gets 1.33 / 1.44, about 0.92.
        const float limit = EngLayoutIsPhone(layout) ? (portrait ? 0.73f : 1.61f) : (portrait ? 0.8f : 1.44f);
        if (eng_aspect_ratio < limit) adjust = Modules_GetTableAspectRatioAdjustAmount(layout);
    }
    if (first) *first = adjust;
    if (second) *second = adjust;
}

// ---------------------------------------------------------------- the internet-access warning

namespace
{
// Kept in memory only, so the warning returns with the next run.
bool g_warning_ignored = false;

// The next start shows the start-up dialog, and the internet test runs after it.
void TestAtNextStart()
{
    _ResolutionSettings* settings = ResolutionGetSettings();
    settings->InternetTest[0] = -1;
    settings->StartupWindow = 1;
}

void ConfirmIgnoreFinished(MWin*, char result, void*)
{
    if (result == 1)
        g_warning_ignored = true;
    else
        TestAtNextStart();
}

void WarningFinished(MWin* mwin, char result, void*)
{
    // Result 0 is the choice to ignore, which has to be confirmed in a second popup.
    if (result != 0)
    {
        TestAtNextStart();
        return;
    }
    // With no window, or when the question cannot be put up, the warning counts as not ignored.
    if (!mwin || !mwin->PopupYesNo(nullptr,
                                   EngLanguagesGetStringOrDefault(
                                       "Scores_ConfirmIgnoreMsg",
                                       "Are you sure you wish to ignore this warning?\n\nYour system may hang if "
                                       "your firewall shows a window while the game is in fullscreen mode."),
                                   ConfirmIgnoreFinished, nullptr))
        TestAtNextStart();
}
} // namespace

char ModulesShowInternetAccessWarning(Game* game, char show_popup)
{
    return ModulesShowInternetAccessWarningWithMWin(game ? game->GetMWin(1) : nullptr, show_popup);
}

// The call that shows the warning returns 0 whatever the player answers; only a later call returns
// 1 once the warning is ignored.
char ModulesShowInternetAccessWarningWithMWin(MWin* mwin, char show_popup)
{
    _ResolutionSettings* settings = ResolutionGetSettings();
    if (g_warning_ignored || settings->InternetTest[0] == 1) return 1;
    // Set even without a popup, so a silent refusal also asks for the start-up dialog.
    settings->StartupWindow = 1;
    if (show_popup && mwin)
    {
        settings->InternetTest[0] = -1;
        mwin->PopupSetButtonTexts(nullptr, EngLanguagesGetStringOrDefault("Scores_Ignore", "Ignore"));
        mwin->PopupOkCancel(EngLanguagesGetStringOrDefault("Scores_InternetAccess", "INTERNET ACCESS"),
                            EngLanguagesGetStringOrDefault("Scores_InternetAccessMessage",
                                                           "Before you can access the internet,\nan internet test "
                                                           "must be performed.\n\nThis will be performed the next "
                                                           "time\nyou run the program."),
                            WarningFinished, nullptr);
    }
    return 0;
}

void ModulesResetForTests()
{
    g_warning_ignored = false;
}
