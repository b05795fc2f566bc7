/*
 * Holds three tables that refer to each other by number: textures, buttons whose four states each
 * name a texture and a cut-out, and standard slots that each name a button, with -1 for none at
 * either link. The application adds textures before buttons, loads them with CreateTextures and
 * draws by button index. The tables are fixed arrays inside the class, so adding an entry never
 * moves another.
 */
#pragma once
// The textures the UI is drawn with and the texture buttons cut out of them,
// plus the ID and rectangle helpers every part of the toolkit uses.
#include "EngMath.h"
#include "EngTexture.h"
#include "EngTypes.h"

class MWin;

// Counts the terminator, so an ID has at most 31 characters.
#define MWIN_ID_SIZE 32
#define MWIN_MAX_TEXTURES 64
#define MWIN_MAX_TEXTURE_BUTTONS 256
// Valid slots are 0 to 32; each value in the enum below has to stay within that.
#define MWIN_NUM_STANDARD_TEXBUTS 33

// Standard texture button slots that the application's skin fills by name.
enum _MWinStdTexButton : int
{
    MWIN_STD_TEX_BUTTON_HIDE = 2,
    MWIN_STD_TEX_LEFT_ARROW = 5,
    MWIN_STD_TEX_RIGHT_ARROW = 6,
    MWIN_STD_TEX_SCROLL_BUTTON = 9,
    MWIN_STD_TEX_SCROLL_BACK = 10,
    MWIN_STD_TEX_TABPANEL_HEADING = 19,
    MWIN_STD_TEX_TABPANEL_VERT_DIV = 20,
    MWIN_STD_TEX_TABPANEL_ROW_BACK_1 = 21,
    MWIN_STD_TEX_TABPANEL_ROW_BACK_2 = 22,
    MWIN_STD_TEX_TABPANEL_ROW_SEL = 23,
    MWIN_STD_TEX_TABPANEL_ROW_EMPTY = 24,
    MWIN_STD_TEX_PUSH_BUTTON = 27,
    MWIN_STD_TEX_TEXT_EDIT = 28,
    MWIN_STD_TEX_CHOICE = 29,
    MWIN_STD_TEX_PANEL = 30,
};

// The values index the four entries of _MWinTextureButton::states. The normal entry also serves
// states that have no texture.
enum _MWinTextureState : EngInt32
{
    MWIN_TEXSTATE_NORMAL = 0,
    MWIN_TEXSTATE_HIGHLIGHTED = 1,
    MWIN_TEXSTATE_PRESSED = 2,
    MWIN_TEXSTATE_DISABLED = 3,
};

struct _MWinTexture
{
    char id[MWIN_ID_SIZE];
    char file[256];
    char load_flag_1;
    char load_flag_2;
    // Null until CreateTextures loads the file; owned by MWinTextures.
    EngTexture* texture;
};

struct _MWinTextureButtonState
{
    // Index into m_textures, or -1 for a state without a picture.
    EngInt32 texture;
    // The cut-out in texture coordinates; DrawQuad interpolates between these edges.
    float tex_left, tex_top, tex_right, tex_bottom;
    // When this is 0, colour is ignored.
    char colour_on;
    _ColourRGBA colour;
};

struct _MWinTextureButton
{
    // Emptied on removal, while the entry keeps its place.
    char id[MWIN_ID_SIZE];
    _MWinTextureButtonState states[4];
    // Above 1 the axis is drawn in three strips if there is room; otherwise the picture is
    // stretched whole.
    EngInt32 horz_style, vert_style;
    // Fraction of the picture taken by each end strip: 0.25 leaves the middle half to stretch.
    float horz_slice, vert_slice;
    // On-screen size of the end strips before scaling.
    float horz_border, vert_border;
    // Overhang beyond the requested rectangle; extra_w is shared equally by both sides.
    float extra_w, extra_top, extra_bottom;
};

char MWinCopyID(char* dest, const char* source);
char MWinIsEmptyID(const char* id);
char MWinIDsEqual(const char* a, const char* b);
_Dimension* MWinCopyArea(_Dimension* dest, const _Dimension* source);
_Dimension* MWinSetArea(_Dimension* dest, float x, float y, float w, float h);

