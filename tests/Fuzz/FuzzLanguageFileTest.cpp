/*
 * Runs mutated language files through loading, text lookup, argument filling and release. Each
 * mutant goes through two setups in turn, and the mutant counts as loaded when either of them
 * accepts it. The loaded texts sit behind free functions without a handle, so one setup has to be
 * released before the next is started.
 */
#include <cstring>

#include "EngLanguages.h"
#include "EngMemory.h"
#include "FuzzCampaign.h"
#include "FuzzScratch.h"
#include "ImageFixtures.h"

// Each mutant is a translation beside a sound English file (so the start-up
// check of the translation runs over it) and, in a second folder, the English
// file itself; the loaded texts are then looked up and filled in.
TEST(Fuzz, LanguageFiles)
{
    FuzzScratch scratch;
    std::string both = scratch.Path("Both"), alone = scratch.Path("Alone");
    ASSERT_EQ(0, system(("mkdir -p '" + both + "' '" + alone + "'").c_str()));
    const std::string english =
        "Language=English\r\nFlagCountryCode=GB\r\nHello=Hello#again\r\nScore=%1 scored %2\r\nSay=%1, %2 and %3\r\n"
        "Lines=one\\ntwo\r\nHash=a##b#c\r\n";
    // Written once and not touched by the campaign: in this folder only French.txt is replaced, so
    // the English side of the comparison stays sound.
    ASSERT_TRUE(WriteBytes(both + "/English.txt", FuzzText(english)));
    // The first seed swaps the arguments of Score, lacks Say, Lines and Hash, and adds a token the
    // English file does not have. Its literal is split after \xA7 because the "a" that follows is
    // a hex digit and would join the escape.
    std::vector<FuzzBytes> seeds = {
        FuzzText("\xEF\xBB\xBFLanguage=Fran\xC3\xA7"
                 "ais\nFlagCountryCode=FR\nHello=All\xC3\xB4#^encore\n"
                 "Score=%2 pour %1\nExtra=x\n"),
        FuzzText(english),
        FuzzText("Language=X\nFlagCountryCode=XX\n;comment\n[section]\n=no token\nSay=###\nHash=#\n"),
    };
    RunFuzzCampaign("language files", seeds, 300, 4096,
                    [&](const FuzzBytes& input)
                    {
                        bool loaded = false;
                        const struct
                        {
                            std::string folder, file, preferred;
                            char only_english;
                        } setups[] = {{both, "/French.txt", "French", 0}, {alone, "/English.txt", "English", 1}};
                        for (const auto& setup : setups)
                        {
                            if (!WriteBytes(setup.folder + setup.file, input)) continue;
                            // The second call is reached only when the first succeeds, and the
                            // lookups below run only when both do.
                            if (EngLanguagesInit(setup.folder.c_str(), setup.preferred.c_str(), setup.only_english) &&
                                EngLanguagesInitFinished())
                            {
                                loaded = true;
                                char buffer[64];
                                for (const char* token : {"Hello", "Score", "Lines", "Hash", "Missing", "Language"})
                                {
                                    (void)strlen(EngLanguagesGetString(token, 1));
                                    EngLanguagesSetStringFromTokenWith2Args(token, "Ann", "121", buffer,
                                                                            sizeof(buffer));
                                }
                                char* said = EngLanguagesAllocAndSetStringFromTokenWith3Args("Say", "a", "b", "c");
                                // The filled-in text belongs to the caller, who frees it here; a
                                // null result is accepted.
                                if (said) EngFree(said, 0, nullptr);
                            }
                            // Also runs after a refused load, so nothing half loaded is carried
                            // into the next setup or mutant.
                            EngLanguagesReleaseAll();
                        }
                        return loaded;
                    });
}
