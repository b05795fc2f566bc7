// Where texts land in their boxes, read from the glyph quads the recording
// null back-end keeps: the text margin on both sides, and table cells whose
// right- and left-aligned neighbours stay apart, and a slider's caption
// beside its thumb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "EngDevice.h"
#include "EngFont.h"
#include "EngMain.h"
#include "EngProgram.h"
#include "MWinFonts.h"
#include "MWinScrollbar.h"
#include "MWinTabPanel.h"
#include "MWinTextures.h"
#include "MWinTestSupport.h"
#include "NullRenderProgram.h"
#include "PlatRender.h"

namespace
{
struct Span
{
    float left, right;
};

class MWinTextPlacementTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetForNullRender();
        program = new EngProgram();
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(1, program->CreateMainWindowAndDevice("UI", "TestClass", &parms));
        mwin = new MWin(nullptr);
        ASSERT_EQ(1, font.CreateFromFontFile("Data\\Main\\0100.dat", 1, 0, 12, 0, 255, nullptr, 0, 1, 1, 0, 0, 0, 0, 0,
                                             0, 1));
        ASSERT_EQ(0, mwin->GetFonts()->AddUserFontPointer("Main", &font));
        mwin->Startup();
        eng_main_device->BeginRendering();
        PlatNullRenderGetRecord()->drawn.clear();
        PlatNullRenderGetRecord()->drawn_worlds.clear();
    }
    void TearDown() override
    {
        EngFontRestoreAfterDrawingIfNeeded();
        if (eng_main_device && eng_main_device->GetDX9() && eng_main_device->GetDX9()->IsRendering())
            eng_main_device->EndRendering();
        delete mwin;
        font.Destroy();
        delete program;
        EngMainResetForTests();
        DebugResetForTests();
    }

    // The drawn extent of each text drawn since the last call, told apart by
    // their glyph counts (a quad of six vertices per character, blanks
    // included): its first quad's left edge placed by the draw's world
    // matrix, and that plus the text's width.
    std::vector<Span> Drawn(const std::vector<const char*>& texts)
    {
        std::vector<Span> spans;
        PlatNullRenderRecord* record = PlatNullRenderGetRecord();
        for (const char* text : texts)
            for (size_t i = 0; i < record->drawn.size() && i < record->drawn_worlds.size(); i++)
            {
                const std::vector<PlatVertex>& draw = record->drawn[i];
                if (draw.size() != 6 * strlen(text)) continue;
                const PlatMatrix& world = record->drawn_worlds[i];
                float left = draw[0].x;
                for (int v = 1; v < 6; v++)
                    left = std::min(left, draw[v].x);
                left = left * world.m[0][0] + world.m[3][0];
                spans.push_back({left, left + font.GetStringWidth(text)});
                break;
            }
        record->drawn.clear();
        record->drawn_worlds.clear();
        return spans;
    }
    float Margin() { return mwin->GetScreenLayout()->text_margin * mwin->GetUIScale(); }

    EngProgram* program = nullptr;
    MWin* mwin = nullptr;
    EngFont font;
};

const char* CellText(int row, int column, MWinTabPanel*)
{
    if (row < 0) return column == 0 ? "Host" : "Status";
    return column == 0 ? "Annabel" : "Hello there";
}
} // namespace

TEST_F(MWinTextPlacementTest, TheMarginKeepsTextOffTheEdgeItIsAlignedTo)
{
    const float x = 100, w = 300, m = Margin();
    ASSERT_GT(m, 0);
    struct Case
    {
        int align;
        float margin;
    } cases[] = {
        {MWIN_TEXT_ALIGN_LEFT, 7}, {MWIN_TEXT_ALIGN_RIGHT, 7}, {MWIN_TEXT_ALIGN_CENTRE, 7}, {MWIN_TEXT_ALIGN_RIGHT, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.align);
        mwin->DrawText(0, c.align, c.margin, x, 50, w, 20, nullptr, "Words", 0, 0, 1, 0);
        const std::vector<Span> s = Drawn({"Words"});
        ASSERT_EQ(1u, s.size());
        const float used = c.margin * mwin->GetUIScale();
        EXPECT_GE(s[0].left, x + (c.align == MWIN_TEXT_ALIGN_CENTRE ? 0 : used) - 1);
        EXPECT_LE(s[0].right, x + w - (c.align == MWIN_TEXT_ALIGN_CENTRE ? 0 : used) + 1);
        if (c.align == MWIN_TEXT_ALIGN_LEFT)
        {
            EXPECT_NEAR(x + used, s[0].left, 1);
        }
        if (c.align == MWIN_TEXT_ALIGN_RIGHT)
        {
            EXPECT_NEAR(x + w - used, s[0].right, 1);
        }
    }
}

