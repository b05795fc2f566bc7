/*
 * Lays out the general options page, binds its controls to the player's options and carries
 * changes over to the cards, the counting and the sounds. StartingCB corrects a too small game
 * speed, binds the rows and switches off or hides those that do not apply. ButtonsCallback shows
 * the help texts and applies the animation and counting speeds at once, while BackCB applies the
 * card sound settings. The options record is the shared state: controls write it, and the
 * callbacks read it.
 */
#include "GeneralScreen.h"

#include "Cards.h"
#include "Cribbage.h"
#include "MWin.h"
#include "MWinScreens.h"
#include "MWinScrollbar.h"
#include "OptionsScreen.h"
#include "PlayersRegistry.h"
#include "Sounds.h"
#include "UserInfoRecords.h"

namespace
{
typedef GeneralCollectionController G;

// Unlike the rows' fixed colours, the two text scales and the hidden flag are arguments here,
// because the hybrid and rotation rows start hidden and some rows use a scale of 1.
#define GENERAL_ROW(m, id, kind, texbut, caption, x, y, w, h, align, sx, sy, hidden)                                   \
    {                                                                                                                  \
        G::m, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, sx, sy, align, 0, 0, 0, 0, 0, hidden       \
    }
#define GENERAL_LABEL(m, id, caption, y)                                                                               \
    GENERAL_ROW(m, id, MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", caption, 110, y, 180, 22, 2, 1.1f, 1.2f, 0)
// The width is an argument because a row with a "?" button needs room for it: 294.54 + 206.97 ends
// at 501.51, and the button runs from 505.66 to 530. Without one the width is 235.46, which ends
// at 530 as well, like the sliders.
#define GENERAL_CHOICE(m, id, y, w)                                                                                    \
    GENERAL_ROW(m, id, MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", " ", 294.54f, y, w, 22, 1, 1.1f, 1.2f, 0)
#define GENERAL_INFO(m, id, y)                                                                                         \
    GENERAL_ROW(m, id, MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "?", 505.66f, y, 24.34f, 22, 1, 1.1f, 1.2f, 0)
#define GENERAL_SLIDER(m, id, y)                                                                                       \
    GENERAL_ROW(m, id, MWIN_BUTTON_HORZ_SCROLLBAR, "MWIN_TEXBUT_DEFAULT", " ", 294.54f, y, 235.46f, 22, 1, 1.1f, 1.2f, \
                0)

// clang-format off
const _ScreenRow k_general_rows[] = {
    GENERAL_ROW(M_BG, "Bg", MWIN_BUTTON_PUSH, "Back1", "", 101, 114, 438, 278.07f, 1, 1.1f, 1.2f, 0),
    GENERAL_ROW(M_ROTATION_TEXT, "RotationText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Rotation:", 30, 40, 20, 20, 2,
                1, 1, 1),
    GENERAL_ROW(M_ROTATION, "Rotation", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", " ", 50, 40, 25, 20, 1, 1, 1, 1),
    GENERAL_LABEL(M_DTR_TEXT, "DtrText", "Double/Triple Run Buttons", 125),
    GENERAL_CHOICE(M_DTR, "Dtr", 125, 206.97f),
    GENERAL_INFO(M_DTR_INFO, "DtrInfo", 125),
    GENERAL_LABEL(M_MUGGINS_TIME_TEXT, "MugginsTimeText", "Muggins Button Time", 151),
    GENERAL_CHOICE(M_MUGGINS_TIME, "MugginsTime", 151, 206.97f),
    GENERAL_INFO(M_MUGGINS_TIME_INFO, "MugginsTimeInfo", 151),
    GENERAL_ROW(M_GAME_SPEED_TEXT, "GameSpeedText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Game Speed", 110, 188, 180,
                22, 2, 1, 1, 0),
    GENERAL_ROW(M_GAME_SPEED, "GameSpeed", MWIN_BUTTON_HORZ_SCROLLBAR, "MWIN_TEXBUT_DEFAULT", " ", 294.54f, 189,
                235.46f, 22, 1, 1, 1, 0),
    GENERAL_LABEL(M_ANIM_SPEED_TEXT, "AnimSpeedText", "Animation Speed", 214),
    GENERAL_SLIDER(M_ANIM_SPEED, "AnimSpeed", 214),
    GENERAL_LABEL(M_COUNT_SPEED_TEXT, "CountSpeedText", "Counting Speed", 239),
    GENERAL_SLIDER(M_COUNT_SPEED, "CountSpeed", 239),
    GENERAL_LABEL(M_CARD_SOUNDS_TEXT, "CardSoundsText", "Card Sounds", 275),
    GENERAL_CHOICE(M_CARD_SOUNDS, "CardSounds", 275, 235.46f),
    GENERAL_LABEL(M_CARD_SOUNDS_VOL_TEXT, "CardSoundsVolText", "Card Sounds Volume", 300),
    GENERAL_SLIDER(M_CARD_SOUNDS_VOL, "CardSoundsVol", 300),
    GENERAL_LABEL(M_GAME_SOUNDS_TEXT, "GameSoundsText", "Game Sounds", 336),
    GENERAL_CHOICE(M_GAME_SOUNDS, "GameSounds", 336, 235.46f),
    GENERAL_LABEL(M_GAME_SOUNDS_VOL_TEXT, "GameSoundsVolText", "Game Sounds Volume", 361),
    GENERAL_SLIDER(M_GAME_SOUNDS_VOL, "GameSoundsVol", 361),
    GENERAL_ROW(M_HYBRID_MODE_TEXT, "HybridModeText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Mode", 165, 405, 125, 30,
                2, 1, 1, 1),
    GENERAL_ROW(M_HYBRID_MODE, "HybridMode", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", " ", 295, 405, 265, 30, 1, 1,
                1, 1),
    GENERAL_ROW(M_HYBRID_MODE_INFO, "HybridModeInfo", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "?", 570, 405, 50, 30,
                1, 1, 1, 1),
};
// clang-format on
#undef GENERAL_SLIDER
#undef GENERAL_INFO
#undef GENERAL_CHOICE
#undef GENERAL_LABEL
#undef GENERAL_ROW
const _ScreenTable k_general_normal = {0, 0, 640, 480, k_general_rows, G::M_NUM};
// Only the first of the five table places is used, and both counts come from G::M_NUM, so the
// table needs one row for each member of the enum.
const _ScreenDef k_general_def = {"General",
                                  "MainWin",
                                  0,
                                  "MWIN_TEXBUT_NONE",
                                  "MWIN_TEXBUT_NONE",
                                  "",
                                  {&k_general_normal, nullptr, nullptr, nullptr, nullptr},
                                  G::M_NUM};

// The stored MugginsTime is the position in this list: 0 is Quick and 2 is Long.
const char* const k_muggins_times[] = {"Quick", "Medium", "Long"};

// The two texts come from a language entry shared under a common name. The field is then used as a
// flag: BackCB takes any CardSounds other than 0 as on.
void BindOffOn(MWinButton* choice, EngUInt8* field)
{
    if (!choice) return;
    choice->ChoiceSetStringsLanguageToken(2, "Common_OffOnList");
    choice->ChoiceRegisterCharVariable((char*)field, MWIN_NOTIFY_NEVER);
}

// The slider works on a logarithmic scale, so the range starts at 0.0001 and not at 0, which has
// no logarithm. Full silence is therefore left to the Off choices. The field is a float between
// that value and 1.
void BindVolume(MWinHorzScrollbar* slider, float* field)
{
    if (!slider) return;
    slider->UseLogScale(1, 1.0f);
    slider->SetRange(0.0001f, 1.0f, 0.0f, 0.0f);
    slider->RegisterFloatVariable(field, 1, MWIN_NOTIFY_NEVER);
}
} // namespace

// Hands the layout the addresses of this object's own pointers for the collection, the window and
// the buttons. Null screens are accepted and simply not set.
GeneralCollectionController::GeneralCollectionController(MWinScreens* screens)
    : ScreenLayoutController(&k_general_def, &m_collection_p, &m_window_p, m_buttons_p)
{
    if (screens) SetScreensVar(screens);
}

// A free function, so the stored speed can be applied without the page being open. It does nothing
// when the game, its options or its cards are missing.
void GeneralControlUpdateAnimSpeed(GameRegistry* game)
{
    _UserOptions* options = game ? game->GetUserOptions(1) : nullptr;
    Cards* cards = game ? game->GetCards(1) : nullptr;
    if (options && cards) cards->SetAnimSpeed(options->AnimSpeed);
}

// Runs at each start of the page. Without options it returns before binding anything, so the rows
// keep what the table gave them.
void GeneralCC::StartingCB(void*)
{
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (!options) return;
    BindOffOn(GetButton(M_DTR), &options->Dtr);
    if (MWinButton* muggins = GetButton(M_MUGGINS_TIME))
    {
        muggins->ChoiceSetStrings(3, (const char**)k_muggins_times);
        muggins->ChoiceRegisterCharVariable((char*)&options->MugginsTime, MWIN_NOTIFY_NEVER);
    }
    // A speed below 10, such as a 0 that was never set, becomes 30. This comes before the slider
    // is bound, so the slider finds a value within its range of 20 to 90.
    if (options->GameSpeed < 10) options->GameSpeed = 30;
    if (MWinHorzScrollbar* speed = GetHorzScrollbar(M_GAME_SPEED))
    {
        speed->SetRangeInt(20, 90, 0, 0);
        speed->RegisterCharVariable((char*)&options->GameSpeed, MWIN_NOTIFY_NEVER);
    }
    if (MWinHorzScrollbar* anim = GetHorzScrollbar(M_ANIM_SPEED))
    {
        // The same figure goes unchanged to Cards::SetAnimSpeed, so this range is also the range
        // of speeds the player can give the cards.
        anim->SetRange(1.0f, 9.0f, 0.0f, 0.0f);
        anim->RegisterFloatVariable(&options->AnimSpeed, 1, MWIN_NOTIFY_NEVER);
    }
    if (MWinHorzScrollbar* count = GetHorzScrollbar(M_COUNT_SPEED))
    {
        count->SetRange(0.35f, 3.0f, 0.0f, 0.0f);
        count->RegisterFloatVariable(&options->CountSpeed, 1, MWIN_NOTIFY_NEVER);
    }
    BindOffOn(GetButton(M_CARD_SOUNDS), &options->CardSounds);
    BindOffOn(GetButton(M_GAME_SOUNDS), &options->GameSounds);
    BindVolume(GetHorzScrollbar(M_CARD_SOUNDS_VOL), &options->CardSoundsVol);
    BindVolume(GetHorzScrollbar(M_GAME_SOUNDS_VOL), &options->GameSoundsVol);
    // Without sound in the display settings the sound rows cannot be used.
    OptionsHost* host = dynamic_cast<OptionsHost*>(m_screens);
    // If the screens are not an OptionsHost the cast gives null, and the sound rows stay usable.
    // The rows are only deactivated: they have been bound above and the stored sound options are
    // left as they are.
    if (host && !host->IsSoundSwitchedOn())
        for (int member : {M_CARD_SOUNDS, M_CARD_SOUNDS_VOL, M_GAME_SOUNDS, M_GAME_SOUNDS_VOL})
            if (MWinButton* row = GetButton(member)) row->Deactivate();
    MWinButton* hybrid = GetButton(M_HYBRID_MODE);
    // The table hides these rows, so this part runs only if they have been shown since. It takes
    // them away again and shortens the panel by the height of one row: 278.07 - 30 leaves 248.07.
    // The check also keeps a panel from being shortened again while the rows are hidden.
    if (hybrid && hybrid->IsShown())
    {
        const float h = hybrid->GetAreaP()->h;
        for (int member : {M_HYBRID_MODE, M_HYBRID_MODE_TEXT, M_HYBRID_MODE_INFO})
            if (MWinButton* row = GetButton(member)) row->Hide();
        if (MWinButton* bg = Bg())
        {
            const _Dimension* a = bg->GetAreaP();
            bg->SetArea(a->x, a->y, a->w, a->h - h);
        }
    }
    // Comes after the panel may have been shortened, so that the call is given the panel in its
    // final size.
    OptionsControlMoveButtons(m_game, Bg());
}

// Returns 1 for the rows named here and 0 for the rest. A 0 does not mean a change is lost: the
// game speed, the sound choices and the volumes are written to the options by their bindings.
char GeneralCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    if (!button || !m_game) return 0;
    MWin* mwin = m_game->GetMWin(1);
    if (button == GetButton(M_DTR))
    {
        // The option is already stored by the binding, so there is only the message to show, and
        // it appears for a change in either direction.
        if (mwin)
            mwin->PopupMessage("This will take effect in your next new game against the computer.\n\nNote: For network "
                               "games, this button is always on.");
    }
    else if (button == GetButton(M_DTR_INFO))
    {
        if (mwin)
            mwin->PopupMessage("Turn on or off the Double, Triple and Double Double Run buttons (DTR) when "
                               "counting.\n\nIf you do not know what these are, you should leave them turned off.");
    }
    else if (button == GetButton(M_MUGGINS_TIME))
        ; // the choice wrote the option
    else if (button == GetButton(M_MUGGINS_TIME_INFO))
    {
        if (mwin)
            mwin->PopupMessageTitled(
                "Muggins Time", "This controls how long the \"Call Muggins?\" button is shown.\n\nYou can activate "
                                "it also by pressing the Enter key.\n\nClicking anywhere outside the button will "
                                "dismiss it.");
    }
    else if (button == GetButton(M_ANIM_SPEED))
        GeneralControlUpdateAnimSpeed(m_game);
    else if (button == GetButton(M_COUNT_SPEED))
    {
        // CountSpeed has already been written, so the board only has to work out its times again.
        if (Cribbage* cribbage = m_game->GetCribbage(1)) cribbage->UpdateSpeedTimes();
    }
    else
        return 0;
    return 1;
}

// Applies the card sounds in one go, after the player has finished with the rows. With leave at 0
// it does the same but does not end the screen.
void GeneralCC::BackCB(char leave)
{
    if (!m_game) return;
    _UserOptions* options = m_game->GetUserOptions(1);
    Sounds* sounds = m_game->GetSounds(1);
    if (Cards* cards = m_game->GetCards(1))
    {
        // The cards play sounds through a callback with the Sounds object as its context. When the
        // option is off, or there is no Sounds object, both are cleared, so the cards are not left
        // with an old pointer.
        if (options && options->CardSounds && sounds)
            cards->SetPlaySoundCB(SoundPlay, sounds);
        else
            cards->SetPlaySoundCB(nullptr, nullptr);
    }
    if (sounds) sounds->UpdateCardSoundsVolume();
    // Last, so that the sound settings are in place before the screen is given up.
    if (leave) PlayersView(m_game)->DoneWithScreen();
}
