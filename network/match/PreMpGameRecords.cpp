// The saved match of the pre-game screen: one file per local player and
// opponent in the Users folder, holding the last record the game made at a
// safe check-point, and the game's other needs of the screen while a match runs.
#include <cstdio>
#include <cstring>

#include "CribMpSavedGame.h"
#include "Cribbage.h"
#include "EngDebug.h"
#include "EngFile.h"
#include "EngMemory.h"
#include "GameRegistry.h"
#include "MWin.h"
#include "MWinScreens.h"
#include "MpPreGameControl.h"
#include "PreMpGameScreen.h"
#include "UserClass.h"
#include "UserInfo.h"

namespace
{
// The opponent's part of the name and the whole path, as sized for them.
const int saved_game_part_size = 60;
const int saved_game_path_size = 1086;
} // namespace

char* PreMpGameCC::GetSaveGameFilename()
{
    MpPreGameControl* session = Session(ENG_FN);
    if (!session) return nullptr;
    const int local = session->GetLocalPlayerNum();
    if (local < 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return nullptr;
    }
    _MpPgPlayerDetails* opp = session->GetPlayerDetails(1 - local);
    if (!opp) return nullptr;
    if (opp->state < MPPG_DETAILS_COMPLETE)
    {
        DebugError(ENG_FN, "No player details.");
        return nullptr;
    }
    // The opponent's name, country and platform come from the other program:
    // the part they make stays one name inside the Users folder.
    char part[saved_game_part_size];
    snprintf(part, sizeof(part), "%s_%s_%c.cmp", opp->name, opp->country, opp->platform ? opp->platform : '_');
    char safe[saved_game_part_size];
    if (EngFileMakeSafeFileName(part, safe, sizeof(safe)) != ENG_FILE_NAME_OK)
    {
        DebugError(ENG_FN, "Bad opponent name.");
        return nullptr;
    }
    _UserInfo* info = m_game ? m_game->GetUserInfo(1) : nullptr;
    char user_file[USER_FILE_NAME_SIZE];
    if (!info || !UserGetUserFileName(info->Name, user_file, "") || !user_file[0]) return nullptr;
    char path[saved_game_path_size];
    if (snprintf(path, sizeof(path), "%s_%s", user_file, safe) >= (int)sizeof(path))
    {
        DebugError(ENG_FN, "Name too long.");
        return nullptr;
    }
    return EngMallocStringFromString(path, 1, ENG_FN);
}

bool PreMpGameCC::SaveCurrentGame(const void* data, EngUInt32 size)
{
    if (!data || !size)
    {
        DebugError(ENG_FN, "No data.");
        return false;
    }
    char* path = GetSaveGameFilename();
    if (!path) return false;
    // The new record replaces the old one only once it is wholly on disk.
    EngFile file;
    bool ok = file.CreateForReplacing(path, 0) && file.Write(data, size) && file.FinishReplacing();
    if (!ok) DebugError(ENG_FN, "Could not save the game to %s.", path);
    EngFree(path, 0, ENG_FN);
    return ok;
}

void* PreMpGameCC::GetSavedGame(MpPreGameControl* session, EngUInt32* size, char convert)
{
    (void)session;
    if (!size || convert > 1)
    {
        DebugError(ENG_FN, "Bad parameters.");
        return nullptr;
    }
    *size = 0;
    char* path = GetSaveGameFilename();
    if (!path) return nullptr;
    void* data = nullptr;
    EngUInt32 length = 0;
    Cribbage* cribbage = GetCribbage();
    if (EngFileExists(path, 0))
    {
        length = EngFileGetFileSize(path, 0);
        if (length == 0) DebugError(ENG_FN, "Empty file.");
        // A file of any other size than one record is not read.
        else if (length != CRIB_MP_SAVED_GAME_SIZE || !cribbage)
            DebugError(ENG_FN, "Saved game is not ok.");
        else if ((data = EngMalloc(length, ENG_FN, 0)) != nullptr && !EngFileOpenReadAndClose(path, 0, data, length))
        {
            EngFree(data, 0, ENG_FN);
            data = nullptr;
        }
    }
    EngFree(path, 0, ENG_FN);
    if (!data) return nullptr;
    if (!cribbage->MpVerifySavedGameOkCB(nullptr, data, length))
    {
        DebugError(ENG_FN, "Saved game is not ok.");
        EngFree(data, 0, ENG_FN);
        return nullptr;
    }
    if (convert && !cribbage->MpConvertSavedGameCB(nullptr, data, length, true))
    {
        EngFree(data, 0, ENG_FN);
        return nullptr;
    }
    *size = length;
    return data;
}

void* PreMpGameCC::LoadLastSavedGame(EngUInt32 size)
{
    EngUInt32 length = 0;
    void* data = GetSavedGame(nullptr, &length, 0);
    if (!data)
    {
        DebugError(ENG_FN, "No data.");
        return nullptr;
    }
    if (length != size)
    {
        EngFree(data, 0, ENG_FN);
        DebugError(ENG_FN, "Data size problem %d != %d.", (int)length, (int)size);
        return nullptr;
    }
    return data;
}

void PreMpGameCC::DeleteSavedGame()
{
    char* path = GetSaveGameFilename();
    if (!path) return;
    if (EngFileExists(path, 0)) EngFileDelete(path, 1);
    EngFree(path, 0, ENG_FN);
}

void PreMpGameCC::SwapPlayersAroundInGameVars()
{
    if (!m_vars.Set) DebugError(ENG_FN, "Warning: Game vars not setup.");
    MpGameVarsSwapPlayers(&m_vars);
}

void PreMpGameCC::SetMatchRecord(const _MpGameVars* vars)
{
    if (vars) m_vars = *vars;
}

void PreMpGameCC::ShowTable()
{
    if (m_screens && m_screens->IsOn()) m_screens->End(0);
    if (m_game) m_game->SetScreenMode(GAME_MODE_TABLE);
}
