#pragma once
// The two social sign-in screens ('aFBK', 'aGOG'): each drives its site's
// sign-in object through the in-game browser and, with the user's details,
// registers a new account at the maker's server or attaches the existing one,
// then creates or updates the local player.
#include "AccountRecord.h"
#include "Facebook.h"
#include "GPlus.h"
#include "ScreenLayouts.h"

enum AccSocialMember
{
    ACCSOCIAL_TITLE_PIC,
    ACCSOCIAL_STATUS,
    ACCSOCIAL_BACK,
    ACCSOCIAL_NUM_MEMBERS
};

#define ACCSOCIAL_SOCIAL_ID_SIZE 22

class AccFacebookCollectionController : public ScreenPointers<ACCSOCIAL_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    AccFacebookCollectionController();
    static const _ScreenDef* GetDef();
    char AddToScreens(MWinScreens* screens, EngUInt32 id);
};

class AccGoogleCollectionController : public ScreenPointers<ACCSOCIAL_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    AccGoogleCollectionController();
    static const _ScreenDef* GetDef();
    char AddToScreens(MWinScreens* screens, EngUInt32 id);
};

// What both sign-in screens share: the stages, the account set-up and the
// way out. The site's part is behind the few operations each screen gives.
class AccSocialSignIn
{
  public:
    AccSocialSignIn(ScreenLayoutController* screen, _AccountType type, const char* id_prefix,
                    const char* connecting_text, const char* temporary_picture);
    virtual ~AccSocialSignIn();
    AccSocialSignIn(const AccSocialSignIn&) = delete;
    AccSocialSignIn& operator=(const AccSocialSignIn&) = delete;

    int GetStage() const { return m_stage; }
    bool IsDone() const { return m_done; }
    const char* GetPlayerName() const { return m_player_name; }
    const char* GetSocialId() const { return m_social_id; }
    const char* GetProposedUserName() const { return m_user_name; }
    const char* GetEmail() const { return m_email; }
    const char* GetStatusText() const;
    // The stage and the details the account is set up with.
    void SetStageAndDetails(int stage, const char* social_id, const char* user_name, const char* email);
    bool SetupAccount();
    // The first 16 characters of a taken name, a blank and the number.
    static void MakeCandidateName(const char* name, int number, char* out, int size);

  protected:
    void Starting(void* parameter);
    void Tick();
    void DetailsArrived();
    void Close();
    void UpdateStatus();
    void ClearWorkingState();

    virtual int TickSite() = 0;            // the sign-in object's tick
    virtual bool StartSite() = 0;          // starts the sign-in
    virtual void ResetSite() = 0;          // forgets the token and the details
    virtual const char* SiteId() = 0;      // the site's user identifier, or null
    virtual const char* SiteName() = 0;    // the user's name there, or null
    virtual const char* SiteEmail() = 0;   // the user's e-mail there, or null
    virtual const char* SitePicture() = 0; // the picture address handed to the server, or null
    virtual bool DownloadPicture(const char* path) = 0;

    ScreenLayoutController* m_screen;
    _AccountType m_type;
    const char* m_id_prefix;
    const char* m_connecting_text;
    const char* m_temporary_picture;
    char m_player_name[ACCOUNT_USER_NAME_SIZE] = "";
    int m_stage = 0;
    char* m_social_id = nullptr;
    char* m_user_name = nullptr;
    char* m_email = nullptr;
    char* m_picture_path = nullptr;
    bool m_done = false;
};

class AccFacebookCC : public AccFacebookCollectionController, public AccSocialSignIn
{
  public:
    AccFacebookCC();
    void StartingCB(void* parameter) override;
    void TickCB() override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;
    static void FriendsListUpdatedCB(void* user);
    Facebook* GetFacebook() { return &m_facebook; }

  protected:
    int TickSite() override;
    bool StartSite() override;
    void ResetSite() override;
    const char* SiteId() override;
    const char* SiteName() override;
    const char* SiteEmail() override;
    const char* SitePicture() override;
    bool DownloadPicture(const char* path) override;

  private:
    Facebook m_facebook;
};

class AccGoogleCC : public AccGoogleCollectionController, public AccSocialSignIn
{
  public:
    AccGoogleCC();
    void StartingCB(void* parameter) override;
    void TickCB() override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;
    static void ConnectionCompleteCB(void* user);
    GPlus* GetGPlus() { return &m_gplus; }

  protected:
    int TickSite() override;
    bool StartSite() override;
    void ResetSite() override;
    const char* SiteId() override;
    const char* SiteName() override;
    const char* SiteEmail() override;
    const char* SitePicture() override;
    bool DownloadPicture(const char* path) override;

  private:
    GPlus m_gplus;
    double m_last_result_note = -1.0;
};
