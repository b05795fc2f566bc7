// The avatar's picture: a photo made into a small PNG, the blend types'
// alpha modes, the frame drawn around an opaque picture and left off a
// cut-out, and an avatar kept in the old Avatars folder moving to Users.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Account.h"
#include "EngDebug.h"
#include "EngEncryption.h"
#include "EngLogProbe.h"
#include "EngMemory.h"
#include "ImageFixtures.h"
#include "PrefFolder.h"
#include "ScopedEnv.h"

namespace
{
// Runs the account module's avatar functions on pictures made in memory and, where a path is
// needed, on real files. SetUp makes a temporary folder for each test and points XDG_DATA_HOME at
// it before the preference folder is set up, so the order of those calls matters. Convert writes a
// picture there, passes it through the account's photo conversion and decodes the PNG that comes
// back. The frame test works directly on pixel buffers, and the last test lets an Account find its
// file by player name and extension.
class AccountAvatarTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        Account_SetupGlobals(1, 1, 0, 1, 2);
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/cribbage-avatar-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        // Held in a member so that the variable outlives SetUp and stays set for the whole test
        // body.
        data_env = std::make_unique<ScopedEnv>("XDG_DATA_HOME", home.c_str());
        PrefFolderResetForTests();
        PrefFolderSetup("Cribbage Test", 0, nullptr);
        ASSERT_TRUE(EngEncryptionInit("avatar-key"));
    }
    void TearDown() override
    {
        PrefFolderResetForTests();
        DebugResetForTests();
        EXPECT_EQ(system(("rm -rf '" + home + "'").c_str()), 0);
    }
    // The photo's PNG data decoded: its size and RGBA pixels.
    bool Convert(const std::string& name, const Bytes& file, unsigned* width, unsigned* height,
                 std::vector<unsigned char>* rgba, LodePNGColorType* type)
    {
        const std::string path = home + "/" + name;
        if (!WriteBytes(path, file)) return false;
        EngUInt32 size = 0;
        EngUInt8* png = Account_GetPngDataFromPhoto(path.c_str(), &size);
        if (!png) return false;
        // A freshly initialised state asks lodepng for 8-bit RGBA output, so the pixels take four
        // bytes each whatever colour type the PNG has. The stored type is read from info_png,
        // which must happen before the cleanup.
        LodePNGState state;
        lodepng_state_init(&state);
        unsigned char* pixels = nullptr;
        const unsigned error = lodepng_decode(&pixels, width, height, &state, png, size);
        *type = state.info_png.color.colortype;
        lodepng_state_cleanup(&state);
        // Two allocators are at work: the PNG data belongs to the engine and goes back through
        // EngFree, while lodepng's pixels are released with free.
        EngFree(png, 0, "test");
        if (error) return false;
        rgba->assign(pixels, pixels + (size_t)*width * *height * 4);
        free(pixels);
        return true;
    }
    std::string home;
    std::unique_ptr<ScopedEnv> data_env;
};

TEST_F(AccountAvatarTest, APhotoIsHalvedUntilItFitsAndKeepsItsAlphaOnlyWhenItHasOne)
{
    // Sides are halved together until both are at most 256: 1024x768 goes through 512x384 to
    // 256x192, and 300x100 needs one step. 256x256 already fits, and 40x30 is not enlarged.
    const struct
    {
        int w, h;
        unsigned out_w, out_h;
    } sizes[] = {{1024, 768, 256, 192}, {300, 100, 150, 50}, {256, 256, 256, 256}, {40, 30, 40, 30}};
    for (const auto& s : sizes)
    {
        unsigned w = 0, h = 0;
        std::vector<unsigned char> rgba;
        LodePNGColorType type;
        ASSERT_TRUE(Convert("photo.jpg", MakeJpeg(s.w, s.h, std::vector<uint32_t>((size_t)s.w * s.h, 0xFF3366CC)), &w,
                            &h, &rgba, &type))
            << s.w;
        EXPECT_EQ(w, s.out_w);
        EXPECT_EQ(h, s.out_h);
        bool opaque = true;
        for (size_t i = 3; i < rgba.size(); i += 4)
            opaque = opaque && rgba[i] == 255;
        EXPECT_TRUE(opaque) << "a JPEG has no alpha";
    }
    // Half transparent PNG: the alpha survives the halving.
    std::vector<uint32_t> pixels(600 * 20);
    // i % 600 is the column, so the left half of each row is clear white and the right half
    // opaque. 600 is halved twice to 150, which takes the height from 20 to 5.
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = (i % 600) < 300 ? 0x00FFFFFF : 0xFF102030;
    unsigned w = 0, h = 0;
    std::vector<unsigned char> rgba;
    LodePNGColorType type;
    ASSERT_TRUE(Convert("cut.png", MakePng(600, 20, pixels), &w, &h, &rgba, &type));
    EXPECT_EQ(w, 150u);
    EXPECT_EQ(h, 5u);
    EXPECT_EQ(rgba[3], 0);
    // The last pixel of the first row: column 149, fourth byte.
    EXPECT_EQ(rgba[(149) * 4 + 3], 255);

    // Not a picture, or no extension: none.
    EngUInt32 size = 0;
    ASSERT_TRUE(WriteBytes(home + "/notes.png", Bytes{'h', 'i'}));
    EXPECT_EQ(Account_GetPngDataFromPhoto((home + "/notes.png").c_str(), &size), nullptr);
    // This file is never written; the missing extension alone is enough for the refusal and its
    // log line.
    EXPECT_EQ(Account_GetPngDataFromPhoto((home + "/photo").c_str(), &size), nullptr);
    EXPECT_TRUE(EngLogHasError("No extension in file."));
}

