/*
 * Carries the part of a sign-in that does not depend on the site: opening the browser, noticing
 * that it was closed or that time ran out, and cleaning up. OpenBrowser sets the state to 1 and
 * starts the deadline; IsPageShown and EndIfTimedOut bring it back to 0, and StopSignIn also drops
 * the mode and the callback. A derived class supplies Report and adds its own flow around these
 * steps. The free functions at the end check and fetch the user's picture and use none of that
 * state.
 */
#include "SocialSignIn.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngFile.h"
#include "EngFrameHooks.h"
#include "EngMemory.h"
#include "MWin.h"

namespace
{
const EngUInt32 k_picture_max = 5242880;
const int k_request_seconds = 15;

// A text shorter than the prefix fails at its terminator, which differs from the prefix's next
// character, so nothing past its end is read.
bool StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix; text++, prefix++)
        if (tolower((unsigned char)*text) != tolower((unsigned char)*prefix)) return false;
    return true;
}

bool ContainsNoCase(const char* text, const char* part)
{
    for (; *text; text++)
        if (StartsWithNoCase(text, part)) return true;
    return false;
}
} // namespace

SocialSignIn::SocialSignIn(const char* trace_prefix, const char* name, MWin* mwin, int trace_level,
                           double timeout_seconds)
    : m_mwin(mwin), m_trace_level(trace_level), m_state(0), m_mode(0), m_deadline(0.0), m_callback(nullptr),
      m_callback_user(nullptr), m_trace_prefix(trace_prefix), m_timeout_seconds(timeout_seconds)
{
    EngSafeStrcpy(m_name, name ? name : "", sizeof(m_name));
    ClearUserDetails();
}

void SocialSignIn::Trace(const char* format, ...)
{
    if (m_trace_level <= 0) return;
    char text[DEBUG_RECORD_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    DebugNote("%s> %s", m_trace_prefix, text);
}

void SocialSignIn::ClearUserDetails()
{
    m_user_name[0] = m_user_id[0] = m_first_name[0] = m_last_name[0] = m_email[0] = 0;
}

void SocialSignIn::StopSignIn()
{
    CloseBrowser();
    m_state = 0;
    m_mode = 0;
    m_callback = nullptr;
    m_callback_user = nullptr;
}

void SocialSignIn::Renew()
{
    // The deadline is on the eng_main_time clock, so the time given to EndIfTimedOut must come
    // from the same clock.
    m_deadline = (double)eng_main_time + m_timeout_seconds;
}

void SocialSignIn::CloseBrowser()
{
    if (m_browser.IsOn()) m_browser.Stop();
}

void SocialSignIn::ClosePopup()
{
    if (m_mwin && m_mwin->IsPopupOn()) m_mwin->PopupTurnOff();
}

// Null, rather than an empty string, tells the caller that no identifier is held.
const char* SocialSignIn::GetUserId()
{
    return m_user_id[0] ? m_user_id : nullptr;
}

bool SocialSignIn::OpenBrowser(const char* address, bool address_ok, int mode)
{
    // The address check comes first, so a bad address does not start the browser; state, mode and
    // deadline change only after a successful start.
    if (!address_ok || !m_browser.Start(0, 800, 640, address, 0, nullptr, nullptr))
    {
        if (m_mwin)
        {
            ClosePopup();
            m_mwin->PopupErrorTitled("Sorry", "Could not load in-game browser");
        }
        return false;
    }
    m_state = 1;
    m_mode = mode;
    Renew();
    Trace("Browser opened.");
    return true;
}

bool SocialSignIn::IsTickDue(double* last_tick, double interval, double now)
{
    // A negative last_tick or a clock that has gone back counts as due. With a last tick of 10.0
    // and an interval of 0.5, 10.3 is too soon, while 10.5 and 9.0 both run.
    if (*last_tick >= 0 && now >= *last_tick && now < *last_tick + interval) return false;
    *last_tick = now;
    return true;
}

bool SocialSignIn::EndIfTimedOut(double now, const char* title, const char* web_instead)
{
    if (now <= m_deadline) return false;
    CloseBrowser();
    Report(title, (std::string("No response received.") + web_instead).c_str());
    Renew();
    m_state = 0;
    Trace("No response.");
    return true;
}

bool SocialSignIn::IsPageShown(const char* address, bool close_popup)
{
    if (!address)
    {
        Trace("Browser closed.");
        CloseBrowser();
        if (close_popup) ClosePopup();
        m_state = 0;
        return false;
    }
    // An empty or blank address only means that there is nothing to look at yet; the sign-in goes
    // on with its state unchanged.
    return address[0] && strcmp(address, "about:blank") != 0;
}

bool Social_IsPictureAddressAllowed(const char* address)
{
    if (!address) return false;
    if (StartsWithNoCase(address, "https://")) return true;
    // Plain http only to this machine: a picture from elsewhere could be
    // changed on its way.
    static const char* const local[] = {"http://127.0.0.1:", "http://127.0.0.1/", "http://localhost:",
                                        "http://localhost/", "http://[::1]:",     "http://[::1]/"};
    for (const char* prefix : local)
        if (StartsWithNoCase(address, prefix)) return true;
    return false;
}

bool Social_IsPictureDestinationOk(const char* destination, const char* caller)
{
    // An existing file is refused and left as it is.
    if (EngFileExists(destination, 0))
    {
        DebugErrorCode(caller, ENG_RESULT_ALEX);
        return false;
    }
    if (!ContainsNoCase(destination, ".jpg"))
    {
        DebugError(caller, "Filename is not a jpg file.");
        return false;
    }
    return true;
}

bool Social_DownloadPictureToFile(const char* address, const char* query, const char* destination,
                                  const char* curl_name, const char* caller)
{
    if (!Social_IsPictureAddressAllowed(address))
    {
        DebugError(caller, "The picture is not fetched over plain http.");
        return false;
    }
    CurlInterface curl(curl_name, 0);
    return curl.DownloadFromUrlToFile(address, query, k_picture_max, 0, destination, k_request_seconds, nullptr);
}
