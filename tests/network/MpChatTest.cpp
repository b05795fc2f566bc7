// The chat panel without a device: which lines stay, how names are cut and
// speakers marked, typing with its wrap and keys, fading on the engine clock,
// the size and opacity settings, and the lobby's tab panel with its text edit.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "EngDebug.h"
#include "EngFrameHooks.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngWhichDevice.h"
#include "EngWindow.h"
#include "Game.h"
#include "MWin.h"
#include "MWinController.h"
#include "MWinDesktop.h"
#include "MWinTabPanel.h"
#include "MWinWindow.h"
#include "MpChat.h"
#include "Program.h"

namespace
{
struct Sent
{
    std::string name, text;
};

void RecordSent(const char* name, const char* text, void* context)
{
    ((std::vector<Sent>*)context)->push_back({name, text});
}

class MpChatTest : public ::testing::Test
{
  protected:
    MpChatTest()
    {
        EngMainResetForTests();
        DebugResetForTests();
    }
    ~MpChatTest() override
    {
        delete chat;
        EngWhichDeviceForceTabletKindForTests(0);
        eng_main_time = 0.0;
        memset(eng_key_states, 0, sizeof(eng_key_states));
        EngMainResetForTests();
    }
    void SetUp() override
    {
        eng_main_time = 1000.0;
        memset(eng_key_states, 0, sizeof(eng_key_states));
        chat = new MpChat(&game, nullptr, game.GetMWin(), 0);
        chat->Setup("Anna", 0, 1);
        chat->SetSendTextCB(RecordSent, &sent, 1);
    }

    void Key(int key) { chat->ProcessInput(ENG_INPUT_KEY_DOWN, key, 0); }
    void Type(const std::string& text)
    {
        for (unsigned char c : text)
            chat->ProcessInput(ENG_INPUT_CHARACTER, c, 0);
    }
    std::string Input() const { return chat->GetInputLine()->text; }
    std::string Name(int i) { return chat->GetChatEntryName(i); }
    std::string Text(int i) { return chat->GetChatEntryText(i); }