TEST_F(MWinTextPlacementTest, TableCellsKeepTheirTextsInsideAndApart)
{
    // A right-aligned name column beside left-aligned words, as the chat lays
    // out its lines, with the layout's default cell margin (header rows and
    // body rows sit up to a pixel apart).
    MWinCollection* c = mwin->GetDesktop()->AddCollection("MAIN");
    _MWinWindowCreateInfo info = WindowInfo(100, 100, 400, 300);
    MWinTabPanel* p = c->AddWindow("WIN", &info)->AddTabPanel("T", "MWIN_TEXBUT_NONE", 10, 10, 300, 130);
    ASSERT_NE(nullptr, p);
    ASSERT_TRUE(p->SetFont("Main"));
    p->SetPreferencesValues(1, 1, 1, 1, 0, 1, 0);
    ASSERT_TRUE(p->SetEntryCallback(1, 2, 4, CellText));
    ASSERT_TRUE(p->SetColumnTextAlign(0, MWIN_TEXT_ALIGN_RIGHT));
    ASSERT_TRUE(p->SetColumnTextAlign(1, MWIN_TEXT_ALIGN_LEFT));
    _Dimension name, words;
    ASSERT_TRUE(p->GetRowDimensionForColumn(0, 0, &name));
    ASSERT_TRUE(p->GetRowDimensionForColumn(0, 1, &words));
    PlatNullRenderGetRecord()->drawn.clear();
    PlatNullRenderGetRecord()->drawn_worlds.clear();
    p->Render();
    const std::vector<Span> s = Drawn({"Host", "Status", "Annabel", "Hello there"});
    ASSERT_EQ(4u, s.size());
    const float m = Margin();
    // Header and row alike: each text at least the margin inside its column.
    for (int row = 0; row < 2; row++)
    {
        SCOPED_TRACE(row);
        const Span& left_cell = s[row * 2];
        const Span& right_cell = s[row * 2 + 1];
        EXPECT_LE(left_cell.right, name.x + name.w - m + 2);
        EXPECT_GE(right_cell.left, words.x + m - 2);
        EXPECT_GE(right_cell.left - left_cell.right, 2 * m - 2);
    }
}

TEST_F(MWinTextPlacementTest, ASlidersCaptionStaysClearOfItsThumb)
{
    MWinCollection* c = mwin->GetDesktop()->AddCollection("MAIN");
    _MWinWindowCreateInfo info = WindowInfo(20, 100, 600, 300);
    MWinHorzScrollbar* s =
        c->AddWindow("WIN", &info)->AddHorzScrollbar("H", "MWIN_TEXBUT_NONE", "Look From Y", 10, 10, 560, 20);
    ASSERT_NE(nullptr, s);
    ASSERT_TRUE(s->SetFont("Main"));
    s->SetRange(0.0, 100.0, 10.0, 1.0);
    // The thumb at either end, under the centred caption, and where it leaves
    // room on both sides.
    for (float position : {0.0f, 30.0f, 50.0f, 70.0f, 100.0f})
    {
        SCOPED_TRACE(position);
        s->SetPos(position, 0);
        PlatNullRenderGetRecord()->drawn.clear();
        PlatNullRenderGetRecord()->drawn_worlds.clear();
        s->Render();
        const std::vector<Span> text = Drawn({"Look From Y"});
        ASSERT_EQ(1u, text.size());
        const _Dimension thumb = s->GetThumbArea();
        // Each stretch beside a centred thumb holds the whole caption.
        const bool clear_left = text[0].right <= thumb.x + 1;
        const bool clear_right = text[0].left >= thumb.x + thumb.w - 1;
        EXPECT_TRUE(clear_left || clear_right)
            << text[0].left << ".." << text[0].right << " thumb " << thumb.x << ".." << thumb.x + thumb.w;
        EXPECT_GE(text[0].left, 30 - 1);
        EXPECT_LE(text[0].right, 590 + 1);
    }
}

TEST_F(MWinTextPlacementTest, AWindowsTitleIsDrawnOverItsPanel)
{
    // The panel's rim reaches up over the foot of the title bar: the title's
    // glyphs go down after every draw of the bar and the panel.
    std::string dir, file;
    ASSERT_TRUE(MakeWhitePngFolder("/tmp/crib_title_XXXXXX", &dir, &file));
    MWinTextures* textures = mwin->GetTextures();
    ASSERT_EQ(1, textures->AddTexture("SKIN", file.c_str(), 1, 9));
    ASSERT_NE(nullptr,
              textures->AddTextureButton("BACK", "SKIN", 0, 0, 1, 1, "", 0, 0, 0, 0, "", 0, 0, 0, 0, "", 0, 0, 0, 0));
    ASSERT_EQ(1, textures->CreateTextures());
    unlink(file.c_str());
    rmdir(dir.c_str());
    MWinCollection* c = mwin->GetDesktop()->AddCollection("MAIN");
    _MWinWindowCreateInfo info = WindowInfo(100, 100, 300, 200, 0, 1);
    strcpy(info.font, "Main");
    strcpy(info.title_texbut, "BACK");
    strcpy(info.bg_texbut, "BACK");
    MWinWindow* w = c->AddWindow("WIN", &info);
    ASSERT_NE(nullptr, w);
    ASSERT_TRUE(w->HasTitleBar());
    std::vector<std::vector<PlatVertex>> drawn[2];
    for (int titled = 0; titled < 2; titled++)
    {
        w->SetTitle(titled ? "Create New Deck" : "");
        PlatNullRenderGetRecord()->drawn.clear();
        PlatNullRenderGetRecord()->drawn_worlds.clear();
        w->Render();
        drawn[titled] = PlatNullRenderGetRecord()->drawn;
    }
    // The untitled window's draws (its bar and its panel) come first, in the
    // same order, and the title's after them all.
    ASSERT_GT(drawn[0].size(), 0u);
    ASSERT_GT(drawn[1].size(), drawn[0].size());
    for (size_t i = 0; i < drawn[0].size(); i++)
        EXPECT_EQ(drawn[0][i].size(), drawn[1][i].size()) << "draw " << i << " of " << drawn[1].size();
    textures->DestroyTextures();
}
