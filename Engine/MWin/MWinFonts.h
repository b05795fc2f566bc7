#pragma once
// The registry of the fonts the UI draws text with, each with named styles.
// The fonts themselves belong to the application; the registry only points.
#include <vector>

#include "EngTypes.h"

class EngFont;
class MWin;

#define MWIN_FONT_NUM_NONE -2
#define MWIN_FONT_NUM_DEFAULT -1

struct MWinFontStyle
{
    char name[32];
    float scale_x, scale_y;
    float red, green, blue, alpha;
};

class MWinFontC
{
  public:
    MWinFontC() { Clear(); }
    void Clear();

    char id[32];
    EngFont* font;
    char state; // 0 no font, 2 registered font
    std::vector<MWinFontStyle> styles;
};

class MWinFonts
{
  public:
    explicit MWinFonts(MWin* mwin);
    ~MWinFonts();

    int AddUserFontPointer(const char* id, EngFont* font);
    int GetFontNumFromID(const char* id);
    EngFont* GetFont(int number);
    EngFont* GetUserFont(const char* id, char log);
    int AddFontStyleToFont(int number, const char* name, float scale_x, float scale_y, float red, float green,
                           float blue, float alpha);
    // The style of a font by name; null when either does not exist.
    const MWinFontStyle* GetFontStyle(int number, const char* name);
    char CreateFonts();
    void DestroyFonts();
    void ReleaseAll();
    char IsCreated() const { return m_created; }

  private:
    int AddFontPointer(const char* id, EngFont* font);
    MWinFontC* EntryOf(int number);

    MWin* m_mwin;
    char m_created = 0;
    std::vector<MWinFontC> m_entries;
    MWinFontC m_default;
};
