/*
 * Keeps the module settings and the item filename callback in file-level variables, and from them
 * loads the title and logo graphics, dresses the start screens' buttons and runs the language
 * popup. ModulesSetup has to come before UsersControlCreateGraphics, because the file names are
 * asked through the callback. The graphics in turn have to be loaded before
 * UsersControlSetupTitlePicButton, which attaches whatever it finds created at that moment. A
 * language choice travels through g_lang_choice: UsersControlLangCB seeds it, LanguageRowPicked
 * overwrites it and UsersControlAfterLangPopupCB applies it.
 */
#include "UsersControl.h"

#include <cstring>

#include "Country.h"
#include "EngDebug.h"
#include "EngLanguages.h"
#include "EngMemory.h"
#include "EngPicture.h"
#include "EngTexture.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinScreens.h"
#include "UserHooks.h"

namespace
{
// Zero until ModulesSetup copies a record in, so both graphic kinds start as none.
_ModulesSettings g_settings;
// Doubles as the mark that the modules are set up: ModulesGetSettings tests this and not the
// settings.
ModulesItemFilenameCB g_item_filename = nullptr;
int g_continue_country = -1;
// Outlives UsersControlLangCB because the popup's callbacks use it after that function has
// returned.
int g_lang_choice = -1;

const int language_name_size = 64;
const float lang_popup_width = 200;
const float lang_popup_height_without_layout = 100;

// Folds three cases into null: no callback set, a null answer and an empty text. Callers then need
// one test.
const char* Item(int item)
{
    const char* file = g_item_filename ? g_item_filename(item) : nullptr;
    return file && file[0] ? file : nullptr;
}

// Texture load mode by the file's kind: the two kinds the loader numbers 1
// and 3 (TGA and PNG) keep their alpha.
char TitleLoadMode(const char* file)
{
    // With the setting at zero the extension is not looked at, and even a .png loads in mode 2.
    if (!g_settings.TitleTextureLoadMode) return 2;
    const char* dot = strrchr(file, '.');
    // The last dot decides and the comparison is case-sensitive: "a.b.png" gives 3, while "a.PNG"
    // or a name without a dot gives 2.
    return dot && (strcmp(dot, ".tga") == 0 || strcmp(dot, ".png") == 0) ? 3 : 2;
}

// A picture that already has sets is not read again, so a different file name has no effect while
// they remain. Missing graphics are still created, which lets a picture be shown again after
// DestroyGraphics.
void LoadPicture(EngPicture* picture, const char* file)
{
    if (!file) return;
    if (picture->GetNumSets() == 0 && !picture->LoadFromFile(nullptr, file, 0)) return;
    if (!picture->AreGraphicsCreated()) picture->CreateGraphics();
}

// A created texture is left alone, so calling this repeatedly costs nothing, and a new file is
// taken up only after Destroy.
void LoadTexture(EngTexture* texture, const char* file, char mode)
{
    if (file && !texture->IsCreated()) texture->LoadFromFile(file, 1, mode, 0);
}
} // namespace

// The record is copied member by member, so PlayerDeletedContext stays a borrowed pointer. The
// callback is replaced even by null, after which ModulesGetSettings answers null although the
// settings are kept.
bool ModulesSetup(const _ModulesSettings* settings, ModulesItemFilenameCB item_filename)
{
    if (settings) g_settings = *settings;
    g_item_filename = item_filename;
    return true;
}

ModulesItemFilenameCB ModulesGetItemFilenameCB()
{
    return g_item_filename;
}

const _ModulesSettings* ModulesGetSettings()
{
    return g_item_filename ? &g_settings : nullptr;
}

void ModulesShutdown()
{
    g_item_filename = nullptr;
    g_settings = _ModulesSettings();
}

// The static is built on the first call and is the same object from then on. The result is never
// null, so callers use it without a test.
EngTexture* UsersControlGetTitleTexture()
{
    static EngTexture title("UC Title");
    return &title;
}

EngPicture* UsersControlGetTitlePicture()
{
    static EngPicture picture;
    return &picture;
}

EngTexture* UsersControlGetLogoTexture()
{
    static EngTexture logo("UC BW");
    return &logo;
}

EngPicture* UsersControlGetLogoPicture()
{
    static EngPicture picture;
    return &picture;
}

