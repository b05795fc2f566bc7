// Which names a player (or a network account) may have, and when the check
// reports the name as too long.
#include <gtest/gtest.h>

#include <string>

#include "UserClass.h"

namespace
{
struct NameCase
{
    const char* name;
    bool valid;
};

TEST(UserNameCheck, RulesInOrder)
{
    const NameCase cases[] = {
        {"Al", true},
        {"Ann.B", true},
        {"Jo-Ann Mary-Lou", true},
        {"a.b.c", true},
        {"\xC9mile", true}, // a Windows-1252 letter is no control character
        {" Al", false},
        {"\tAl", false},
        {"Al ", false},
        {"Al\t", false},
        {"A_l", false},
        {"Al?", false},
        {"A/l", false},
        {"A\\l", false},
        {"a.b.c.d", false},
        {"a-b-c-d", false},
        {"a b c d", false},
        {"Bw Monitor 2", false},
        {"BWMONITOR", false},
        {"myBrindlewood", false},
        {"UNSET", false},
        {"Unselected", false},
        {"x not Selected", false},
        {"ShiTake", false},
        {"A\x01l", false},
        {"A\x1Fl", false},
        {"A\x7Fl", false},
        {"", false},
    };
    for (const NameCase& c : cases)
    {
        char too_long = 7;
        EXPECT_EQ(UserIsNameValid(c.name, 20, &too_long), c.valid) << "<" << c.name << ">";
        EXPECT_EQ(too_long, 0) << "<" << c.name << ">";
    }
    EXPECT_FALSE(UserIsNameValid(nullptr, 20, nullptr));
}

TEST(UserNameCheck, OnlyTheLengthRuleSetsTooLong)
{
    char too_long = 7;
    EXPECT_TRUE(UserIsNameValid(std::string(19, 'a').c_str(), 20, &too_long));
    EXPECT_EQ(too_long, 0);
    EXPECT_FALSE(UserIsNameValid(std::string(20, 'a').c_str(), 20, &too_long));
    EXPECT_EQ(too_long, 1);
    // A name failing an earlier rule never gets as far as its length.
    EXPECT_FALSE(UserIsNameValid((" " + std::string(30, 'a')).c_str(), 20, &too_long));
    EXPECT_EQ(too_long, 0);
    // Nor does a later rule set the flag, even after a long name.
    EXPECT_FALSE(UserIsNameValid("a_b", 20, &too_long));
    EXPECT_EQ(too_long, 0);
    EXPECT_FALSE(UserIsNameValid(std::string(20, 'a').c_str(), 20, nullptr));
}
} // namespace