    Program program;
    Game game{&program, nullptr, -1};
    MpChat* chat = nullptr;
    std::vector<Sent> sent;
};

TEST_F(MpChatTest, OnTheDesktopAtFullSizeTwentyOneLinesStay)
{
    EXPECT_FLOAT_EQ(chat->GetLineHeight(), 18.0f);
    for (int i = 1; i <= 21; i++)
        chat->IncomingChatText("Ben", ("line " + std::to_string(i)).c_str(), 0);
    ASSERT_EQ(chat->GetLineCount(), 21);
    EXPECT_EQ(Text(0), "line 1");
    // (22 + 2) x 18 = 432 reaches the limit of 430: the oldest goes.
    chat->IncomingChatText("Ben", "line 22", 0);
    ASSERT_EQ(chat->GetLineCount(), 21);
    EXPECT_EQ(Text(0), "line 2");
    EXPECT_EQ(Text(20), "line 22");
    for (int i = 0; i < 21; i++)
        EXPECT_FLOAT_EQ(chat->GetEntry(i)->y, 18.0f * i) << i;
    // The input line follows the history.
    EXPECT_FLOAT_EQ(chat->GetInputLine()->y, 18.0f * 21);
}

TEST_F(MpChatTest, NamesAndTextsAreCutToTheirFields)
{
    struct Case
    {
        const char* name;
        const char* shown;
    } cases[] = {
        {"Abcdefghijk", "Abcdefghijk"},          // 11: whole
        {"Abcdefghijkl", "Abcdefghijk"},         // 12: its first 11
        {"Abcdefghijklmnopqrst", "...mnopqrst"}, // 20: "..." and its last 8
        {"", ""},                                // a line without a speaker
    };
    for (const Case& c : cases)
    {
        chat->IncomingChatText(c.name, "hello", 0);
        EXPECT_EQ(Name(chat->GetLineCount() - 1), c.shown) << c.name;
    }
    chat->IncomingChatText("Ben", std::string(50, 'x').c_str(), 0);
    EXPECT_EQ(Text(chat->GetLineCount() - 1), std::string(39, 'x'));
    // A missing name or text adds nothing.
    const int count = chat->GetLineCount();
    chat->IncomingChatText(nullptr, "x", 0);
    chat->IncomingChatText("Ben", nullptr, 0);
    EXPECT_EQ(chat->GetLineCount(), count);
    // Outside the history there is no line.
    EXPECT_EQ(chat->GetChatEntryName(count), nullptr);
    EXPECT_EQ(chat->GetChatEntryText(-1), nullptr);
    EXPECT_TRUE(EngLogHasError("Does not exist.")) << EngLogErrorRecords();
}

TEST_F(MpChatTest, OneSpeakersLinesShareAColourAndTheNextSpeakerTogglesIt)
{
    chat->IncomingChatText("Ben", "one", 0);
    chat->IncomingChatText("Ben", "two", 0);
    chat->IncomingChatText("Cleo", "three", 0);
    chat->IncomingChatText("cleo", "four", 0); // names compare exactly
    struct Expect
    {
        int same, toggle;
        const float* colour;
    } expect[] = {{0, 0, mp_chat_other_colour},
                  {1, 0, mp_chat_other_colour},
                  {0, 1, mp_chat_toggle_colour},
                  {0, 0, mp_chat_other_colour}};
    for (int i = 0; i < 4; i++)
    {
        EXPECT_EQ(chat->GetEntry(i)->sameSpeaker, expect[i].same) << i;
        EXPECT_EQ(chat->GetEntry(i)->colourToggle, expect[i].toggle) << i;
        EXPECT_EQ(chat->GetLineColour(i), expect[i].colour) << i;
    }
    // Own lines take the own colour whatever their toggle.
    chat->IncomingChatText("Anna", "mine", 1);
    EXPECT_EQ(chat->GetLineColour(4), mp_chat_own_colour);
}

TEST_F(MpChatTest, SpaceStartsTypingEnterSendsAndEchoes)
{
    // Typing is refused until Space starts it; the Space itself is not typed.
    EXPECT_FALSE(chat->ProcessInput(ENG_INPUT_CHARACTER, 'a', 0));
    Key(' ');
    EXPECT_TRUE(chat->IsTyping());
    Type(" (Hi there(");
    EXPECT_EQ(Input(), "Hi there");
    Key(8);
    EXPECT_EQ(Input(), "Hi ther");
    Key(13);
    EXPECT_FALSE(chat->IsTyping());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "Anna");
    EXPECT_EQ(sent[0].text, "Hi ther");
    ASSERT_EQ(chat->GetLineCount(), 1);
    EXPECT_EQ(Text(0), "Hi ther");
    EXPECT_EQ(chat->GetEntry(0)->own, 1);
    EXPECT_EQ(Input(), "");
    // The keys stay the chat's for half a second after typing stops.
    EXPECT_TRUE(chat->IsActive(1));
    EXPECT_FALSE(chat->IsActive(0));
    eng_main_time = eng_main_time + 0.6;
    EXPECT_FALSE(chat->IsActive(1));
    // An empty line sends nothing.
    Key(' ');
    Key(13);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(MpChatTest, WithoutEchoOnlyTheCallbackHearsTheLine)
{
    chat->SetSendTextCB(RecordSent, &sent, 0);
    Key(' ');
    Type("quiet");
    Key(13);
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(chat->GetLineCount(), 0);
}

TEST_F(MpChatTest, AFullLineWrapsAtItsLastBlankOrBreaksAWordAsLongAsTheLine)
{
    Key(' ');
    const std::string full = "the quick brown fox jumps over the lazy"; // 39
    ASSERT_EQ(full.size(), 39u);
    Type(full);
    EXPECT_EQ(Input(), full);
    Type("s");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, "the quick brown fox jumps over the");
    EXPECT_EQ(Input(), "lazys");
    EXPECT_TRUE(chat->IsTyping());

    // Without a blank the word leaves as the line it fills and goes on in
    // the next: nothing typed is lost.
    Key(13);
    Key(' ');
    Type(std::string(39, 'z'));
    Type("qx");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].text, std::string(39, 'z'));
    EXPECT_EQ(Input(), "qx");
}

