// The generated peg-board pictures have a hole wherever the game puts a peg.
#include <gtest/gtest.h>

#include <cstdlib>
#include <lodepng.h>
#include <vector>

#include "Cribbage.h"
#include "EngMain.h"
#include "Game.h"
#include "Program.h"

namespace
{
// Samples the two board pictures at the places where the game puts its pegs. Picture decodes a
// file to four bytes per pixel, and Brightness reads it at fractions of width and height, y down.
// For each game length the test sets LongGame before BoardSetupHoles, then takes each hole's
// position from BoardGetHole.
struct Picture
{
    std::vector<unsigned char> pixels;
    unsigned width = 0, height = 0;
    bool Load(const char* path)
    {
        unsigned char* data = nullptr;
        if (lodepng_decode32_file(&data, &width, &height, path) != 0) return false;
        pixels.assign(data, data + (size_t)width * height * 4);
        // lodepng allocates this buffer with malloc, so it is released here once the vector holds
        // its own copy.
        free(data);
        return true;
    }
    int Brightness(float fx, float fy) const
    {
        const unsigned x = (unsigned)(fx * (float)width), y = (unsigned)(fy * (float)height);
        // A point off the picture gives -1, not a dark 0, so callers can tell the two apart.
        if (x >= width || y >= height) return -1;
        const unsigned char* p = &pixels[((size_t)y * width + x) * 4];
        return p[0] + p[1] + p[2];
    }
};

TEST(CribbageBoardPictureTest, EveryHoleOfBothBoardPicturesIsDrilledWhereThePegsGo)
{
    EngMainResetForTests();
    {
        Program program;
        Game game(&program, nullptr, -1);
        Cribbage* cribbage = game.GetCribbage();
        for (int length = 1; length >= 0; length--)
        {
            Picture picture;
            ASSERT_TRUE(picture.Load(length ? "Data/Main/0167.dat" : "Data/Main/0168.dat"));
            EXPECT_EQ(picture.width, 256u);
            EXPECT_EQ(picture.height, 2048u);
            cribbage->GetGen()->LongGame = (EngInt8)length;
            cribbage->BoardSetupHoles();
            const int last = length ? 121 : 60;
            for (int side = 0; side < 2; side++)
                for (int hole = 0; hole <= last; hole++)
                {
                    float fx = 0, fy = 0;
                    cribbage->BoardGetHole(side, hole, &fx, &fy);
                    // Dark in the hole, the wood well lighter half a hole spacing to the side.
                    const int inside = picture.Brightness(fx, fy);
                    // Needed beside the next check: the -1 of a point off the picture would also
                    // pass as darker than 150.
                    EXPECT_GE(inside, 0);
                    EXPECT_LT(inside, 150) << length << " side " << side << " hole " << hole;
                    // On a picture 256 wide, 0.05 is about 13 pixels. Brightness sums three
                    // channels, so it runs from 0 to 765.
                    EXPECT_GT(picture.Brightness(fx + 0.05f, fy), inside + 150)
                        << length << " side " << side << " hole " << hole;
                }
        }
        // Between two holes of a track there is wood, not one long slot.
        Picture picture;
        ASSERT_TRUE(picture.Load("Data/Main/0167.dat"));
        EXPECT_GT(picture.Brightness(0.15f, 0.88f), 300);
    }
    EngMainResetForTests();
}
} // namespace
