/*
 * Loads a JSON description of pictures into a table of textures and a list of sets, each set
 * holding stages that are shown one after another, then animates and draws them. LoadFromFile
 * fills the textures first because a stage's texture number is checked against their count;
 * CreateGraphics then loads the image files, Tick advances time-driven state and DrawSet reads it.
 * Choose is the link between the last two: it decides whether position, rotation, opacity and
 * texture coordinates come from the current stage or from stage 0. Stages keep their running state
 * beside their settings, so Tick writes into the same structures that DrawSet uses. Destroying the
 * graphics keeps the names, so CreateGraphics can be called again without reloading the
 * description.
 */
#include "EngPicture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngFile.h"
#include "EngJson.h"
#include "EngMain.h"
#include "EngProgram.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngRandom.h"
#include "EngTexture.h"

namespace
{
// Shared by every picture. While it is null, CreateGraphics builds paths from the entry's own
// directory or the stored path.
EngPictureTextureFileOverwriteCB g_texture_file_cb = nullptr;

// Drawing runs every frame: its complaints are logged only a few times per run.
const int k_log_limit = 3;
// Both counters are shared by all pictures, so one faulty description can use up the reports for
// the others.
int g_blend_num_reports = 0;
int g_no_pos_reports = 0;

// Thrown when the texture table cannot grow; AllocTexture has already logged it.
struct OutOfMemory
{
};

// Counts the terminating zero, so a path holds at most 1023 characters.
const size_t k_path_size = 1024;

// Source and destination factors of the blend types 1-19; 21 and above use the last row.
const int k_blend_types[20][2] = {
    {0, 0},
    {PLAT_BLEND_SRCALPHA, PLAT_BLEND_INVSRCALPHA},
    {PLAT_BLEND_SRCALPHA, PLAT_BLEND_SRCALPHA},
    {PLAT_BLEND_SRCALPHA, PLAT_BLEND_ONE},
    {PLAT_BLEND_SRCALPHA, PLAT_BLEND_SRCCOLOR},
    {PLAT_BLEND_SRCALPHA, PLAT_BLEND_INVSRCCOLOR},
    {PLAT_BLEND_SRCALPHA, PLAT_BLEND_DESTCOLOR},
    {PLAT_BLEND_SRCALPHA, PLAT_BLEND_INVDESTCOLOR},
    {PLAT_BLEND_SRCALPHA, PLAT_BLEND_DESTALPHA},
    {PLAT_BLEND_SRCALPHA, PLAT_BLEND_INVDESTALPHA},
    {PLAT_BLEND_SRCALPHA, PLAT_BLEND_SRCALPHASAT},
    {PLAT_BLEND_INVDESTALPHA, PLAT_BLEND_INVSRCALPHA},
    {PLAT_BLEND_INVDESTALPHA, PLAT_BLEND_SRCALPHA},
    {PLAT_BLEND_INVDESTALPHA, PLAT_BLEND_ONE},
    {PLAT_BLEND_INVDESTALPHA, PLAT_BLEND_SRCCOLOR},
    {PLAT_BLEND_INVDESTALPHA, PLAT_BLEND_INVSRCCOLOR},
    {PLAT_BLEND_INVDESTALPHA, PLAT_BLEND_DESTCOLOR},
    {PLAT_BLEND_INVDESTALPHA, PLAT_BLEND_INVDESTCOLOR},
    {PLAT_BLEND_INVDESTALPHA, PLAT_BLEND_DESTALPHA},
    {PLAT_BLEND_INVDESTALPHA, PLAT_BLEND_INVDESTALPHA},
};

// A member that must be there as a number; its absence fails the whole load.
double Required(const json::UnknownElement& object, const char* key)
{
    // A missing key throws from at(); like the throw below, it is caught in LoadFromFile, which
    // logs the text and empties the picture.
    const json::UnknownElement& value = object.at(key);
    if (!value.is_number()) throw std::runtime_error(std::string("element <") + key + "> is not a number");
    return value.get<double>();
}

// The reference points into the parsed document, so it is valid only while that document lives; a
// value that is not text throws.
const std::string& RequiredText(const json::UnknownElement& object, const char* key)
{
    return object.at(key).get_ref<const std::string&>();
}

// Returns a reference into the given object, which must outlive the loop that walks the array.
const json::UnknownElement& RequiredArray(const json::UnknownElement& object, const char* key)
{
    const json::UnknownElement& value = object.at(key);
    if (!value.is_array()) throw std::runtime_error(std::string("element <") + key + "> is not an array");
    return value;
}

// The engine's accessors read from their own object type.
json::Object AsObject(const json::UnknownElement& element)
{
    // Tested first because the assignment below would put any kind of element into the object's
    // base part.
    if (!element.is_object()) throw std::runtime_error("entry is not an object");
    json::Object object;
    // Copies the whole element, so the result does not depend on the document it came from.
    static_cast<json::UnknownElement&>(object) = element;
    return object;
}

// Drops the fraction before narrowing, so a flag of 0.9 becomes 0 and counts as off.
char TruncatedChar(double value)
{
    return (char)(EngInt32)value;
}

// Nearest whole number, an exact half going toward zero.
EngInt32 RoundTexNum(double value)
{
    // Rejected before conversion, since converting a value outside the integer's range is
    // undefined; -1 is what ReadStage stores for no texture.
    if (!std::isfinite(value) || value > 2e9 || value < -2e9) return -1;
    const double whole = std::trunc(value);
    // 2.5 has the whole part 2 and a difference of exactly 0.5, so it gives 2, where lround would
    // give 3; 2.6 goes on to lround and gives 3.
    if (std::fabs(value - whole) == 0.5) return (EngInt32)whole;
    return (EngInt32)std::lround(value);
}

// Text longer than the buffer is cut and still terminated; null becomes an empty string.
void Copy(char* out, size_t size, const char* text)
{
    snprintf(out, size, "%s", text ? text : "");
}
} // namespace

