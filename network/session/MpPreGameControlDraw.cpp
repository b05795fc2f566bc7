// What the session draws: the status box over the game, and the pre-game
// screen's player slots and players' lists with their flags and platform
// marks. Everything is laid out in the 640 x 480 design space.
#include <cstdio>
#include <cstring>

#include "Country.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngMain.h"
#include "EngDim.h"
#include "EngFont.h"
#include "EngMath.h"
#include "EngTexture.h"
#include "EngWindow.h"
#include "GameLayoutValues.h"
#include "GameRegistry.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinDesktop.h"
#include "MWinWindow.h"
#include "MWinTabPanel.h"
#include "MWinTextures.h"
#include "MpChat.h"
#include "MpPreGameControl.h"

namespace
{
// Stays null until MpPreGameControlSetPlatformIconHook sets it. Both places that draw a platform
// mark test it first, so without a hook the marks are left out and the rest is drawn as usual. It
// belongs to the file and not to a session, so one hook serves whatever session is drawing.
void (*g_platformIcon)(char letter, const _Dimension* area, float alpha) = nullptr;

// Per layout: normal, phone portrait, phone landscape, tablet portrait,
// tablet landscape.
const float k_text_scale[5][2] = {{1, 1}, {2, 1}, {1.7f, 1.9f}, {1, 1}, {1, 1}};
// Percentages of the panel's width, one row per layout. The columns are picture, name, level, flag
// and platform mark. A row adds up to 90 or 91, so about a tenth of the width is not given out
// here.
const EngUInt8 k_column_widths[5][5] = {
    {20, 30, 16, 12, 12}, {22, 30, 18, 12, 9}, {16, 33, 19, 12, 10}, {20, 30, 16, 12, 12}, {20, 30, 16, 12, 12}};
// Width and height in design units, before Centred corrects the width for the screen's shape.
const float k_flag_size[5][2] = {{18, 18}, {42, 28}, {30, 35}, {40, 25}, {30, 30}};
const float k_platform_size[5][2] = {{16, 18}, {45, 27}, {35, 32}, {36, 18}, {24, 24}};

// The cast is unchecked: these callbacks may be set only on buttons whose context 0 is the
// session, as UpdatePlayerSlots and SetupPlayersTabPanelCB make it. A null button gives null,
// which PanelRenderCB relies on when its cast to a tab panel fails.
MpPreGameControl* SessionOf(MWinButton* button)
{
    return button ? (MpPreGameControl*)button->GetContext(0) : nullptr;
}

// The slot is the first of the two numbers given to SetRenderCallback; the second is not used.
void FlagCB(MWinButton* button, const _Dimension* area, _MWinTextureState state, int slot, int)
{
    if (MpPreGameControl* session = SessionOf(button)) session->DrawCountryFlagCB(button, area, state, slot);
}

void PlatformCB(MWinButton* button, const _Dimension* area, _MWinTextureState state, int slot, int)
{
    if (MpPreGameControl* session = SessionOf(button)) session->DrawPlatformCB(button, area, state, slot);
}

// The panel knows no slot of its own, so the session looks it up again for each cell. The slot is
// -1 for the list of all players. Without a session the text is empty, not null.
const char* CellTextCB(int row, int column, MWinTabPanel* panel)
{
    MpPreGameControl* session = SessionOf(panel);
    return session ? session->GetPlayersTabPanelCellText(session->GetSlotOfTabPanel(panel), row, column) : "";
}

const _ColourRGBA* CellColourCB(int row, int column, MWinTabPanel* panel)
{
    MpPreGameControl* session = SessionOf(panel);
    if (!session) return nullptr;
    // The result points at this one static colour, which the next call overwrites, so a caller
    // must use or copy it before asking for another cell.
    static _ColourRGBA colour;
    const float* c = session->GetPlayersTabPanelCellColour(session->GetSlotOfTabPanel(panel), row, column);
    if (!c) return nullptr;
    colour = {c[0], c[1], c[2], c[3]};
    return &colour;
}

void PanelRenderCB(MWinButton* button, const _Dimension*, _MWinTextureState, int, int)
{
    MWinTabPanel* panel = dynamic_cast<MWinTabPanel*>(button);
    if (MpPreGameControl* session = SessionOf(panel)) session->RenderPlayersTabPanelCB(panel);
}

// A mark of the given design size, corrected for the screen's shape, centred in the area.
_Dimension Centred(const _Dimension& area, float w, float h)
{
    // Only the width is corrected, and before centring, so the mark stays in the middle. An 18
    // wide mark with a correction of 0.75 becomes 13.5, and in an area 60 wide it starts 23.25
    // from the left edge.
    w *= eng_aspect_correction;
    return {area.x + (area.w - w) / 2, area.y + (area.h - h) / 2, w, h};
}
} // namespace