class MWinTextures
{
  public:
    explicit MWinTextures(MWin* mwin);
    ~MWinTextures();

    char AddTexture(const char* id, const char* file, char load_flag_1, char load_flag_2);
    char CreateTextures();
    char DestroyTextures();
    // Gives 1 only after a CreateTextures without failures; a partial load reports 0.
    char IsCreated() const { return m_loaded; }

    _MWinTextureButton* AddTextureButton(const char* id, const char* tex0, float l0, float t0, float r0, float b0,
                                         const char* tex1, float l1, float t1, float r1, float b1, const char* tex2,
                                         float l2, float t2, float r2, float b2, const char* tex3, float l3, float t3,
                                         float r3, float b3);
    char SetTextureButtonState(_MWinTextureButton* button, _MWinTextureState state, const char* texture_id, float left,
                               float top, float right, float bottom);
    char AddStandardTextureButton(int slot, const char* id, const char* tex0, float l0, float t0, float r0, float b0,
                                  const char* tex1, float l1, float t1, float r1, float b1, const char* tex2, float l2,
                                  float t2, float r2, float b2, const char* tex3, float l3, float t3, float r3,
                                  float b3);
    char SetStandardTextureToTexBut(int slot, const char* id);
    int RemoveStandardTextureButton(int slot);
    int GetStandardTexButNum(int slot);
    const char* GetStandardTexButID(int slot);
    int GetTexButNumFromID(const char* id);
    char SetTexButDrawStyle(const char* id, int horz_style, float horz_slice, float horz_border, int vert_style,
                            float vert_slice, float vert_border);
    char SetTexButDrawExtra(const char* id, float extra_w, float extra_top, float extra_bottom);
    char GetTexButDrawExtra(int index, float* extra_w, float* extra_top, float* extra_bottom);
    char SetTextureButtonStateColourMultiplier(const char* id, _MWinTextureState state, const _ColourRGBA* colour);
    char SetTextureButtonStateColour(const char* id, _MWinTextureState state, float r, float g, float b, float a);
    char SetStandardTextureButtonStateColour(int slot, _MWinTextureState state, float r, float g, float b, float a);

    char DrawTexBut(int index, _MWinTextureState state, float x, float y, float w, float h, const _ColourRGBA* colour);
    char DrawTexButInDimension(int index, _MWinTextureState state, const _Dimension* area, const _ColourRGBA* colour);
    char DrawTexButInArea(int index, _MWinTextureState state, const _Dimension* area, const float* offset,
                          const _ColourRGBA* colour);
    char DrawTexButPart(int index, _MWinTextureState state, float x, float y, float w, float h, float fx0, float fy0,
                        float fx1, float fy1, const _ColourRGBA* colour);

    int GetNumTextures() const { return m_num_textures; }
    int GetNumTextureButtons() const { return m_num_texture_buttons; }
    const _MWinTextureButton* GetTextureButton(int index) const;
    EngTexture* GetTexture(int index) const;
    EngTexture* GetSpareTexture(int n);
    void ReleaseSpareTextures();

  private:
    const _MWinTextureButtonState* StateToDraw(int index, _MWinTextureState state, EngTexture** texture);
    void DrawQuad(EngTexture* texture, const _MWinTextureButtonState* st, float x, float y, float w, float h, float fx0,
                  float fy0, float fx1, float fy1, const _ColourRGBA& colour);
    _MWinTextureButton* FindTextureButton(const char* id);

    // Not owned; asked for the UI scale, the layout and the image type.
    MWin* m_mwin;
    char m_loaded = 0;
    _MWinTexture m_textures[MWIN_MAX_TEXTURES];
    _MWinTextureButton m_texture_buttons[MWIN_MAX_TEXTURE_BUTTONS];
    // Button index for each slot, -1 when unfilled.
    EngInt32 m_standard[MWIN_NUM_STANDARD_TEXBUTS];
    // Also the next free entry of m_textures; entries from here on are unused.
    int m_num_textures = 0;
    int m_num_texture_buttons = 0;
    // Made on request by GetSpareTexture and kept until the destructor.
    EngTexture* m_spare[3];
};