// Maps 0..1 onto 0..1 along a sine, slow at both ends and fastest in the middle: 0.25 gives about
// 0.146, 0.5 gives 0.5 and 0.75 gives about 0.854. An input slightly outside 0..1 folds back
// instead of leaving the range, which the eased rotation in Tick relies on.
float EngPictureEase(float p)
{
    const float half_pi = 1.5707964f;
    if (p < 0.5f) return 0.5f - 0.5f * sinf((1.0f - 2.0f * p) * half_pi);
    return 0.5f + 0.5f * sinf((2.0f * p - 1.0f) * half_pi);
}

void EngPictureSetTextureFileOverwriteCB(EngPictureTextureFileOverwriteCB callback)
{
    g_texture_file_cb = callback;
}

void EngPictureResetLogLimitsForTests()
{
    g_blend_num_reports = 0;
    g_no_pos_reports = 0;
}

EngPicture::EngPicture()
{
    m_path = nullptr;
    m_graphics_created = 0;
    m_textures = nullptr;
    m_num_textures = 0;
    m_draw_area = {0, 0, 640, 480};
}

EngPicture::~EngPicture()
{
    Destroy();
}

// The old path is released before the new one is examined, so a path that is refused leaves none
// stored. Null or empty text clears the path and counts as success.
char EngPicture::SetPath(const char* path)
{
    EngFree(m_path, 0, ENG_FN);
    m_path = nullptr;
    if (!path || !path[0]) return 1;
    if (strlen(path) > 512)
    {
        DebugError(ENG_FN, "Path too long");
        return 0;
    }
    m_path = EngMallocStringFromString(path, 1, ENG_FN);
    return m_path ? 1 : 0;
}

// The area is in units of a 640 by 480 screen; DrawSet scales it to the viewport in use.
void EngPicture::SetDrawArea(float x, float y, float w, float h)
{
    m_draw_area = {x, y, w, h};
}

void EngPicture::SetDrawAreaFromDimension(const _Dimension* area)
{
    if (area) m_draw_area = *area;
}

// Grows the table by one zeroed entry. The table may move, so pointers and references to earlier
// entries are invalid afterwards, and entries must stay plain data that can be moved as bytes. On
// failure the textures and sets are all freed, not just the new entry.
char EngPicture::AllocTexture()
{
    _EngPictureTexture* grown =
        (_EngPictureTexture*)realloc(m_textures, (size_t)(m_num_textures + 1) * sizeof(_EngPictureTexture));
    if (!grown)
    {
        if (!m_textures)
            DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        else
            DebugError(ENG_FN, "No memory (realloc)");
        FreeTexturesAndSets();
        return 0;
    }
    // Stored only after the null test; the old block is still valid when realloc fails, and
    // FreeTexturesAndSets needs it to delete the textures.
    m_textures = grown;
    memset(&m_textures[m_num_textures], 0, sizeof(_EngPictureTexture));
    m_num_textures++;
    return 1;
}

// The returned pointer holds until the next AddSet, which may move the vector's contents.
_EngPictureSet* EngPicture::AddSet()
{
    m_sets.emplace_back();
    _EngPictureSet& set = m_sets.back();
    // IsSetOk compares this value to tell a set made here from other memory.
    set.marker = 'e';
    set.name[0] = 0;
    set.current_stage = 0;
    set.stage_start_time = 0.0;
    ResetSetVars((int)m_sets.size() - 1);
    return &set;
}

// Returns a stage with all settings zero and no texture, or null if the set is refused. The
// pointer is valid until another stage is added to the same set.
_EngPictureStage* EngPicture::AddStage(_EngPictureSet* set)
{
    if (!IsSetOk(set, 1)) return nullptr;
    _EngPictureStage stage;
    memset(&stage, 0, sizeof(stage));
    // Zero would name the first texture; DrawSet skips a stage whose number is negative.
    stage.texture_number = -1;
    set->stages.push_back(stage);
    return &set->stages.back();
}

// AddStage allows an empty set, because the first stage has to go into one; ClearSetStages does
// not, so clearing a set twice logs an error the second time.
bool EngPicture::IsSetOk(const _EngPictureSet* set, char allowEmpty)
{
    if (!set)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (set->marker != 'e')
    {
        DebugError(ENG_FN, "Check value is %d.", (int)set->marker);
        return false;
    }
    if (set->stages.empty() && !allowEmpty)
    {
        // The subtraction gives the set's index, which needs the set to be an element of m_sets.
        DebugError(ENG_FN, "No stages [%d].", (int)(set - m_sets.data()));
        return false;
    }
    return true;
}

void EngPicture::ClearSetStages(_EngPictureSet* set)
{
    if (IsSetOk(set, 0)) set->stages.clear();
}