TEST_F(AccountAvatarTest, EachBlendTypeHasItsAlphaMode)
{
    // Blend type 0 goes by the file: 9 for a PNG, 0 for the JPEG and the BMP. Types 1 to 6 give
    // the type plus 2 whatever the extension. The out-of-range 7 and -1 end with the same modes
    // that type 0 gives for those files.
    const struct
    {
        int blend;
        const char* path;
        int mode;
    } modes[] = {{0, "a.png", 9}, {0, "a.JPG", 0}, {0, "a.bmp", 0}, {1, "a.png", 3}, {2, "a.jpg", 4}, {3, "a.png", 5},
                 {4, "a.png", 6}, {5, "a.png", 7}, {6, "a.png", 8}, {7, "a.png", 9}, {-1, "a.jpg", 0}};
    for (const auto& m : modes)
        EXPECT_EQ(Account_GetAlphaModeForBlendType((EngInt8)m.blend, m.path), m.mode) << m.blend << " " << m.path;
    EXPECT_TRUE(EngLogHasError("Warning: Bad blend type 7."));
}

TEST_F(AccountAvatarTest, TheFrameFollowsThePicturesSizeAndOnlyAnOpaqueEdge)
{
    // The smaller sizes agree with the 256 row scaled and rounded down: for 100, 15 * 100 / 256 =
    // 5.86 gives 5, and for 50, 5 * 50 / 256 = 0.98 gives 0, so a small picture has no fading
    // edge.
    const struct
    {
        int size, ex, ey, bx, by;
    } frames[] = {{256, 5, 4, 15, 13}, {100, 1, 1, 5, 5}, {50, 0, 0, 2, 2}};
    for (const auto& f : frames)
    {
        int ex, ey, bx, by;
        Account_GetFrameSizes(f.size, f.size, &ex, &ey, &bx, &by);
        EXPECT_EQ(ex, f.ex) << f.size;
        EXPECT_EQ(ey, f.ey) << f.size;
        EXPECT_EQ(bx, f.bx) << f.size;
        EXPECT_EQ(by, f.by) << f.size;
    }
    // An opaque white picture: a black fading border, then the blue band.
    const int n = 256;
    std::vector<unsigned char> pixels((size_t)n * n * 4, 255);
    ASSERT_TRUE(Account_AddFrameToTexDataIfNeeded(4, pixels.data(), n, n));
    auto at = [&](int x, int y) { return &pixels[((size_t)y * n + x) * 4]; };
    EXPECT_EQ(at(0, 128)[3], 0); // the very edge is transparent
    EXPECT_EQ(at(0, 128)[0], 0);
    // Integer division makes 255 / 6 = 42, so the fifth pixel of the 5-pixel edge has alpha 4 * 42
    // = 168.
    EXPECT_EQ(at(4, 128)[3], 4 * (255 / 6));
    EXPECT_EQ(at(4, 128)[0] + at(4, 128)[1] + at(4, 128)[2], 0);
    const unsigned char* band = at(8, 128);
    EXPECT_EQ(band[3], 255);
    EXPECT_GT(band[2], band[0]); // bluish
    EXPECT_LT(band[2], 255);
    const unsigned char* middle = at(128, 128);
    // No byte can exceed 255, so the sum reaches 1020 only if all four are untouched.
    EXPECT_EQ(middle[0] + middle[1] + middle[2] + middle[3], 4 * 255);

    // Transparent side columns: a cut-out, left as it is.
    std::vector<unsigned char> cut((size_t)n * n * 4, 255);
    for (int y = 0; y < n; y++)
    {
        cut[((size_t)y * n) * 4 + 3] = 0;
        cut[((size_t)y * n + n - 1) * 4 + 3] = 63;
    }
    // The function edits the buffer in place, so a copy is needed to show that a refused picture
    // keeps every byte.
    const std::vector<unsigned char> before = cut;
    EXPECT_FALSE(Account_AddFrameToTexDataIfNeeded(4, cut.data(), n, n));
    EXPECT_EQ(cut, before);
    EXPECT_FALSE(Account_AddFrameToTexDataIfNeeded(3, cut.data(), n, n));
    EXPECT_TRUE(EngLogHasError("Bad nc 3."));
}

TEST_F(AccountAvatarTest, AnAvatarOnlyInTheOldFolderMovesToUsers)
{
    Account account(nullptr, "Cribbage");
    ASSERT_TRUE(account.SetupFromNetworkAccount(1, "Ben", nullptr, nullptr, "ben@example.org", "GB", 1));
    account.GetDetails()->AvatarExtension[0] = 0;
    strcpy(account.GetDetails()->AvatarExtension, "png");
    std::string avatars = PrefFolderGetSubFolder("Avatars", 1);
    std::string users = PrefFolderGetSubFolder("Users", 1);
    // The folder names may come with backslashes, which stat and the file writer would not take as
    // separators here.
    for (std::string* folder : {&avatars, &users})
        for (char& c : *folder)
            if (c == '\\') c = '/';
    ASSERT_TRUE(WriteBytes(avatars + "/Ben.png", MakePng(2, 2, std::vector<uint32_t>(4, 0xFF000000))));
    // The result is ignored on purpose: the file has to move even when loading fails afterwards.
    account.CreateGraphics(0); // without a device the picture itself cannot load
    struct stat st;
    EXPECT_EQ(stat((users + "/Ben.png").c_str(), &st), 0);
    EXPECT_NE(stat((avatars + "/Ben.png").c_str(), &st), 0);
    // Nothing to do without an avatar.
    account.GetDetails()->AvatarExtension[0] = 0;
    EXPECT_TRUE(account.CreateGraphics(0));
}
} // namespace
