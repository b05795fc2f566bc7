/*
 * Declares the identifiers, item indices and classes behind the four tournament screens. Each
 * screen pairs a collection controller, built from a ScreenPointers array sized by that screen's
 * enum and a ScreenLayoutController, with a CC class derived from it that overrides StartingCB and
 * ButtonsCallback. TourScreens holds the four CC objects by value, hands out pointers to them and
 * registers them through AddAllToScreens, so it has to outlive every use of those pointers.
 */
#pragma once
// The tournament screens: the list of the service's tournaments ('tTOU'), a
// tournament's view ('tVIW'), the new-tournament form ('tNEW') and the league
// set-up ('tLSE') that sends it. They work on the game's tournaments object;
// a game without one has no way here, and a screen started without it goes
// back at once.
#include "EngMath.h"
#include "EngTypes.h"
#include "ScreenLayouts.h"

class Account;
class MWinTabPanel;
class Tours;
struct _AccountDetails;

#define TOURS_SCREEN_ID ENG_FOURCC('t', 'T', 'O', 'U')
#define TOUR_VIEW_SCREEN_ID ENG_FOURCC('t', 'V', 'I', 'W')
#define TOUR_NEW_SCREEN_ID ENG_FOURCC('t', 'N', 'E', 'W')
#define TOUR_LEAGUE_SETUP_SCREEN_ID ENG_FOURCC('t', 'L', 'S', 'E')
// The type's help page: a screen no group registers.
#define TOUR_INFO_SCREEN_ID ENG_FOURCC('m', 'I', 'N', 'F')

// The values count up from 0, so the closing entry is the number of items, here 10, and sizes the
// ScreenPointers base. A new item has to go before it.
enum ToursMember
{
    TOURS_TITLE,
    TOURS_BOTTOM,
    TOURS_GAMES_BG,
    TOURS_EXISTING,
    TOURS_BACK,
    TOURS_LOGGED_IN_TEXT,
    TOURS_LOGIN,
    TOURS_CREATE,
    TOURS_VIEW,
    TOURS_JOIN,
    TOURS_NUM_MEMBERS
};

enum TourViewMember
{
    TOURVIEW_NAME,
    TOURVIEW_GAMES_BG,
    TOURVIEW_EXISTING,
    TOURVIEW_BACK,
    TOURVIEW_NUM_MEMBERS
};

enum TourNewMember
{
    TOURNEW_TITLE,
    TOURNEW_GAMES_BG,
    TOURNEW_NAME,
    TOURNEW_CREATE,
    TOURNEW_NAME_TEXT,
    TOURNEW_DESC1,
    TOURNEW_DESC_TEXT,
    TOURNEW_TYPE,
    TOURNEW_TYPE_TEXT,
    TOURNEW_ACCESS,
    TOURNEW_ACCESS_TEXT,
    TOURNEW_PASSWORD,
    TOURNEW_PASSWORD_TEXT,
    TOURNEW_ACCESS_INFO,
    TOURNEW_TYPE_INFO,
    TOURNEW_BACK,
    TOURNEW_DESC2,
    TOURNEW_PASSWORD_INFO,
    TOURNEW_TEST,
    TOURNEW_NUM_MEMBERS
};

// The order is not the reading order: each INFO entry stands at the end, away from its choice.
// NUM_PLAYS is 3, for example, and NUM_PLAYS_INFO is 10.
enum TourLeagueSetupMember
{
    TOURLSE_TITLE,
    TOURLSE_GAMES_BG,
    TOURLSE_CREATE,
    TOURLSE_NUM_PLAYS,
    TOURLSE_NUM_PLAYS_TEXT,
    TOURLSE_BACK,
    TOURLSE_GAMES_LENGTH,
    TOURLSE_GAMES_LENGTH_TEXT,
    TOURLSE_GAMES_PER_MATCH,
    TOURLSE_GAMES_PER_MATCH_TEXT,
    TOURLSE_NUM_PLAYS_INFO,
    TOURLSE_GAMES_LENGTH_INFO,
    TOURLSE_GAMES_PER_MATCH_INFO,
    TOURLSE_NUM_MEMBERS
};

class ToursCollectionController : public ScreenPointers<TOURS_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    ToursCollectionController();
    static const _ScreenDef* GetDef();
};