// Deletes the texture objects before the table that holds their pointers. The table comes from
// realloc, so it is released with free, while the textures are released with delete.
void EngPicture::FreeTexturesAndSets()
{
    if (m_textures)
        for (int i = 0; i < m_num_textures; i++)
            delete m_textures[i].texture;
    free(m_textures);
    m_textures = nullptr;
    m_num_textures = 0;
    for (_EngPictureSet& set : m_sets)
        set.stages.clear();
    m_sets.clear();
}

// Empties the picture and restores the default draw area, but keeps the stored path.
void EngPicture::Reset()
{
    FreeTexturesAndSets();
    m_draw_area = {0, 0, 640, 480};
    m_graphics_created = 0;
}

// Deletes the loaded textures and leaves the entries with their names, ready for another
// CreateGraphics.
void EngPicture::DestroyGraphics()
{
    if (m_graphics_created && m_textures)
        for (int i = 0; i < m_num_textures; i++)
        {
            delete m_textures[i].texture;
            // Cleared because the entry lives on: FreeTexturesAndSets deletes this pointer again,
            // and CreateGraphics makes a new object only where it is null.
            m_textures[i].texture = nullptr;
        }
    m_graphics_created = 0;
}

// Can be called repeatedly, since each step leaves its pointer null or its list empty; the
// destructor depends on this after an explicit call.
void EngPicture::Destroy()
{
    DestroyGraphics();
    FreeTexturesAndSets();
    EngFree(m_path, 0, ENG_FN);
    m_path = nullptr;
}

_EngPictureSet* EngPicture::GetSet(int n)
{
    if (n < 0 || n >= (int)m_sets.size())
    {
        DebugError(ENG_FN, "Invalid set num %d (%d)", n, (int)m_sets.size());
        return nullptr;
    }
    // A set without stages is refused too, so callers may use stage 0 of what they get.
    if (m_sets[n].stages.empty())
    {
        DebugError(ENG_FN, "Set num %d has no stages [%d]", n, (int)m_sets[n].stages.size());
        return nullptr;
    }
    return &m_sets[n];
}

_EngPictureTexture* EngPicture::GetTexture(int n)
{
    if (!m_textures || m_num_textures <= 0)
    {
        DebugError(ENG_FN, "No textures");
        return nullptr;
    }
    if (n < 0 || n >= m_num_textures)
    {
        DebugError(ENG_FN, "Invalid tex num %d (%d)", n, m_num_textures);
        return nullptr;
    }
    return &m_textures[n];
}

void EngPicture::ResetSetVars(int n)
{
    if (n < 0 || n >= (int)m_sets.size())
    {
        DebugError(ENG_FN, "Invalid set num %d (%d)", n, (int)m_sets.size());
        return;
    }
    m_sets[n].current_stage = 0;
    // The first stage's time is counted from this moment.
    m_sets[n].stage_start_time = eng_main_time;
}

// Copies the four times into the running state and adds them up; total is how long Tick keeps the
// stage before moving on.
void EngPicture::ResetStageTimeVars(const _EngPictureStageAlpha* alpha, _EngPictureStageAlphaVars* vars)
{
    if (!alpha || !vars)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    vars->fade_in = alpha->fade_in;
    vars->fade_out = alpha->fade_out;
    vars->hold = alpha->hold;
    vars->hidden = alpha->hidden;
    vars->total = alpha->fade_in + alpha->fade_out + alpha->hold + alpha->hidden;
}

// Elements 0 and 1 are the low ends of the two axes, 2 and 3 the high ends. By default the range
// starts at 0 and is as long as the tile count: tiles of 2 and 1 give 0, 0, 2, 1.
void EngPicture::ResetTextureCoordinates(_EngPictureStage* stage)
{
    if (stage->tc_default)
    {
        stage->tc_current[0] = 0.0f;
        stage->tc_current[1] = 0.0f;
        stage->tc_current[2] = stage->tc_tile[0];
        stage->tc_current[3] = stage->tc_tile[1];
    }
    else
        memcpy(stage->tc_current, stage->tc, sizeof(stage->tc_current));
}

void EngPicture::MoveToNextRandomPosition(const _EngPictureStagePos* pos, _EngPictureStagePosVars* vars)
{
    if (!pos || !vars)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    if (pos->trans_type != 4) return;
    // The picture's own size is taken off the range so that it stays inside the random area: with
    // x 0.1, width 0.8 and a picture 0.2 wide, x lies between 0.1 and 0.7.
    vars->random_x = EngMiscRandFloatInRange(pos->random.x, pos->random.x + pos->random.w - pos->main.w, 0);
    vars->random_y = EngMiscRandFloatInRange(pos->random.y, pos->random.y + pos->random.h - pos->main.h, 0);
}

// Puts the running state back to its start values. Everything it copies from, such as the main
// area, start angle, times and tiles, must be filled in beforehand, so ReadStage calls it last.
void EngPicture::ResetStageVars(_EngPictureStage* stage)
{
    stage->pos_vars.progress = 0.0f;
    stage->pos_vars.direction = 1;
    stage->pos_vars.current = stage->pos.main;
    stage->pos_vars.angle = stage->rotation_start;
    stage->pos_vars.rotation_direction = 1;
    stage->alpha_vars.throb_level = 0.0f;
    stage->alpha_vars.throb_phase = 0.0f;
    ResetStageTimeVars(&stage->alpha, &stage->alpha_vars);
    ResetTextureCoordinates(stage);
    MoveToNextRandomPosition(&stage->pos, &stage->pos_vars);
}

