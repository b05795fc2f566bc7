// The country table's look-ups, the computer's own country from the locale,
// the flags' cells and places, and the country screen on the toolkit's real
// stores without a device.
#include <gtest/gtest.h>
#include <lodepng.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Country.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinDesktop.h"
#include "MWinScreens.h"
#include "ScopedEnv.h"

namespace
{
// The locale variables of one test, the others cleared.
struct LocaleEnv
{
    // A null value clears a variable, so the machine's own LC_ADDRESS or LANG cannot answer in
    // place of the value under test. The settings last as long as the object, which must therefore
    // outlive the look-up.
    explicit LocaleEnv(const char* value) : all("LC_ALL", value), address("LC_ADDRESS", nullptr), lang("LANG", nullptr)
    {
    }
    ScopedEnv all, address, lang;
};
} // namespace

TEST(CountryTest, LookUpsByPositionCodeAndName)
{
    DebugResetForTests();
    EXPECT_EQ(222, CountryGetNumCountries());
    const struct
    {
        // Names are compared letter for letter with the table, including the spelling
        // "Palestineian". GB stands for England, while Northern Ireland, Scotland and Wales have
        // the codes G2, G3 and G4.
        int position;
        const char* code;
        const char* name;
    } cases[] = {{0, "AF", "Afghanistan"},
                 {28, "BR", "Brazil"},
                 {60, "GB", "England"},
                 {71, "DE", "Germany"},
                 {141, "AN", "Netherlands Antilles"},
                 {142, "NC", "New Caledonia"},
                 {147, "G2", "Northern Ireland"},
                 {152, "PS", "Palestineian Territory, Occupied"},
                 {173, "G3", "Scotland"},
                 {217, "G4", "Wales"},
                 {221, "ZW", "Zimbabwe"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.position);
        EXPECT_STREQ(c.code, CountryGetCountryCodeFromNum(c.position));
        EXPECT_STREQ(c.name, CountryGetCountryNameFromNum(c.position));
        EXPECT_EQ(c.position, CountryGetCountryNumFromCode(c.code, 0));
        EXPECT_EQ(c.position, CountryGetCountryNumFromName(c.name));
        EXPECT_STREQ(c.name, CountryGetCountryNameFromCode(c.code));
    }
    // The United Kingdom as a whole only through "UK".
    EXPECT_EQ(223, CountryGetCountryNumFromCode("UK", 0));
    // The second argument decides what "UK" means: with 0 it gives 223, a number beyond the
    // table's last position 221, and with 1 it gives England's position 60. The look-ups that
    // return a name also answer with England.
    EXPECT_EQ(60, CountryGetCountryNumFromCode("UK", 1));
    EXPECT_STREQ("England", CountryGetCountryNameFromCode("UK"));
    EXPECT_EQ(60, CountryGetCountryNumFromName("United Kingdom"));
    EXPECT_EQ(0, EngLogErrorCount());

    // 222 is the first position past the end. 223 is what the code look-up gives for "UK", yet it
    // has no name or code of its own here, so callers must not pass it on to these functions.
    for (int position : {222, 223, -1, 1000})
    {
        EXPECT_STREQ("(Unknown Country)", CountryGetCountryNameFromNum(position));
        EXPECT_STREQ("??", CountryGetCountryCodeFromNum(position));
    }
    // Codes are matched with regard to case: "GB" is found and "gb" is not.
    EXPECT_EQ(-1, CountryGetCountryNumFromCode("gb", 0));
    EXPECT_TRUE(EngLogHasError("Code [gb] not found."));
    EXPECT_STREQ("(Unknown Country)", CountryGetCountryNameFromCode("XX"));
    EXPECT_TRUE(EngLogHasError("Code [XX] not found."));
    EXPECT_EQ(-1, CountryGetCountryNumFromName("Atlantis"));
    EXPECT_TRUE(EngLogHasError("Name [Atlantis] not found."));
    // Cleared so that the count below covers just the three look-ups with an empty or null
    // argument, each of which logs one error.
    DebugResetForTests();
    EXPECT_EQ(-1, CountryGetCountryNumFromCode("", 0));
    EXPECT_EQ(-1, CountryGetCountryNumFromName(nullptr));
    EXPECT_STREQ("(Unknown Country)", CountryGetCountryNameFromCode(nullptr));
    EXPECT_EQ(3, EngLogErrorCount()) << EngLogErrorRecords();
}

