// The pictures' texture-file override: the item files of the player-screen
// modules, the program's own replacements behind them, and the shell's
// picture descriptions loading their textures through it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngWindow.h"
#include "EngPicture.h"
#include "EngProgram.h"
#include "EngTexture.h"
#include "Modules.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramWindow.h"
#include "UsersControl.h"

namespace
{
// Looks texture names up in the modules' override, first directly and then through pictures that
// load their files. The lookup goes to the item files first and to a further callback for names
// the items do not answer. Settings, callbacks and the message log outlive a test, so the fixture
// clears them on both sides of each one. Setup is a separate step, which lets a test call the
// override before the modules are ready.
class ModulesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        ModulesShutdown();
    }
    void TearDown() override
    {
        // The picture code's callback is cleared by itself, before the modules it may lead into
        // are shut down, so that a later test's pictures start without one.
        EngPictureSetTextureFileOverwriteCB(nullptr);
        ModulesShutdown();
        DebugResetForTests();
    }
    static void SetupModules()
    {
        _ModulesSettings settings{};
        ASSERT_TRUE(ModulesSetup(&settings, Program_GetModulesItemFilenameCB));
    }
};

char g_further_calls = 0;
// Stands in for a program's own callback. It knows one name, leaves the buffer alone for others,
// and counts its calls so that a test can tell which lookups got past the items.
char Further(const char*, const char* texture_file, char* out, int size)
{
    g_further_calls++;
    if (strcmp(texture_file, "Extra.png") != 0) return 0;
    EngSafeStrcpy(out, "extra.dat", size);
    return 1;
}
} // namespace

TEST_F(ModulesTest, NamesMapToTheirItemFilesExactly)
{
    char out[64];
    // Before setup the lookup returns 0 and logs an error instead of failing silently.
    EXPECT_EQ(0, ModulesEngPictureTextureFileOverwriteCB("p", "MenuBg.jpg", out, sizeof(out)));
    EXPECT_TRUE(EngLogHasError("CBs not setup"));

    SetupModules();
    const struct
    {
        // The last rows pin down exact matching: a change of case or one trailing space is enough
        // to lose the replacement.
        const char* name;
        const char* file; // null: no replacement
    } cases[] = {{"BrindlewoodRing.png", "Data\\Main\\0142.dat"},
                 {"BwText.png", "Data\\Main\\0143.dat"},
                 {"TexEffects1.png", "Data\\Main\\0144.dat"},
                 {"MenuBg.jpg", "Data\\Main\\0147.dat"},
                 {"menubg.jpg", nullptr},
                 {"MenuBg.jpg ", nullptr},
                 {"Misc.png", nullptr}};
    for (const auto& c : cases)
    {
        // Clearing the log for each name ties the error found below to that name. It also means
        // that after the loop only the last row's messages remain, and the checks that follow need
        // them, so Misc.png has to stay last.
        DebugResetForTests();
        // The marker text shows that a refused name leaves the caller's buffer unwritten.
        strcpy(out, "kept");
        EXPECT_EQ(c.file ? 1 : 0, ModulesEngPictureTextureFileOverwriteCB("p", c.name, out, sizeof(out))) << c.name;
        EXPECT_STREQ(c.file ? c.file : "kept", out) << c.name;
        if (!c.file)
        {
            EXPECT_TRUE(EngLogHasError(std::string("Unexpected file <") + c.name + ">")) << c.name;
        }
    }
    // An item without a file is no replacement, and says so.
    EXPECT_TRUE(EngLogHasError("Unexpected item 13"));
    EXPECT_TRUE(EngLogHasError("No file for <Misc.png> (item 13)"));

    // The buffer's size counts the terminator.
    char exact[sizeof("Data\\Main\\0147.dat")];
    // The path has 18 characters, so this buffer of 19 bytes just holds it with its terminator.
    EXPECT_EQ(1, ModulesEngPictureTextureFileOverwriteCB("p", "MenuBg.jpg", exact, sizeof(exact)));
    EXPECT_STREQ("Data\\Main\\0147.dat", exact);
    char short_one[sizeof(exact) - 1];
    // With 18 bytes only 17 characters fit, so the final "t" is dropped. The call still returns 1:
    // the result tells that a replacement exists, not that the whole path fitted.
    EXPECT_EQ(1, ModulesEngPictureTextureFileOverwriteCB("p", "MenuBg.jpg", short_one, sizeof(short_one)));
    EXPECT_STREQ("Data\\Main\\0147.da", short_one);
}

