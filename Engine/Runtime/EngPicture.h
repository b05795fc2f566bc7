#pragma once
// A picture composed of textures arranged in layers (sets). Each set shows one
// of its stages at a time; a stage places one texture in a rectangle of the
// picture's draw area and can fade it in and out, move or resize it between
// two rectangles, put it at random places, rotate it, make its opacity throb
// and scroll its texture coordinates. Sets of several stages step from stage
// to stage on the engine clock. Pictures are described by JSON files (".ttx").
#include <vector>

#include "EngMath.h"
#include "EngTypes.h"

class EngTexture;
namespace json
{
class Object;
}

struct _EngPictureTexture
{
    char directory[512]; // empty: the picture's path
    char filename[64];
    EngTexture* texture; // owned; null until CreateGraphics loads it
};

struct _EngPictureStagePos
{
    _Dimension main; // fractions of the draw area
    char trans_type; // 0 none, 1 loop, 2 to and fro, 3 eased to and fro, 4 random places
    float trans_speed, trans_mult;
    _Dimension trans_end;
    _Dimension random;
};

struct _EngPictureStagePosVars
{
    float progress;
    char direction; // +1 or -1
    _Dimension current;
    float random_x, random_y;
    float angle; // degrees
    float rotation_phase;
    char rotation_direction;
};

struct _EngPictureStageAlpha
{
    char show;                             // 0: never drawn
    float fade_in, fade_out, hold, hidden; // seconds
};

struct _EngPictureStageAlphaVars
{
    float total; // the four times added up
    float fade_in, fade_out, hold, hidden;
    float throb_level;
    float throb_phase;
};

struct _EngPictureStage
{
    // Settings, from the file.
    EngInt32 texture_number; // -1 shows nothing
    char locks[4];           // position, rotation, alpha, texture coordinates
    _EngPictureStagePos pos;
    char rotation_on, rotation_mode;
    float rotation_start, rotation_end, rotation_speed, rotation_mult;
    _EngPictureStageAlpha alpha;
    float alpha_level;
    char blend_type;
    char throb_on;
    float throb_min, throb_speed, throb_mult;
    char tc_default;
    float tc[4]; // left u, top v, right u, bottom v
    float tc_tile[2];
    char tc_move;
    float tc_speed[2];
    // Running values, changed by Tick.
    _EngPictureStagePosVars pos_vars;
    _EngPictureStageAlphaVars alpha_vars;
    float tc_current[4];
};

struct _EngPictureSet
{
    char marker; // 'e'
    char name[32];
    std::vector<_EngPictureStage> stages;
    EngInt32 current_stage;
    double stage_start_time;
};

// The one texture-file callback shared by all pictures: it chooses which file a
// picture's texture entry loads, so that the application can point the names
// in its descriptions at other files (its own data folder, a skin, a cache).
//
// CreateGraphics calls it for every texture it loads with
//   directory: the entry's own "Path" when it has one, else the picture's
//              directory (the one given to LoadFromFile), which may be null;
//   filename:  the entry's "Filename";
//   buffer, size: where to write the full path of the file to load (size is 1024).
// It returns nonzero with the path in buffer, or 0 (or leaves buffer empty)
// when it has no file; then "No file returned for <filename>" is logged and
// CreateGraphics reports failure, while the other textures still load.
// Without a callback the path is directory "/" filename.
//
// Install it with EngPictureSetTextureFileOverwriteCB (null removes it) on the
// main thread before the CreateGraphics calls it should serve; it is a plain
// module-wide value, not owned.
typedef char (*EngPictureTextureFileOverwriteCB)(const char* directory, const char* filename, char* buffer, int size);
void EngPictureSetTextureFileOverwriteCB(EngPictureTextureFileOverwriteCB callback);

class EngPicture
{
  public:
    EngPicture();
    ~EngPicture();
    EngPicture(const EngPicture&) = delete;
    EngPicture& operator=(const EngPicture&) = delete;

    char LoadFromFile(const char* directory, const char* fileName, char appendExtension);
    char CreateGraphics();
    void DestroyGraphics();
    void Destroy();
    void Tick(float speed);
    void DrawSet(int n, float alpha);
    void DrawAllSets();
    void DrawAllSetsWithAlpha(float alpha);
    void SetDrawArea(float x, float y, float w, float h);
    void SetDrawAreaFromDimension(const _Dimension* area);
    const _Dimension* GetDrawArea() const { return &m_draw_area; }
    int GetNumSets() const { return (int)m_sets.size(); }
    int GetNumTextures() const { return m_textures ? m_num_textures : 0; }
    _EngPictureSet* GetSet(int n);
    _EngPictureTexture* GetTexture(int n);
    void ResetSetVars(int n);
    void ResetStageTimeVars(const _EngPictureStageAlpha* alpha, _EngPictureStageAlphaVars* vars);
    void TickCalcStageTransArea(const _EngPictureStagePos* pos, _EngPictureStagePosVars* vars,
                                const _EngPictureStageAlphaVars* alphaVars);
    char SetPath(const char* path);
    const char* GetPath() const { return m_path; }
    char AreGraphicsCreated() const { return m_graphics_created; }

  private:
    // The records a stage uses: its own, or the set's first stage's where a lock says so.
    struct Chosen
    {
        _EngPictureStage* pos;
        _EngPictureStage* rotation;
        _EngPictureStage* alpha;
        _EngPictureStage* tc;
    };
    Chosen Choose(_EngPictureSet* set);
    char AllocTexture();
    _EngPictureSet* AddSet();
    _EngPictureStage* AddStage(_EngPictureSet* set);
    bool IsSetOk(const _EngPictureSet* set, char allowEmpty);
    void ResetStageVars(_EngPictureStage* stage);
    void ResetTextureCoordinates(_EngPictureStage* stage);
    void MoveToNextRandomPosition(const _EngPictureStagePos* pos, _EngPictureStagePosVars* vars);
    void ClearSetStages(_EngPictureSet* set);
    void FreeTexturesAndSets();
    void Reset();
    bool IsTextureShown(int number);
    void ReadStage(const json::Object& object, _EngPictureStage* stage, bool inSet);

    char* m_path; // owned
    char m_graphics_created;
    _EngPictureTexture* m_textures; // owned
    EngInt32 m_num_textures;
    std::vector<_EngPictureSet> m_sets;
    _Dimension m_draw_area;
};

// The easing curve of the eased transition and rotation: e(0) = 0, e(0.5) = 0.5, e(1) = 1.
float EngPictureEase(float p);
// Test support: the texts logged a limited number of times per run may be logged again.
void EngPictureResetLogLimitsForTests();
