#include "GameTime.h"

#include <cmath>
#include <cstdio>

#include "Cards.h"
#include "EngDebug.h"
#include "EngFrameHooks.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngProgram.h"
#include "GameRegistry.h"
#include "UserInfoRecords.h"

GameTime::GameTime(GameRegistry* game)
    : m_game(game), m_running(0), m_paused(0), m_fresh(0), m_start(0.0), m_pause_time(0.0), m_stopped(0),
      m_stop_time(0.0), m_last_update(0.0), m_last_elapsed(0.0)
{
    DebugAssert(game != nullptr, ENG_FN, "No game");
    EngSafeStrcpy(m_text, "0:00", sizeof(m_text));
}

GameTime::~GameTime() {}

double GameTime::Now() const
{
    return (double)eng_main_time;
}

EngUInt32 GameTime::GetStoredSeconds()
{
    _UserInfo* info = m_game ? m_game->GetUserInfo(1) : nullptr;
    // A damaged record's negative count reads as no time played.
    return info ? UserInfoGetGameSeconds(info) : 0u;
}

void GameTime::SetStoredSeconds(EngUInt32 seconds)
{
    _UserInfo* info = m_game ? m_game->GetUserInfo(1) : nullptr;
    if (info) info->GameSeconds = seconds > 0x7FFFFFFFu ? 0x7FFFFFFF : (EngInt32)seconds;
}

char GameTime::MinutesFormat()
{
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    return options && options->TimeFormat == 1 ? 1 : 0;
}

void GameTime::Start()
{
    SetStoredSeconds(0);
    m_start = Now();
    m_running = 1;
    m_fresh = 1;
    m_paused = 0;
    m_stopped = 0;
    m_text[0] = 0;
}

void GameTime::Continue()
{
    m_running = 1;
    m_fresh = 0;
    m_paused = 0;
    m_stopped = 0;
    m_text[0] = 0;
    m_start = Now() - (double)GetStoredSeconds();
}

void GameTime::Pause()
{
    Update(1);
    if (!m_running || m_stopped || m_paused) return;
    m_paused = 1;
    m_pause_time = Now();
}

void GameTime::Unpause()
{
    if (!m_running || !m_paused || m_stopped) return;
    m_paused = 0;
    m_start += Now() - m_pause_time;
}

void GameTime::Stop()
{
    // The first stop is the game's end; a later one (the end shown, once a
    // network game's other side has reached it too) keeps that time.
    if (!m_stopped)
    {
        m_stop_time = Now();
        m_stopped = 1;
    }
    Update(1);
}

void GameTime::Update(char force)
{
    if (!m_running) return;
    // A paused clock counts up to the moment it was paused.
    double end = m_stopped ? m_stop_time : m_paused ? m_pause_time : Now();
    double elapsed = end - m_start;
    if (elapsed < 0.0) elapsed = 0.0;
    if (!force && elapsed == m_last_elapsed) return;
    const EngUInt32 seconds = elapsed >= 4294967295.0 ? 0xFFFFFFFFu : (EngUInt32)elapsed;
    SetStoredSeconds(seconds);
    FormatText(GetStoredSeconds(), MinutesFormat(), m_text, sizeof(m_text));
    m_last_elapsed = elapsed;
}

void GameTime::Tick()
{
    const double now = Now();
    if (m_last_update + 1.0 > now) return;
    Update(0);
    m_last_update = now;
}

const char* GameTime::GetText()
{
    if (m_running && !m_paused)
    {
        if (m_fresh)
        {
            // The clock waits for the deal's opening card animations.
            m_start = Now();
            Cards* cards = m_game ? m_game->GetCards(1) : nullptr;
            if (cards && cards->IsAnimating())
            {
                if (!m_text[0]) FormatText(0, MinutesFormat(), m_text, sizeof(m_text));
                return m_text;
            }
            m_fresh = 0;
        }
        Update(0);
        if (!m_text[0]) FormatText(GetStoredSeconds(), MinutesFormat(), m_text, sizeof(m_text));
        // The text follows the clock at every call and turns over at the next
        // whole second: the main loop wakes for it then.
        if (!m_stopped) EngDue(m_start + floor(m_last_elapsed) + 1.0);
    }
    return m_text;
}

void GameTime::FormatText(EngUInt32 seconds, char minutes_format, char* out, int size)
{
    if (!out || size <= 0) return;
    const EngUInt32 hours = seconds / 3600;
    const EngUInt32 minutes = seconds % 3600 / 60;
    const EngUInt32 rest = seconds % 60;
    if (minutes_format)
        snprintf(out, (size_t)size, "%u:%02u", hours, minutes);
    else if (hours > 0)
        snprintf(out, (size_t)size, "%u:%02u:%02u", hours, minutes, rest);
    else
        snprintf(out, (size_t)size, "%u:%02u", minutes, rest);
}