// Title and logo are chosen independently by their kinds. A file that is missing or does not load
// is not reported here, since the result is true in every case; the title button checks later what
// really exists.
bool UsersControlCreateGraphics()
{
    if (g_settings.TitleGraphicKind == 1)
    {
        // Tested before TitleLoadMode, which searches the name with strrchr and cannot take null.
        const char* file = Item(0);
        if (file) LoadTexture(UsersControlGetTitleTexture(), file, TitleLoadMode(file));
    }
    else if (g_settings.TitleGraphicKind == 2)
        LoadPicture(UsersControlGetTitlePicture(), Item(1));
    if (g_settings.LogoGraphicKind == 1)
        LoadTexture(UsersControlGetLogoTexture(), Item(11), 2);
    else if (g_settings.LogoGraphicKind == 2)
        LoadPicture(UsersControlGetLogoPicture(), Item(9));
    if (g_settings.SplashOn && UserGetHooks().splash_create_graphics) UserGetHooks().splash_create_graphics();
    return true;
}

// Asks neither the settings nor the graphic kinds, so it also works after ModulesShutdown has
// reset them. The splash hook is likewise called without looking at SplashOn.
void UsersControlDestroyGraphics()
{
    UsersControlGetTitleTexture()->Destroy();
    UsersControlGetTitlePicture()->DestroyGraphics();
    UsersControlGetLogoTexture()->Destroy();
    UsersControlGetLogoPicture()->DestroyGraphics();
    if (UserGetHooks().splash_destroy_graphics) UserGetHooks().splash_destroy_graphics();
}

// Attaches the loaded graphic, places the button and then adds the optional caption. A created
// texture wins over a picture.
void UsersControlSetupTitlePicButton(MWinButton* button, char keep_place)
{
    if (!button) return;
    button->SetBackTexButToNone();
    EngTexture* texture = UsersControlGetTitleTexture();
    EngPicture* picture = UsersControlGetTitlePicture();
    if (texture->IsCreated())
        button->PictureAttachTextureToButton(texture, 1);
    else if (picture->GetNumSets() > 0)
        button->PictureAttachPictureToButton(picture, 1);
    const float* rect = g_settings.TitleRect;
    // A rectangle counts only when its width and height are both positive; zeroed settings fall
    // through to the computed place.
    if (rect[2] > 0 && rect[3] > 0)
        button->SetArea(rect[0], rect[1], rect[2], rect[3]);
    else
    {
        // Only y is read back from this area; x, width and height are replaced below. A nonzero
        // keep_place therefore preserves the button's y and nothing else.
        if (!keep_place) button->SetArea(110, 0, 420, 80);
        // Only the desktop layout is built here.
        float w = 400, h = 90;
        if (g_settings.TitleWidthScale > 0) w *= g_settings.TitleWidthScale;
        const _Dimension* area = button->GetAreaP();
        float y = area->y;
        if (g_settings.TitleHeightScale > 0)
        {
            // Scaling keeps the vertical middle: at 0.5 the height goes from 90 to 45 and y moves
            // down by 22.5.
            const float scaled = h * g_settings.TitleHeightScale;
            y += (h - scaled) / 2;
            h = scaled;
        }
        // Centred on 320, the middle of the 640 wide space: a width scale of 1.2 gives w 480 and x
        // 80.
        button->SetArea(320 - w / 2, y, w, h);
    }
    if (g_settings.TitleTextOn)
    {
        if (g_settings.TitleTexBut[0]) button->SetBackTexButToTexBut(g_settings.TitleTexBut);
        const char* caption = Item(2);
        if (caption) button->SetText(caption);
        // The first scale decides for both; the second is passed along unchecked.
        if (g_settings.TitleTextScale[0] != 0)
            button->SetTextScale(g_settings.TitleTextScale[0], g_settings.TitleTextScale[1]);
        const float* c = g_settings.TitleTextColour;
        // A fourth component of zero means no colour was given, and the button keeps its own.
        if (c[3] > 0) button->SetTextColour(c[0], c[1], c[2], c[3]);
    }
}