// Passing null turns the platform marks off again.
void MpPreGameControlSetPlatformIconHook(void (*draw)(char letter, const _Dimension* area, float alpha))
{
    g_platformIcon = draw;
}

// The result indexes the five-row tables above, so a missing window system or a layout outside 0
// to 4 falls back to the normal layout, 0.
int MpPreGameControl::LayoutIndex()
{
    MWin* mwin = game ? game->GetMWin() : nullptr;
    int layout = mwin ? mwin->GetCurrentLayout() : 0;
    return layout >= 0 && layout < 5 ? layout : 0;
}

// ---------------------------------------------------------------------------
// The status box.

float MpPreGameControl::ChatHistoryTop()
{
    // Below what lies at the screen's top left, a little apart: the shown
    // screens' title bars and corner buttons (the pre-game screen's Quit and
    // Skunks), or the table's Menu button.
    const float corner_w = 90.0f, corner_h = 80.0f, gap = 4.0f;
    float top = 0.0f;
    MWin* mwin = game ? game->GetMWin() : nullptr;
    if (mwin && mwin->AreScreensOn() && mwin->GetDesktop())
    {
        // Keeps the lowest bottom edge among the rectangles that begin inside the 90 x 80 corner.
        // A button at x 5, y 10 and 30 high moves the top to 40, and the history then starts at
        // 44; one at x 200 has no effect. Rectangles without a size are passed over.
        auto below = [&](const _Dimension& d)
        {
            if (d.w > 0 && d.h > 0 && d.x < corner_w && d.y < corner_h && d.y + d.h > top) top = d.y + d.h;
        };
        for (MWinCollection* c = mwin->GetDesktop()->GetFirstCollection(); c; c = c->GetNext())
            for (MWinWindow* w = c->GetFirstWindow(); w; w = w->GetNext())
            {
                if (!w->IsShown()) continue;
                if (w->HasTitleBar()) below(w->TitleBarRect());
                if (MWinButton* hide = w->GetHideButton())
                    if (hide->IsShown()) below(*hide->GetDrawnAreaP());
                for (MWinButton* b = w->GetFirstButton(); b; b = b->GetNext())
                    if (b->IsShown()) below(*b->GetDrawnAreaP());
            }
    }
    else if (game && game->GetScreenMode() == GAME_MODE_TABLE)
    {
        const _GameLayoutValues* layout = game->GetLayoutValues();
        // The button's height alone serves as its bottom edge, which takes it to sit at the very
        // top of the screen; 20 stands in when there are no layout values.
        top = layout ? layout->MenuButtonSize[1] : 20.0f;
    }
    return top + gap;
}

// Gives false when there is no such corner, and RenderExternal then falls back to ChatHistoryTop.
// The three results count only when it gives true, though they may have been written before a
// false.
bool MpPreGameControl::ChatHistoryArea(float* top, float* right, float* bottom)
{
    // On the pre-game screen the players' panels and their texts fill the
    // width from the top corner down to the status line: the history goes to
    // the free corner below the status line, left of the Start button and
    // above the input line. The buttons are looked for among the shown
    // windows' own, so a screen that has gone is never read.
    MWin* mwin = game ? game->GetMWin() : nullptr;
    if (!chat || !startButton || !statusButton || !mwin || !mwin->AreScreensOn() || !mwin->GetDesktop()) return false;
    const _Dimension *start = nullptr, *status = nullptr;
    for (MWinCollection* c = mwin->GetDesktop()->GetFirstCollection(); c; c = c->GetNext())
        for (MWinWindow* w = c->GetFirstWindow(); w; w = w->GetNext())
        {
            if (!w->IsShown()) continue;
            // The Start button must be shown itself, while for the status button a shown window is
            // enough.
            for (MWinButton* b = w->GetFirstButton(); b; b = b->GetNext())
                if (b == startButton && b->IsShown())
                    start = b->GetDrawnAreaP();
                else if (b == statusButton)
                    status = b->GetDrawnAreaP();
        }
    const float gap = 4.0f;
    // A status line without height has not been given a usable place, and a Start button at the
    // left edge leaves no width for the history.
    if (!start || !status || status->h <= 0 || start->x <= gap) return false;
    *top = status->y + status->h + gap;
    *right = start->x - gap;
    *bottom = chat->GetInputY() - gap;
    // With a status line at y 300 and 20 high and the input line at 460, the history runs from 324
    // to 456. If the input line lies too high, nothing is left between them and the area is
    // refused.
    return *bottom > *top;
}