// Replaces the present contents, which are dropped before the name is even checked, so after any
// failure the picture is empty. Success loads only the description; nothing can be drawn until
// CreateGraphics has run.
char EngPicture::LoadFromFile(const char* directory, const char* fileName, char appendExtension)
{
    DestroyGraphics();
    Reset();
    if (!fileName || !fileName[0])
    {
        DebugError(ENG_FN, "No filename");
        return 0;
    }
    char path[k_path_size];
    int length;
    if (directory)
    {
        // The directory is stored as well as used here, because CreateGraphics looks there for
        // textures that give no directory of their own.
        if (!SetPath(directory))
        {
            Reset();
            return 0;
        }
        length = snprintf(path, sizeof(path), "%s/%s", directory, fileName);
    }
    else
        length = snprintf(path, sizeof(path), "%s", fileName);
    // The path and its extension must fit in 1023 characters; a cut path could name another file.
    if (length < 0 || (size_t)length + (appendExtension ? 4 : 0) >= sizeof(path))
    {
        DebugError(ENG_FN, "Path too long");
        Reset();
        return 0;
    }
    if (appendExtension) strcat(path, ".ttx");
    if (!EngFileExists(path, 0))
    {
        DebugError(ENG_FN, "File not found <%s>", path);
        Reset();
        return 0;
    }
    json::Object root;
    if (!EngJsonReadObjectFromFile(&root, path))
    {
        Reset();
        return 0;
    }
    // When both are present, Sets is used. A layer is the short form of a set with one stage, its
    // name and its stage settings being members of the same object.
    const bool has_sets = root.contains("Sets"), has_layers = root.contains("Layers");
    if (!has_sets && !has_layers)
    {
        DebugError(ENG_FN, "Needed elements not found file [%s]", fileName);
        Reset();
        return 0;
    }
    try
    {
        EngJsonGetDimensionFromObject(&root, "Draw Area", &m_draw_area);
        // Read before the sets, because ReadStage turns any texture number not below
        // m_num_textures into -1.
        const json::UnknownElement& textures = RequiredArray(root, "Textures");
        for (const json::UnknownElement& entry : textures)
        {
            const int index = m_num_textures;
            if (!AllocTexture()) throw OutOfMemory();
            if (m_num_textures != index + 1)
            {
                DebugError(ENG_FN, "Unexpected texture line <%s>", path);
                continue;
            }
            // Taken after AllocTexture, which may have moved the table, and not kept past this
            // pass of the loop.
            _EngPictureTexture& texture = m_textures[index];
            Copy(texture.directory, sizeof(texture.directory), RequiredText(entry, "Path").c_str());
            Copy(texture.filename, sizeof(texture.filename), RequiredText(entry, "Filename").c_str());
        }
        const json::UnknownElement& sets = RequiredArray(root, has_sets ? "Sets" : "Layers");
        for (const json::UnknownElement& entry : sets)
        {
            const int index = (int)m_sets.size();
            const json::Object set_object = AsObject(entry);
            _EngPictureSet* set = AddSet();
            Copy(set->name, sizeof(set->name), RequiredText(set_object, "Name").c_str());
            // An empty name is replaced by one with the index, so the first unnamed set becomes
            // "Set 0"; the member itself must still be present.
            if (!set->name[0]) snprintf(set->name, sizeof(set->name), has_sets ? "Set %d" : "Layer %d", index);
            if (has_sets)
            {
                for (const json::UnknownElement& stage_entry : RequiredArray(set_object, "Stages"))
                {
                    const size_t before = set->stages.size();
                    const json::Object stage_object = AsObject(stage_entry);
                    _EngPictureStage* stage = AddStage(set);
                    if (!stage || set->stages.size() != before + 1)
                    {
                        DebugError(ENG_FN, "Unexpected stage line <%s>", path);
                        continue;
                    }
                    ReadStage(stage_object, stage, true);
                }
            }
            else
            {
                // The one stage is read from the set's own object, without locks or times, as
                // these have a use only with two or more stages.
                _EngPictureStage* stage = AddStage(set);
                if (!stage)
                {
                    DebugError(ENG_FN, "Unexpected layer line <%s>", path);
                    continue;
                }
                ReadStage(set_object, stage, false);
            }
        }
    }
    catch (const OutOfMemory&)
    {
        Reset();
        return 0;
    }
    catch (const std::exception& e)
    {
        DebugError(ENG_FN, "json::Exception <%s>", e.what());
        Reset();
        return 0;
    }
    // Gives the running state its first values. A throbbing stage starts with a level of 0, which
    // DrawSet multiplies into the opacity, so it would be invisible without this.
    Tick(1.0f);
    return 1;
}

