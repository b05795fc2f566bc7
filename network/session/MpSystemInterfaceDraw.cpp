// The lobby interface's status box: its layout in the 640 x 480 layout space,
// its texture and its drawing over every screen.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngFont.h"
#include "EngMain.h"
#include "EngProgram.h"
#include "EngTexture.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MpBase.h"
#include "MpSystemInterface.h"
#include "Country.h"

namespace
{
// Stays null until the program installs a drawer. DrawPlatformIcon tests it on each call, so the
// status box works without one and just leaves the icon's place empty.
MpSystemInterfacePlatformIconFn g_platformIcon = nullptr;

// Texture regions (u left, v top, u right, v bottom).
const float k_boxRegion[4] = {0.01f, 0.01f, 0.49f, 0.49f};
const float k_buttonRegion[4] = {0.01f, 0.501f, 0.49f, 0.624f};
// The same size as the plain button region and directly below it (both 0.123 high), so lighting a
// button changes only the picture and not its shape.
const float k_buttonLitRegion[4] = {0.01f, 0.626f, 0.49f, 0.749f};
const float k_iconRegion[4] = {0.0f, 0.75f, 0.25f, 1.0f};

const float k_requestText[4] = {0.9f, 0.9f, 0.9f, 1.0f};
// The fourth value is multiplied by the entry's own alpha in RenderListTexts, so these colours
// fade in and out with their row.
const float k_joined[4] = {0.1f, 0.9f, 0.2f, 1.0f};
const float k_left[4] = {0.7f, 0.1f, 0.1f, 1.0f};
} // namespace

void MpSystemInterfaceSetPlatformIconHook(MpSystemInterfacePlatformIconFn draw)
{
    g_platformIcon = draw;
}

bool MpSystemInterface::HasGraphics() const
{
    // The texture object outlives DestroyGraphics, which only releases its contents, so a non-null
    // pointer alone doesn't mean there is something to draw with.
    return texture && texture->IsCreated();
}

// Reports a missing layout at most once a second for the timer passed in. The drawing code runs
// again and again, so an unthrottled report would flood the log. The timer moves only when a
// report is made, so a lasting fault is still reported about every second. Returns whether it
// reported.
bool MpSystemInterface::ThrottledNSTP(double* last, const char* caller)
{
    const double now = EngMainGetSecondsSinceStart();
    if (now - *last < 1.0) return false;
    *last = now;
    DebugErrorCode(caller, ENG_RESULT_NSTP);
    return true;
}

// ---------------------------------------------------------------------------
// Texture

bool MpSystemInterface::CreateGraphics(char forced, const char* fileName)
{
    if (logLevel) DebugNote("%s > CreateGraphics(%d)", name, (int)forced);
    if (!mpSystem)
    {
        DebugError(ENG_FN, "No mps");
        return false;
    }
    if (forced && (!fileName || !fileName[0]))
    {
        DebugError(ENG_FN, "No texture filename specified");
        return false;
    }
    // With no lobby state yet there is nothing to show, so an unforced call succeeds without
    // loading anything.
    if (!forced && shown.state == MPS_STATE_UNSET) return true;
    // A loaded texture is kept, even when the call is forced with another file name. Changing the
    // picture needs DestroyGraphics first.
    if (HasGraphics()) return true;
    if (!texture) texture = new EngTexture();
    texture->Destroy();
    if (forced)
    {
        if (!texture->LoadFromFile(fileName, 1, 2, 0))
        {
            DebugError(ENG_FN, "Could not create texture (forced)");
            return false;
        }
        // Reached only after a successful load, so a name that fails to load never replaces the
        // remembered one. Later unforced calls load from that remembered name.
        SetTextureName(fileName);
        return true;
    }
    if (settings.textureName[0])
    {
        if (!texture->LoadFromFile(settings.textureName, 1, 2, 0)) DebugError(ENG_FN, "Could not create texture");
        DebugNote("MpSystemInterface::CreateGraphics: Ok");
    }
    return true;
}

void MpSystemInterface::DestroyGraphics()
{
    if (logLevel) DebugNote("%s > DestroyGraphics()", name);
    if (texture) texture->Destroy();
}

bool MpSystemInterface::IsVisible()
{
    // A popup hides the whole status box, including any message or request.
    if (settings.mwin && settings.mwin->IsPopupOn()) return false;
    if (!HasGraphics()) return false;
    // A message can appear before login or after logout, so it makes the box visible on its own.
    return shown.loggedIn || messageShowing;
}

// ---------------------------------------------------------------------------
// Layout

