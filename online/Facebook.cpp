/*
 * Signs a player in at Facebook through the in-game browser and reads the user's details from the
 * graph endpoint. UpdateFriendsList or StartBrowserForLoggingIn opens the sign-in page, and
 * repeated calls of Tick move m_state on: 1 waits for the first page, 2 has the window shown, 3
 * has a token, 0 is idle. The token travels from the page address through ProcessLoginSuccessUrl
 * into m_access_token, and TickState3 uses it to fetch the details that ProcessUpdatingHtml
 * stores. Objects share one tick clock, so they also share the interval between ticks. The picture
 * download at the end works apart from any sign-in object.
 */
#include "Facebook.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngFrameHooks.h"
#include "EngJson.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngFile.h"
#include "MWin.h"
#include "PlatCodePage.h"

namespace
{
// The paths have no leading slash because IsFbUrl compares them with the text after the slash that
// ends the host.
const char* const k_success_path = "connect/login_success.html";
const char* const k_login_path = "login.php";
const char* const k_dialog_path = "connect/uiserver.php";
const char* const k_web_instead = "\n\nYou may try signing in to Facebook from your web browser instead.";
// Bounds both the sign-in address and the details address, terminator included, so 1023 characters
// is the longest that passes.
const int k_address_size = 1024;
const EngUInt32 k_details_max = 4096;
const EngUInt32 k_picture_reply_max = 1024;
const int k_request_seconds = 15;

// The program's clock of the last run of any object's tick.
double g_last_tick = -1.0;

// An unset variable reads as an empty text, so callers test the first character and never meet a
// null. The pointer belongs to the environment: it must not be freed or written to.
const char* Setting(const char* name)
{
    const char* value = getenv(name);
    return value ? value : "";
}

// A text shorter than the prefix fails at its own terminator, so nothing beyond it is read. An
// empty prefix matches every text, which is why callers check for empty settings themselves. The
// casts matter because tolower is undefined for negative char values.
bool StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix; text++, prefix++)
        if (tolower((unsigned char)*text) != tolower((unsigned char)*prefix)) return false;
    return true;
}

// Hexadecimal digits of an escape, or -1.
int ReadHex4(const char* text)
{
    // Each digit shifts the earlier ones up by 16: "00e9" gives 14 and then 14 * 16 + 9 = 233. A
    // terminator is no digit, so a text that ends early returns -1 before anything past it is
    // read.
    int value = 0;
    for (int i = 0; i < 4; i++)
    {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return -1;
        value = value * 16 + digit;
    }
    return value;
}
} // namespace

FacebookSettings Facebook_GetSettings()
{
    return {Setting("CRIBBAGE_FACEBOOK_GRAPH"), Setting("CRIBBAGE_FACEBOOK_WEB_HOST"),
            Setting("CRIBBAGE_FACEBOOK_MOBILE_HOST"), Setting("CRIBBAGE_FACEBOOK_APP_ID"),
            Setting("CRIBBAGE_FACEBOOK_RELAY_DOMAIN")};
}

// The mobile host and relay domain may stay unset: IsFbUrl skips an empty host, and
// Facebook_IsRelayEmail then answers false.
bool Facebook_IsAvailable()
{
    const FacebookSettings settings = Facebook_GetSettings();
    return settings.graph[0] && settings.web_host[0] && settings.app_id[0] && EngBrowser::IsProgramPresent();
}

// The domain is what follows the last '@'. Equal length together with an equal prefix means the
// whole domain matches, so a longer domain that merely begins with the relay domain is not
// accepted. A null address, one without '@' or an unset relay domain gives false.
bool Facebook_IsRelayEmail(const char* email)
{
    const char* domain = Facebook_GetSettings().relay_domain;
    const char* at = email ? strrchr(email, '@') : nullptr;
    if (!domain[0] || !at) return false;
    const size_t length = strlen(at + 1);
    return length == strlen(domain) && StartsWithNoCase(at + 1, domain);
}

Facebook::Facebook(const char* name, MWin* mwin, int trace_level)
    : SocialSignIn("Facebook", name, mwin, trace_level, FACEBOOK_TIMEOUT_SECONDS), m_access_token(nullptr)
{
}

Facebook::~Facebook()
{
    CloseBrowser();
    FreeToken();
}

void Facebook::ResetTickClock()
{
    g_last_tick = -1.0;
}

