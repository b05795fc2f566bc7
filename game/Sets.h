#pragma once
// The board sets: the look of the room around the game, a background behind
// everything and a table under the cards and the peg board. Nine sets are built
// in; the player's own are small text files ("<name>.brd") in one of two
// "Boards" folders. The chosen set is turned into two textures, and the table
// is drawn as a quad, lit or unlit, in the 3-D scene. Game owns it.
#include "EngTypes.h"

class GameRegistry;
class EngTexture;
class EngTga;
class EngTriangleList;

#define SETS_MAX 50
#define SETS_NUM_BUILT_IN 9
#define SETS_NUM_STD_TEXTURES 31
#define SETS_NAME_SIZE 64
#define SETS_FILE_SIZE 512
#define SETS_ROOT_BUILT_IN 255
#define SETS_TABLE_TRIANGLES 40

struct _BoardSet
{
    EngInt32 bg_type; // 0 none, 1 standard picture, 2 picture file
    char bg_filename[SETS_FILE_SIZE];
    char bg_std_tex[SETS_NAME_SIZE];
    float bg_col_1[3];
    float bg_col_2[3];
    EngInt32 bg_gradient_type;
    EngInt32 bg_tiling[2]; // across, down
    EngInt32 table_type;
    char table_filename[SETS_FILE_SIZE];
    char table_std_tex[SETS_NAME_SIZE];
    float table_col_1[3];
    float table_col_2[3];
    EngInt32 table_gradient_type;
    EngInt32 table_shape; // shape picture number - 1
    EngInt32 table_tiling[2];
    float table_extra_size[2]; // fractions of the base size
    EngUInt8 table_lit;
};

struct _BoardStdTexture
{
    const char* name;
    const char* stem;
};

extern const _BoardStdTexture sets_std_textures[SETS_NUM_STD_TEXTURES];
extern const _BoardSet sets_built_in[SETS_NUM_BUILT_IN];

class Sets
{
  public:
    explicit Sets(GameRegistry* game);
    ~Sets();
    Sets(const Sets&) = delete;
    Sets& operator=(const Sets&) = delete;

    GameRegistry* GetGame() const { return m_game; }

    // Lists.
    int UpdateSetsListDesktop();
    int FindSetByName(const char* name) const;
    const _BoardSet* GetCurrentSet() const { return &m_current; }
    _BoardSet* GetCurrentSet() { return &m_current; }
    void CopyDefaultSet(_BoardSet* destination) const;
    EngInt16* GetCurrentSetNumDesktop();
    EngInt16* GetCurrentSetNum() { return GetCurrentSetNumDesktop(); }
    int GetNumSets() const { return m_num_sets; }
    const char* GetSetName(int n) const { return n >= 0 && n < m_num_sets ? m_names[n] : nullptr; }
    int GetStandardTextureNumDesktop(const char* name);
    const char* GetStandardTextureFileNameDesktop(const char* name);
    const char* GetDirOrFileNameDesktop(const char* name, bool create, int root);
    bool LoadCurrentSet();
    bool SaveSetToFile(const char* name, const _BoardSet* set);
    int CreateNewSet(const char* name);
    bool SaveCurrentSet();
    void DeleteCurrentSet();
    bool AcceptSetFileDesktop(const char* name, const char* directory);

    // Table and graphics.
    void BoardSetTablePosition(int layout, float x, float y, float w, float h, bool centre_across, bool centre_down);
    void SetTextureQuality(int quality) { m_quality = (EngUInt8)(quality < 0 ? 0 : quality > 2 ? 2 : quality); }
    int GetTextureQuality() const { return m_quality; }
    void BoardSetDimensionsToFillViewport(int layout);
    bool BoardLoadTable();
    bool BoardLoadBackgroundTexture();
    void BoardUpdateTablePosition();
    bool BoardApplyTextureToData(bool background, EngTga* image);
    bool BoardApplyColourToData(bool background, EngTga* image);
    void BoardRender();
    // The background over the whole 640 x 480 layout; nothing for a set without one.
    // True when a background picture was drawn (the 3-D view must be set again after it).
    bool BoardRenderBackground();
    void DestroyGraphics();

    EngTexture* GetTableTexture() const { return m_table_texture; }
    EngTexture* GetBackgroundTexture() const { return m_bg_texture; }
    EngTriangleList* GetTableMesh() const { return m_table_mesh; }
    const float* GetTableRect() const { return m_table_rect; }

    // Phone and tablet builds only.
    void UpdateSetsListMobile();
    const char* GetNameMobile(int n);
    const char* GetFilenameMobile(int n);

  private:
    GameRegistry* m_game;
    char* m_path;    // 512
    char* m_line;    // 600
    char* m_picture; // 512
    float m_table_rect[4];
    EngUInt8 m_quality;
    _BoardSet m_current;
    char m_names[SETS_MAX][SETS_NAME_SIZE];
    EngUInt8 m_roots[SETS_MAX];
    int m_num_sets;
    EngTexture* m_table_texture;
    EngTriangleList* m_table_mesh;
    EngTexture* m_bg_texture;
    EngTexture* m_extra_textures[2];
};

bool SetsDirListCBDesktop(int index, const char* name, const char* directory, void* user_data);
