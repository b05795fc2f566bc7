/*
 * Fills and runs the promotion screen from the entry that the shared promotion state currently
 * shows. A row table gives the buttons' places and looks, the base controller builds the window
 * from it, and the derived one writes texts and pictures into the buttons. Presses are only noted
 * in the callback and acted on in the next tick. Changing the entry releases the pictures, moves
 * the shared state on and reruns the whole start-up fill. The cached button pointers last from one
 * fill to the next, or until the screen is left.
 */
#include "GameAdsScreen.h"

#include <cstring>

#include "CribScreens.h"
#include "EngDebug.h"
#include "EngLanguages.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngWhichDevice.h"
#include "EngWindow.h"
#include "GameAds.h"
#include "MainConstants.h"
#include "MWin.h"
#include "MWinButtonStates.h"
#include "MWinDesktop.h"
#include "MWinScreens.h"
#include "MWinWindow.h"

namespace
{
// The columns fixed here are the same for every row of this screen. The initialiser is positional,
// so a field added to _ScreenRow needs its value at the same position here.
#define GAMEADS_ROW(member, id, kind, texbut, caption, x, y, w, h, r, g, b, a, sx, sy)                                 \
    {                                                                                                                  \
        member, id, kind, texbut, caption, x, y, w, h, "Main", r, g, b, a, sx, sy, 1, 0, 0, 0, 0, 0, 0                 \
    }
#define GAMEADS_PIC_ROW(member, id, kind, texbut, x, y, w, h)                                                          \
    GAMEADS_ROW(member, id, kind, texbut, "", x, y, w, h, 0, 0, 0, 0.7f, 1, 1)
// Lines are 16 high and placed 20 apart from 40, so the fourth ends at 116, just above the centred
// frame at 120 and the paired frames at 123.
#define GAMEADS_DESC_ROW(member, id, caption, y)                                                                       \
    GAMEADS_ROW(member, id, MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", caption, 25, y, 590, 16, 0.7f, 0.7f, 0.7f, 1, 1, 1)
// The centred frame reaches lowest, to 120 + 274 = 394, which leaves 6 units above this row at
// 400.
#define GAMEADS_BUTTON_ROW(member, id, caption, x, w)                                                                  \
    GAMEADS_ROW(member, id, MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", caption, x, 400, w, 30, 1, 1, 1, 0.7f, 1, 1)

// clang-format off
const _ScreenRow k_game_ads_rows[] = {
    GAMEADS_ROW(GAMEADS_TITLE, "Title", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "GAME TITLE", 150, 0, 341, 35, 1, 1, 1,
                0.8f, 1.6f, 1.74f),
    GAMEADS_PIC_ROW(GAMEADS_PIC1BG, "Pic1Bg", MWIN_BUTTON_PUSH, "Back1", 50, 123, 261, 266),
    GAMEADS_PIC_ROW(GAMEADS_PIC1, "Pic1", MWIN_BUTTON_STATIC, "Back3", 52, 125, 257, 262),
    GAMEADS_PIC_ROW(GAMEADS_PIC2BG, "Pic2Bg", MWIN_BUTTON_PUSH, "Back1", 327, 123, 261, 266),
    GAMEADS_PIC_ROW(GAMEADS_PIC2, "Pic2", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", 329, 125, 257, 262),
    // One centred picture in 4:3 with a frame like the two pictures', clear of
    // the description above it.
    GAMEADS_PIC_ROW(GAMEADS_PICCENBG, "PicCenBg", MWIN_BUTTON_PUSH, "Back1", 138, 120, 364, 274),
    GAMEADS_PIC_ROW(GAMEADS_PICCEN, "PicCen", MWIN_BUTTON_STATIC, "Back1", 140, 122, 360, 270),
    GAMEADS_DESC_ROW(GAMEADS_DESC1, "Desc1", "Line 1 of the game description text.", 40),
    GAMEADS_DESC_ROW(GAMEADS_DESC2, "Desc2", "Line 2 of the game description text.", 60),
    GAMEADS_DESC_ROW(GAMEADS_DESC3, "Desc3", "Line 3 of the game description text.", 80),
    GAMEADS_DESC_ROW(GAMEADS_DESC4, "Desc4", "Line 4 of the game description text.", 100),
    GAMEADS_BUTTON_ROW(GAMEADS_DOWNLOAD, "Download", "Instant Download", 77.88f, 130),
    GAMEADS_BUTTON_ROW(GAMEADS_TELLAFRIEND, "TellAFriend", "Tell A Friend", 219.76f, 130),
    GAMEADS_BUTTON_ROW(GAMEADS_PREV, "Prev", "Prev", 361.38f, 95),
    GAMEADS_BUTTON_ROW(GAMEADS_NEXT, "Next", "Next", 467.12f, 95),
};
// clang-format on
const _ScreenTable k_game_ads_normal = {
    0, 30, 640, 450, k_game_ads_rows, (int)(sizeof(k_game_ads_rows) / sizeof(k_game_ads_rows[0]))};
// Find takes its collection and window names from this definition, so lookups follow a change made
// here.
const _ScreenDef k_game_ads_def = {"GameAds",
                                   "MainWin",
                                   0,
                                   "MWIN_TEXBUT_DEFAULT",
                                   "MWIN_TEXBUT_NONE",
                                   "MWIN_TEXBUT_DEFAULT",
                                   {&k_game_ads_normal, nullptr, nullptr, nullptr, nullptr},
                                   GAMEADS_NUM_MEMBERS};

// Windows' arrow keys.
const int k_key_left = 37;
const int k_key_right = 39;

// The key's press, taken once.
bool TakeKey(MWin* mwin, int key)
{
    return mwin && mwin->TakeKeyPress(key);
}

} // namespace

// ---------------------------------------------------------------------------
// The generated layout.

GameAdsCollectionController::GameAdsCollectionController(MWinScreens* screens)
    : ScreenLayoutController(&k_game_ads_def, &m_collection_p, &m_window_p, m_buttons_p)
{
    if (screens) SetScreensVar(screens);
}

const _ScreenDef* GameAdsCollectionController::GetDef()
{
    return &k_game_ads_def;
}

// Fails only when the window cannot be made. Trouble adding the buttons is logged and the screen
// still opens, so code that uses a button has to allow for its absence.
char GameAdsCollectionController::CreateCollection(MWin* mwin)
{
    MWinWindow* window = AddTitledWindowCollection(mwin, "Also by Brindlewood", "Back");
    if (!window) return 0;
    if (!AddButtonsToWindow(window, 0)) DebugError(ENG_FN, "Could not add buttons to window");
    window->SetController(this);
    return 1;
}

// ---------------------------------------------------------------------------
// The behaviour.

GameAdsCC::GameAdsCC(MWinScreens* screens) : GameAdsCollectionController(screens) {}

GameAdsCC::~GameAdsCC()
{
    // The bound entry number lives in the player's options, which go with the game.
    GameAdsRegisterIntVariable(nullptr);
    GameAdsDestroyGraphics();
}

// Null without a window manager or when the lookup finds nothing. Callers pass log as 0 where they
// cope with a missing button.
MWinButton* GameAdsCC::Find(const char* id, char log)
{
    return m_mwinp ? m_mwinp->GetButtonFromIDs(k_game_ads_def.collection, k_game_ads_def.window, id, log) : nullptr;
}

bool GameAdsCC::IsShowingScreen()
{
    return m_screens && m_screens->IsOn() && m_screens->GetCurrentScreen() == CRIB_SCREEN_ADS;
}

// Also drops a press still waiting for the tick, so it cannot be dispatched to a button of a
// screen that has been left or refilled.
void GameAdsCC::ForgetButtons()
{
    m_prev = m_next = m_back = m_tell = m_action = nullptr;
    m_pic1_bg = m_pic1 = m_pic2_bg = m_pic2 = m_pic_cen = m_pic_cen_bg = nullptr;
    m_pressed = nullptr;
    m_pulse = 0;
}

// Needs the cached pointers, and skips a missing button or texture. Centred entries use the first
// texture alone, and only on a desktop computer; elsewhere they get the two-picture layout.
void GameAdsCC::AttachPictures()
{
    EngTexture* first = GameAdsGetPicTexture1();
    EngTexture* second = GameAdsGetPicTexture2();
    if (EngWhichDeviceIsDesktop() && GameAdsUsesCentrePicture())
    {
        if (m_pic_cen && first) m_pic_cen->SetCustomTexButFromTexture(first);
        return;
    }
    if (m_pic1 && first) m_pic1->SetCustomTexButFromTexture(first);
    if (m_pic2 && second) m_pic2->SetCustomTexButFromTexture(second);
}

void GameAdsCC::StartingCB(void*)
{
    ForgetButtons();
    // Not a no-op: if the current entry has been disabled, this moves on to the next enabled one.
    // With entry 5 current but off and 12 the next one on, the screen shows 12.
    GameAdsSetCurGameAd(GameAdsGetCurGameAd());
    const _GameAdEntry* entry = GameAdsGetEntry(GameAdsGetCurGameAd());
    if (!entry) return;

    if (MWinButton* title = Find("Title", 0))
    {
        const char* edition = nullptr;
        if (GameAdsIsPhoneStoreApp())
            edition = "iPhone";
        else if (GameAdsIsTabletStoreApp())
            edition = "iPad";
        else if (GameAdsIsAndroidApp())
            edition = "Android";
        else if (GameAdsIsBlackBerryApp())
            edition = "BlackBerry";
        if (edition)
            title->SetTextF("%s  (%s)", entry->title, edition);
        else
            title->SetText(entry->title);
    }
    const char* lines[] = {entry->desc1, entry->desc2, entry->desc3, entry->desc4};
    const char* ids[] = {"Desc1", "Desc2", "Desc3", "Desc4"};
    for (int i = 0; i < 4; i++)
        if (MWinButton* desc = Find(ids[i], 0)) desc->SetText(lines[i]);

    // The picture pointers are still null here, so this loads the textures without attaching them;
    // the AttachPictures call further down does that.
    CreateGraphics();

    m_pic1_bg = Find("Pic1Bg", 0);
    m_pic1 = Find("Pic1", 0);
    m_pic2_bg = Find("Pic2Bg", 0);
    m_pic2 = Find("Pic2", 0);
    m_pic_cen_bg = Find("PicCenBg", 0);
    m_pic_cen = Find("PicCen", 0);
    // The paired layout is restored on every fill, because the entry shown before may have
    // switched to the centred one.
    for (MWinButton* button : {m_pic1_bg, m_pic1, m_pic2_bg, m_pic2})
        MWinButtonSetShown(button, true);
    for (MWinButton* button : {m_pic_cen_bg, m_pic_cen})
        MWinButtonSetShown(button, false);

    // Without browsing these three stay null, and DispatchButton then recognises the way out by
    // the window's hide button alone.
    if (m_browse)
    {
        m_prev = Find("Prev", 1);
        m_next = Find("Next", 1);
        m_back = Find("Back", 0);
        if (!m_back && GetWindow()) m_back = GetWindow()->GetHideButton();
        if (m_back)
            m_back->SetEscapeButtonForParentWindow();
        else
            DebugError(ENG_FN, "No back button");
    }

    m_pulse = 0;
    const bool desktop = EngWhichDeviceIsDesktop();
    if (desktop)
    {
        m_tell = Find("TellAFriend", 1);
        // Without the maker's web site there is no page to recommend.
        if (m_tell)
        {
            if (MainGetWebSiteAddress())
                m_tell->Show();
            else
                m_tell->Hide();
        }
        // A layout may offer either button; both end up in m_action and behave alike from here on.
        m_action = Find("Download", 0);
        if (!m_action) m_action = Find("HomePage", 1);
        if (m_action)
        {
            if (!m_action_colour_saved)
            {
                const _ColourRGBA& colour = m_action->GetColourMultiplier();
                m_action_colour[0] = colour.r;
                m_action_colour[1] = colour.g;
                m_action_colour[2] = colour.b;
                m_action_colour[3] = colour.a;
                m_action_colour_saved = 1;
            }
            // The caption is chosen by the same tests, in the same order, as the action in
            // DispatchButton. Change both together, or a button reading "App Store" could do
            // something else.
            if (!GameAdsGetDownloadLink())
            {
                if (GameAdsIsStoreApp())
                    m_action->SetText(EngLanguagesGetStringOrDefault("GameAds_AppStore", "App Store"));
                else if (GameAdsIsAndroidApp())
                    m_action->SetText(EngLanguagesGetStringOrDefault("GameAds_PlayStore", "Play Store"));
                else if (GameAdsIsBlackBerryApp())
                    m_action->SetText(EngLanguagesGetStringOrDefault("GameAds_BlackBerryWorld", "BlackBerry World"));
                else
                    m_action->SetText(EngLanguagesGetStringOrDefault("Startup_HomePage", "Home Page"));
            }
            else
            {
                const char* caption = m_action->GetTextP();
                // A button captioned exactly "Download" keeps its text and does not pulse. This
                // screen's "Instant Download", a caption left by a store entry, or none at all is
                // replaced and pulses.
                if (!caption || strcmp(caption, "Download") != 0)
                {
                    m_action->SetText(EngLanguagesGetStringOrDefault("GameAds_Download", "Instant Download"));
                    m_pulse = 1;
                }
            }
            // Step can arrive while the pulse has the button dimmed, and an entry without a pulse
            // would otherwise keep that alpha.
            m_action->SetAlpha(1.0f);
        }
    }

    if (desktop && GameAdsUsesCentrePicture())
    {
        if (!m_pic_cen) DebugError(ENG_FN, "No center pic button");
        for (MWinButton* button : {m_pic1_bg, m_pic1, m_pic2_bg, m_pic2})
            MWinButtonSetShown(button, false);
        for (MWinButton* button : {m_pic_cen, m_pic_cen_bg})
            MWinButtonSetShown(button, true);
    }
    // Has to follow the lookups above, since it works through the cached pointers.
    AttachPictures();

    if (GameAdsGetNumEnabled() <= 1)
    {
        MWinButtonSetShown(m_prev, false);
        MWinButtonSetShown(m_next, false);
    }
}

// Only notes the press, so that refilling or leaving the screen does not happen inside the
// button's own callback. A second press before the tick replaces the first.
char GameAdsCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    if (!button) return 0;
    m_pressed = button;
    return 1;
}

// Handles at most one action per tick: a noted press first, then the left key, then the right. The
// pulse advances only on ticks without one.
void GameAdsCC::TickCB()
{
    if (m_pressed)
    {
        // Copied and cleared before dispatching, because the dispatch may refill or leave the
        // screen.
        MWinButton* button = m_pressed;
        m_pressed = nullptr;
        DispatchButton(button);
        return;
    }
    if (TakeKey(m_mwinp, k_key_left))
    {
        Step(-1);
        return;
    }
    if (TakeKey(m_mwinp, k_key_right))
    {
        Step(1);
        return;
    }
    // The phase advances with frame time, so the speed does not depend on the frame rate. A throb
    // value of 0 gives alpha 0.7, 0.5 gives 0.85 and 1 gives full.
    if (m_action && m_action->IsShown() && m_pulse)
        m_action->SetAlpha(0.7f + 0.3f * EngMiscGetThrobValue(&m_pulse_phase, 4.0f * eng_frame_time, nullptr));
}

// Negative goes back, anything else forward. With only 12, 13 and 14 enabled, a step forward from
// 14 shows 12.
void GameAdsCC::Step(int direction)
{
    ReleaseGraphics();
    if (direction < 0)
        GameAdsPrev();
    else
        GameAdsNext();
    StartingCB(nullptr);
}

// Works on the shared promotion state alone and uses no screen object, so it does not matter
// whether the screen is still there when the answer comes.
static void TellAFriendAnswered(MWin*, char result, void*)
{
    if (result == 1) GameAdsTellAFriend();
}

// False for null or a button this screen does not handle. Pointers that were not looked up are
// null and cannot match, as button is not null by then.
bool GameAdsCC::DispatchButton(MWinButton* button)
{
    if (!button) return false;
    if (button == m_prev)
        Step(-1);
    else if (button == m_next)
        Step(1);
    else if (button == m_back || button->IsHideButtonOfParentWindow())
        Leave();
    else if (button == m_tell)
    {
        // The page opens once the program has ended, so the player says so first.
        if (GameAdsGoingOnlineEndsProgram() && m_mwinp)
            m_mwinp->PopupOkCancel(
                nullptr, EngLanguagesGetStringOrDefault("Misc_ExitProgramAndGoOnline", "Exit Program and Go Online ?"),
                TellAFriendAnswered, nullptr);
        else
            GameAdsTellAFriend();
    }
    else if (button == m_action)
    {
        // A download link takes precedence over the store tests, so a store entry that has one is
        // downloaded directly.
        if (GameAdsGetDownloadLink())
            GameAdsInstantDownload();
        else if (GameAdsIsStoreApp() || GameAdsIsAndroidApp() || GameAdsIsBlackBerryApp())
            GameAdsScreenShowSearchAppStorePopupCB(m_mwinp);
        else
            GameAdsShowWebPage();
    }
    else
        return false;
    return true;
}

// The pointers go first, because going back may take the window and its buttons away.
void GameAdsCC::Leave()
{
    ForgetButtons();
    if (m_screens) m_screens->GoBack();
}

// The release matters: GameAdsCreateGraphics is told to keep what is loaded, so pictures of the
// previous entry would otherwise stay. While another screen is showing, nothing is loaded.
void GameAdsCC::CreateGraphics()
{
    ReleaseGraphics();
    if (!IsShowingScreen()) return;
    GameAdsCreateGraphics(1);
    // After a device change the pictures go back where they were.
    AttachPictures();
}

// Detaches the textures before destroying them, so no button on the screen is left holding one.
// Buttons are looked up by name because StartingCB gets here after the cached pointers have been
// cleared.
void GameAdsCC::ReleaseGraphics()
{
    if (IsShowingScreen())
    {
        // The centred picture holds the first texture too.
        for (const char* id : {"Pic1", "Pic2", "PicCen"})
            if (MWinButton* button = Find(id, 0)) button->SetCustomTexButFromTexture(nullptr);
    }
    GameAdsDestroyGraphics();
}
