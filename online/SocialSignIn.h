#pragma once
// What the two social sign-ins share: the in-game browser that carries the
// site's pages, the time-out that a page without progress runs into, the
// sign-in's state and the user's details once the site has named them, and
// the fetch of the user's picture. Each site's own class adds its flow on top.
#include "EngBrowser.h"
#include "EngTypes.h"
#include "PlatLog.h"

class MWin;

#define SOCIAL_NAME_SIZE 8
#define SOCIAL_USER_NAME_SIZE 64
#define SOCIAL_USER_ID_SIZE 20
#define SOCIAL_FIRST_NAME_SIZE 32
#define SOCIAL_LAST_NAME_SIZE 32
#define SOCIAL_EMAIL_SIZE 100

typedef void (*SocialSignInCB)(void* user);

class SocialSignIn
{
  public:
    SocialSignIn(const SocialSignIn&) = delete;
    SocialSignIn& operator=(const SocialSignIn&) = delete;

    const char* GetUserId();
    const char* GetFirstName() const { return m_first_name; }
    const char* GetLastName() const { return m_last_name; }
    // Ends a sign-in under way: the browser closes and the object is idle.
    void StopSignIn();

    int GetState() const { return m_state; }
    int GetMode() const { return m_mode; }
    double GetDeadline() const { return m_deadline; }
    EngBrowser* GetBrowser() { return &m_browser; }

  protected:
    // trace_prefix opens the object's log lines; timeout_seconds is how long a
    // sign-in may go without progress.
    SocialSignIn(const char* trace_prefix, const char* name, MWin* mwin, int trace_level, double timeout_seconds);
    virtual ~SocialSignIn() = default;

    // Tells the player what went wrong; the texts carry nothing secret.
    virtual void Report(const char* title, const char* text) = 0;

    void Trace(const char* format, ...) ENG_PRINTF(2, 3);
    void Renew();
    void CloseBrowser();
    void ClosePopup();
    void ClearUserDetails();
    // Opens the browser on the site's first page (when address_ok) for the
    // given mode; else tells the player the browser could not load.
    bool OpenBrowser(const char* address, bool address_ok, int mode);
    // Whether a tick runs now: ticks of all objects of one site share last_tick.
    static bool IsTickDue(double* last_tick, double interval, double now);
    // Past the deadline, the sign-in ends with the player told; true then.
    bool EndIfTimedOut(double now, const char* title, const char* web_instead);
    // Whether the browser's address is a page to look at. Without an address
    // the player has closed the browser, and the sign-in ends (and the popup
    // goes, where close_popup).
    bool IsPageShown(const char* address, bool close_popup);

    char m_name[SOCIAL_NAME_SIZE];
    MWin* m_mwin;
    int m_trace_level;
    int m_state;
    int m_mode;
    char m_user_name[SOCIAL_USER_NAME_SIZE];
    char m_user_id[SOCIAL_USER_ID_SIZE];
    char m_first_name[SOCIAL_FIRST_NAME_SIZE];
    char m_last_name[SOCIAL_LAST_NAME_SIZE];
    char m_email[SOCIAL_EMAIL_SIZE];
    double m_deadline;
    EngBrowser m_browser;
    SocialSignInCB m_callback;
    void* m_callback_user;

  private:
    const char* m_trace_prefix;
    double m_timeout_seconds;
};

// Whether a picture address may be fetched: https, or plain http to this machine.
bool Social_IsPictureAddressAllowed(const char* address);
// Whether destination names a new ".jpg" file; caller names the asker in the log.
bool Social_IsPictureDestinationOk(const char* destination, const char* caller);
// Fetches the picture at the address (checked as above) into destination, at
// most 5,242,880 bytes; curl_name names the transfer.
bool Social_DownloadPictureToFile(const char* address, const char* query, const char* destination,
                                  const char* curl_name, const char* caller);
