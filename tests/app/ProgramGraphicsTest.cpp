/*
 * Calls the program's font and data file callbacks directly, with no Program object or window.
 * Each test clears the log first and then checks results together with logged errors, since some
 * refusals are silent and others must leave a message.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "EngDebug.h"
#include "EngFont.h"
#include "EngLogProbe.h"
#include "Program.h"

TEST(ProgramGraphicsTest, OnlyTheMainFontCanBeBuilt)
{
    DebugResetForTests();
    EngFont font;
    // A missing font object, an empty name and a null name each return 0 without a log entry. Font
    // number 1 also returns 0, but is logged.
    EXPECT_EQ(CribbageMWinCreateFontApart_Temp(0, "Data\\Main\\0100.dat", nullptr), 0);
    EXPECT_EQ(CribbageMWinCreateFontApart_Temp(0, "", &font), 0);
    EXPECT_EQ(CribbageMWinCreateFontApart_Temp(0, nullptr, &font), 0);
    EXPECT_EQ(EngLogErrorCount(), 0);
    EXPECT_EQ(CribbageMWinCreateFontApart_Temp(1, "Data\\Main\\0100.dat", &font), 0);
    EXPECT_TRUE(EngLogHasError("Bad font number 1"));
    EXPECT_FALSE(font.IsCreated());
}

TEST(ProgramGraphicsTest, ModuleItemsAndPictureOverridesNameTheirDataFiles)
{
    DebugResetForTests();
    struct
    {
        int item;
        const char* file;
    } items[] = {{1, "Data\\Main\\0170.dat"},
                 {9, "Data\\Main\\0141.dat"},
                 {10, "Data\\Main\\0142.dat"},
                 {11, "Data\\Main\\0143.dat"},
                 {12, "Data\\Main\\0144.dat"},
                 {14, "Data\\Main\\0147.dat"},
                 {13, ""},
                 {0, ""}};
    // Items without a file give an empty string and not null, so the result can be compared
    // directly.
    for (const auto& c : items)
        EXPECT_STREQ(Program_GetModulesItemFilenameCB(c.item), c.file) << c.item;
    EXPECT_TRUE(EngLogHasError("Unexpected item 13"));

    char out[32];
    EXPECT_EQ(Program_SetEngPictureTextureFileOverwriteCB("x.json", "MainCribText.png", out, sizeof(out)), 1);
    EXPECT_STREQ(out, "Data\\Main\\0171.dat");
    EXPECT_EQ(Program_SetEngPictureTextureFileOverwriteCB("x.json", "CardHandNew.png", out, sizeof(out)), 1);
    EXPECT_STREQ(out, "Data\\Main\\0173.dat");
    char small[8];
    EXPECT_EQ(Program_SetEngPictureTextureFileOverwriteCB("x.json", "CardHandNew.png", small, sizeof(small)), 1);
    // Eight bytes hold seven characters and the terminator, so the name is cut after "Data\Ma" and
    // the call still returns 1.
    EXPECT_STREQ(small, "Data\\Ma");
    // An unknown picture must leave the caller's buffer untouched, which the marker text shows.
    strcpy(out, "kept");
    EXPECT_EQ(Program_SetEngPictureTextureFileOverwriteCB("x.json", "Misc.png", out, sizeof(out)), 0);
    EXPECT_STREQ(out, "kept");
    EXPECT_TRUE(EngLogHasError("Unexpected file <Misc.png>"));
}