// Fills a zeroed stage from its object. Members read through Required throw when missing and so
// fail the whole load; a bad texture number or transition type is replaced instead.
void EngPicture::ReadStage(const json::Object& object, _EngPictureStage* stage, bool inSet)
{
    const json::Object* o = &object;
    EngInt32 number = RoundTexNum(Required(object, "TexNum"));
    // With three textures, 0 to 2 are kept; anything else becomes -1, and the stage is not drawn.
    if (number < -1 || number >= m_num_textures) number = -1;
    stage->texture_number = number;
    if (inSet)
        EngJsonReadNumbersFromObject(o, "Locks", &stage->locks[0], &stage->locks[1], &stage->locks[2], &stage->locks[3],
                                     nullptr);
    // Set to the whole draw area first: the zeroed area has no width or height and DrawSet would
    // refuse it.
    stage->pos.main = {0, 0, 1, 1};
    EngJsonGetDimensionFromObject(o, "Main Area", &stage->pos.main);
    EngJsonGetCharFromObject(o, "Trans Type", &stage->pos.trans_type);
    // Tick and TickCalcStageTransArea handle 1 to 4; 0 leaves the picture at its main area.
    if (stage->pos.trans_type < 0 || stage->pos.trans_type > 4)
    {
        DebugError(ENG_FN, "Invalid trans type %d.", (int)stage->pos.trans_type);
        stage->pos.trans_type = 0;
    }
    EngJsonReadNumbersFromObject(o, "Trans Speeds", &stage->pos.trans_speed, &stage->pos.trans_mult, nullptr, nullptr);
    EngJsonGetDimensionFromObject(o, "Trans End Area", &stage->pos.trans_end);
    if (object.contains("Trans Random Area")) EngJsonGetDimensionFromObject(o, "Trans Random Area", &stage->pos.random);
    EngJsonReadNumbersFromObject(o, "RotFlags", &stage->rotation_on, &stage->rotation_mode, nullptr, nullptr, nullptr);
    EngJsonReadNumbersFromObject(o, "RotValues", &stage->rotation_start, &stage->rotation_end, &stage->rotation_speed,
                                 &stage->rotation_mult);
    EngJsonGetCharFromObject(o, "Show", &stage->alpha.show);
    stage->alpha_level = (float)Required(object, "Alpha Level");
    EngJsonGetCharFromObject(o, "Alpha Blend Type", &stage->blend_type);
    if (inSet)
        EngJsonReadNumbersFromObject(o, "Alpha Times", &stage->alpha.fade_in, &stage->alpha.fade_out,
                                     &stage->alpha.hold, &stage->alpha.hidden);
    stage->throb_on = TruncatedChar(Required(object, "Alpha Throb On"));
    stage->throb_min = (float)Required(object, "Alpha Throb Min Level");
    stage->throb_speed = (float)Required(object, "Alpha Throb Speed");
    stage->throb_mult = (float)Required(object, "Alpha Throb Mult");
    EngJsonGetCharFromObject(o, "TC Default", &stage->tc_default);
    EngJsonReadNumbersFromObject(o, "TC TC", &stage->tc[0], &stage->tc[1], &stage->tc[2], &stage->tc[3]);
    EngJsonReadNumbersFromObject(o, "TC Tile", &stage->tc_tile[0], &stage->tc_tile[1], nullptr, nullptr);
    EngJsonGetCharFromObject(o, "TC Move", &stage->tc_move);
    EngJsonReadNumbersFromObject(o, "TC Speed", &stage->tc_speed[0], &stage->tc_speed[1], nullptr, nullptr);
    ResetStageVars(stage);
}

// Picks the stage that supplies each group of settings. Locks 0 to 3 stand for position, rotation,
// opacity and texture coordinates; a set lock takes that group from stage 0, so a stage with only
// lock 0 set moves with stage 0 but keeps its own rest. The running state comes along, so a locked
// movement continues without a jump when the stage changes. The texture is not part of this. The
// current stage must be a valid index, which callers check.
EngPicture::Chosen EngPicture::Choose(_EngPictureSet* set)
{
    _EngPictureStage* own = &set->stages[set->current_stage];
    Chosen chosen = {own, own, own, own};
    if (set->stages.size() < 2 || set->current_stage == 0) return chosen;
    _EngPictureStage* first = &set->stages[0];
    if (own->locks[0]) chosen.pos = first;
    if (own->locks[1]) chosen.rotation = first;
    if (own->locks[2]) chosen.alpha = first;
    if (own->locks[3]) chosen.tc = first;
    return chosen;
}

// Works out the current area from the progress that Tick has just advanced. Types 1 and 2 go
// evenly from the main to the end area, and type 3 eases the same path.
void EngPicture::TickCalcStageTransArea(const _EngPictureStagePos* pos, _EngPictureStagePosVars* vars,
                                        const _EngPictureStageAlphaVars* alphaVars)
{
    if (!pos || !vars || !alphaVars)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    switch (pos->trans_type)
    {
    case 1:
    case 2:
        EngMathInterpolate4(&pos->main, &pos->trans_end, vars->progress, &vars->current);
        break;
    case 3:
        EngMathInterpolate4(&pos->main, &pos->trans_end, EngPictureEase(vars->progress), &vars->current);
        break;
    case 4:
        // Type 4 takes its size from the throb level and its place from the random position, so
        // the interpolated x and y are overwritten. Tick updates the throb later, so the level is
        // that of the previous tick.
        EngMathInterpolate4(&pos->main, &pos->trans_end, alphaVars->throb_level, &vars->current);
        vars->current.x = vars->random_x;
        vars->current.y = vars->random_y;
        break;
    default:
        break;
    }
}