TEST_F(MpChatTest, EscapeDropsTheTextAndIsTakenByTheChat)
{
    Key(' ');
    Type("never mind");
    EXPECT_TRUE(chat->ProcessInput(ENG_INPUT_KEY_DOWN, 27, 0)) << "the press is the chat's, not the menus'";
    EXPECT_FALSE(chat->IsTyping());
    EXPECT_EQ(Input(), "");
    EXPECT_TRUE(sent.empty());
    // Keys are not the chat's while it does not type.
    EXPECT_FALSE(chat->ProcessInput(ENG_INPUT_KEY_DOWN, 27, 0));
}

TEST_F(MpChatTest, DownDropsTheOldestLine)
{
    chat->IncomingChatText("Ben", "old", 0);
    chat->IncomingChatText("Ben", "new", 0);
    Key(' ');
    Type("draft");
    Key(40);
    ASSERT_EQ(chat->GetLineCount(), 1);
    EXPECT_EQ(Text(0), "new");
    EXPECT_EQ(Input(), "draft");
    EXPECT_FLOAT_EQ(chat->GetEntry(0)->y, 0.0f);
}

TEST_F(MpChatTest, WithoutAPlayerNameTypingCannotStart)
{
    chat->ClearPlayerName();
    EXPECT_FALSE(chat->ProcessInput(ENG_INPUT_KEY_DOWN, ' ', 0));
    chat->TurnOn();
    EXPECT_FALSE(chat->IsTyping());
    EXPECT_TRUE(EngLogHasError("No player name set")) << EngLogErrorRecords();
    // A set-up that keeps an existing name does not replace it.
    chat->Setup("Dora", 1, 0);
    chat->Setup("Eve", 1, 0);
    EXPECT_STREQ(chat->GetPlayerName(), "Dora");
    chat->Setup("Christopher Robin", 0, 0);
    EXPECT_STREQ(chat->GetPlayerName(), "Christopher");
}

TEST_F(MpChatTest, DrawnLinesFadeAfterTwentyFiveSecondsOverOneSecond)
{
    chat->SetButtons(nullptr, nullptr, nullptr);
    ASSERT_TRUE(chat->DrawsItself());
    chat->IncomingChatText("Ben", "first", 0);
    eng_main_time = eng_main_time + 10.0;
    chat->IncomingChatText("Ben", "second", 0);
    eng_main_time = eng_main_time + 15.0;
    chat->Tick();
    EXPECT_FLOAT_EQ(chat->GetEntry(0)->alpha, 1.0f);
    eng_main_time = eng_main_time + 0.25;
    chat->Tick();
    EXPECT_NEAR(chat->GetEntry(0)->alpha, 0.75f, 1e-3);
    EXPECT_FLOAT_EQ(chat->GetEntry(1)->alpha, 1.0f);
    eng_main_time = eng_main_time + 0.75;
    chat->Tick();
    ASSERT_EQ(chat->GetLineCount(), 1);
    EXPECT_EQ(Text(0), "second");
}

TEST_F(MpChatTest, SizeAndOpacityTakeFractionsOnly)
{
    for (float bad : {0.0f, 1.5f, -0.2f})
    {
        EXPECT_FALSE(chat->SetSize(bad)) << bad;
        EXPECT_FALSE(chat->SetAlpha(bad)) << bad;
    }
    EXPECT_FLOAT_EQ(chat->GetSize(), 1.0f);
    EXPECT_FLOAT_EQ(chat->GetAlpha(), 1.0f);
    EXPECT_TRUE(EngLogHasError("Bad parameters.")) << EngLogErrorRecords();
    ASSERT_TRUE(chat->SetSize(0.5f));
    EXPECT_FLOAT_EQ(chat->GetSize(), 0.75f);
    EXPECT_FLOAT_EQ(chat->GetLineHeight(), 18.0f * 0.75f);
    ASSERT_TRUE(chat->SetAlpha(0.5f));
    EXPECT_FLOAT_EQ(chat->GetAlpha(), 0.7f);
}