void MpPreGameControl::RenderExternal()
{
    // The chat is drawn before the status box, so the box lies over it. The area is worked out
    // anew on each call, as screens and buttons may have come or gone since the last one.
    if (chat)
    {
        float top, right, bottom;
        if (ChatHistoryArea(&top, &right, &bottom))
            chat->SetHistoryArea(top, right, bottom);
        else
            chat->SetHistoryTop(ChatHistoryTop());
        chat->Render();
    }
    char line1[128], line2[128], light;
    if (GetStatusBoxLines(line1, sizeof(line1), line2, sizeof(line2), &light)) RenderStatusBox(line1, line2, light);
}

void MpPreGameControl::RenderStatusBox(const char* line1, const char* line2, char light)
{
    EngFont* font = game ? game->GetFont() : nullptr;
    MWin* mwin = game ? game->GetMWin() : nullptr;
    if (!font || !line1)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return;
    }
    // The layout gives separate horizontal and vertical text scales; the box's height and the line
    // distance follow the vertical one.
    const int layout = LayoutIndex();
    const float sx = k_text_scale[layout][0], s = k_text_scale[layout][1];
    const bool two = line2 && line2[0];
    // Remembers whether this call did the switch to 2D, since the restore at the end may run only
    // then.
    bool prepared = eng_main_device && eng_main_device->PrepareFor2DIfNeededAlt(1);
    if (eng_main_device) eng_main_device->EnableBlendingType(0);
    EngDimScreen(light ? 0.1f : 0.3f);
    // Centred on y 240. Two lines at the phone landscape scale of 1.9 make 60 * 1.9 = 114, so the
    // box runs from 183 to 297, with the texts at 217.2 and 262.8.
    const float h = (two ? 60.0f : 40.0f) * s;
    if (mwin && mwin->GetTextures())
    {
        MWinTextures* textures = mwin->GetTextures();
        textures->DrawTexBut(textures->GetStandardTexButNum(3), MWIN_TEXSTATE_NORMAL, 20, 240 - h / 2, 600, h, nullptr);
    }
    float oldX, oldY;
    // The font is the game's own and is used elsewhere, so its scale is kept here and put back
    // after the texts.
    font->GetScale(&oldX, &oldY);
    EngFontPrepareForDrawing(1);
    font->SetScale(sx, s);
    font->SetColour(1, 1, 1, 0.8f);
    if (two)
    {
        font->DrawString(320, 240 - 12 * s, 1, 1, line1, 0);
        font->DrawString(320, 240 + 12 * s, 1, 1, line2, 0);
    }
    else
        font->DrawString(320, 240, 1, 1, line1, 0);
    EngFontRestoreAfterDrawing();
    font->SetScale(oldX, oldY);
    if (prepared) eng_main_device->RestoreAfter2D();
}

// ---------------------------------------------------------------------------
// The player slots and the players' lists.

void MpPreGameControl::SetPlayersTabPanel(MWinTabPanel* panel)
{
    // Keeps the pointer and nothing more: rows, columns and callbacks come from
    // SetupPlayersTabPanelCB, which UpdatePlayerSlots calls for this panel with slot -1.
    playersTabPanel = panel;
}