// Advances every set by one frame. The speed scales movement, rotation, throb and scrolling,
// whereas stage changes follow the main clock regardless of it. A stage that comes round again
// continues from its earlier state, as nothing is reset here.
void EngPicture::Tick(float speed)
{
    const float dt = eng_frame_time * speed;
    const double now = eng_main_time;
    for (_EngPictureSet& set : m_sets)
    {
        // Also skips sets without stages, for which Choose would index an empty vector.
        if (set.current_stage < 0 || set.current_stage >= (EngInt32)set.stages.size()) continue;
        if (set.stages.size() >= 2)
        {
            const Chosen before = Choose(&set);
            // The length comes from the stage that supplies the opacity, so with lock 2 set it is
            // stage 0's total that counts.
            if (EngDue(set.stage_start_time + before.alpha->alpha_vars.total))
            {
                // After the last stage comes the first: with three stages, 2 goes to 0. At most
                // one change is made per tick.
                set.current_stage = (set.current_stage + 1) % (EngInt32)set.stages.size();
                set.stage_start_time = now;
            }
        }
        // Chosen again because the new stage can have different locks.
        const Chosen c = Choose(&set);

        // Transition.
        _EngPictureStagePosVars& pv = c.pos->pos_vars;
        const _EngPictureStagePos& pos = c.pos->pos;
        const float step = pos.trans_speed * pos.trans_mult * dt;
        switch (pos.trans_type)
        {
        case 1:
            pv.progress += step;
            // Keeps the excess so the movement stays even: 0.9 plus 0.2 gives 0.1, not 0.
            if (pv.progress >= 1.0f) pv.progress -= 1.0f;
            break;
        case 2:
        case 3:
            pv.progress += step * (float)pv.direction;
            if (pv.direction > 0 && pv.progress >= 1.0f)
            {
                // Types 2 and 3 run back and forth; progress is held at the end it passed, so it
                // stays within 0 to 1.
                pv.progress = 1.0f;
                pv.direction = -1;
            }
            else if (pv.direction < 0 && pv.progress <= 0.0f)
            {
                pv.progress = 0.0f;
                pv.direction = 1;
            }
            break;
        default:
            break;
        }
        if (pos.trans_type >= 1 && pos.trans_type <= 4) TickCalcStageTransArea(&pos, &pv, &c.alpha->alpha_vars);

        // Rotation.
        _EngPictureStage* r = c.rotation;
        if (r->rotation_on)
        {
            _EngPictureStagePosVars& rv = r->pos_vars;
            const float s = r->rotation_start, e = r->rotation_end;
            const float rstep = r->rotation_speed * r->rotation_mult * dt;
            // Modes up to 0 hold the start angle, 1 runs to the end angle and jumps back, 2 turns
            // without end, 3 swings evenly between the two angles, and higher modes swing with
            // easing.
            if (r->rotation_mode <= 0)
                rv.angle = s;
            else if (r->rotation_mode == 1)
            {
                rv.angle += rstep;
                if (rv.angle >= e) rv.angle = s;
            }
            else if (r->rotation_mode == 2)
            {
                rv.angle += rstep;
                if (rv.angle >= 360.0f) rv.angle -= 360.0f;
            }
            else if (r->rotation_mode == 3)
            {
                rv.angle += rstep * (float)rv.rotation_direction;
                if (rv.rotation_direction > 0)
                {
                    // The start angle may be the larger one, so each direction tests for whichever
                    // angle is its limit. From 90 to 30 the first step up passes 90, is set back
                    // to 90 and reverses, and the picture then turns down to 30.
                    if (s < e && rv.angle >= e)
                    {
                        rv.angle = e;
                        rv.rotation_direction = -1;
                    }
                    else if (s > e && rv.angle >= s)
                    {
                        rv.angle = s;
                        rv.rotation_direction = -1;
                    }
                }
                else
                {
                    if (e > s && rv.angle <= s)
                    {
                        rv.angle = s;
                        rv.rotation_direction = 1;
                    }
                    else if (e < s && rv.angle <= e)
                    {
                        rv.angle = e;
                        rv.rotation_direction = 1;
                    }
                }
            }
            else if (s == e)
                rv.angle = s;
            else
            {
                // Dividing by the span turns a step in degrees into a share of the swing: 9
                // degrees of 90 add 0.1 to the phase. Equal angles are handled above, as they
                // would divide by zero.
                const float span = fabsf(e - s);
                rv.rotation_phase += rstep / span * (float)rv.rotation_direction;
                if (rv.rotation_direction > 0 && rv.rotation_phase >= 1.0f)
                    rv.rotation_direction = -1;
                else if (rv.rotation_direction < 0 && rv.rotation_phase <= 0.0f)
                    rv.rotation_direction = 1;
                // Measured from the smaller angle. The phase is not clamped and can pass 1 or 0 by
                // part of a step, but the easing folds it back, so the angle stays within the
                // span.
                rv.angle = (s < e ? s : e) + EngPictureEase(rv.rotation_phase) * span;
            }
        }

        // Throb.
        _EngPictureStage* a = c.alpha;
        if (a->throb_on)
        {
            char cycle_done = 0;
            const float t =
                EngMiscGetThrobValue(&a->alpha_vars.throb_phase, a->throb_speed * dt * a->throb_mult, &cycle_done);
            // Maps the throb value onto the range from the minimum to the stage's opacity: a
            // minimum of 0.2, an opacity of 1 and a value of 0.5 give 0.6.
            a->alpha_vars.throb_level = a->throb_min + t * (a->alpha_level - a->throb_min);
            // A type 4 picture changes place only here, between throb cycles, so without throb it
            // stays where it was put at loading. Other types are ignored by the call.
            if (cycle_done) MoveToNextRandomPosition(&c.pos->pos, &c.pos->pos_vars);
        }

        // Texture scrolling.
        _EngPictureStage* tc = c.tc;
        if (tc->tc_move)
            for (int axis = 0; axis < 2; axis++)
            {
                const float speed_axis = tc->tc_speed[axis];
                // An axis that does not scroll keeps its coordinates untouched.
                if (speed_axis == 0.0f) continue;
                float& low = tc->tc_current[axis];
                float& high = tc->tc_current[axis + 2];
                const float tile = tc->tc_tile[axis];
                low += speed_axis * dt * tile;
                if (tc->tc_default)
                {
                    // Shifting by one whole texture does not change what a repeating texture
                    // shows. For example, 0.95 plus 0.1 becomes 0.05, and with a tile count of 2
                    // the high end becomes 2.05.
                    if (low >= 1.0f) low -= 1.0f;
                    if (low < 0.0f) low += 1.0f;
                    high = low + tile;
                }
                else
                {
                    high = low + (tc->tc[axis + 2] - tc->tc[axis]) * tile;
                    // With explicit coordinates the range starts over once its low end has passed
                    // the given high end.
                    if (low > tc->tc[axis + 2])
                    {
                        low = tc->tc[axis];
                        high = tc->tc[axis + 2];
                    }
                }
            }
    }
}

