/*
 * Fills a player's record with starting options and removes what belongs to a player: game time,
 * statistics files and saved game. The default setter zeroes the option block, writes the plain
 * fields, lets the helper of each nested block fill its own part and ends by resetting the game
 * time. Both removal routines fetch the statistics object from the registry with GetStats(1) and
 * report an error when there is none; one acts on the loaded player, the other on a player given
 * by name.
 */
#include "UserDefaults.h"

#include <cstring>

#include "Cameras.h"
#include "EngDebug.h"
#include "EngMemory.h"
#include "GameRegistry.h"
#include "GenClass.h"
#include "OptionDefaults.h"
#include "Stats.h"

void SetDefaultUserOptions(GameRegistry*, _UserInfo* info)
{
    if (!info)
    {
        DebugError(ENG_FN, "No user info");
        return;
    }
    _UserOptions* o = &info->Options;
    // Must come before the assignments and the nested setters: a field none of them sets then
    // starts at 0, and nothing of a reset player's old options remains.
    memset(o, 0, sizeof(*o));

    o->GameLength = 0;
    o->MugginsOn = 1;
    o->MugginsTime = 2;
    o->Dtr = 0;
    o->CompLevel = 1;
    o->ExperienceLevel = 0;
    o->ExperienceAsked = 0;
    o->GameSpeed = 30;
    o->CountSpeed = 1.2f;
    o->AnimSpeed = 4.0f;
    o->CardSounds = 1;
    o->CardSoundsVol = 0.25f;
    o->GameSounds = 1;
    o->GameSoundsVol = 0.5f;
    o->CardDetail = 3;
    o->HandAlign = 0;
    o->PlayAlign = 0;
    o->ShowTime = 1;
    o->TimeFormat = 0;
    o->ShowClock = 0;
    o->HideMenu = 0;
    o->ScoresTimeBlend = 0.5f;
    o->ShowKeys = 1;
    o->ShowBattery = 5;
    o->BatteryPos = 0;
    o->FlashBattery = 5;
    o->BatteryTrans = 30;
    o->AlwaysLoad = 0;
    o->PegsType = 0;
    o->OrientationLock = 0;
    o->CurrentCamera = 1;
    o->LoadMark = 255;

    DeckGenSetDefaultOptions(&o->DeckGenOptions);
    DecksSetDefaultOptions(&o->DeckOptions, true);
    CamerasSetDefaultOptions(o->CameraPresets, -1);
    LightsSetDefaultOptions(&o->LightOptions);
    SetsSetDefaultOptions(&o->BoardSetSelection);
    PrintCardsSetDefaultOptions(&o->PrintOptions);
    MpOptionsSetDefaultOptions(&o->NetworkOptions);
    // The game time lies outside Options, so the memset above does not reach it.
    GameClearUserGameTime(info);
}

void GameClearUserGameTime(_UserInfo* info)
{
    if (!info) return;
    info->Reserved11220 = 0;
    info->GameSeconds = 0;
}

void GameDeleteUserStats(GameRegistry* game, _UserInfo*, char keep)
{
    if (keep) return;
    Stats* stats = game ? game->GetStats(1) : nullptr;
    if (!stats)
    {
        DebugError(ENG_FN, "No stats");
        return;
    }
    stats->DeleteAllFiles();
}

void GameDeleteUserFiles(GameRegistry* game, _UserInfo* info, const char* name, char keep_stats)
{
    if (!name || !name[0]) return;
    if (!info)
    {
        DebugError(ENG_FN, "No user info");
        return;
    }
    // The record carries the deleted player's name while the files are removed, and the last
    // memcpy puts these saved bytes back. A return added in between would leave the record under
    // the wrong name.
    char own[USER_NAME_SIZE];
    memcpy(own, info->Name, sizeof(own));
    EngSafeStrcpy(info->Name, name, sizeof(info->Name));
    if (!keep_stats)
    {
        // By the name: the player deleted is not loaded (or no longer).
        Stats* stats = game ? game->GetStats(1) : nullptr;
        if (stats)
            stats->DeleteAllFiles(name);
        else
            DebugError(ENG_FN, "No stats");
    }
    // Runs even when the statistics object was missing, so that error does not keep the saved game
    // from being deleted.
    GenClass* gen_class = game ? game->GetGenClass() : nullptr;
    if (gen_class) gen_class->DeletePlayersSavedGame(name);
    memcpy(info->Name, own, sizeof(own));
}