int MpPreGameControl::GetSlotOfTabPanel(const MWinTabPanel* panel) const
{
    // The null test matters, because slots without a panel hold null and would otherwise match.
    // The answer -1 also stands for the list of all players, which is in no slot.
    for (int i = 0; i < MPPG_MAX_PLAYERS; i++)
        if (panel && playerButtons[i].tabPanel == panel) return i;
    return -1;
}

// Brings the widgets in line with playerDetails, numPlayers and rated, so it has to run again
// after one of them changes. Any of a slot's widgets may be missing.
void MpPreGameControl::UpdatePlayerSlots()
{
    for (int slot = 0; slot < MPPG_MAX_PLAYERS; slot++)
    {
        _MpPgPlayerButtons& b = playerButtons[slot];
        if (b.flagButton) b.flagButton->SetBackTexButToNone();
        if (b.platformButton) b.platformButton->SetBackTexButToNone();
        // Slots past numPlayers go through the same steps as unknown players, which clears what a
        // former player left there.
        bool known =
            slot < numPlayers && playerDetails[slot].state >= MPPG_DETAILS_COMPLETE && playerDetails[slot].name[0];
        if (b.nameButton) b.nameButton->SetText(known ? playerDetails[slot].name : "");
        if (b.flagButton)
        {
            b.flagButton->SetContext(this);
            // Set after the context, from which FlagCB finds the session. An unknown player gets
            // no callback at all, so nothing is drawn from unfinished details.
            b.flagButton->SetRenderCallback(known ? FlagCB : nullptr, slot, 0);
            if (known)
                b.flagButton->Show();
            else
                b.flagButton->Hide();
        }
        if (b.platformButton)
        {
            b.platformButton->SetContext(this);
            b.platformButton->SetRenderCallback(known ? PlatformCB : nullptr, slot, 0);
            if (known)
                b.platformButton->Show();
            else
                b.platformButton->Hide();
        }
        if (b.tabPanel) SetupPlayersTabPanelCB(b.tabPanel, slot);
    }
    if (playersTabPanel) SetupPlayersTabPanelCB(playersTabPanel, -1);
}

bool MpPreGameControl::SetupPlayersTabPanelCB(MWinButton* button, int slot)
{
    MWinTabPanel* panel = dynamic_cast<MWinTabPanel*>(button);
    if (!panel)
    {
        DebugError(ENG_FN, "tp problem.");
        // Forgets a list that is no tab panel, so that later updates do not try it again.
        if (slot < 0) playersTabPanel = nullptr;
        return false;
    }
    const int layout = LayoutIndex();
    panel->SetPreferencesValues(1, 0, 0, 0, 0, 0, -1);
    panel->SetRenderPreferencesValues(1, 4, 2, 2, 1, 4, 4, 1, 0.35f, 1, 0.6f);
    panel->RemoveAllRows();
    panel->SetContext(this);
    // A slot's panel shows its one player; the common list has a row for each player, and none if
    // the count is negative.
    int rows = slot >= 0 ? 1 : (numPlayers > 0 ? numPlayers : 0);
    const float rowHeight = layout == 2 ? 70.0f : 40.0f;
    int perPage = 1;
    if (rows != 1)
    {
        // Whole rows that fit: a panel 200 high holds 5 rows of 40, or 2 of 70 in phone landscape.
        // At least one is kept for a very low panel.
        perPage = (int)(panel->GetAreaP()->h / rowHeight);
        if (perPage < 1) perPage = 1;
    }
    panel->SetEntryCallback(rows, 5, perPage, CellTextCB);
    panel->SetEntryColourCallback(CellColourCB);
    panel->SetRenderCallback(PanelRenderCB, slot, 0);
    for (int c = 0; c < 5; c++)
    {
        int width = k_column_widths[layout][c];
        // In the normal layout 20, 30 and 16 become 15, 51 and a hidden 16, so the visible columns
        // still add up to 90.
        if (!rated)
        {
            // No levels to show: the name takes their room.
            if (c == 0) width -= 5;
            if (c == 1) width += k_column_widths[layout][2] + 5;
        }
        panel->SetColumnWidthPercentage(c, width);
        panel->SetColumnTextAlign(c, c < 2 ? MWIN_TEXT_ALIGN_LEFT : MWIN_TEXT_ALIGN_CENTRE);
    }
    // Called in both cases, so a panel set up earlier for an unrated game gets its level column
    // back.
    panel->HideColumn(2, rated ? 0 : 1);
    return true;
}