TEST(CountryTest, TheOwnCountryComesFromTheLocaleInstalledOrNot)
{
    const struct
    {
        const char* locale;
        int position;
        const char* code;
    } cases[] = {{"en_GB.UTF-8", 60, "GB"}, {"de_DE", 71, "DE"}, {"pt_BR.UTF-8", 28, "BR"}, {"fr_FR@euro", 67, "FR"},
                 {"C", -1, "??"},           {"POSIX", -1, "??"}, {"C.UTF-8", -1, "??"},     {"xx_QQ.UTF-8", -1, "??"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.locale);
        DebugResetForTests();
        LocaleEnv env(c.locale);
        EXPECT_EQ(c.position, CountryGetLocalCountryPos());
        EXPECT_STREQ(c.code, CountryGetLocalCountryCode());
        // Compares two truth values, so it fails both when a missing country is not logged and
        // when a found one logs the error.
        EXPECT_EQ(c.position < 0, EngLogHasError("Could not get local country pos"));
    }
    // The address locale's own variable counts when LC_ALL is not set.
    ScopedEnv all("LC_ALL", nullptr), address("LC_ADDRESS", "de_DE.UTF-8"), lang("LANG", "pt_BR.UTF-8");
    // LC_ADDRESS gives Germany, 71; had LANG been taken first the answer would be Brazil, 28.
    EXPECT_EQ(71, CountryGetLocalCountryPos());
}

TEST(CountryTest, FlagCellsAndPlaces)
{
    // The sheet has 16 cells a row, each 1/16 = 0.0625 wide and high. Position 67 is column 67 %
    // 16 = 3 and row 67 / 16 = 4, so it starts at 0.1875, 0.25. Position 223 is column 15 and row
    // 13, which ends at the right border, 1.
    const struct
    {
        int position;
        float left, top, right, bottom;
    } cells[] = {{0, 0, 0, 0.0625f, 0.0625f},
                 {67, 0.1875f, 0.25f, 0.25f, 0.3125f},
                 {142, 0.1875f, 0.25f, 0.25f, 0.3125f}, // New Caledonia shows France's flag
                 {223, 0.9375f, 0.8125f, 1, 0.875f}};
    for (const auto& c : cells)
    {
        SCOPED_TRACE(c.position);
        _Dimension d;
        ASSERT_TRUE(CountryGetFlagTextureCoordinates(c.position, &d));
        EXPECT_FLOAT_EQ(c.left, d.x);
        EXPECT_FLOAT_EQ(c.top, d.y);
        // For texture coordinates w and h hold the right and bottom edges, not a width and height.
        EXPECT_FLOAT_EQ(c.right, d.w);
        EXPECT_FLOAT_EQ(c.bottom, d.h);
    }
    _Dimension d;
    // 222 is refused although 223 is accepted: the numbers with a flag are 0 to 221 and then 223.
    EXPECT_FALSE(CountryGetFlagTextureCoordinates(222, &d));
    EXPECT_FALSE(CountryGetFlagTextureCoordinates(-1, &d));
    const _Dimension area = {0, 0, 20, 10};
    EXPECT_FALSE(CountryDrawFlag(222, &area));
    EXPECT_FALSE(CountryDrawFlag(-1, &area));

    const _Dimension button = {210, 275, 220, 35};
    _Dimension flag;
    // The flag's right edge, 400 + 25 = 425, stays 5 inside the button's edge at 430. Its height
    // is 4 less than the button's 35, and its top lies 2.5 below the button's top.
    CountryGetFlagAreaOnRightSideOfButton(&button, &flag);
    EXPECT_FLOAT_EQ(400, flag.x);
    EXPECT_FLOAT_EQ(277.5f, flag.y);
    EXPECT_FLOAT_EQ(25, flag.w);
    EXPECT_FLOAT_EQ(31, flag.h);

    DebugResetForTests();
    CountryDrawFlagOnRightSideOfButton(-1, &button);
    EXPECT_TRUE(EngLogHasError("ERROR: CountryDrawFlagOnRightSideOfButton: Invalid cnum -1."));
    CountryDrawFlagOnRightSideOfButton(0, nullptr);
    EXPECT_TRUE(EngLogHasError("No dimension."));
}