// Overwrites the token before its memory goes back. The pointer is null afterwards, so a repeated
// call, as from Reset and then the destructor, does nothing.
void Facebook::FreeToken()
{
    if (!m_access_token) return;
    memset(m_access_token, 0, strlen(m_access_token));
    EngFree(m_access_token, 0, ENG_FN);
    m_access_token = nullptr;
}

void Facebook::Reset()
{
    FreeToken();
    ClearUserDetails();
}

// The title may be null, but the text goes straight into the log format and must not be. Without a
// window the log note is the whole report. An open popup is closed first to make room for the
// error.
void Facebook::Fail(const char* title, const char* text)
{
    // The texts name what went wrong and carry nothing secret.
    DebugNote("Facebook> %s: %s", title ? title : "", text);
    if (!m_mwin) return;
    ClosePopup();
    m_mwin->PopupErrorTitled(title, text);
}

// The id is the sign that details were read, so a null return means no user, while a user whose
// reply had no name gives an empty text. The pointer leads into the object, and its text changes
// with the next sign-in or Reset.
const char* Facebook::GetUserNameA(char log)
{
    if (!m_user_id[0])
    {
        if (log) DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return nullptr;
    }
    return m_user_name;
}

const char* Facebook::GetUserEmail(char log)
{
    if (!m_user_id[0])
    {
        if (log) DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return nullptr;
    }
    return m_email;
}

// Accepts http or https, then the web or mobile host in any letter case, a slash, and the path in
// exact case. The path is a prefix test: whatever follows it is left to the caller, who finds it
// through position. Position is -1 whenever the answer is false.
bool Facebook::IsFbUrl(const char* address, const char* path, int* position)
{
    if (position) *position = -1;
    if (!address)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (!path)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    const char* rest;
    if (StartsWithNoCase(address, "https://"))
        rest = address + 8;
    else if (StartsWithNoCase(address, "http://"))
        rest = address + 7;
    else
        return false;
    const FacebookSettings settings = Facebook_GetSettings();
    const char* hosts[] = {settings.web_host, settings.mobile_host};
    for (const char* host : hosts)
    {
        const size_t length = strlen(host);
        // The slash must come right after the host, or a longer host name that starts with the
        // same letters would match. Reading rest[length] is in bounds because the first length
        // characters have just matched.
        if (!length || !StartsWithNoCase(rest, host) || rest[length] != '/') continue;
        const char* after = rest + length + 1;
        if (strncmp(after, path, strlen(path)) != 0) continue;
        if (position) *position = (int)(after + strlen(path) - address);
        return true;
    }
    return false;
}

