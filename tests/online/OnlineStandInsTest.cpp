/*
 * Checks that challenges built without a game report success from loading and saving but touch no
 * file: an existing file keeps its text, and a save into a folder that does not exist still
 * returns true and creates nothing.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "Challenges.h"

TEST(OnlineStandInsTest, ChallengesLeaveThePlayersFileAsItIs)
{
    std::string path = "/tmp/cribbage-challenges-" + std::to_string(getpid()) + ".cha";
    std::ofstream(path) << "kept";
    {
        Challenges challenges(nullptr);
        EXPECT_TRUE(challenges.LoadFromFile(path.c_str()));
        EXPECT_TRUE(challenges.SaveToFile(path.c_str()));
        challenges.FreeLists();
        EXPECT_TRUE(challenges.SaveToFile("/tmp/cribbage-no-such-folder/x.cha"));
    }
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    EXPECT_EQ(text.str(), "kept");
    std::remove(path.c_str());
    EXPECT_FALSE(std::ifstream("/tmp/cribbage-no-such-folder/x.cha").good());
}