TEST(CountryTest, TheSheetIsNamedByTheSetUpAndAMissingOneIsReported)
{
    DebugResetForTests();
    // The first argument chooses the sheet: 0 for 512, 1 for 1024, and -1 puts the module back to
    // not being set up.
    CountrySetup(0, 0, nullptr, nullptr, 0, 0);
    EXPECT_STREQ("Data\\Common\\CountryFlags512.png", CountryGetFlagsFilename());
    CountrySetup(1, 0, nullptr, nullptr, 0, 0);
    EXPECT_STREQ("Data\\Common\\CountryFlags1024.png", CountryGetFlagsFilename());
    // Before any set-up the small sheet is taken, and the lapse is logged.
    CountrySetup(-1, 0, nullptr, nullptr, 0, 0);
    EXPECT_STREQ("Data\\Common\\CountryFlags512.png", CountryGetFlagsFilename());
    EXPECT_EQ(1, EngLogErrorCount());
    // The second query gives the same name without another error, so the lapse is logged once and
    // not at each call. The count of 1 also shows that the two proper set-ups logged nothing.
    EXPECT_STREQ("Data\\Common\\CountryFlags512.png", CountryGetFlagsFilename());
    EXPECT_EQ(1, EngLogErrorCount());
}

namespace
{
int g_continued = 0;
void Continued(void* context)
{
    // Adding the number behind the context shows that the pointer given with the callback comes
    // back; with a step of 1 the total is the number of calls.
    g_continued += *(int*)context;
}

// Drives the real country controller on a real MWin root and screen store. Nothing is on the
// desktop until a test calls Start, so that a test can set the locale and the offsets first.
class CountryScreenTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        eng_screen_width = 640;
        eng_screen_height = 480;
        mwin = new MWin(&host);
        mwin->Startup();
        screens = new MWinScreens(mwin, 0);
        country = new CountryCC(screens);
        CountrySetup(0, 0, nullptr, nullptr, 0, 0);
        // The chosen code is a writable buffer shared by the whole module, so a choice made in one
        // test would otherwise still be there in the next.
        CountryGetChosenCode()[0] = 0;
        g_continued = 0;
    }
    void TearDown() override
    {
        // Deleted in the reverse order of making, since the controller was given the screens and
        // the screens were given the root.
        delete country;
        delete screens;
        delete mwin;
        // The set-up values outlive the fixture, so offsets used by one test are taken back here.
        CountrySetup(0, 0, nullptr, nullptr, 0, 0);
        DebugResetForTests();
    }
    // Builds and starts the screen as the registry would.
    MWinButton* Start()
    {
        // A second Start must take the old collection off the desktop before the same name is
        // built again. The controller's pointers still lead to the removed buttons, so they are
        // cleared before CreateCollection fills them.
        if (mwin->GetDesktop()->HasCollection("Country")) mwin->GetDesktop()->RemoveCollection("Country");
        country->ClearPointers();
        EXPECT_EQ(1, country->CreateCollection(mwin));
        country->StartingCB(nullptr);
        return country->GetCountryList();
    }
    // Usable only after Start, since the buttons do not exist before it.
    float Y(int member) { return country->GetButton(member)->GetAreaP()->y; }
    float H(int member) { return country->GetButton(member)->GetAreaP()->h; }

    // A root that has a program, which the screen never asks for.
    struct Host : MWinHost
    {
    } host;
    MWin* mwin = nullptr;
    MWinScreens* screens = nullptr;
    CountryCC* country = nullptr;
};
} // namespace

TEST_F(CountryScreenTest, TheListHoldsEveryCountryWithTheOwnOneSelected)
{
    // Has to come before Start, because the own country is looked up when the screen starts.
    LocaleEnv env("de_DE.UTF-8");
    MWinButton* list = Start();
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(222, list->PanelGetNumEntries());
    EXPECT_STREQ("Afghanistan", list->PanelGetEntryString(0));
    EXPECT_STREQ("Zimbabwe", list->PanelGetEntryString(221));
    EXPECT_EQ(71, list->PanelGetPos());
    int first = -1, end = -1;
    ASSERT_TRUE(list->PanelGetDisplayedRange(&first, &end));
    // The range is half open: first is on view, end is one past the last visible row. The selected
    // row 71 has to be scrolled into view, not just selected.
    EXPECT_TRUE(first <= 71 && 71 < end) << first << "-" << end;
    EXPECT_FALSE(country->GetButton(COUNTRY_NOTE)->IsShown());
}