void Facebook::CopyUnicodeString(char* destination, const char* text, int size)
{
    if (!destination || !text || size <= 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    if (!strstr(text, "\\u"))
    {
        EngSafeStrcpy(destination, text, size);
        return;
    }
    const int length = (int)strlen(text);
    int out = 0;
    auto put = [&](char c)
    {
        // Keeps the last byte of the destination free for the terminator.
        if (out < size - 1) destination[out++] = c;
    };
    for (int i = 0; i < length && out < size - 1;)
    {
        // Reading text[i + 1] is in bounds even at the last character, where it is the terminator.
        if (text[i] != '\\' || text[i + 1] != 'u')
        {
            put(text[i++]);
            continue;
        }
        // An escape takes six characters, so one cut off by the end of the text stops the
        // conversion; what was converted before it is kept.
        if (i + 6 > length)
        {
            DebugError(ENG_FN, "Problem in string [%d][%s]", i, text);
            break;
        }
        int code = ReadHex4(text + i + 2);
        if (code < 32)
        {
            DebugError(ENG_FN, "Problem in string [%d][%s][%d][%s]", i, text, code, text + i);
            i++; // only the backslash goes
            continue;
        }
        i += 6;
        EngUInt32 code_point = (EngUInt32)code;
        // A high surrogate with its low half makes one character.
        if (code >= 0xD800 && code <= 0xDBFF && i + 6 <= length && text[i] == '\\' && text[i + 1] == 'u')
        {
            const int low = ReadHex4(text + i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                code_point = 0x10000 + (((EngUInt32)code - 0xD800) << 10) + ((EngUInt32)low - 0xDC00);
                i += 6;
            }
        }
        // Codes below 256 are used as the byte itself; the rest go through the code page, where a
        // negative answer means there is no such character and a '?' is written.
        int byte = code_point < 256 ? (int)code_point : PlatCodePageCodePointToAnsi(code_point);
        if (byte < 0)
        {
            DebugNote("Warning: Not supporting unicode character %d in string [%s].", (int)code_point, text);
            byte = '?';
        }
        put((char)byte);
    }
    destination[out] = 0;
}

// In mode 1 the details are fetched once the token is there; in other modes the sign-in ends with
// the token alone.
bool Facebook::StartBrowserForLoggingIn(int mode)
{
    const FacebookSettings settings = Facebook_GetSettings();
    char address[k_address_size];
    const int written = snprintf(address, sizeof(address),
                                 "%s/oauth/authorize?client_id=%s&scope=email,user_friends&redirect_uri=http://%s/%s&"
                                 "type=user_agent&display=page",
                                 settings.graph, settings.app_id, settings.web_host, k_success_path);
    // snprintf returns the length the full text needs, so a result of 1024 or more means the
    // address was cut. The second argument tells OpenBrowser whether the address is complete and
    // its settings are present.
    return OpenBrowser(address,
                       settings.graph[0] && settings.web_host[0] && settings.app_id[0] && written >= 0 &&
                           written < (int)sizeof(address),
                       mode);
}

// Starts a sign-in that goes on to fetch the details and then calls back once. It needs state 0
// and, if there is a window, one that is on and shows no popup. True means just that the browser
// was started; the rest depends on later calls of Tick.
bool Facebook::UpdateFriendsList(FacebookUpdatedCB callback, void* user)
{
    if (m_mwin && (!m_mwin->IsOn() || m_mwin->IsPopupOn()))
    {
        DebugError(ENG_FN, "MWin not ready");
        return false;
    }
    if (m_state != 0)
    {
        DebugError(ENG_FN, "Already signing in.");
        return false;
    }
    m_callback = callback;
    m_callback_user = user;
    if (m_mwin) m_mwin->PopupShowNow(nullptr, "Connecting to Facebook...");
    if (!StartBrowserForLoggingIn(1))
    {
        if (m_mwin)
        {
            ClosePopup();
            m_mwin->PopupError("Error starting browser.");
        }
        // Forgotten on failure, so that a later sign-in started without a callback does not call
        // this one.
        m_callback = nullptr;
        m_callback_user = nullptr;
        return false;
    }
    return true;
}

// Takes the token from the address of the success page. True does not mean a token was found: the
// caller tells by m_state, which becomes 3 only when one was stored.
bool Facebook::ProcessLoginSuccessUrl(const char* address)
{
    Renew();
    int position = -1;
    if (!IsFbUrl(address, k_success_path, &position))
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    const char* start = address + position;
    if (strstr(start, "access_token="))
    {
        // "en=" is the tail of "access_token=", so the token starts three characters on:
        // "#access_token=AB&x=1" leaves "AB&x=1", which is cut at the '&' below.
        const char* en = strstr(start, "en=");
        start = en ? en + 3 : start;
    }
    FreeToken();
    m_access_token = (char*)EngMalloc(FACEBOOK_TOKEN_SIZE + 1, ENG_FN, 1);
    if (!m_access_token)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return false;
    }
    EngSafeStrcpy(m_access_token, start, FACEBOOK_TOKEN_SIZE + 1);
    // The '&' shows that the token arrived whole, with another parameter after it. Without one the
    // token is emptied, the browser stays open and the state does not change. The '&' has to fit
    // in the buffer too, so the longest token is 511 characters.
    char* amp = strchr(m_access_token, '&');
    if (amp)
    {
        *amp = 0;
        CloseBrowser();
        ClosePopup();
        m_state = 3;
        Trace("Signed in.");
    }
    else
        m_access_token[0] = 0;
    return true;
}

