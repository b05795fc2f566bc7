/*
 * Signs a player in at Google with the authorization-code flow and reads the user's profile. Tick
 * drives it through m_state: 1 waits for the first page, 2 lets the player sign in until the
 * approval page appears, 3 has the tokens, 0 is idle. TickApproval takes the code from that page's
 * title and trades it for an access and a refresh token; TickState3 then fetches the profile in
 * mode 1, ReadDetails stores it and the callback is told. Tokens live in buffers of their own that
 * are overwritten before they are freed. Objects share one tick clock.
 */
#include "GPlus.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngFile.h"
#include "EngFrameHooks.h"
#include "EngJson.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "MWin.h"

namespace
{
const char* const k_web_instead = "\n\nYou may try signing in to Google from your web browser instead.";
// Limits both the sign-in address and the body of the token request; a longer one is not sent.
const int k_buffer_size = 1024;
const EngUInt32 k_reply_max = 4096;
const int k_request_seconds = 15;

// Kept for the whole file rather than per object, so a tick of one object delays the others.
double g_last_tick = -1.0;

// An unset variable reads as an empty text, so callers can test the first character without a null
// check.
const char* Setting(const char* name)
{
    const char* value = getenv(name);
    return value ? value : "";
}

bool StartsWith(const char* text, const std::string& prefix)
{
    return strncmp(text, prefix.c_str(), prefix.size()) == 0;
}

// Null is treated as an empty text, and a failed encoding also gives an empty result. The coder's
// buffer is freed here, so callers own nothing.
std::string Encoded(const char* text)
{
    char* coded = EngMiscUrlEncodeString(text ? text : "");
    std::string out = coded ? coded : "";
    if (coded) EngFree(coded, 0, ENG_FN);
    return out;
}

// Wipes a text that held a secret before it is let go.
void Wipe(std::string& text)
{
    std::fill(text.begin(), text.end(), '\0');
}

// The copy has its own memory, terminator included, and must be released with FreeSecret. Null
// means there was no memory.
char* NewSecret(const std::string& text)
{
    char* copy = (char*)EngMalloc((EngUInt32)text.size() + 1, ENG_FN, 0);
    if (copy) memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Takes the pointer by reference to set it to null, so freeing twice does nothing.
void FreeSecret(char*& text)
{
    if (!text) return;
    memset(text, 0, strlen(text));
    EngFree(text, 0, ENG_FN);
    text = nullptr;
}

// Gives an empty text for a missing member, a member that is no string and a value that is no
// object. Callers can therefore pass any part of a reply without checking its type.
std::string StringMember(const json::UnknownElement& object, const char* name)
{
    if (!object.is_object() || !object.contains(name) || !object[name].is_string()) return "";
    return object[name].get<std::string>();
}
} // namespace

GPlusSettings GPlus_GetSettings()
{
    return {Setting("CRIBBAGE_GOOGLE_OAUTH"), Setting("CRIBBAGE_GOOGLE_PEOPLE"), Setting("CRIBBAGE_GOOGLE_CLIENT_ID"),
            Setting("CRIBBAGE_GOOGLE_CLIENT_SECRET")};
}

// All four settings are needed: the client secret goes into the token request, and the people
// address serves the profile.
bool GPlus_IsAvailable()
{
    const GPlusSettings settings = GPlus_GetSettings();
    return settings.oauth[0] && settings.people[0] && settings.client_id[0] && settings.client_secret[0] &&
           EngBrowser::IsProgramPresent();
}

GPlus::GPlus(const char* name, MWin* mwin, int trace_level)
    : SocialSignIn("GPlus", name, mwin, trace_level, GPLUS_TIMEOUT_SECONDS), m_access_token(nullptr),
      m_refresh_token(nullptr)
{
    m_image_url[0] = 0;
}

GPlus::~GPlus()
{
    CloseBrowser();
    FreeTokens();
}

void GPlus::ResetTickClock()
{
    g_last_tick = -1.0;
}

// The picture address is kept by this class and not by the base, so it has to be cleared beside
// the base's fields.
void GPlus::ClearDetails()
{
    ClearUserDetails();
    m_image_url[0] = 0;
}

void GPlus::FreeTokens()
{
    FreeSecret(m_access_token);
    FreeSecret(m_refresh_token);
}

void GPlus::Reset()
{
    FreeTokens();
    ClearDetails();
}

// The title may be null, the text may not, since it goes straight into the log format. An open
// popup is turned off before the message takes its place.
void GPlus::Message(const char* title, const char* text)
{
    DebugNote("GPlus> %s: %s", title ? title : "", text);
    if (!m_mwin) return;
    if (m_mwin->IsPopupOn()) m_mwin->PopupTurnOff();
    m_mwin->PopupSetErrorColour();
    m_mwin->PopupShowForTime(title, text, 3.0, 0);
}

namespace
{
// Null means either that no user was read or that this one value is empty, as for a user without a
// picture. The getters pass their own name as caller, so the log shows which of them was asked.
const char* Detail(const char* id, const char* value, char log, const char* caller)
{
    if (!id[0] || !value[0])
    {
        if (log) DebugError(caller, "User not setup.");
        return nullptr;
    }
    return value;
}
} // namespace

const char* GPlus::GetUserNameA(char log)
{
    return Detail(m_user_id, m_user_name, log, ENG_FN);
}
const char* GPlus::GetUserEmail(char log)
{
    return Detail(m_user_id, m_email, log, ENG_FN);
}
const char* GPlus::GetUserImageUrl(char log)
{
    return Detail(m_user_id, m_image_url, log, ENG_FN);
}

bool GPlus::StartBrowserForLoggingIn(int mode)
{
    const GPlusSettings settings = GPlus_GetSettings();
    // access_type=offline is what asks for a refresh token, and TickApproval refuses a sign-in
    // that brings none. The client id is encoded so that its characters cannot break the query.
    const std::string address = std::string(settings.oauth) +
                                "/o/oauth2/auth?scope=email&state=%2Fprofile&redirect_uri=" GPLUS_REDIRECT
                                "&response_type=code&access_type=offline&client_id=" +
                                Encoded(settings.client_id);
    return OpenBrowser(address.c_str(),
                       settings.oauth[0] && settings.client_id[0] && (int)address.size() < k_buffer_size, mode);
}

// Mode 1 makes TickState3 fetch the profile. The callback is called when the details are complete;
// on a failure the caller learns of it from this result or from Tick.
bool GPlus::ConnectAndGetDetails(GPlusDetailsCB callback, void* user)
{
    m_callback = callback;
    m_callback_user = user;
    return StartBrowserForLoggingIn(1);
}

// Takes at most one step per interval, after the time-out test. The first page shown just brings
// up the window, whatever page it is; the approval page is looked for from the next due tick on.
_GpTickResult GPlus::Tick()
{
    if (m_state == 0) return GP_TICK_IDLE;
    const double now = (double)eng_main_time;
    if (!IsTickDue(&g_last_tick, GPLUS_TICK_SECONDS, now)) return GP_TICK_WORKING;
    if (EndIfTimedOut(now, nullptr, k_web_instead)) return GP_TICK_FAILED;
    if (m_state == 3) return TickState3();

    char owns = 0;
    char* url = m_browser.IsOn() ? m_browser.GetURL(&owns) : nullptr;
    const EngBrowserText held(url, owns);
    char* address = held.Get();
    if (!IsPageShown(address, false)) return GP_TICK_WORKING;

    if (m_state == 1)
    {
        Renew();
        m_browser.ShowWindow();
        m_state = 2;
        return GP_TICK_WORKING;
    }
    const std::string oauth = GPlus_GetSettings().oauth;
    if (!oauth.empty() && StartsWith(address, oauth + "/o/oauth2/approval?"))
        TickApproval();
    else
        Renew(); // the player is signing in or consenting
    return GP_TICK_WORKING;
}

// Finishes the browser part. An unreadable or empty title leaves the state alone for another try,
// but any other title decides the sign-in: it leads to state 3 or, without a usable code, to state
// 0.
void GPlus::TickApproval()
{
    Renew();
    char owns = 0;
    char* read = m_browser.GetTitle(&owns);
    EngBrowserText held(read, owns);
    char* title = held.Get();
    if (!title)
    {
        DebugError(ENG_FN, "Could not get title.");
        return;
    }
    if (!title[0])
    {
        // The address changes before the page has loaded: its title comes
        // with a later tick.
        return;
    }
    std::string code;
    // The code is all that follows "code=" up to the end of the title, searched from "Success" on:
    // "Success code=4/abc" gives "4/abc".
    if (const char* success = strstr(title, "Success"))
        if (const char* at = strstr(success, "code=")) code = at + 5;
    // Tokens of an earlier sign-in go first, so a failed exchange cannot leave them behind.
    FreeTokens();
    bool ok = false;
    if (!code.empty())
    {
        const GPlusSettings settings = GPlus_GetSettings();
        // Each variable value is encoded, or an '&' within it would start a new field. The
        // redirect address must be the same one that the sign-in address carried, hence the shared
        // GPLUS_REDIRECT.
        std::string body = "code=" + Encoded(code.c_str()) + "&client_id=" + Encoded(settings.client_id) +
                           "&client_secret=" + Encoded(settings.client_secret) +
                           "&redirect_uri=" GPLUS_REDIRECT "&grant_type=authorization_code";
        // The title is no longer needed, since code holds its own copy. CloseBrowser is called
        // again further down on both outcomes.
        CloseBrowser();
        std::string reply;
        if ((int)body.size() < k_buffer_size)
        {
            CurlInterface curl("GpGetT", 0);
            const std::string url = std::string(settings.oauth) + "/o/oauth2/token?";
            if (curl.DownloadFromUrlWithPost(url.c_str(), nullptr, k_reply_max, body.c_str(), (EngUInt32)body.size(), 0,
                                             k_request_seconds, nullptr) &&
                curl.GetDownloadedData())
                reply.assign(curl.GetDownloadedData(), curl.GetDownloadedDataSize());
        }
        Wipe(body);
        json::Object tokens;
        if (!reply.empty() && reply[0] == '{' && EngJsonReadObjectFromString(&tokens, reply.c_str()))
        {
            std::string access = StringMember(tokens, "access_token");
            std::string refresh = StringMember(tokens, "refresh_token");
            // Both tokens are required; a reply with just one counts as refused.
            if (!access.empty() && !refresh.empty())
            {
                m_access_token = NewSecret(access);
                m_refresh_token = NewSecret(refresh);
                // If one of the two copies found no memory, ok stays false and FreeTokens below
                // releases the other.
                ok = m_access_token && m_refresh_token;
            }
            Wipe(access);
            Wipe(refresh);
            // The parsed object holds its own copies of the tokens. get_ref reaches those strings
            // in place, where get would return a new copy and leave them untouched.
            for (auto& member : tokens.items())
                if (member.value().is_string()) Wipe(member.value().get_ref<std::string&>());
        }
        Wipe(reply);
    }
    Wipe(code);
    if (ok)
    {
        Renew();
        CloseBrowser();
        m_state = 3;
        Trace("Signed in.");
        return;
    }
    FreeTokens();
    CloseBrowser();
    m_state = 0;
    Trace("Sign-in refused.");
    Message("Sorry", "Did not login ok at Google.");
}

// True means the reply was a JSON object, not that it was complete: missing members leave empty
// fields, and TickState3 checks the ones it needs. The old details are gone even when the reply
// cannot be read.
bool GPlus::ReadDetails(const char* reply)
{
    ClearDetails();
    json::Object record;
    if (!reply || !EngJsonReadObjectFromString(&record, reply))
    {
        DebugError(ENG_FN, "Exception <%s>", "not a JSON object");
        return false;
    }
    EngSafeStrcpy(m_user_id, StringMember(record, "id").c_str(), sizeof(m_user_id));
    EngSafeStrcpy(m_user_name, StringMember(record, "displayName").c_str(), sizeof(m_user_name));
    // The first valid address in the list is taken, and the rest are ignored.
    if (record.contains("emails") && record["emails"].is_array())
        for (const auto& entry : record["emails"])
        {
            const std::string value = StringMember(entry, "value");
            if (EngMiscIsEmailAddressValid(value.c_str(), GPLUS_EMAIL_SIZE))
            {
                EngSafeStrcpy(m_email, value.c_str(), sizeof(m_email));
                break;
            }
        }
    if (record.contains("name"))
    {
        EngSafeStrcpy(m_last_name, StringMember(record["name"], "familyName").c_str(), sizeof(m_last_name));
        EngSafeStrcpy(m_first_name, StringMember(record["name"], "givenName").c_str(), sizeof(m_first_name));
    }
    if (record.contains("image"))
    {
        // The size is asked for by the download; the picture keeps its scheme.
        std::string url = StringMember(record["image"], "url");
        const size_t query = url.find('?');
        // An address that ends in "photo.jpg?sz=50" is stored ending in "photo.jpg"; one without
        // '?' is stored unchanged.
        if (query != std::string::npos) url.resize(query);
        EngSafeStrcpy(m_image_url, url.c_str(), sizeof(m_image_url));
    }
    return true;
}

// In a mode other than 1 the tokens are all that was wanted, so the sign-in ends here. Otherwise
// the profile is fetched within this call, and a missing token, a failed request and an incomplete
// profile all end in the same error.
_GpTickResult GPlus::TickState3()
{
    if (m_mode != 1)
    {
        m_state = 0;
        return GP_TICK_WORKING;
    }
    Renew();
    if (m_mwin) m_mwin->PopupShowNow(nullptr, "Retrieving Information...");
    ClearDetails();
    if (m_access_token)
    {
        std::string url = std::string(GPlus_GetSettings().people) + "/plus/v1/people/me?access_token=" + m_access_token;
        std::string reply;
        {
            CurlInterface curl("GpGetD", 0);
            if (curl.DownloadFromUrl(url.c_str(), nullptr, k_reply_max, 0, k_request_seconds, nullptr) &&
                curl.GetDownloadedData())
                reply.assign(curl.GetDownloadedData(), curl.GetDownloadedDataSize());
        }
        // The address contains the access token, so it is overwritten once the request is over.
        Wipe(url);
        if (!reply.empty()) ReadDetails(reply.c_str());
    }
    CloseBrowser();
    // Id, display name and e-mail are required; first name, last name and picture may be empty.
    if (m_user_id[0] && m_user_name[0] && m_email[0])
    {
        Trace("Details of [%s] read.", m_user_id);
        // Once is enough: the details stay until the object is reset.
        m_mode = 0;
        if (m_mwin && m_mwin->IsPopupOn()) m_mwin->PopupTurnOff();
        if (m_callback) m_callback(m_callback_user);
        return GP_TICK_DETAILS;
    }
    DebugError(ENG_FN, "Could not get data");
    Message(nullptr, (std::string("An error occurred while connecting.") + k_web_instead).c_str());
    m_state = 0;
    return GP_TICK_FAILED;
}

// Needs the details of a finished sign-in. A user without a picture gives false with no log entry,
// as that is no error.
bool GPlus::DownloadUsersPictureToFile(const char* path, int size)
{
    if (!path)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (!m_user_id[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    if (!m_image_url[0]) return false;
    return GPlus_DownloadUsersPictureToFile(m_image_url, path, size);
}

bool GPlus_DownloadUsersPictureToFile(const char* address, const char* destination, int size)
{
    if (!address || !destination)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (!Social_IsPictureDestinationOk(destination, ENG_FN)) return false;
    // A size of 0 leaves the query empty, and null is then passed in its place. Any int fits:
    // "size=" and 11 characters make 16.
    char query[32] = "";
    if (size) snprintf(query, sizeof(query), "size=%d", size);
    return Social_DownloadPictureToFile(address, query[0] ? query : nullptr, destination, "GpDPic", ENG_FN);
}