TEST_F(CountryScreenTest, ContinueTakesTheRowAndRefusesNoSelection)
{
    // This locale names no country, so the list starts with no row selected.
    LocaleEnv env("C");
    MWinButton* list = Start();
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(-1, list->PanelGetPos());
    _MWinButtonCallbackInfo info;
    memset(&info, 0, sizeof(info));
    // Returns 1 because the click was handled, although it only raised a popup and chose nothing.
    EXPECT_EQ(1, country->ButtonsCallback(country->GetButton(COUNTRY_CONTINUE), &info));
    EXPECT_TRUE(mwin->IsPopupOn());
    EXPECT_STREQ("", CountryGetChosenCode());

    int step = 1;
    // The callback keeps the address of a local, so step has to live until the last click below.
    CountrySetContinueCallback(Continued, &step);
    list->PanelSetPos(0, 0, 0);
    // A click that only moves the selection is handled without going on.
    info.panel_event = 0;
    EXPECT_EQ(1, country->ButtonsCallback(list, &info));
    EXPECT_EQ(0, g_continued);
    // A panel_event of 1 on the list does the same as Continue: it stores the row's code and runs
    // the callback.
    info.panel_event = 1;
    EXPECT_EQ(1, country->ButtonsCallback(list, &info));
    EXPECT_EQ(1, g_continued);
    EXPECT_STREQ("AF", CountryGetChosenCode());
    // The title has no action, so the click is reported as not handled.
    EXPECT_EQ(0, country->ButtonsCallback(country->GetButton(COUNTRY_TITLE), &info));
}

TEST_F(CountryScreenTest, TheSetUpOffsetsMoveTheRowsOnceFromTheirPlaces)
{
    LocaleEnv env("C");
    CountrySetup(0, 0, nullptr, nullptr, 10, 5);
    // The second visit must give the same places. Offsets added to rows that had already moved
    // would put the title at 38 instead of 28.
    for (int visit = 0; visit < 2; visit++)
    {
        SCOPED_TRACE(visit);
        ASSERT_NE(nullptr, Start());
        EXPECT_FLOAT_EQ(18 + 10, Y(COUNTRY_TITLE));
        EXPECT_FLOAT_EQ(50 + 10, Y(COUNTRY_COUNTRY));
        // The list gives up both offsets: its top moves down 10 to 60 and its bottom moves up 5
        // from 373 to 368, which leaves a height of 308.
        EXPECT_FLOAT_EQ(323 - 15, H(COUNTRY_COUNTRY));
        EXPECT_FLOAT_EQ(380 - 5, Y(COUNTRY_NOTE));
        EXPECT_FLOAT_EQ(425 - 5, Y(COUNTRY_CONTINUE));
    }
}

TEST(CountryFlagsSheetsTest, EveryCountryHasItsCellAndTheUnusedOnesAreClear)
{
    for (const char* name : {"Data/Common/CountryFlags512.png", "Data/Common/CountryFlags1024.png"})
    {
        SCOPED_TRACE(name);
        unsigned char* data = nullptr;
        unsigned width = 0, height = 0;
        // The path is relative, so the test has to run from the folder that holds Data. lodepng
        // returns 0 for success.
        ASSERT_EQ(0u, lodepng_decode32_file(&data, &width, &height, name));
        // Copied into a vector so that lodepng's buffer can be freed before any check.
        std::vector<unsigned char> pixels(data, data + (size_t)width * height * 4);
        free(data);
        EXPECT_EQ(width, height);
        // Clearing the lowest set bit leaves zero only when there was no other bit, as in 512 &
        // 511.
        EXPECT_EQ(0u, width & (width - 1)) << "a power of two";
        const unsigned cell = width / 16;
        // Counts the pixels of cell n whose alpha is above 128. A cell is 32 pixels wide on a 512
        // sheet and 64 on a 1024 one.
        auto opaque = [&](int n)
        {
            int count = 0;
            for (unsigned y = (n / 16) * cell; y < (n / 16 + 1) * cell; y++)
                for (unsigned x = (n % 16) * cell; x < (n % 16 + 1) * cell; x++)
                    count += pixels[((size_t)y * width + x) * 4 + 3] > 128;
            return count;
        };
        for (int n = 0; n < 256; n++)
        {
            SCOPED_TRACE(n);
            // The cells in use are the 222 table positions and 223, the number that the code "UK"
            // gives. 222 itself and 224 to 255 must have no opaque pixel.
            const bool used = n < 222 || n == 223;
            if (used)
                EXPECT_GT(opaque(n), (int)(cell * cell * 9 / 10)) << "the flag fills its cell";
            else
                EXPECT_EQ(0, opaque(n));
        }
    }
}
