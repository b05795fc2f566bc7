#pragma once
// Signing a player in at the second social site through the in-game browser,
// as an installed application: the site's consent pages end on its approval
// page, whose window title carries the authorisation code; the object trades
// the code for an access and a refresh token and asks the site's people
// endpoint for the user's own record.
//
// The site's addresses, the client identifier and the client secret are
// settings (CRIBBAGE_GOOGLE_...); without them, or without the browser
// program, the sign-in is not offered. Neither the code, the secret nor a
// token, nor a request or address that carries one, is written to the log.
#include "EngBrowser.h"
#include "EngTypes.h"
#include "PlatLog.h"

class MWin;

#define GPLUS_NAME_SIZE 8
#define GPLUS_USER_NAME_SIZE 64
#define GPLUS_USER_ID_SIZE 20
#define GPLUS_FIRST_NAME_SIZE 32
#define GPLUS_LAST_NAME_SIZE 32
#define GPLUS_EMAIL_SIZE 100
#define GPLUS_IMAGE_URL_SIZE 512
#define GPLUS_TIMEOUT_SECONDS 20.0
#define GPLUS_TICK_SECONDS 0.5
// The approval page's redirect: the code stays in the browser's title.
#define GPLUS_REDIRECT "urn%3Aietf%3Awg%3Aoauth%3A2.0%3Aoob"

enum _GpTickResult
{
    GP_TICK_IDLE = 0,
    GP_TICK_WORKING = 1,
    GP_TICK_FAILED = 2,
    GP_TICK_DETAILS = 4,
};

struct GPlusSettings
{
    const char* oauth;  // the sign-in and token endpoint, "https://host[:port]"
    const char* people; // the people endpoint
    const char* client_id;
    const char* client_secret;
};
GPlusSettings GPlus_GetSettings();
bool GPlus_IsAvailable();

typedef void (*GPlusDetailsCB)(void* user);

class GPlus
{
  public:
    GPlus(const char* name, MWin* mwin, int trace_level);
    ~GPlus();
    GPlus(const GPlus&) = delete;
    GPlus& operator=(const GPlus&) = delete;

    bool ConnectAndGetDetails(GPlusDetailsCB callback, void* user);
    bool StartBrowserForLoggingIn(int mode);
    _GpTickResult Tick();

    const char* GetUserId();
    const char* GetUserNameA(char log);
    const char* GetUserEmail(char log);
    const char* GetUserImageUrl(char log);
    const char* GetFirstName() const { return m_first_name; }
    const char* GetLastName() const { return m_last_name; }
    bool DownloadUsersPictureToFile(const char* path, int size);
    void Reset();
    // Ends a sign-in under way: the browser closes and the object is idle.
    void StopSignIn();

    int GetState() const { return m_state; }
    int GetMode() const { return m_mode; }
    bool HasTokens() const { return m_access_token && m_refresh_token; }
    EngBrowser* GetBrowser() { return &m_browser; }
    // Reads a people record into the details; false on a JSON error.
    bool ReadDetails(const char* reply);
    static void ResetTickClock();

  private:
    void TickApproval();
    _GpTickResult TickState3();
    void Message(const char* title, const char* text);
    void Trace(const char* format, ...) ENG_PRINTF(2, 3);
    void CloseBrowser();
    void ClearDetails();
    void FreeTokens();
    void Renew();

    char m_name[GPLUS_NAME_SIZE];
    MWin* m_mwin;
    int m_trace_level;
    int m_state;
    int m_mode;
    char* m_access_token;
    char* m_refresh_token;
    char m_user_name[GPLUS_USER_NAME_SIZE];
    char m_user_id[GPLUS_USER_ID_SIZE];
    char m_first_name[GPLUS_FIRST_NAME_SIZE];
    char m_last_name[GPLUS_LAST_NAME_SIZE];
    char m_email[GPLUS_EMAIL_SIZE];
    char m_image_url[GPLUS_IMAGE_URL_SIZE];
    double m_deadline;
    EngBrowser m_browser;
    GPlusDetailsCB m_callback;
    void* m_callback_user;
};

// The picture at the address (https, or plain http to this machine) into a
// new ".jpg" file, asked at the given size (0: the site's own), at most
// 5,242,880 bytes.
bool GPlus_DownloadUsersPictureToFile(const char* address, const char* destination, int size);
