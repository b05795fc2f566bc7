/*
 * Decodes mutated PNG, JPEG, BMP and TGA files from memory and checks both outcomes. A refused
 * mutant must leave the pixel pointer null, so that path returns with nothing to free. An accepted
 * one must have sides within the limits, has its pixels read through once and is then released
 * with PlatImageFree.
 */
#include <cstdlib>
#include <cstring>

#include "FuzzCampaign.h"
#include "FuzzScratch.h"
#include "ImageFixtures.h"
#include "PlatImage.h"

// Every picture kind from its own sound sample; a decoded picture keeps to the
// size limits and its pixels are all there (the sanitizer reads them).
TEST(Fuzz, ImageFiles)
{
    FuzzScratch scratch;
    std::vector<uint32_t> pixels(16 * 8);
    // The set top bit keeps the top byte at 0x80 or more, while the product varies the rest: pixel
    // 0 is 0x80000000 and pixel 1 is 0x809E3779.
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = 0x80000000u | (uint32_t)(i * 2654435761u >> 8);
    std::vector<uint8_t> indices(16 * 8);
    for (size_t i = 0; i < indices.size(); i++)
        indices[i] = (uint8_t)(i * 7 % 5);
    std::vector<FuzzBytes> seeds = {
        MakePng(16, 8, pixels),
        MakeJpeg(16, 8, pixels, 75),
        MakeBmp24(16, 8, pixels),
        MakeBmp8(4, 2, {0, 1, 2, 3, 3, 2, 1, 0}, {0xFF000000u, 0xFFFFFFFFu, 0xFFFF0000u, 0xFF00FF00u}),
        MakeTga(16, 8, pixels, 32),
        MakeTgaRle(16, 8, std::vector<uint32_t>(128, 0xFF112233u)),
    };
    RunFuzzCampaign("images", seeds, 6000, 8192,
                    [](const FuzzBytes& input)
                    {
                        // Exactly as long as the data, so a read past it is caught.
                        unsigned char* exact = (unsigned char*)malloc(input.empty() ? 1 : input.size());
                        // An empty input may have a null data(), which memcpy must not be given
                        // even for zero bytes.
                        if (!input.empty()) memcpy(exact, input.data(), input.size());
                        PlatImage image;
                        bool ok = PlatImageDecode(exact, input.size(), &image, nullptr, 0);
                        // Freed before the picture is examined, so pixels still pointing into the
                        // input would show up as a read after free.
                        free(exact);
                        if (!ok)
                        {
                            EXPECT_EQ(image.pixels, nullptr);
                            return false;
                        }
                        EXPECT_GE(image.width, 1);
                        EXPECT_GE(image.height, 1);
                        EXPECT_LE(image.width, PLAT_IMAGE_MAX_SIDE);
                        EXPECT_LE(image.height, PLAT_IMAGE_MAX_SIDE);
                        EngUInt32 mix = 0;
                        for (size_t i = 0; i < (size_t)image.width * (size_t)image.height; i++)
                            mix ^= image.pixels[i];
                        (void)mix;
                        PlatImageFree(&image);
                        return true;
                    });
}