void EngPicture::DrawAllSets()
{
    for (int i = 0; i < (int)m_sets.size(); i++)
        DrawSet(i, 1.0f);
}

void EngPicture::DrawAllSetsWithAlpha(float alpha)
{
    for (int i = 0; i < (int)m_sets.size(); i++)
        DrawSet(i, alpha);
}

// Draws the current stage of one set, with the given alpha multiplied into its opacity. It changes
// the device's blending, viewport and world matrix and undoes each before returning. Sets whose
// texture is absent or hidden are left out without a message.
void EngPicture::DrawSet(int n, float alpha)
{
    EngDevice* device = eng_main_device;
    if (!device || !device->GetDX9()) return;
    _EngPictureSet* set = GetSet(n);
    if (!set || set->current_stage < 0 || set->current_stage >= (EngInt32)set->stages.size()) return;
    _EngPictureStage* own = &set->stages[set->current_stage];
    // The texture comes from the current stage itself, whatever its locks say.
    if (own->texture_number < 0) return;
    const Chosen c = Choose(set);
    if (!c.alpha->alpha.show) return;
    _EngPictureTexture* entry = GetTexture(own->texture_number);
    if (!entry || !entry->texture || !entry->texture->IsCreated()) return;
    EngTexture* texture = entry->texture;

    // Tick does not update the current area for type 0, so the main area is used directly.
    const _Dimension area = c.pos->pos.trans_type <= 0 ? c.pos->pos.main : c.pos->pos_vars.current;
    const bool has_area = area.w > 0.0f && area.h > 0.0f;

    // A single stage has no timeline. Otherwise the order is fade in, hold, fade out, hidden: with
    // times of 1, 3, 2 and 0.5 the total is 6.5, the fade out starts at 6.5 - 0.5 - 2 = 4, and the
    // picture is hidden from 6. At 0.25 the fade in gives 0.25, and at 5 the fade out gives 0.5.
    if (set->stages.size() >= 2)
    {
        const double now = eng_main_time, start = set->stage_start_time;
        const _EngPictureStageAlphaVars& t = c.alpha->alpha_vars;
        // A still picture waits for its fade to begin: the times are due.
        if (t.fade_in > 0.0f && !EngDue(start + t.fade_in))
            alpha *= (float)(1.0 - (start + t.fade_in - now) / t.fade_in);
        const double fade_out_start = start + t.total - t.hidden - t.fade_out;
        if (t.fade_out > 0.0f && EngDue(fade_out_start)) alpha *= (float)(1.0 - (now - fade_out_start) / t.fade_out);
        if (t.hidden > 0.0f && EngDue(start + t.total - t.hidden)) alpha = 0.0f;
    }
    float opacity = alpha * c.alpha->alpha_level;
    if (c.alpha->throb_on) opacity *= c.alpha->alpha_vars.throb_level;
    // Set before each draw because several stages and sets may share one texture object.
    texture->SetAlpha(opacity);
    const _Dimension coordinates = {c.tc->tc_current[0], c.tc->tc_current[1], c.tc->tc_current[2], c.tc->tc_current[3]};
    texture->SetTextureCoordinatesFromDimension(&coordinates);

    // Checked before blending is touched, so that a set that draws nothing leaves the device as it was.
    if (!has_area)
    {
        if (g_no_pos_reports < k_log_limit)
        {
            g_no_pos_reports++;
            DebugError(ENG_FN, "No pos.");
        }
        return;
    }

    const int type = c.alpha->blend_type;
    // Type 20 has no factors; the picture is still drawn, with blending left as the device has it.
    if (type == 20)
    {
        if (g_blend_num_reports < k_log_limit)
        {
            g_blend_num_reports++;
            DebugError(ENG_FN, "Invalid blend num");
        }
    }
    else if (type >= 1)
    {
        // Types from 21 up do not index the table, which ends at row 19, but get a factor pair of
        // their own.
        const int row = type >= 21 ? -1 : type;
        if (row < 0)
            device->EnableBlending(PLAT_BLEND_INVDESTALPHA, PLAT_BLEND_ZERO);
        else
            device->EnableBlending(k_blend_types[row][0], k_blend_types[row][1]);
    }

    const bool full = device->IsViewportFullScreen();
    _EngViewport saved;
    if (full)
        device->SetViewportToSizeRatioed(&m_draw_area);
    else
    {
        device->CopyCurrentViewport(&saved);
        // Scales the area from 640 by 480 units into the present viewport: with a viewport at x
        // 100 and 320 wide, an area at x 64 and 128 wide lands at 132 and is 64 wide.
        const _Dimension placed = {(float)saved.x + m_draw_area.x * (float)saved.width / 640.0f,
                                   (float)saved.y + m_draw_area.y * (float)saved.height / 480.0f,
                                   m_draw_area.w * (float)saved.width / 640.0f,
                                   m_draw_area.h * (float)saved.height / 480.0f};
        device->SetViewportToSize(&placed);
    }

    // Turns the area, in fractions of the draw area with y downward, into coordinates from -1 to 1
    // with y upward. An area at 0.25, 0 with width and height 0.5 becomes 1 by 1 with its centre
    // at 0, 0.5.
    const float X = 2.0f * area.x - 1.0f, Y = 2.0f * area.y - 1.0f, W = 2.0f * area.w, H = 2.0f * area.h;
    // The quad drawn below is one unit wide and centred on the origin, so scaling, then turning,
    // then moving rotates it about its own centre; another order would skew it or swing it round
    // the origin.
    PlatMatrix world = PlatMatrixScaling(W, H, 1.0f);
    if (c.rotation->rotation_on)
        world = PlatMatrixMultiply(world, PlatMatrixRotationZ(-c.rotation->pos_vars.angle * 0.017453292f));
    world = PlatMatrixMultiply(world, PlatMatrixTranslation(X + W / 2.0f, -(Y + H / 2.0f), 0.0f));
    device->PushTransformMatrix();
    device->SetWorldMatrixFromFloats(&world.m[0][0]);
    texture->PositionPure(-0.5f, -0.5f, 1.0f, 1.0f);
    texture->Draw();
    device->PopTransformMatrix();

    // Mirrors the choice made above, since the saved viewport was filled in only on the other
    // branch.
    if (full)
        device->SetViewportFullScreen();
    else
        device->SetViewportToViewportStruct(&saved);
    if (type > 0) device->DisableBlending();
}