TEST_F(MpChatTest, OnATabletTheTouchEntrySendsWhatWasTyped)
{
    MWin* mwin = game.GetMWin();
    // Only tablets have it.
    chat->GetAndSendText_Mobile();
    EXPECT_TRUE(EngLogHasError("GetAndSendText_Mobile@MpChat")) << EngLogErrorRecords();

    EngWhichDeviceForceTabletKindForTests(1);
    const bool was_on = mwin->IsOn();
    chat->GetAndSendText_Mobile();
    ASSERT_TRUE(mwin->IsOn());
    MWinButton* done = mwin->GetButtonFromIDs("KeyInput", "MainWin", "Done", 0);
    ASSERT_NE(done, nullptr);
    for (const char* key : {"KEY_O", "KEY_K", "KEY_Space", "KEY_G", "KEY_G"})
    {
        MWinButton* button = mwin->GetButtonFromIDs("KeyInput", "MainWin", key, 0);
        ASSERT_NE(button, nullptr) << key;
        button->CallCallback();
    }
    done->CallCallback();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, "Ok Gg"); // capitals at word starts
    EXPECT_FALSE(chat->IsTyping());
    // A root started for the entry alone is shut down again.
    EXPECT_EQ(mwin->IsOn() != 0, was_on);
}

// The lobby's mode: the Network screen's table, text field and send button.
class MpChatTabPanelTest : public MpChatTest
{
  protected:
    void SetUp() override
    {
        MpChatTest::SetUp();
        eng_screen_width = 640;
        eng_screen_height = 480;
        mwin = game.GetMWin();
        mwin->Startup();
        MWinCollection* collection = mwin->GetDesktop()->AddCollection("CHAT");
        _MWinWindowCreateInfo info;
        memset(&info, 0, sizeof(info));
        info.x = 20;
        info.y = 20;
        info.w = 600;
        info.h = 440;
        strcpy(info.title_texbut, "MWIN_TEXBUT_DEFAULT");
        strcpy(info.bg_texbut, "MWIN_TEXBUT_DEFAULT");
        strcpy(info.font, "MWIN_FONT_DEFAULT");
        MWinWindow* window = collection->AddWindow("WIN", &info);
        panel = window->AddTabPanel("ChatTexts", "MWIN_TEXBUT_NONE", 10, 10, 400, 200);
        edit = window->AddButton("ChatEntry", MWIN_BUTTON_TEXT_EDIT, "MWIN_TEXBUT_DEFAULT", "", 10, 220, 300, 20);
        send = window->AddButton("ChatSend", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Send", 320, 220, 80, 20);
        ASSERT_TRUE(panel && edit && send);
        chat->SetButtons(panel, edit, send);
    }
    void TearDown() override { mwin->Shutdown(); }

    // What the text edit's callback hands the chat after a key (-1) or on acceptance (1).
    void EditEvent(int result)
    {
        _MWinButtonCallbackInfo info;
        edit->FillCallbackInfo(&info);
        info.text_edit_result = (EngInt8)result;
        EXPECT_TRUE(chat->ButtonPressed(edit, &info));
    }

    MWin* mwin = nullptr;
    MWinTabPanel* panel = nullptr;
    MWinButton* edit = nullptr;
    MWinButton* send = nullptr;
};

TEST_F(MpChatTabPanelTest, CellsGiveNamesTextsAndColoursOfTheHistoryOnly)
{
    EXPECT_FALSE(chat->DrawsItself());
    chat->IncomingChatText("Ben", "one", 0);
    chat->IncomingChatText("Ben", "two", 0);
    chat->IncomingChatText("Cleo", "three", 0);
    EXPECT_EQ(panel->GetNumRows(), 3);
    struct Cell
    {
        int row, column;
        const char* text;
        const float* colour;
        float alpha;
    } cells[] = {
        {0, 0, "Ben", mp_chat_other_colour, 0.5f},
        {0, 1, "one", mp_chat_other_colour, 0.9f},
        {1, 0, "", mp_chat_other_colour, 0.5f},
        {1, 1, "two", mp_chat_other_colour, 0.9f},
        {2, 0, "Cleo", mp_chat_toggle_colour, 0.5f},
        {2, 1, "three", mp_chat_toggle_colour, 0.9f},
        {2, 2, "", nullptr, 0},
        {-1, 0, "", nullptr, 0}, // the header row
        {3, 1, "", nullptr, 0},
    };
    for (const Cell& c : cells)
    {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        EXPECT_STREQ(MpChat::TabPanelEntryCB(c.row, c.column, panel), c.text);
        const _ColourRGBA* colour = MpChat::TabPanelColourCB(c.row, c.column, panel);
        if (!c.colour)
        {
            EXPECT_EQ(colour, nullptr);
            continue;
        }
        ASSERT_NE(colour, nullptr);
        EXPECT_FLOAT_EQ(colour->r, c.colour[0]);
        EXPECT_FLOAT_EQ(colour->g, c.colour[1]);
        EXPECT_FLOAT_EQ(colour->b, c.colour[2]);
        EXPECT_FLOAT_EQ(colour->a, c.alpha);
    }
    EXPECT_EQ(panel->GetColumn(0)->align, (int)MWIN_TEXT_ALIGN_RIGHT);
    EXPECT_EQ(panel->GetColumn(1)->width_percentage, 75);
    // Without the tab panel the chat draws itself, and the table it left shows nothing of it.
    chat->SetButtons(nullptr, nullptr, nullptr);
    EXPECT_TRUE(chat->DrawsItself());
    EXPECT_EQ(MpChat::TabPanelColourCB(0, 1, panel), nullptr);
    EXPECT_STREQ(MpChat::TabPanelEntryCB(0, 1, panel), "");
}

TEST_F(MpChatTabPanelTest, TabPanelLinesLeaveAfterFiveMinutes)
{
    chat->IncomingChatText("Ben", "one", 0);
    eng_main_time = eng_main_time + 299.0;
    chat->Tick();
    EXPECT_EQ(chat->GetLineCount(), 1);
    eng_main_time = eng_main_time + 2.0;
    chat->Tick();
    EXPECT_EQ(chat->GetLineCount(), 0);
    EXPECT_EQ(panel->GetNumRows(), 0);
}

TEST_F(MpChatTabPanelTest, ALongTextEditTextKeepsThirtyNineAndWrapsOnTheNextTick)
{
    // 43 characters with the leading blank, which the input line drops; the
    // first 39 of the rest end in "sun r", and "ise" follows them.
    const std::string typed = "We stayed up all night to see the sun rise";
    ASSERT_EQ(typed.size(), 42u);
    edit->TextEditTurnOnEditing(1);
    for (unsigned char c : " " + typed)
        edit->TextEditHandleKeyDownUChar(c);
    EditEvent(-1);
    EXPECT_TRUE(chat->IsTyping());
    EXPECT_EQ(Input(), typed.substr(0, 39));
    EXPECT_TRUE(sent.empty());
    chat->Tick();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, "We stayed up all night to see the sun");
    EXPECT_EQ(Input(), "rise");
    // The field shows the carried word and is edited again.
    EXPECT_TRUE(edit->TextEditIsEditing());
    EXPECT_STREQ(edit->TextEditGetTextOrEmpty(), "rise");
    // Accepting the field sends the line and starts a fresh one.
    EditEvent(1);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].text, "rise");
    EXPECT_TRUE(chat->IsTyping());
    EXPECT_EQ(Input(), "");
}