// Does at most one step per interval, and the time-out is tested before any step. A new token is
// used by a later tick, not by the one that found it.
_FbTickResult Facebook::Tick()
{
    if (m_state == 0) return FB_TICK_IDLE;
    const double now = (double)eng_main_time;
    if (!IsTickDue(&g_last_tick, FACEBOOK_TICK_SECONDS, now)) return FB_TICK_WORKING;
    if (EndIfTimedOut(now, "Sorry", k_web_instead)) return FB_TICK_FAILED;
    if (m_state == 3) return TickState3();

    char owns = 0;
    char* url = m_browser.IsOn() ? m_browser.GetURL(&owns) : nullptr;
    // Holds the text together with its ownership flag until the tick ends; address must not be
    // used beyond that.
    const EngBrowserText held(url, owns);
    char* address = held.Get();
    if (!IsPageShown(address, true)) return FB_TICK_WORKING;

    int position = -1;
    const bool success = IsFbUrl(address, k_success_path, &position);
    if (success && strstr(address + position, "error="))
    {
        // The player refused, or the site did: no token will come.
        Trace("Refused at the site.");
        CloseBrowser();
        m_state = 0;
        ClosePopup();
        Fail("Sorry", "Did not login ok at Facebook.");
        return FB_TICK_WORKING;
    }
    if (m_state == 1)
    {
        // A success page in state 1 means the site asked the player nothing, so the window has not
        // been shown.
        if (success) return ProcessSuccessPage(address);
        Renew();
        if (!IsFbUrl(address, k_login_path, nullptr) && !IsFbUrl(address, k_dialog_path, nullptr))
            Trace("Unexpected URL");
        m_browser.ShowWindow();
        m_state = 2;
        return FB_TICK_WORKING;
    }
    // A success page without a token does not renew the deadline, so waiting on it can time out.
    // On other pages the player is still busy, and the renewal below keeps the sign-in going.
    if (success)
    {
        if (strstr(address, "access_token=")) return ProcessSuccessPage(address);
        return FB_TICK_WORKING;
    }
    Renew();
    return FB_TICK_WORKING;
}

_FbTickResult Facebook::ProcessSuccessPage(const char* address)
{
    // A page that yields no token is no progress: the sign-in still times
    // out rather than wait on it for ever behind a hidden window.
    const double deadline = m_deadline;
    if (!ProcessLoginSuccessUrl(address)) return FB_TICK_FAILED;
    // ProcessLoginSuccessUrl renews the deadline before it looks for a token, so the earlier value
    // is put back unless state 3 was reached.
    if (m_state != 3) m_deadline = deadline;
    return FB_TICK_WORKING;
}

// Ends a plain sign-in at once, keeping the token for GetAccessToken. In mode 1 it fetches the
// details within this one call, so the caller waits for the request.
_FbTickResult Facebook::TickState3()
{
    if (m_mode != 1)
    {
        m_state = 0;
        return FB_TICK_WORKING;
    }
    Renew();
    if (m_mwin)
    {
        ClosePopup();
        m_mwin->PopupShowNow(nullptr, "Retrieving Information...");
    }
    if (!m_access_token || !m_access_token[0])
    {
        DebugError(ENG_FN, "No access token");
        Fail("Sorry", (std::string("An error occurred while connecting.") + k_web_instead).c_str());
        m_state = 0;
        return FB_TICK_FAILED;
    }
    std::string address = std::string(Facebook_GetSettings().graph) + "/me?method=get&access_token=" + m_access_token +
                          "&fields=id,name,first_name,last_name,email,friends";
    CloseBrowser();
    // An address that is too long is not requested and ends in the same error as a failed
    // download.
    bool fetched = (int)address.size() < k_address_size;
    std::string reply;
    if (fetched)
    {
        CurlInterface curl("FbTick", 0);
        fetched = curl.DownloadFromUrl(address.c_str(), nullptr, k_details_max, 0, k_request_seconds, nullptr);
        // Copied with its size because the downloaded data is read from curl, which is gone at the
        // end of this block.
        if (fetched && curl.GetDownloadedData()) reply.assign(curl.GetDownloadedData(), curl.GetDownloadedDataSize());
    }
    // The address holds the token, so it is overwritten as soon as the request is done.
    std::fill(address.begin(), address.end(), '\0');
    if (!fetched || reply.empty())
    {
        Fail("Sorry", "Could not get data from Facebook");
        m_state = 0;
        return FB_TICK_FAILED;
    }
    const _FbTickResult result = ProcessUpdatingHtml(reply.c_str());
    // The callback runs whatever ProcessUpdatingHtml returned, so being called does not prove that
    // details were read. The members are cleared first, because the callback may start a new
    // sign-in that sets them again.
    if (m_callback)
    {
        FacebookUpdatedCB callback = m_callback;
        void* user = m_callback_user;
        m_callback = nullptr;
        m_callback_user = nullptr;
        callback(user);
    }
    return result;
}