// Tells whether at least one stage using the texture is set to be shown. It follows the same rule
// as Choose: a later stage with lock 2 takes the flag from stage 0.
bool EngPicture::IsTextureShown(int number)
{
    for (_EngPictureSet& set : m_sets)
        for (size_t i = 0; i < set.stages.size(); i++)
        {
            const _EngPictureStage& stage = set.stages[i];
            if (stage.texture_number != number) continue;
            const bool locked = i > 0 && stage.locks[2];
            if (locked ? set.stages[0].alpha.show : stage.alpha.show) return true;
        }
    return false;
}

// Loads the image of every texture that a shown stage uses. A failure does not stop the loop, so
// the result can be 0 while the other textures are ready to draw. With no textures at all there is
// nothing to do, which counts as success.
char EngPicture::CreateGraphics()
{
    if (!m_textures || m_num_textures <= 0) return 1;
    if (m_graphics_created) DebugError(ENG_FN, "Graphics already created (continuing...)");
    bool ok = true;
    for (int i = 0; i < m_num_textures; i++)
    {
        _EngPictureTexture& entry = m_textures[i];
        if (!entry.filename[0])
        {
            DebugError(ENG_FN, "No texture filename");
            ok = false;
            continue;
        }
        if (m_sets.empty()) break;
        // Unused and hidden textures stay unloaded; a stage switched to shown afterwards needs
        // another CreateGraphics before it appears.
        if (!IsTextureShown(i)) continue;
        const size_t length = strlen(entry.filename);
        const char* ext = entry.filename + (length >= 4 ? length - 4 : 0);
        // Asks for alpha for these two formats, in either letter case. At least five characters
        // are needed, so "a.png" qualifies and a bare ".png" does not.
        const char alpha = length >= 5 && (strcasecmp(ext, ".png") == 0 || strcasecmp(ext, ".tga") == 0) ? 1 : 0;
        char path[k_path_size];
        path[0] = 0;
        if (g_texture_file_cb)
        {
            const char* folder = entry.directory[0] ? entry.directory : m_path;
            // The callback gets the entry's directory or else the stored path, which may be null,
            // and must both report success and write a path that is not empty.
            if (!g_texture_file_cb(folder, entry.filename, path, (int)sizeof(path)) || !path[0])
            {
                DebugError(ENG_FN, "No file returned for <%s>", entry.filename);
                ok = false;
                continue;
            }
            // Ends the text even if the callback filled the whole buffer.
            path[sizeof(path) - 1] = 0;
        }
        else if (entry.directory[0])
            snprintf(path, sizeof(path), "%s/%s", entry.directory, entry.filename);
        else if (m_path && m_path[0])
            snprintf(path, sizeof(path), "%s/%s", m_path, entry.filename);
        else
            snprintf(path, sizeof(path), "%s", entry.filename);
        if (!EngFileExists(path, 0))
        {
            DebugError(ENG_FN, "File not found: <%s>", path);
            ok = false;
            continue;
        }
        // An object left from an earlier call is used again, so repeating the call does not leak
        // it.
        if (!entry.texture) entry.texture = new EngTexture("EngPicture", 0);
        entry.texture->LoadFromFile(path, alpha, 2, 0);
        if (!entry.texture->IsCreated()) ok = false;
    }
    // Set even after failures, so that DestroyGraphics releases the textures that were created.
    m_graphics_created = 1;
    return ok ? 1 : 0;
}