void MpPreGameControl::RenderPlayersTabPanelCB(MWinTabPanel* panel)
{
    if (!panel) return;
    const int layout = LayoutIndex();
    const int slot = GetSlotOfTabPanel(panel);
    for (int n = 0; n < panel->GetNumDisplayedRows(); n++)
    {
        // Turns the place on the page into the row of the whole list, which differs once the list
        // is scrolled. A slot's own panel ignores the row and takes the slot as the player.
        int row = panel->GetNthDisplayedRow(n);
        int player = slot >= 0 ? slot : row;
        // The rows were counted when the panel was set up, and numPlayers may have changed since.
        if (player < 0 || player >= numPlayers || player >= MPPG_MAX_PLAYERS) continue;
        const _MpPgPlayerDetails& d = playerDetails[player];
        if (d.state < MPPG_DETAILS_COMPLETE || !d.name[0]) continue;
        // Players who have left stay in the list, but faded.
        const float alpha = session.playerLeft[player] ? 0.3f : 1.0f;
        _Dimension cell;
        EngTexture* picture = avatars[player].texture;
        if (picture && picture->IsCreated() && panel->GetNthDisplayedRowDimensionForColumn(n, 0, &cell))
        {
            // Square, 2 units inside the cell, so that a wide column does not stretch it.
            const float side = (cell.w < cell.h ? cell.w : cell.h) - 4;
            // A cell of 50 x 40 gives a side of 36, so with no aspect correction the picture
            // starts 7 in from the left and 2 from the top.
            _Dimension inset = Centred(cell, side, side);
            picture->PositionRatioedFromDimension(&inset);
            picture->DrawWithColour(1, 1, 1, alpha);
        }
        if (panel->GetNthDisplayedRowDimensionForColumn(n, 3, &cell))
        {
            int position = d.country[0] ? CountryGetCountryNumFromCode(d.country, 0) : -1;
            if (position >= 0)
            {
                _Dimension flag = Centred(cell, k_flag_size[layout][0], k_flag_size[layout][1]);
                CountryDrawFlagWithAlpha(position, &flag, alpha);
                // The flag's alpha would otherwise stay in force for flags drawn later.
                CountryResetFlagColour();
            }
        }
        // A platform of 0 or '?' counts as unknown and leaves the cell empty.
        if (g_platformIcon && d.platform && d.platform != '?' &&
            panel->GetNthDisplayedRowDimensionForColumn(n, 4, &cell))
        {
            _Dimension mark = Centred(cell, k_platform_size[layout][0], k_platform_size[layout][1]);
            g_platformIcon(d.platform, &mark, alpha);
        }
    }
}

// Fills the whole given area, without the fixed sizes and the fading that the lists use.
// Incomplete details or a country code that is not found draw nothing.
void MpPreGameControl::DrawCountryFlagCB(MWinButton* button, const _Dimension* area, int state, int slot)
{
    (void)button;
    (void)state;
    if (slot < 0 || slot > numPlayers || slot >= MPPG_MAX_PLAYERS)
    {
        DebugError(ENG_FN, "Bad num %d.", slot);
        return;
    }
    const _MpPgPlayerDetails& d = playerDetails[slot];
    if (!area || d.state < MPPG_DETAILS_COMPLETE || !d.country[0]) return;
    int position = CountryGetCountryNumFromCode(d.country, 0);
    if (position >= 0) CountryDrawFlag(position, area);
}

void MpPreGameControl::DrawPlatformCB(MWinButton* button, const _Dimension* area, int state, int slot)
{
    (void)button;
    (void)state;
    if (slot < 0 || slot > numPlayers || slot >= MPPG_MAX_PLAYERS)
    {
        DebugError(ENG_FN, "Bad num %d.", slot);
        return;
    }
    const _MpPgPlayerDetails& d = playerDetails[slot];
    // The hook is tested again here because it can be taken away after the callback was set.
    if (!area || d.state < MPPG_DETAILS_COMPLETE || !d.platform || d.platform == '?' || !g_platformIcon) return;
    g_platformIcon(d.platform, area, 1.0f);
}