// Stores the details from a JSON object with an "id", which may be text or a number: 123 and "123"
// give the same id.
_FbTickResult Facebook::ProcessUpdatingHtml(const char* reply)
{
    if (!reply || !reply[0]) return FB_TICK_FAILED;
    json::Object details;
    const bool parsed = reply[0] == '{' && EngJsonReadObjectFromString(&details, reply);
    if (parsed && details.contains("id") && (details["id"].is_string() || details["id"].is_number()))
    {
        Renew();
        CloseBrowser();
        ClosePopup();
        m_state = 0;
        // Only the user's own members count: a friends list holds other ids.
        const std::string id = details["id"].is_string() ? details["id"].get<std::string>() : details["id"].dump();
        // A longer id is stored cut to the field, so just that many characters are compared;
        // otherwise the same account would look like another one at its next sign-in. On a
        // mismatch the details already stored stay as they were.
        if (m_user_id[0] && id.compare(0, FACEBOOK_USER_ID_SIZE - 1, m_user_id) != 0)
        {
            Fail("Sorry", "The Facebook account logged in is not yours.\n\nPress \"Change\" to login to your "
                          "Facebook account.");
            return FB_TICK_OTHER_ACCOUNT;
        }
        // Cleared first so that a field absent from this reply does not keep its value from an
        // earlier one.
        ClearUserDetails();
        EngSafeStrcpy(m_user_id, id.c_str(), sizeof(m_user_id));
        const struct
        {
            const char* key;
            char* field;
            int size;
        } fields[] = {{"name", m_user_name, sizeof(m_user_name)},
                      {"first_name", m_first_name, sizeof(m_first_name)},
                      {"last_name", m_last_name, sizeof(m_last_name)},
                      {"email", m_email, sizeof(m_email)}};
        for (const auto& f : fields)
            EngJsonGetStringFromObjectElement(&details, f.key, f.field, f.size, 0);
        Trace("Details of [%s] read.", m_user_id);
        return FB_TICK_DETAILS;
    }
    if (strstr(reply, "OAuthException"))
    {
        // The reply may quote the request: the token is masked.
        std::string logged = reply;
        if (m_access_token && m_access_token[0])
            for (size_t at; (at = logged.find(m_access_token)) != std::string::npos;)
                logged.replace(at, strlen(m_access_token), "***");
        DebugError(ENG_FN, "Exception:\n%s\n", logged.c_str());
        ClosePopup();
        Fail("Sorry", "Could not get information from Facebook.\n\nMake sure you are signed in to Facebook in "
                      "your web browser.");
        m_state = 0;
        return FB_TICK_FAILED;
    }
    return FB_TICK_WORKING;
}

// Works in two requests: the first asks the graph endpoint for a JSON answer that names the
// picture, the second downloads it. The id is measured with its prefix, so "F_1" is accepted and
// becomes "1".
bool FacebookDownloadUsersPictureToFile(const char* id, int width, int height, const char* destination)
{
    if (!id || strlen(id) < 3 || !destination)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (!Social_IsPictureDestinationOk(destination, ENG_FN)) return false;
    if (strncmp(id, "F_", 2) == 0) id += 2;
    const char* graph = Facebook_GetSettings().graph;
    // Encoded because the id becomes a part of the address path. The coded copy is owned here and
    // must be freed on each way out.
    char* coded = EngMiscUrlEncodeString(id);
    if (!graph[0] || !coded)
    {
        if (coded) EngFree(coded, 0, ENG_FN);
        DebugError(ENG_FN, "No graph endpoint set.");
        return false;
    }
    // The longest result, with two ints of 11 characters each, is 59 characters, so the buffer
    // does not cut it.
    char query[128];
    snprintf(query, sizeof(query), "width=%d&height=%d&redirect=0&type=normal", width, height);
    const std::string address = std::string(graph) + "/" + coded + "/picture";
    EngFree(coded, 0, ENG_FN);
    std::string reply;
    {
        CurlInterface curl("FbDPic", 0);
        if (!curl.DownloadFromUrl(address.c_str(), query, k_picture_reply_max, 0, k_request_seconds, nullptr))
            return false;
        if (curl.GetDownloadedData()) reply.assign(curl.GetDownloadedData(), curl.GetDownloadedDataSize());
    }
    json::Object answer;
    std::string url;
    if (!reply.empty() && reply[0] == '{' && EngJsonReadObjectFromString(&answer, reply.c_str()))
    {
        // The address is looked for inside a "data" object if there is one, else at the top level:
        // both {"data":{"url":"..."}} and {"url":"..."} work.
        const json::UnknownElement* holder = &answer;
        if (answer.contains("data") && answer["data"].is_object()) holder = &answer["data"];
        if (holder->contains("url") && (*holder)["url"].is_string()) url = (*holder)["url"].get<std::string>();
    }
    if (url.empty())
    {
        DebugError(ENG_FN, "No filename found.");
        return false;
    }
    DebugNote("[%s]", url.c_str());
    return Social_DownloadPictureToFile(url.c_str(), nullptr, destination, "FbDPic2", ENG_FN);
}
