#pragma once
// Deck folders for tests: a fresh home folder (documents and the maker's common
// folder inside it), a standard settings folder, an element set and the
// generated-decks folder, all under one temporary folder removed afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "CardsTestSupport.h"
#include "PrefFolder.h"
#include "ScopedEnv.h"

class DecksTest : public CardsTest
{
  protected:
    void SetUp() override
    {
        CardsTest::SetUp();
        PrefFolderResetForTests();
        char pattern[] = "/tmp/decks_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        env.emplace_back(new ScopedEnv("HOME", (root + "/home").c_str()));
        env.emplace_back(new ScopedEnv("XDG_DATA_HOME", nullptr));
        env.emplace_back(new ScopedEnv("XDG_CONFIG_HOME", nullptr));
        MakeDir(root + "/home");
        settings = root + "/DeckSettings";
        elements = root + "/Elements";
        deck_gen = root + "/DeckGen";
        MakeDir(settings);
        MakeDir(elements);
        for (const char* type : {"Shapes", "Bases", "Suits", "Ranks", "Aces", "Courts", "Empty"})
            MakeDir(elements + "/Element " + type);
    }
    void TearDown() override
    {
        engine.reset();
        PrefFolderResetForTests();
        env.clear();
        std::string command = "rm -rf '" + root + "'";
        ASSERT_EQ(system(command.c_str()), 0);
        CardsTest::TearDown();
    }

    static void MakeDir(const std::string& path) { mkdir(path.c_str(), 0700); }
    static void Write(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // One picture in each category, as the standard decks name them.
    void MakeStandardElements()
    {
        Write(elements + "/Element Shapes/Normal Shape.png", "x");
        Write(elements + "/Element Bases/Plain Base.jpg", "x");
        Write(elements + "/Element Suits/Type 1 Suits.png", "x");
        Write(elements + "/Element Ranks/Type 1 Ranks.png", "x");
        Write(elements + "/Element Courts/Classic Jacks.png", "x");
        Write(elements + "/Element Courts/Classic Queens.png", "x");
        Write(elements + "/Element Courts/Classic Kings.png", "x");
    }

    std::string UserRoot(int which) const
    {
        return which == 0 ? root + "/home/Documents/Brindlewood/Card Decks"
                          : root + "/home/.local/share/Brindlewood/Common/Card Decks";
    }
    void MakeUserDeck(int which, const std::string& name)
    {
        std::string path = UserRoot(which);
        std::string command = "mkdir -p '" + path + "/" + name + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }

    bool SetPaths() { return engine->DecksSetPaths(settings.c_str(), elements.c_str(), nullptr, deck_gen.c_str()); }

    std::vector<std::string> DeckNames()
    {
        std::vector<std::string> names;
        for (int i = 0; i < engine->DecksGetNumDecks(); i++)
            names.push_back(engine->DecksGetDeckNameDesktop(i));
        return names;
    }

    std::string root, settings, elements, deck_gen;
    std::vector<std::unique_ptr<ScopedEnv>> env;
};
