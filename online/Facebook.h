#pragma once
// Signing a player in at the first social site through the in-game browser:
// the site's user-agent flow ends on its login-success page with an access
// token in the address, which the object reads from the browser and then
// uses to ask the site's graph endpoint for the user's details.
//
// The site's addresses and the application identifier are settings
// (CRIBBAGE_FACEBOOK_...); without them, or without the browser program, the
// sign-in is not offered. The token, and any address that carries it, is
// never written to the log.
#include "SocialSignIn.h"

#define FACEBOOK_NAME_SIZE SOCIAL_NAME_SIZE
#define FACEBOOK_TOKEN_SIZE 512
#define FACEBOOK_USER_NAME_SIZE SOCIAL_USER_NAME_SIZE
#define FACEBOOK_USER_ID_SIZE SOCIAL_USER_ID_SIZE
#define FACEBOOK_FIRST_NAME_SIZE SOCIAL_FIRST_NAME_SIZE
#define FACEBOOK_LAST_NAME_SIZE SOCIAL_LAST_NAME_SIZE
#define FACEBOOK_EMAIL_SIZE SOCIAL_EMAIL_SIZE
// Seconds without progress before a sign-in gives up.
#define FACEBOOK_TIMEOUT_SECONDS 30.0
// Seconds between two runs of the tick, for all objects together.
#define FACEBOOK_TICK_SECONDS 2.0

enum _FbTickResult
{
    FB_TICK_IDLE = 0,
    FB_TICK_WORKING = 1,
    FB_TICK_FAILED = 2,
    FB_TICK_DETAILS = 3,
    FB_TICK_OTHER_ACCOUNT = 4,
};

// The site's settings; empty texts where unset.
struct FacebookSettings
{
    const char* graph;       // the graph endpoint, "https://host[:port]"
    const char* web_host;    // the main web host, "host[:port]"
    const char* mobile_host; // the mobile host
    const char* app_id;      // the application identifier
    const char* relay_domain;
};
FacebookSettings Facebook_GetSettings();
// The sign-in can run: its settings are set and the browser program is there.
bool Facebook_IsAvailable();
// Whether the e-mail address lies in the site's relay mail domain.
bool Facebook_IsRelayEmail(const char* email);

typedef SocialSignInCB FacebookUpdatedCB;

class Facebook : public SocialSignIn
{
  public:
    Facebook(const char* name, MWin* mwin, int trace_level);
    ~Facebook() override;

    bool UpdateFriendsList(FacebookUpdatedCB callback, void* user);
    bool StartBrowserForLoggingIn(int mode);
    _FbTickResult Tick();

    const char* GetUserNameA(char log);
    const char* GetUserEmail(char log);
    const char* GetAccessToken() const { return m_access_token; }

    bool IsFbUrl(const char* address, const char* path, int* position);
    static void CopyUnicodeString(char* destination, const char* text, int size);
    void Reset();

    bool ProcessLoginSuccessUrl(const char* address);
    _FbTickResult ProcessUpdatingHtml(const char* reply);
    // The next tick runs at once, whatever another object ran lately.
    static void ResetTickClock();

  private:
    void Report(const char* title, const char* text) override { Fail(title, text); }
    _FbTickResult ProcessSuccessPage(const char* address);
    _FbTickResult TickState3();
    void Fail(const char* title, const char* text);
    void FreeToken();

    char* m_access_token;
};

// The user's picture from the graph endpoint into a new ".jpg" file: the
// endpoint names the picture's address, which is fetched only over https or
// from this machine, at most 5,242,880 bytes. A leading "F_" of the
// identifier is dropped.
bool FacebookDownloadUsersPictureToFile(const char* id, int width, int height, const char* destination);