TEST_F(ModulesTest, TheFurtherCallbackAnswersWhatTheItemsDoNot)
{
    SetupModules();
    char out[64];
    g_further_calls = 0;
    ModulesSetEngPictureTextureFileOverwriteCB(Further);
    EXPECT_EQ(1, ModulesEngPictureTextureFileOverwriteCB("p", "Extra.png", out, sizeof(out)));
    EXPECT_STREQ("extra.dat", out);
    EXPECT_EQ(1, ModulesEngPictureTextureFileOverwriteCB("p", "MenuBg.jpg", out, sizeof(out)));
    // Two lookups but one call: Extra.png went on to the callback, while MenuBg.jpg was answered
    // by the items.
    EXPECT_EQ(1, g_further_calls);
    // Installing again without one keeps it.
    ModulesSetEngPictureTextureFileOverwriteCB(nullptr);
    EXPECT_EQ(1, ModulesEngPictureTextureFileOverwriteCB("p", "Extra.png", out, sizeof(out)));
    // The program's own: the title lettering and the card fan.
    ModulesSetEngPictureTextureFileOverwriteCB(Program_SetEngPictureTextureFileOverwriteCB);
    EXPECT_EQ(1, ModulesEngPictureTextureFileOverwriteCB("p", "MainCribText.png", out, sizeof(out)));
    EXPECT_STREQ("Data\\Main\\0171.dat", out);
    // The program's callback took the place of the earlier one instead of joining it, so Extra.png
    // is unknown again.
    EXPECT_EQ(0, ModulesEngPictureTextureFileOverwriteCB("p", "Extra.png", out, sizeof(out)));
}

// The shell's descriptions on the null back-end: each loads and creates its
// textures through the override.
TEST_F(ModulesTest, TheShellsPicturesLoadTheirTexturesThroughTheOverride)
{
    EngMainResetForTests();
    PlatRenderSetKind(PLAT_RENDER_NULL);
    // Pictures need a device to create their textures on, so a window is made first, with the null
    // renderer chosen before it.
    EngProgram* program = new EngProgram();
    _EngCreateWindowParms parms = WindowedParms(640, 480);
    ASSERT_EQ(1, program->CreateMainWindowAndDevice("Pictures", "TestClass", &parms));

    SetupModules();
    ModulesSetEngPictureTextureFileOverwriteCB(Program_SetEngPictureTextureFileOverwriteCB);
    const struct
    {
        // The last description has no textures; it checks that creating graphics also succeeds
        // with nothing to load.
        const char* file;
        int textures;
    } pictures[] = {{"0148.dat", 1}, {"0170.dat", 1}, {"0172.dat", 1}, {"0141.dat", 0}};
    for (const auto& p : pictures)
    {
        EngPicture picture;
        ASSERT_EQ(1, picture.LoadFromFile("Data\\Main", p.file, 0)) << p.file << EngLogErrorRecords();
        ASSERT_EQ(p.textures, picture.GetNumTextures()) << p.file;
        EXPECT_EQ(1, picture.CreateGraphics()) << p.file << EngLogErrorRecords();
        if (p.textures)
        {
            ASSERT_NE(nullptr, picture.GetTexture(0)->texture) << p.file;
            EXPECT_TRUE(picture.GetTexture(0)->texture->IsCreated()) << p.file;
        }
        picture.Destroy();
    }
    // Counts errors over the whole loop, so one that was logged while the calls still returned 1
    // fails the test too.
    EXPECT_EQ(0, EngLogErrorCount()) << EngLogErrorRecords();
    delete program;
    EngMainResetForTests();
}