void MpSystemInterface::UpdateRenderVariables()
{
    EngFont* font = settings.font;
    // All three must be set before the first layout. On an early return the previous layout stays
    // as it was and listReady isn't raised here.
    if (!font || !settings.mwin || !settings.textureName[0])
    {
        DebugErrorCode(name, ENG_RESULT_NSTP);
        return;
    }
    if (logLevel == 2) DebugNote("%s > UpdateRenderVariables() Start", name);
    const float W = settings.designWidth > 0 ? settings.designWidth : 640.0f;
    const float H = settings.designHeight > 0 ? settings.designHeight : 480.0f;
    // This factor is applied to widths and to the horizontal text scale only. Heights follow the
    // vertical text scale or are fixed.
    const float k = MWinFitFactorX();
    _MpSystemInterfaceLayout& l = layout;
    l.sx = settings.textScaleX > 0 ? k * settings.textScaleX : k;
    l.sy = settings.textScaleY > 0 ? settings.textScaleY : 1.0f;
    layoutReady = 1;
    const float sx = l.sx, sy = l.sy, t = settings.textOffset;

    // Left padding, right padding, gap and the room for the number. With all scales 1 on 640 x 480
    // and the count shown, the box is 10 + 20 + 3 + 22 + 5 = 60 wide and 24 high, at 580, 456,
    // with its icon at 613, 460. Without the count it is 37 wide and the icon is centred in it.
    const float q = 10 * k, r = 5 * k, s = 3 * k, u = 20 * sx;
    const float iconW = 22 * k, iconH = 16, p = 4;
    const bool count = settings.showPlayerCount != 0;
    l.box.w = count ? q + u + s + iconW + r : q + iconW + r;
    l.box.h = 2 * p + iconH;
    l.box.x = W - l.box.w;
    l.box.y = H - l.box.h;
    l.icon.w = iconW;
    l.icon.h = iconH;
    l.icon.x = count ? l.box.x + q + u + s : l.box.x + (l.box.w - iconW) / 2;
    l.icon.y = l.box.y + (l.box.h - iconH) / 2;
    l.countX = l.box.x + q + u / 2;
    l.countY = l.box.y + l.box.h / 2 + sy * t;
    l.rowHeight = 25 * sy;

    const float flagW = 25, iconListW = 25, margin = 8, gap = 2;
    // At scale 1 this is 2 + 10 + 25 + 8 + 25 + 5 = 75, so listX is 565, the platform icon starts
    // at 580, the flag at 607, and names end at 575. Render widens each row to the left by the
    // name's measured width.
    l.listWidth = 2 + q + flagW + margin + iconListW + r;
    l.listX = W - l.listWidth;
    l.flagX = W - flagW - margin;
    // The Y bases lie one row too low on purpose: drawing subtracts (i + 1) row heights, so entry
    // 0 sits just above the status box and later entries stack upwards.
    l.flagYBase = l.box.y + 1.5f;
    l.flagW = flagW;
    l.flagH = l.rowHeight - 2;
    l.iconX = l.flagX - gap - iconListW;
    l.iconYBase = l.box.y + 2;
    l.iconW = iconListW;
    l.iconH = l.rowHeight - 4;
    l.listTextRight = l.listX + q;

    float oldX = 1, oldY = 1;
    // Widths are measured at the font's current scale, so the scale Render will draw with has to
    // be set first. The caller's scale is put back once the last text is measured.
    font->GetScale(&oldX, &oldY);
    font->SetScale(sx, sy);
    l.requestBox.w = q + font->GetStringWidth("HHHHHHHHHHHHHHHHHHH") + 20 + r;
    l.requestBox.h = 100 * sy;
    l.requestBox.x = W - l.requestBox.w;
    l.requestBox.y = l.box.y - l.requestBox.h;
    l.lineSpacing = 20 * sy;
    l.requestTextX = l.requestBox.x + l.requestBox.w / 2;
    l.requestTextY = l.requestBox.y + 20 * sy;
    // Leaves 1.5 q at each side and q between the buttons. For a box 300 wide with q = 10, each
    // button is 130 wide: Accept covers 15 to 145 and Reject 155 to 285.
    const float buttonW = l.requestBox.w / 2 - 2 * q;
    const float buttonY = l.requestBox.y + l.requestBox.h - 40 * sy;
    l.accept = {l.requestBox.x + 1.5f * q, buttonY, buttonW, 30 * sy};
    l.reject = {l.requestBox.x + l.requestBox.w / 2 + q / 2, buttonY, buttonW, 30 * sy};
    l.buttonTextY = l.requestBox.y + l.requestBox.h - 25 * sy + sy * t;

    // The box is fitted to the two lines as they stand now, so changed message text needs this
    // layout run again. An empty second line also makes the box shorter, 30 instead of 50 at scale
    // 1.
    const float widest = std::max(font->GetStringWidth(messageLines[0]), font->GetStringWidth(messageLines[1]));
    l.messageBox.w = q + widest + r;
    l.messageBox.h = (messageLines[1][0] ? 50 : 30) * sy;
    l.messageBox.x = W - l.messageBox.w;
    l.messageBox.y = l.box.y - l.messageBox.h;
    l.messageTextX = l.messageBox.x + l.messageBox.w / 2;
    l.messageTextY = l.messageBox.y + 15 * sy;

    l.itemHeight = l.rowHeight;
    // Measured from the longest of the three captions Render draws. A longer caption there must be
    // used here too.
    l.menuWidth = q + font->GetStringWidth("Show Players") + r;
    l.menuX = W - l.menuWidth;
    // This is the bottom edge of the menu, as items stack upwards from it. With a row height of 25
    // and the box at 456, the items start at 431, 406 and 381.
    l.menuTop = l.box.y;

    // Entries added before the layout get their width now.
    for (int i = 0; i < listCount; i++)
        list[i].width = font->GetStringWidth(list[i].name);
    font->SetScale(oldX, oldY);
    // Texts may now be listed: their widths can be measured.
    listReady = 1;
    SetBright(1, 0);
    RequestRender();
    if (logLevel == 2) DebugNote("%s > UpdateRenderVariables() End", name);
}