// What a busy frame left in the field, two lines' worth with a word longer
// than a line, leaves at the next tick in whole lines; nothing is lost.
TEST_F(MpChatTabPanelTest, TwoLinesWorthInTheFieldLeaveWholeAtTheNextTick)
{
    const std::string word = "Fifteentwofifteenfourandapairmakessixtyfour"; // 43
    const std::string typed = word + " and one for his nibs please";
    ASSERT_LE(typed.size(), (size_t)MP_CHAT_TEXT_EDIT_LENGTH);
    edit->TextEditTurnOnEditing(1);
    for (unsigned char c : typed)
        edit->TextEditHandleKeyDownUChar(c);
    ASSERT_STREQ(edit->TextEditGetTextOrEmpty(), typed.c_str());
    EditEvent(-1);
    chat->Tick();
    EditEvent(1);
    std::string all;
    for (const Sent& s : sent)
    {
        EXPECT_LE(s.text.size(), (size_t)MP_CHAT_MAX_TEXT) << s.text;
        all += (all.empty() || s.text.compare(0, 1, " ") == 0 ? "" : "|") + s.text;
    }
    EXPECT_EQ(all, word.substr(0, 39) + "|" + word.substr(39) + " and one for his nibs please");
}

// The keyboard as the game hands it on: each event to the chat first, and
// when the chat leaves it, to the windows (the field being edited); the
// field's callbacks reach the chat as the Network screen passes them.
class MpChatKeyboardTest : public MpChatTabPanelTest
{
  protected:
    struct ToChat : MWinCollectionController
    {
        MpChat* chat = nullptr;
        char CreateCollection(MWin*) override { return 1; }
        void ClearPointers() override {}
        void StartingCB(void*) override {}
        void TickCB() override {}
        void RenderCB(_MWinRenderStage) override {}
        char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override
        {
            return chat->ButtonPressed(button, info) ? 1 : 0;
        }
    };
    void SetUp() override
    {
        MpChatTabPanelTest::SetUp();
        toChat.chat = chat;
        edit->GetWindow()->SetController(&toChat);
    }
    void TearDown() override
    {
        edit->GetWindow()->SetController(nullptr);
        MpChatTabPanelTest::TearDown();
    }
    void Event(int type, int value)
    {
        if (!chat->ProcessInput(type, value, 0)) mwin->HandleInput(type, value, 0);
        chat->Tick();
    }
    void Press(int key)
    {
        Event(ENG_INPUT_KEY_DOWN, key);
        mwin->HandleInput(ENG_INPUT_KEY_UP, key, 0);
    }
    // Each character as its key and then the character itself.
    void TypeKeys(const std::string& text)
    {
        for (unsigned char c : text)
        {
            Event(ENG_INPUT_KEY_DOWN, toupper(c));
            Event(ENG_INPUT_CHARACTER, c);
            mwin->HandleInput(ENG_INPUT_KEY_UP, toupper(c), 0);
        }
    }
    std::string Shown() { return edit->TextEditGetTextOrEmpty(); }