// With fewer than two languages there is nothing to choose, so the button is hidden. Show undoes a
// Hide from an earlier call.
void UsersControlSetupLangFlagButton(MWin*, MWinButton* button)
{
    if (!button) return;
    if (!g_settings.LangButtonOn || EngLanguagesGetNumLanguages() <= 1)
    {
        button->Hide();
        return;
    }
    button->Show();
    const char* code = EngLanguagesGetCurrentFlagCountryCode();
    _Dimension cell;
    const int position = code && code[0] ? CountryGetCountryNumFromCode(code, 0) : -1;
    if (position >= 0 && CountryGetFlagTextureCoordinates(position, &cell))
    {
        button->PictureAttachTextureToButton(CountryGetFlagsTexture(), 1);
        // The flags share one texture, and the cell picks the part that belongs to this country.
        button->PictureSetTextureCoordinates(cell.x, cell.y, cell.w, cell.h);
    }
    else
        button->PictureClear();
}

void UsersControlSetContinueCountry(int position)
{
    g_continue_country = position;
}

void UsersControlContinueExtraRenderCB(MWinButton*, const _Dimension* drawn, _MWinTextureState, int, int)
{
    // Zero is a valid country position, so the test is for negative values.
    if (drawn && g_continue_country >= 0) CountryDrawFlagOnRightSideOfButton(g_continue_country, drawn);
}

namespace
{
// An entry out of range or without a name gives the empty text, so the list is never handed null.
const char* LanguageRowText(int entry, MWinButton*, void*)
{
    const char* name =
        entry >= 0 && entry < EngLanguagesGetNumLanguages() ? EngLanguagesGetLanguageNameNative(entry) : nullptr;
    return name ? name : "";
}

void LanguageRowFlag(MWinButton*, const _Dimension* row, _MWinTextureState, int entry, int)
{
    const char* code =
        entry >= 0 && entry < EngLanguagesGetNumLanguages() ? EngLanguagesGetLanguageFlagCountryCode(entry) : nullptr;
    if (!row || !code || !code[0]) return;
    const int position = CountryGetCountryNumFromCode(code, 0);
    if (position >= 0) CountryDrawFlagOnRightSideOfButton(position, row);
}

// A row picked answers the list at once.
void LanguageRowPicked(MWin* mwin, int entry, void*)
{
    // Stored before the press, because UsersControlAfterLangPopupCB takes the language from here
    // once the popup is answered with 1.
    g_lang_choice = entry;
    if (mwin) mwin->PopupButtonPressed(1);
}
} // namespace

void UsersControlLangCB(MWin* mwin)
{
    if (!mwin)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    if (!mwin->IsOn())
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    const int languages = EngLanguagesGetNumLanguages();
    _MWinLayoutSettings* layout = mwin->GetScreenLayout();
    // One default button height per language: 5 languages at a height of 30 give 150.
    const float height = layout ? layout->default_button_height * (float)languages : lang_popup_height_without_layout;
    // Seeded with the current language, so a confirmation without a picked row selects the same
    // language again.
    g_lang_choice = EngLanguagesGetCurrentLanguageNumber();
    int* choice = &g_lang_choice;
    if (!mwin->PopupPanel(EngLanguagesGetStringOrDefault("Users_SelectALanguage", "Select a language"), nullptr,
                          languages, languages, lang_popup_width, height, LanguageRowText, 0, &choice,
                          LanguageRowPicked, UsersControlAfterLangPopupCB, nullptr))
        return;
    // The list button is fetched after PopupPanel has succeeded. Left-aligned names leave the
    // right side of the row to the flag.
    if (MWinButton* list = mwin->PopupGetButton(4))
    {
        list->SetTextAlign(MWIN_TEXT_ALIGN_LEFT);
        list->PanelSetEntryRenderCallback(LanguageRowFlag, 0);
    }
}

// Switches the language first and rebuilds the screen last, so that the texts are fetched in the
// new language. Without a window the language is still switched and stored.
void UsersControlAfterLangPopupCB(MWin* mwin, char result, void*)
{
    const int language = g_lang_choice;
    // The row is checked again here, because g_lang_choice may hold a value that is no language,
    // such as -1.
    if (result != 1 || language < 0 || language >= EngLanguagesGetNumLanguages()) return;
    if (!EngLanguagesSetCurrentLanguage(language)) return;
    if (mwin) mwin->UpdateAllWindowPositions();
    char name[language_name_size] = {};
    const char* english = EngLanguagesGetCurrentLanguageNameInEnglish();
    EngSafeStrcpy(name, english ? english : "", sizeof(name));
    if (UserGetHooks().store_language) UserGetHooks().store_language(name);
    MWinScreens* screens = mwin ? mwin->PeekScreens() : nullptr;
    if (screens) screens->ReloadCurrentScreen();
}