// ---------------------------------------------------------------------------
// Drawing

void MpSystemInterface::PlaceTexture(const _Dimension& area, float r, float g, float b, float a)
{
    // Every piece of the status box shares this one texture object, so position and colour persist
    // from piece to piece. Each piece must be placed first, then have its region selected and be
    // drawn, before the next is placed.
    texture->PositionRatioed(area.x, area.y, area.w, area.h);
    texture->SetColour(r, g, b, a);
}

void MpSystemInterface::DrawStatusBoxInNineParts()
{
    texture->SetTextureCoordinates(k_boxRegion[0], k_boxRegion[1], k_boxRegion[2], k_boxRegion[3]);
    texture->DrawInNineParts(12, 12, 0.18f, 0.18f, 1);
}

void MpSystemInterface::DrawButtonBoxInNineParts(char highlighted)
{
    const float* region = highlighted ? k_buttonLitRegion : k_buttonRegion;
    texture->SetTextureCoordinates(region[0], region[1], region[2], region[3]);
    texture->DrawInNineParts(4, 3, 0.08f, 0.04f, 1);
}

void MpSystemInterface::RenderNormalStatusBoxBackTex()
{
    if (layout.box.w <= 0 || layout.box.h <= 0)
    {
        ThrottledNSTP(&lastStatusBoxNSTP, name);
        return;
    }
    PlaceTexture(layout.box, 1, 1, 1, alpha);
    DrawStatusBoxInNineParts();
}

void MpSystemInterface::DrawPlatformIcon(char letter, const _Dimension* area, float iconAlpha)
{
    if (g_platformIcon) g_platformIcon(letter, area, iconAlpha);
}

// Runs as two passes over the same entries. Names are drawn between the font's prepare and restore
// calls, while flags and icons have to wait until the font has finished, so Render calls this with
// 0 inside that bracket and with 1 after it.
void MpSystemInterface::RenderListTexts(char iconsPass)
{
    EngFont* font = settings.font;
    for (int i = 0; i < listCount; i++)
    {
        const _MpSystemInterfaceListEntry& entry = list[i];
        if (iconsPass)
        {
            const int country = CountryGetCountryNumFromCode(entry.country, 1);
            const _Dimension flag = {layout.flagX, layout.flagYBase - (i + 1) * layout.rowHeight, layout.flagW,
                                     layout.flagH};
            // A negative number means the code matched no country; the row then keeps an empty
            // flag space.
            if (country >= 0) CountryDrawFlagWithAlpha(country, &flag, entry.alpha);
            const _Dimension icon = {layout.iconX, layout.iconYBase - (i + 1) * layout.rowHeight, layout.iconW,
                                     layout.iconH};
            DrawPlatformIcon(entry.platform, &icon, entry.alpha);
        }
        else if (font)
        {
            const float* colour = entry.joined ? k_joined : k_left;
            font->SetColour(colour[0], colour[1], colour[2], colour[3] * entry.alpha);
            // The vertical middle of the row, shifted by the text offset. With the box at 456, a
            // row height of 25 and no offset, entry 0 is at 443.5, halfway between 431 and 456.
            const float y =
                layout.box.y + layout.rowHeight / 2 + layout.sy * settings.textOffset - (i + 1) * layout.rowHeight;
            font->DrawString(layout.listTextRight, y, 2, 1, entry.name, 0);
        }
    }
}

