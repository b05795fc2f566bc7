// Text fields: lengths, the input types, paste and copy through the clipboard
// (SDL's offscreen video driver), the keys, bound variables, and the
// text-entry and panel popups built on them.
#include <gtest/gtest.h>

#include <SDL.h>
#include <string>
#include <vector>

#include "EngFrameHooks.h"
#include "MWinTestSupport.h"

namespace
{
// Types into text fields through the root's input handling and checks text, cursor, bound
// variables and callbacks. Field() makes a field, TextEditTurnOnEditing lets it take input, Type
// and Char send characters, and Key sends keys such as Return and Escape that end the edit.
// Callbacks append to the global lists here, which SetUp empties because they outlive a test. Edit
// results arrive during the input itself, while button presses and the end of a popup wait for the
// next tick.
std::vector<int> g_results;
// The result is 1 when Return ends the edit, 0 when Escape or a click elsewhere does, and -1 for a
// change while editing goes on.
void RecordEdit(MWin*, _MWinButtonCallbackInfo* info, int, int)
{
    g_results.push_back(info->text_edit_result);
}
std::vector<std::string> g_clicks;
void RecordClick(MWin*, _MWinButtonCallbackInfo* info, int, int)
{
    g_clicks.push_back(info->button_id);
}

// Holds the popup's result, 1 for OK and 0 for Cancel, with the buffer's text copied at the moment
// of the callback. That shows whether the buffer was already restored when the caller was told.
struct Finished
{
    int result;
    std::string text;
};
std::vector<Finished> g_finished;
// Points at the buffer of the running test, which must be null-terminated. Null makes RecordFinish
// store an empty text instead.
char* g_finish_buffer = nullptr;
void RecordFinish(MWin*, char result, void*)
{
    g_finished.push_back({result, g_finish_buffer ? g_finish_buffer : ""});
}
std::vector<int> g_selected;
void RecordSelect(MWin*, int entry, void*)
{
    g_selected.push_back(entry);
}
const char* g_names[] = {"Ann", "Bob", "Cid", "Dee", "Eve"};
// Indexes without a check, so the entry count given to a panel must not exceed the five names.
const char* Name(int entry, MWinButton*, void*)
{
    return g_names[entry];
}

class MWinTextEditTest : public ::testing::Test, public MWinFixture
{
  protected:
    void SetUp() override
    {
        // The clipboard needs SDL's video subsystem. A failure here skips the test body, but
        // TearDown still runs.
        ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
        g_results.clear();
        g_clicks.clear();
        g_finished.clear();
        g_selected.clear();
        memset(eng_key_states, 0, sizeof(eng_key_states));
        MWinCollection* c = mwin->GetDesktop()->AddCollection("MAIN");
        // The window covers the whole screen from (0, 0), so button positions in it are also
        // screen positions.
        _MWinWindowCreateInfo info = WindowInfo(0, 0, 640, 480);
        window = c->AddWindow("WIN", &info);
    }
    void TearDown() override
    {
        memset(eng_key_states, 0, sizeof(eng_key_states));
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    MWinButton* Field(int length = 20, int type = 0)
    {
        MWinButton* b = window->AddButton("FIELD", MWIN_BUTTON_TEXT_EDIT, "MWIN_TEXBUT_DEFAULT", "", 100, 100, 200, 20,
                                          RecordEdit, 0, 0);
        // A text field counts as set up only once it has a length.
        b->TextEditSetLength(length);
        b->TextEditSetInputType(type);
        return b;
    }
    void Type(const std::string& text)
    {
        // Taken as unsigned, so a byte above 127 would not arrive as a negative code.
        for (unsigned char ch : text)
            mwin->HandleInput(7, ch, 0);
    }
    char Char(int ch) { return mwin->HandleInput(7, ch, 0); }

    MWinWindow* window = nullptr;
};
} // namespace

TEST_F(MWinTextEditTest, LengthsAndTexts)
{
    MWinButton* b = Field(5);
    EXPECT_TRUE(b->IsSetUp());
    b->TextEditSetText("ABCDEFG");
    EXPECT_STREQ("ABCDE", b->TextEditGetTextOrEmpty());
    // Too long a length is logged and cut to 511, not refused.
    b->TextEditSetLength(600);
    EXPECT_TRUE(LogHas("Length too long: 600"));
    EXPECT_EQ(511, b->TextEditGetLength());
    b->TextEditSetNumber(-42);
    EXPECT_EQ(-42, b->TextEditGetNumber());
    b->TextEditSetText("abc");
    // Text that is not a number reads as 0.
    EXPECT_EQ(0, b->TextEditGetNumber());
    MWinButton* unset = window->AddButton("UNSET", MWIN_BUTTON_TEXT_EDIT, "MWIN_TEXBUT_NONE", "", 0, 0, 50, 20);
    EXPECT_FALSE(unset->IsSetUp()) << "set up once a length is given";
}

TEST_F(MWinTextEditTest, InputTypesTakeAndRefuseCharacters)
{
    struct Case
    {
        // Type 1 takes digits, one point and a minus at the front only. Type 2 takes dotted
        // numbers of up to three digits, without a leading or doubled point. Type 3 drops blanks,
        // and type 0 drops # and $ but keeps spaces. A refused character is skipped and typing
        // goes on: 1-2 becomes 12. The last case types 26 letters into a length of 20.
        int type;
        const char* typed;
        const char* kept;
    } cases[] = {
        {1, "-1.5", "-1.5"},
        {1, "-1.5.", "-1.5"},
        {1, "-1.5-", "-1.5"},
        {1, "1-2", "12"},
        {1, "4a5", "45"},
        {2, "192.168.0.1", "192.168.0.1"},
        {2, "1921", "192"},
        {2, ".5", "5"},
        {2, "10..2", "10.2"},
        {2, "1.2345", "1.234"},
        {3, "a b\tc@d", "abc@d"},
        {0, "a#b$c d", "abc d"},
        {0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRST"},
    };
    for (const Case& c : cases)
    {
        MWinButton* b = Field(20, c.type);
        b->TextEditTurnOnEditing(1);
        ASSERT_TRUE(b->TextEditIsEditing());
        Type(c.typed);
        EXPECT_STREQ(c.kept, b->TextEditGetTextOrEmpty()) << "type " << c.type << " typed " << c.typed;
        // The next case adds a field with the same ID in the same place, so this one is removed
        // while it is still being edited.
        window->RemoveButton(b);
    }
}

TEST_F(MWinTextEditTest, KeysEditAroundTheCursor)
{
    MWinButton* b = Field();
    b->TextEditSetText("cribbage");
    b->TextEditTurnOnEditing(1);
    // Editing starts with the cursor behind the last letter.
    EXPECT_EQ(8, b->TextEditGetCursor());
    struct Case
    {
        // Key 8 removes the letter before the cursor and 46 the one at it; 36 and 35 go to the
        // start and the end, 37 and 39 one step. At either end, where nothing can be removed or
        // passed, the key is still handled and changes nothing.
        int key;
        const char* text;
        int cursor;
    } cases[] = {{8, "cribbag", 7}, {36, "cribbag", 0}, {8, "cribbag", 0}, {46, "ribbag", 0}, {39, "ribbag", 1},
                 {37, "ribbag", 0}, {37, "ribbag", 0},  {35, "ribbag", 6}, {46, "ribbag", 6}, {38, "ribbag", 6}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(1, Key(c.key)) << c.key;
        EXPECT_STREQ(c.text, b->TextEditGetTextOrEmpty()) << c.key;
        EXPECT_EQ(c.cursor, b->TextEditGetCursor()) << c.key;
    }
    Key(36);
    // Typing inserts at the cursor and overwrites nothing.
    Type("s");
    EXPECT_STREQ("sribbag", b->TextEditGetTextOrEmpty());
    EXPECT_EQ(0, Key(65)) << "letters arrive as characters";
}

TEST_F(MWinTextEditTest, EscapeAndReturnEndEditingAndWriteTheVariable)
{
    char name[16] = "Ann";
    MWinButton* b = Field();
    ASSERT_TRUE(b->TextEditRegisterStringVariable(name, sizeof(name)));
    // One of the 16 bytes is kept for the terminator.
    EXPECT_EQ(15, b->TextEditGetLength());
    b->TextEditTurnOnEditing(1);
    Type("ie");
    EXPECT_STREQ("Ann", name) << "written when editing ends";
    Key(27);
    EXPECT_FALSE(b->TextEditIsEditing());
    EXPECT_STREQ("Annie", b->GetCaption()) << "Escape keeps what was typed";
    EXPECT_STREQ("Annie", name);
    // No tick was needed: the callback ran while Escape was handled.
    EXPECT_EQ(std::vector<int>{0}, g_results);
    b->TextEditTurnOnEditing(1);
    Type("!");
    Key(13);
    EXPECT_STREQ("Annie!", name);
    EXPECT_EQ((std::vector<int>{0, 1}), g_results);

    // A name that fills its buffer is edited, not erased.
    char full[16] = "ABCDEFGHIJKLMNO";
    MWinButton* f = window->AddButton("FULL", MWIN_BUTTON_TEXT_EDIT, "MWIN_TEXBUT_NONE", "", 100, 200, 200, 20);
    f->TextEditRegisterStringVariable(full, sizeof(full));
    // Fifteen letters and the terminator fill the buffer exactly, and both ways of ending the edit
    // must write all of them back.
    for (int key : {13, 27})
    {
        f->TextEditTurnOnEditing(1);
        EXPECT_STREQ("ABCDEFGHIJKLMNO", f->TextEditGetTextOrEmpty());
        Key(key);
        EXPECT_STREQ("ABCDEFGHIJKLMNO", full) << key;
        EXPECT_STREQ("ABCDEFGHIJKLMNO", f->GetCaption()) << key;
    }
}

TEST_F(MWinTextEditTest, ABoundBufferIsNeverPassed)
{
    struct
    {
        // The guard lies directly behind the text, so a write even one byte too long would change
        // it.
        char text[8];
        char guard[8];
    } bound = {"abc", "GUARD!!"};
    MWinButton* b = Field();
    b->TextEditRegisterStringVariable(bound.text, sizeof(bound.text));
    // Asking for a longer field does not lift the limit of the bound buffer: abc plus four typed
    // letters make the 7 that fit in 8 bytes.
    b->TextEditSetLength(100);
    b->TextEditTurnOnEditing(1);
    Type("defghijklmnop");
    Key(13);
    EXPECT_STREQ("abcdefg", bound.text);
    EXPECT_STREQ("GUARD!!", bound.guard);

    // Numbers: an int takes the number, an unsigned field keeps its value for a negative one.
    int number = 12;
    MWinButton* n = window->AddButton("NUM", MWIN_BUTTON_TEXT_EDIT, "MWIN_TEXBUT_NONE", "", 100, 200, 200, 20);
    n->TextEditRegisterIntVariable(&number, 6);
    EXPECT_STREQ("12", n->GetCaption());
    n->TextEditTurnOnEditing(1);
    Type("3");
    Key(13);
    EXPECT_EQ(123, number);
    EngUInt16 port = 2994;
    MWinButton* u = window->AddButton("PORT", MWIN_BUTTON_TEXT_EDIT, "MWIN_TEXBUT_NONE", "", 100, 300, 200, 20);
    u->TextEditRegisterUInt16Variable(&port, 6);
    u->TextEditTurnOnEditing(1);
    // Goes to the start and deletes the four digits of 2994, so that -1 is the whole text.
    Key(36);
    Key(46);
    Key(46);
    Key(46);
    Key(46);
    Type("-1");
    Key(13);
    EXPECT_EQ(2994, port);
    EXPECT_TRUE(LogHas("Negative value -1 for an unsigned variable (ID: PORT)"));
}

TEST_F(MWinTextEditTest, PasteAndCopy)
{
    MWinButton* b = Field(20, 1);
    b->TextEditTurnOnEditing(1);
    ASSERT_TRUE(SDL_SetClipboardText("12a") == 0);
    // Code 22 pastes as a character by itself. Pasted text passes the same filter as typed text,
    // so a field of type 1 drops the a.
    EXPECT_EQ(1, Char(22));
    EXPECT_STREQ("12", b->TextEditGetTextOrEmpty());
    window->RemoveButton(b);

    // Only the room's worth goes in.
    b = Field(5);
    b->TextEditSetText("abc");
    b->TextEditTurnOnEditing(1);
    SDL_SetClipboardText("123456");
    // The other way to paste: the plain letter while Ctrl is held. Three of five places are taken,
    // so only 12 goes in.
    eng_key_states[17] = 2;
    EXPECT_EQ(1, Char('v'));
    eng_key_states[17] = 0;
    EXPECT_STREQ("abc12", b->TextEditGetTextOrEmpty());
    window->RemoveButton(b);

    // Control characters in the clipboard are dropped: no paste inside a paste.
    b = Field();
    b->TextEditTurnOnEditing(1);
    // The literal is split because a and b are hex digits and would otherwise be read as part of
    // the \x03 escape.
    SDL_SetClipboardText("\x16\x03"
                         "ab\x7f");
    EXPECT_EQ(1, Char(22));
    EXPECT_STREQ("ab", b->TextEditGetTextOrEmpty());
    // Copy puts the whole text on the clipboard.
    EXPECT_EQ(1, Char(3));
    // SDL hands out an allocated copy, which the caller has to release with SDL_free.
    char* copied = SDL_GetClipboardText();
    EXPECT_STREQ("ab", copied);
    SDL_free(copied);
    window->RemoveButton(b);

    // A password stays in its field.
    b = Field();
    b->TextEditSetPassword();
    b->TextEditSetText("secret");
    b->TextEditTurnOnEditing(1);
    // Known text goes on the clipboard first, so a copied password would show. The key is handled
    // all the same.
    SDL_SetClipboardText("keep");
    eng_key_states[17] = 2;
    EXPECT_EQ(1, Char('c'));
    eng_key_states[17] = 0;
    copied = SDL_GetClipboardText();
    EXPECT_STREQ("keep", copied);
    SDL_free(copied);
}

TEST_F(MWinTextEditTest, CallbackOnEveryKey)
{
    MWinButton* b = Field();
    b->TextEditSetCallbackOnKey();
    b->TextEditTurnOnEditing(1);
    Type("ab");
    Key(8);
    SDL_SetClipboardText("xyz");
    Char(22);
    // A paste reports once, however many characters it brings. Key 8 took the b away, which leaves
    // a for xyz to follow.
    EXPECT_EQ((std::vector<int>{-1, -1, -1, -1}), g_results) << "two typed, one removed, one paste";
    EXPECT_STREQ("axyz", b->TextEditGetTextOrEmpty());
}

TEST_F(MWinTextEditTest, ReturnOnAHighlightedFieldStartsEditingNotTheDefaultButton)
{
    MWinButton* ok =
        window->AddButton("OK", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "OK", 100, 300, 60, 20, RecordClick, 0, 0);
    ok->SetDefaultButtonForParentWindow();
    MWinButton* b = Field();
    Move(150, 110);
    ASSERT_TRUE(b->IsHighlighted());
    // The highlighted field takes Return before the window's default button can, and the empty
    // click list after the tick proves it.
    EXPECT_EQ(1, Key(13));
    mwin->Tick();
    EXPECT_TRUE(b->TextEditIsEditing());
    EXPECT_TRUE(g_clicks.empty());
    // A click on another button ends the edit without acceptance, then acts.
    Click(130, 310);
    mwin->Tick();
    EXPECT_FALSE(b->TextEditIsEditing());
    EXPECT_EQ(std::vector<std::string>{"OK"}, g_clicks);
    EXPECT_EQ(std::vector<int>{0}, g_results);
    // With the field idle, Return reaches the default button.
    Move(500, 400);
    // The mouse has left the field, so nothing is highlighted that would take Return first.
    Key(13);
    mwin->Tick();
    EXPECT_EQ((std::vector<std::string>{"OK", "OK"}), g_clicks);
}

TEST_F(MWinTextEditTest, TheCursorBlinksOnTheEngineClock)
{
    MWinButton* b = Field();
    eng_main_time = 50.0;
    b->TextEditTurnOnEditing(1);
    mwin->Tick();
    // Read after a tick and compared with later, so the test does not depend on whether the cursor
    // starts visible. It holds after 0.1 and has changed after 0.31.
    const char first = b->TextEditIsCursorVisible();
    eng_main_time = 50.1;
    mwin->Tick();
    EXPECT_EQ(first, b->TextEditIsCursorVisible());
    eng_main_time = 50.31;
    mwin->Tick();
    EXPECT_NE(first, b->TextEditIsCursorVisible());
    EXPECT_TRUE(b->IsPressed()) << "an editing field draws pressed";
    b->TextEditTurnOffEditing(0);
    mwin->Tick();
    EXPECT_FALSE(b->TextEditIsCursorVisible());
    // The clock is global and would carry over into later tests.
    eng_main_time = 0.0;
}

TEST_F(MWinTextEditTest, TextEntryPopupOkGivesTheEditedTextCancelTheOriginal)
{
    char buffer[16] = "Ann";
    g_finish_buffer = buffer;
    ASSERT_TRUE(mwin->PopupGetText("Name", "Your name?", buffer, sizeof(buffer), RecordFinish, nullptr));
    MWinButton* edit = mwin->PopupGetButton(5);
    ASSERT_NE(nullptr, edit);
    EXPECT_TRUE(edit->TextEditIsEditing()) << "editing from the start";
    EXPECT_EQ(15, edit->TextEditGetLength());
    Type("ie");
    // A single Return both ends the edit and chooses OK, but the popup finishes only on the tick.
    Key(13);
    EXPECT_TRUE(g_finished.empty()) << "OK is pressed on the next tick";
    mwin->Tick();
    ASSERT_EQ(1u, g_finished.size());
    EXPECT_EQ(1, g_finished[0].result);
    EXPECT_EQ("Annie", g_finished[0].text);

    g_finished.clear();
    // The buffer holds Annie from the first round, which makes that the original Cancel has to
    // bring back.
    ASSERT_TRUE(mwin->PopupGetText("Name", "Your name?", buffer, sizeof(buffer), RecordFinish, nullptr));
    Type("xyz");
    Key(27); // ends the editing, which writes the buffer
    EXPECT_STREQ("Anniexyz", buffer);
    Key(27); // the popup's Cancel
    mwin->Tick();
    ASSERT_EQ(1u, g_finished.size());
    EXPECT_EQ(0, g_finished[0].result);
    // The buffer held Anniexyz a moment ago, so it is restored before the callback runs.
    EXPECT_EQ("Annie", g_finished[0].text) << "Cancel gives the text back as it was";
    g_finish_buffer = nullptr;
}

TEST_F(MWinTextEditTest, PanelPopupReportsTheEntryAndWritesTheSelection)
{
    int selection = 1;
    int* selection_p = &selection;
    ASSERT_TRUE(
        mwin->PopupPanel("Player", nullptr, 5, 3, 200, 60, Name, 1, &selection_p, RecordSelect, RecordFinish, nullptr));
    MWinButton* panel = mwin->PopupGetButton(4);
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ(1, panel->PanelGetPos()) << "the caller's selection";
    EXPECT_STREQ("Cid", panel->PanelGetEntryString(2));
    // The popup places the panel itself, so the test asks for the drawn area to put the mouse over
    // the first entry.
    const _Dimension* d = panel->GetDrawnAreaP();
    Move(d->x + 20, d->y + 5);
    Key(40);
    // Moving the selection writes the caller's variable and reports the entry at once, before the
    // popup is confirmed.
    EXPECT_EQ(2, selection);
    EXPECT_EQ(std::vector<int>{2}, g_selected);
    Key(13);
    mwin->Tick();
    ASSERT_EQ(1u, g_finished.size());
    EXPECT_EQ(1, g_finished[0].result);
    EXPECT_EQ(2, selection);
}

TEST_F(MWinTextEditTest, TextEntryPopupReadsTheBufferOnlyWithinItsSize)
{
    char unterminated[6] = {'A', 'B', 'C', 'D', 'E', 'F'};
    // This buffer has no terminator, so RecordFinish must not read it as a string.
    g_finish_buffer = nullptr;
    ASSERT_TRUE(mwin->PopupGetText("Name", nullptr, unterminated, sizeof(unterminated), RecordFinish, nullptr));
    // Six bytes leave room for five characters, so F is not shown.
    EXPECT_STREQ("ABCDE", mwin->PopupGetButton(5)->GetCaption());
    // The first Escape ends the editing and the second cancels the popup.
    Key(27);
    Key(27);
    mwin->Tick();
    ASSERT_EQ(1u, g_finished.size());
    // Compares bytes and not strings, because the F in the last place has to come back as well.
    EXPECT_EQ(0, memcmp(unterminated, "ABCDEF", 6)) << "Cancel gives every byte back";
}
