#pragma once
// The countries a player can come from: the built-in table of 222 entries
// (names, two-letter codes, flag cells), look-ups between them, the
// computer's own country, and the flags, drawn from one sheet of 16 x 16
// cells. Also the country screen 'mCTY' on which a new player picks one.
#include "EngMath.h"
#include "EngTypes.h"
#include "ScreenLayouts.h"

class EngTexture;

#define COUNTRY_NUM_COUNTRIES 222
// The United Kingdom as a whole: reached only through the code "UK".
#define COUNTRY_UK_POS 223
#define COUNTRY_UK_CELL 223
#define COUNTRY_NAME_SIZE 64
#define COUNTRY_CODE_SIZE 4
#define COUNTRY_CHOSEN_CODE_SIZE 3

#define COUNTRY_SCREEN_ID ENG_FOURCC('m', 'C', 'T', 'Y')

struct _CountryEntry
{
    char name[COUNTRY_NAME_SIZE];
    char code[COUNTRY_CODE_SIZE];
    EngUInt16 cell;
};

// Called by the country screen's Continue in place of going back.
typedef void (*CountryContinueCB)(void* context);

// The set-up values, one set per program. A negative large-sheet flag means
// the set-up has not run.
struct _CountrySettings
{
    char large_sheet;
    char free_graphics_on_continue;
    CountryContinueCB callback;
    void* context;
    float top_offset;
    float bottom_offset;
};

void CountrySetup(char large_sheet, char free_graphics_on_continue, CountryContinueCB callback, void* context,
                  float top_offset, float bottom_offset);
void CountrySetContinueCallback(CountryContinueCB callback, void* context);
const _CountrySettings* CountryGetSettings();
// The code the country screen's Continue chose (empty until then); the
// new-player screen reads and resets it.
char* CountryGetChosenCode();

const char* CountryGetFlagsFilename();
bool CountryCreateGraphics();
EngTexture* CountryGetFlagsTexture();
void CountryDestroyGraphics();

int CountryGetNumCountries();
const _CountryEntry* CountryGetEntry(int position);
const char* CountryGetCountryNameFromNum(int position);
const char* CountryGetCountryCodeFromNum(int position);
const char* CountryGetCountryNameFromCode(const char* code);
// "UK" is the United Kingdom (223) unless use_gb asks for England (60).
int CountryGetCountryNumFromCode(const char* code, char use_gb);
int CountryGetCountryNumFromName(const char* name);
int CountryGetLocalCountryPos();
const char* CountryGetLocalCountryCode();

// The flag's cell in the sheet as left, top, right, bottom texture
// coordinates; false for positions without a flag.
bool CountryGetFlagTextureCoordinates(int position, _Dimension* out);
bool CountryDrawFlag(int position, const _Dimension* area);
bool CountryDrawFlagWithAlpha(int position, const _Dimension* area, float alpha);
void CountryResetFlagColour();
void CountryGetFlagSizeOnButton(float* width, float* height_change, float* margin);
// Where CountryDrawFlagOnRightSideOfButton puts the flag: inside the button
// at its right edge.
void CountryGetFlagAreaOnRightSideOfButton(const _Dimension* button, _Dimension* out);
void CountryDrawFlagOnRightSideOfButton(int position, const _Dimension* button);
void CountryDrawFlagRightOfButton(int position, const _Dimension* button);

// The country screen's layout.
enum _CountryMember
{
    COUNTRY_TITLE,
    COUNTRY_CONTINUE,
    COUNTRY_COUNTRY,
    COUNTRY_NOTE,
    COUNTRY_NUM_MEMBERS
};

class CountryCollectionController : private ScreenPointers<COUNTRY_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    CountryCollectionController();
    static const _ScreenDef* GetDef();
};

class CountryCC : public CountryCollectionController
{
  public:
    explicit CountryCC(MWinScreens* screens);

    void StartingCB(void* parameter) override;
    void RenderCB(_MWinRenderStage stage) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    MWinButton* GetCountryList() const { return GetButton(COUNTRY_COUNTRY); }

  private:
    // The rows' places before the set-up's offsets moved them, taken the
    // first time the screen starts.
    char m_places_taken = 0;
    float m_place_y[COUNTRY_NUM_MEMBERS] = {};
    float m_place_h[COUNTRY_NUM_MEMBERS] = {};
};

// The screen's Continue: the selected row's code becomes the chosen code.
void CountryControlContinueCB(MWin* mwin, CountryCC* controller);