// Draws back to front: status box, list rows, icon, texts, and then at most one of message,
// request box and menu. It reads only the snapshots and the stored layout. The font scale and
// device modes it changes are put back before it returns.
void MpSystemInterface::Render()
{
    if (!mpSystem || !IsVisible()) return;
    EngFont* font = settings.font;
    const int online = numPlayers;
    // The text is rebuilt only when the count or the setting changes. It is capped at 99, as the
    // layout reserves a fixed width for the number.
    if (countCacheShow != settings.showPlayerCount || countCachePlayers != online)
    {
        countCacheShow = settings.showPlayerCount;
        countCachePlayers = online;
        if (!settings.showPlayerCount)
            countText[0] = 0;
        else if (online > 99)
            snprintf(countText, sizeof(countText), "99");
        else
            snprintf(countText, sizeof(countText), "%d", online);
    }
    EngDevice* device = eng_main_device;
    // Remembers whether this call did the preparing, so that the 2D state is undone at the end
    // only in that case.
    const bool prepared = device && device->PrepareFor2DIfNeededAlt(1);
    if (device) device->EnableBlendingType(0);
    // The box's rounded corners and the icons' grounds are see-through in
    // their textures.
    char modulationWasOff = 0;
    if (device) device->TurnOnAlphaModulationIfOff(&modulationWasOff);
    // Relies on the order of the state values: logging in and every state numbered after it show
    // the icon and the count.
    const bool loggingIn = shown.state >= MPS_STATE_LOGGING_IN;
    // The menu and the message take the same space above the box as the list, so the list isn't
    // drawn while either is up.
    const bool quiet = !menuOpen && !messageShowing;

    if (alpha > 0) RenderNormalStatusBoxBackTex();
    if (quiet)
        for (int i = 0; i < listCount; i++)
        {
            const _MpSystemInterfaceListEntry& entry = list[i];
            // The row always reaches the right screen edge. For a name 80 wide at scale 1 it
            // starts at 565 - 80 = 485 and is 155 wide, ending at 640; the name fills 495 to 575.
            const _Dimension row = {layout.listX - entry.width, layout.box.y - (i + 1) * layout.rowHeight,
                                    entry.width + layout.listWidth, layout.rowHeight};
            PlaceTexture(row, 1, 1, 1, entry.alpha);
            DrawStatusBoxInNineParts();
        }
    if (loggingIn && alpha > 0 && layout.icon.w > 0 && layout.icon.h > 0)
    {
        PlaceTexture(layout.icon, 1, 1, 1, alpha);
        texture->SetTextureCoordinates(k_iconRegion[0], k_iconRegion[1], k_iconRegion[2], k_iconRegion[3]);
        texture->Draw();
    }
    // Skips the font set-up altogether when there is neither a count nor a list to write.
    if ((countText[0] || listCount > 0) && font)
    {
        float oldX = 1, oldY = 1;
        font->GetScale(&oldX, &oldY);
        font->SetScale(layout.sx, layout.sy);
        EngFontPrepareForDrawing(1);
        if (countText[0] && loggingIn && alpha > 0)
        {
            const float* c = settings.textColour;
            font->SetColour(c[0], c[1], c[2], c[3] * alpha);
            font->DrawString(layout.countX, layout.countY, 1, 1, countText, 0);
        }
        if (quiet && listCount > 0) RenderListTexts(0);
        EngFontRestoreAfterDrawing();
        font->SetScale(oldX, oldY);
    }
    if (quiet && listCount > 0) RenderListTexts(1);

    // A message takes precedence over a pending request, and both take precedence over the menu.
    if (messageShowing)
    {
        if (layout.messageBox.w <= 0 || layout.messageBox.h <= 0)
            ThrottledNSTP(&lastMessageBoxNSTP, ENG_FN);
        else
        {
            PlaceTexture(layout.messageBox, 1, 1, 1, 1);
            DrawStatusBoxInNineParts();
            if (font)
            {
                float oldX = 1, oldY = 1;
                font->GetScale(&oldX, &oldY);
                font->SetScale(layout.sx, layout.sy);
                EngFontPrepareForDrawing(1);
                font->SetColour(k_requestText[0], k_requestText[1], k_requestText[2], k_requestText[3]);
                font->DrawString(layout.messageTextX, layout.messageTextY, 1, 1, messageLines[0], 0);
                if (messageLines[1][0])
                    font->DrawString(layout.messageTextX, layout.messageTextY + layout.lineSpacing, 1, 1,
                                     messageLines[1], 0);
                EngFontRestoreAfterDrawing();
                font->SetScale(oldX, oldY);
            }
        }
        // Closes the menu rather than just covering it, so it doesn't reappear once the message
        // has gone.
        menuOpen = 0;
    }
    else if (shown.requestPending)
    {
        // A request is drawn only while the client is idle, but a pending one closes the menu in
        // any state.
        if (shown.state == MPS_STATE_IDLE)
        {
            PlaceTexture(layout.requestBox, 1, 1, 1, 1);
            DrawStatusBoxInNineParts();
            PlaceTexture(layout.accept, 1, 1, 1, 1);
            DrawButtonBoxInNineParts(acceptHover);
            PlaceTexture(layout.reject, 1, 1, 1, 1);
            DrawButtonBoxInNineParts(rejectHover);
            if (font)
            {
                float oldX = 1, oldY = 1;
                font->GetScale(&oldX, &oldY);
                font->SetScale(layout.sx, layout.sy);
                EngFontPrepareForDrawing(1);
                font->SetColour(k_requestText[0], k_requestText[1], k_requestText[2], k_requestText[3]);
                font->DrawString(layout.requestTextX, layout.requestTextY, 1, 1, request.name, 0);
                // A valid peer id marks the request as one to join the player's game; without it
                // the other player is proposing a new one.
                const char* what = MpBaseIsPeerIDOk(&request.peerId) ? "wants to join your game." : "wants a game.";
                font->DrawString(layout.requestTextX, layout.requestTextY + layout.lineSpacing, 1, 1, what, 0);
                font->DrawString(layout.accept.x + layout.accept.w / 2, layout.buttonTextY, 1, 1, "Accept", 0);
                font->DrawString(layout.reject.x + layout.reject.w / 2, layout.buttonTextY, 1, 1, "Reject", 0);
                EngFontRestoreAfterDrawing();
                font->SetScale(oldX, oldY);
            }
            const _Dimension icon = {layout.requestBox.x + 10, layout.requestBox.y + 3, 30, 30};
            DrawPlatformIcon(request.device, &icon, 1.0f);
            const int country = CountryGetCountryNumFromCode(request.country, 1);
            // Starting 40 from the right edge and 30 wide, it leaves the same 10 margin as the
            // platform icon on the left.
            const _Dimension flag = {layout.requestBox.x + layout.requestBox.w - 40, layout.requestBox.y + 3, 30, 30};
            if (country >= 0) CountryDrawFlag(country, &flag);
        }
        menuOpen = 0;
    }
    else if (menuOpen && font)
    {
        // The order must match menuHover, which is read with the same index. Item 0 is the lowest
        // on screen.
        static const char* const k_items[3] = {"Show Players", "Options", "Logout"};
        for (int i = 0; i < 3; i++)
        {
            const _Dimension item = {layout.menuX, layout.menuTop - (i + 1) * layout.itemHeight, layout.menuWidth,
                                     layout.itemHeight};
            PlaceTexture(item, 1, 1, 1, 1);
            DrawButtonBoxInNineParts(menuHover[i]);
        }
        float oldX = 1, oldY = 1;
        font->GetScale(&oldX, &oldY);
        font->SetScale(layout.sx, layout.sy);
        EngFontPrepareForDrawing(1);
        font->SetColour(1, 1, 1, 1);
        for (int i = 0; i < 3; i++)
            font->DrawString(layout.menuX + layout.menuWidth / 2,
                             layout.menuTop - (i + 0.5f) * layout.itemHeight + layout.sy * settings.textOffset, 1, 1,
                             k_items[i], 0);
        EngFontRestoreAfterDrawing();
        font->SetScale(oldX, oldY);
    }
    // Turned off again only if this call turned it on, so a caller that already had it on keeps
    // it.
    if (device && modulationWasOff) device->TurnOffAlphaModulation();
    if (device) device->DisableBlending();
    // Can be true only when there is a device, so the pointer needs no test of its own.
    if (prepared) device->RestoreAfter2D();
}
