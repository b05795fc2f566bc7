/*
 * Writes each mutant to one scratch file and reads it twice through the same TextFile object,
 * closing it between the passes. Both passes must finish with TEXTFILE_EOF and not with another
 * error.
 */
#include "FuzzCampaign.h"
#include "FuzzScratch.h"
#include "ImageFixtures.h"
#include "TextFile.h"

// Each mutant is read as a file, line by line with the encoding found from its
// mark and character by character as 8-bit text.
TEST(Fuzz, TextFiles)
{
    FuzzScratch scratch;
    std::string path = scratch.Path("Text.txt");
    // The later seeds end badly: the UTF-8 one on a lead byte without its follower, the FF FE one
    // on half a unit after a whole surrogate pair, and the FE FF one on a high surrogate alone.
    std::vector<FuzzBytes> seeds = {
        FuzzText("Language=English\r\nFlagCountryCode=GB\r\nHello=Hi#there\n"),
        FuzzText("\xEF\xBB\xBF"
                 "caf\xC3\xA9\r\n\xE2\x82\xAC\n\xF0\x9F\x98\x80 \xC3"),
        FuzzBytes({0xFF, 0xFE, 'a', 0, '\r', 0, '\n', 0, 0x3D, 0xD8, 0x00, 0xDE, 'b'}),
        FuzzBytes({0xFE, 0xFF, 0, 'A', 0x20, 0xAC, 0, '\n', 0xD8, 0x3D}),
    };
    RunFuzzCampaign("text files", seeds, 1200, 4096,
                    [&path](const FuzzBytes& input)
                    {
                        if (!WriteBytes(path, input)) return false;
                        TextFile file;
                        if (file.Open(path.c_str(), TEXTFILE_MODE_READ, TEXTFILE_ENCODING_DETECT, 64) != TEXTFILE_OK)
                            return false;
                        char* line = nullptr;
                        bool used = false;
                        int result;
                        int lines = 0;
                        // The same line pointer goes into every call, so it is freed once, after
                        // the loop.
                        while ((result = file.ReadLine(&used, &line)) == TEXTFILE_OK)
                            lines++;
                        EXPECT_EQ(result, TEXTFILE_EOF);
                        GrowableBufferFree(line);
                        EXPECT_EQ(file.Close(), TEXTFILE_OK);
                        if (file.Open(path.c_str(), TEXTFILE_MODE_READ, TEXTFILE_ENCODING_ANSI, 7) != TEXTFILE_OK)
                            return false;
                        int character;
                        // Any negative result ends the loop, and no carriage return may come out
                        // before it.
                        while ((character = file.GetReader()->ReadChar()) >= 0)
                            EXPECT_NE(character, '\r');
                        EXPECT_EQ(character, TEXTFILE_EOF);
                        // A file that gave no line in the first pass returns false, even though
                        // both passes ended properly.
                        return lines > 0;
                    });
}