class TourViewCollectionController : public ScreenPointers<TOURVIEW_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    TourViewCollectionController();
    static const _ScreenDef* GetDef();
};

class TourNewCollectionController : public ScreenPointers<TOURNEW_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    TourNewCollectionController();
    static const _ScreenDef* GetDef();
};

class TourLeagueSetupCollectionController : public ScreenPointers<TOURLSE_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    TourLeagueSetupCollectionController();
    static const _ScreenDef* GetDef();
};

// The account, details and tournaments pointers start null and are not owned: nothing declared
// here releases them.
class ToursCC : public ToursCollectionController
{
  public:
    void StartingCB(void* parameter) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;
    void UpdateButtons();
    void CreateCB();
    // Static, so it gets no object and has to find the screen's state some other way than through
    // this.
    static const char* GetExistingCellText(int row, int column, MWinTabPanel* panel);

    // Both colours are white; the alpha of 0.5 makes this one half as strong as the value colour.
    _ColourRGBA m_text_colour = {1, 1, 1, 0.5f};
    _ColourRGBA m_value_colour = {1, 1, 1, 1};

  private:
    Account* m_account = nullptr;
    _AccountDetails* m_details = nullptr;
    Tours* m_tours = nullptr;
    // Room for 15 characters and the terminator. As a member it keeps its text after a method
    // returns, which a local array would not.
    char m_cell[16] = {};
};

class TourViewCC : public TourViewCollectionController
{
  public:
    void StartingCB(void* parameter) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;
    static const char* FillExistingCB(int row, int column, MWinTabPanel* panel);
    // Hands back a pointer, so the colour must outlive the call, as the two colour members below
    // do.
    static const _ColourRGBA* GetExistingTextColourCB(int row, int column, MWinTabPanel* panel);

    _ColourRGBA m_label_colour = {1, 1, 1, 0.5f};
    _ColourRGBA m_value_colour = {1, 1, 1, 1};

  private:
    Account* m_account = nullptr;
    _AccountDetails* m_details = nullptr;
};

class TourNewCC : public TourNewCollectionController
{
  public:
    void StartingCB(void* parameter) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;
    void UpdateButtons();
    void CreateCB();

    // Not owned. Tours keeps a single new-tournament record, so screens that hold the same Tours
    // object work on the same record through GetNewTour.
    Tours* m_tours_p = nullptr;
};

class TourLeagueSetupCC : public TourLeagueSetupCollectionController
{
  public:
    void StartingCB(void* parameter) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;
    void CreateCB();
    // The Back of these screens and of other screens' Done buttons: one
    // screen back.
    static void BackCB(MWinScreens* screens);

    Tours* m_tours_p = nullptr;
    // Choice 0 "1", 1 "2"; 0 "Short", 1 "Long"; 0 "1", 1 "2".
    char m_num_plays = 0;
    // The only choice that starts at 1, so a fresh object stands at "Long" while the other two
    // stand at their first option.
    char m_games_length = 1;
    char m_games_per_match = 0;
};

class TourScreens
{
  public:
    // A fatal internal error without a registry.
    explicit TourScreens(MWinScreens* screens);
    // Copying is ruled out because pointers handed out by the getters lead into this object's own
    // members.
    TourScreens(const TourScreens&) = delete;
    TourScreens& operator=(const TourScreens&) = delete;

    // Registers the four screens, each attempted; true when all were.
    bool AddAllToScreens();
    void ClearPointers();
    // There is nothing to create here, so it reports success at once, and GraphicsDestroying
    // likewise has nothing to undo.
    bool GraphicsCreated() { return true; }
    void GraphicsDestroying() {}

    // The pointer leads to a member, so it is never null and the caller must not delete it. The
    // next three getters work the same way.
    ToursCC* GetToursCC() { return &m_tours; }
    TourViewCC* GetTourViewCC() { return &m_view; }
    TourNewCC* GetTourNewCC() { return &m_new; }
    TourLeagueSetupCC* GetTourLeagueSetupCC() { return &m_league; }

  private:
    MWinScreens* m_screens;
    ToursCC m_tours;
    TourViewCC m_view;
    TourNewCC m_new;
    TourLeagueSetupCC m_league;
};
