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
#include "SocialSignIn.h"

#define GPLUS_NAME_SIZE SOCIAL_NAME_SIZE
#define GPLUS_USER_NAME_SIZE SOCIAL_USER_NAME_SIZE
#define GPLUS_USER_ID_SIZE SOCIAL_USER_ID_SIZE
#define GPLUS_FIRST_NAME_SIZE SOCIAL_FIRST_NAME_SIZE
#define GPLUS_LAST_NAME_SIZE SOCIAL_LAST_NAME_SIZE
#define GPLUS_EMAIL_SIZE SOCIAL_EMAIL_SIZE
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

typedef SocialSignInCB GPlusDetailsCB;

class GPlus : public SocialSignIn
{
  public:
    GPlus(const char* name, MWin* mwin, int trace_level);
    ~GPlus() override;

    bool ConnectAndGetDetails(GPlusDetailsCB callback, void* user);
    bool StartBrowserForLoggingIn(int mode);
    _GpTickResult Tick();

    const char* GetUserNameA(char log);
    const char* GetUserEmail(char log);
    const char* GetUserImageUrl(char log);
    bool DownloadUsersPictureToFile(const char* path, int size);
    void Reset();

    bool HasTokens() const { return m_access_token && m_refresh_token; }
    // Reads a people record into the details; false on a JSON error.
    bool ReadDetails(const char* reply);
    static void ResetTickClock();

  private:
    void Report(const char* title, const char* text) override { Message(title, text); }
    void TickApproval();
    _GpTickResult TickState3();
    void Message(const char* title, const char* text);
    void ClearDetails();
    void FreeTokens();

    char* m_access_token;
    char* m_refresh_token;
    char m_image_url[GPLUS_IMAGE_URL_SIZE];
};

// The picture at the address (https, or plain http to this machine) into a
// new ".jpg" file, asked at the given size (0: the site's own), at most
// 5,242,880 bytes.
bool GPlus_DownloadUsersPictureToFile(const char* address, const char* destination, int size);