    ToChat toChat;
};

TEST_F(MpChatKeyboardTest, TheFieldShowsWhatIsTypedAndSendsExactlyThat)
{
    // Typing begins with a click in the field, or with Space.
    struct Case
    {
        const char* how;
        bool click;
    } cases[] = {{"click", true}, {"space", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        sent.clear();
        if (c.click)
            edit->TextEditTurnOnEditing(1);
        else
            Press(' ');
        TypeKeys("axyz");
        EXPECT_EQ(Shown(), "axyz");
        EXPECT_EQ(Input(), "axyz");
        Press(13);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].text, "axyz");
        EXPECT_EQ(Shown(), "") << "a sent line empties the field";

        // The next burst stands alone; Backspace takes letters off what is shown.
        if (!chat->IsTyping() && !edit->TextEditIsEditing()) Press(' ');
        TypeKeys("hello worldx");
        Press(8);
        EXPECT_EQ(Shown(), "hello world");
        Press(13);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[1].text, "hello world");
        EXPECT_EQ(Shown(), "");

        // A line typed and taken back wholly sends nothing.
        if (!chat->IsTyping() && !edit->TextEditIsEditing()) Press(' ');
        TypeKeys("ok");
        Press(8);
        Press(8);
        EXPECT_EQ(Shown(), "");
        EXPECT_EQ(Input(), "");
        Press(13);
        EXPECT_EQ(sent.size(), 2u);
        if (edit->TextEditIsEditing()) edit->TextEditTurnOffEditing(0);
        Press(27);
    }
}

TEST_F(MpChatTabPanelTest, TheSendButtonSendsOnlyWhileTyping)
{
    EXPECT_TRUE(chat->ButtonPressed(send, nullptr));
    EXPECT_TRUE(sent.empty());
    // Space gives the field the keyboard: the line is typed into it.
    Key(' ');
    for (unsigned char c : std::string("ready?"))
        edit->TextEditHandleKeyDownUChar(c);
    EditEvent(-1);
    EXPECT_TRUE(chat->ButtonPressed(send, nullptr));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, "ready?");
    EXPECT_TRUE(chat->IsTyping());
    EXPECT_FALSE(chat->ButtonPressed(panel, nullptr));
    EXPECT_FALSE(chat->ButtonPressed(nullptr, nullptr));
}
} // namespace
