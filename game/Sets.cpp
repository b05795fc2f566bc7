/*
 * Keeps the list of board designs and turns the chosen one into something to draw.
 * UpdateSetsListDesktop numbers the built-in sets first and the .brd files of two folders after
 * them, and LoadCurrentSet copies or parses the selected one into m_current. BoardLoadTable and
 * BoardLoadBackgroundTexture then build an image in memory from m_current (grey, then picture,
 * then colour) and upload it to a texture, which the render methods draw. The selection itself
 * lives in the user options and is read and changed through a pointer. File sets need the list to
 * have been built first, and a change to m_current shows only after the matching load method has
 * run again.
 */
#include "Sets.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngFile.h"
#include "EngMain.h"
#include "EngTexture.h"
#include "EngTga.h"
#include "EngTriangleList.h"
#include "GameRegistry.h"
#include "PrefFolder.h"
#include "UserInfoRecords.h"

#define SETS_PATH_SIZE 512
#define SETS_LINE_SIZE 600
// ReadLine is given one more than this, 598, which stays inside the 600 bytes of m_line.
#define SETS_LINE_MAX 597
#define SETS_DIR_MIN 26
// The longest path must fit SETS_PATH_SIZE: 443 for the folder, 1 for the backslash, 63 for the
// name and 4 for ".brd" make 511, plus the terminator 512. Raising one limit means raising the
// buffer too.
#define SETS_DIR_MAX 443

// The first string is what set files store, the second the stem of the picture's file name. Entry
// 0 must stay the neutral one, because empty and unknown names fall back to it.
const _BoardStdTexture sets_std_textures[SETS_NUM_STD_TEXTURES] = {
    {"None", "Plain"},
    {"Blinds", "Blinds"},
    {"Cement", "Cement"},
    {"Checkered", "Checkered"},
    {"Glass", "Glass"},
    {"Leather", "Leather"},
    {"Metal 1", "Metal1"},
    {"Metal 2", "Metal2"},
    {"Metal 3", "Metal3"},
    {"Metal 4", "Metal4"},
    {"Paper", "Paper"},
    {"Pond", "Pond"},
    {"Sea", "Sea"},
    {"Stone 1", "Stone1"},
    {"Stone 2", "Stone2"},
    {"Stone 3", "Stone3"},
    {"Wood 1", "Wood1"},
    {"Wood 2", "Wood2"},
    {"Wood 3", "Wood3"},
    {"Wood 4", "Wood4"},
    {"Wood 5", "Wood5"},
    {"Velvet 1", "Velvet1"},
    {"Velvet 2", "Velvet2"},
    {"Velvet 3", "Velvet3"},
    {"Velvet 4", "Velvet4"},
    {"Green Felt", "GreenFelt"},
    {"Wood & Velvet 1", "VelvetWoodBorder1"},
    {"Wood & Velvet 2", "VelvetWoodBorder2"},
    {"Wood & Velvet 3", "VelvetWoodBorder3"},
    {"Wood & Velvet 4", "VelvetWoodBorder4"},
    {"Wood Table", "WoodTable"},
};

// clang-format off
const _BoardSet sets_built_in[SETS_NUM_BUILT_IN] = {
    {0, "", "", {0.077f, 0.168f, 0.125f}, {0, 0, 0}, 0, {0, 0},
     1, "", "Wood & Velvet 1", {0, 0, 0}, {0, 0, 0}, 0, 5, {0, 0}, {0, 0}, 1},
    {0, "", "", {0.051f, 0.083f, 0.068f}, {0, 0, 0}, 0, {0, 0},
     1, "", "Wood & Velvet 2", {0, 0, 0}, {0, 0, 0}, 0, 5, {0, 0}, {0, 0}, 1},
    {1, "", "Metal 1", {0, 0, 0}, {0, 0, 0}, 0, {2, 0},
     1, "", "Stone 1", {0.338f, 0.338f, 0.338f}, {0.5f, 0.5f, 0.5f}, 1, 0, {2, 2}, {0, 0}, 0},
    {1, "", "Metal 4", {0.381f, 0.381f, 0.381f}, {0.343f, 0.343f, 0.343f}, 2, {2, 0},
     1, "", "Metal 4", {0.433f, 0.381f, 0.381f}, {0.5f, 0.5f, 0.5f}, 2, 9, {1, 1}, {0, 0}, 0},
    {0, "", "", {0.079f, 0.117f, 0.117f}, {0, 0, 0}, 0, {0, 0},
     1, "", "Green Felt", {1, 1, 1}, {0.5f, 0.5f, 0.5f}, 0, 11, {0, 0}, {0, 0}, 0},
    {0, "", "", {0.179f, 0.142f, 0.119f}, {0, 0, 0}, 0, {0, 0},
     1, "", "Wood 1", {0.729f, 0.574f, 0.484f}, {0.684f, 0.574f, 0.497f}, 0, 3, {0, 1}, {0, 0}, 1},
    {0, "", "", {0.311f, 0.402f, 0.439f}, {0, 0, 0}, 0, {0, 0},
     1, "", "Checkered", {0.445f, 0.632f, 0.819f}, {0.342f, 0.342f, 0.716f}, 1, 3, {1, 1}, {0, 0}, 1},
    {1, "", "None", {0.731f, 0.680f, 0.493f}, {0.541f, 0.518f, 0.443f}, 2, {2, 0},
     1, "", "Wood 4", {0.5f, 0.5f, 0.75f}, {0.5f, 0.5f, 0.5f}, 0, 1, {4, 2}, {0, 0}, 0},
    {0, "", "", {0, 0, 0}, {0, 0, 0}, 0, {0, 0},
     1, "", "Wood Table", {1, 1, 1}, {0.5f, 0.5f, 0.5f}, 0, 0, {0, 0}, {0.665f, 0.090f}, 1},
};
// clang-format on

namespace
{
// Numbers in set files are always written and read with a point, whatever
// the user's locale says.
locale_t CLocale()
{
    // Made on the first call and kept for the life of the program, so callers must not free it.
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return c_locale;
}

// Reads up to count numbers after "KEY:" at the start of the line; true when
// all were there. Like a scanf format with the key spelled out, the key must
// start the line. Numbers outside low..high (or not numbers at all: nan,
// inf) leave the field as it was and set *refused, as they would otherwise
// reach the picture's integer arithmetic.
bool ReadFloats(const char* line, const char* key, float* out, int count, double low, double high, bool* refused)
{
    size_t key_length = strlen(key);
    // The colon is checked right behind the key, so a longer key that begins the same way is not
    // taken for this one.
    if (strncmp(line, key, key_length) != 0 || line[key_length] != ':') return false;
    const char* p = line + key_length + 1;
    // Numbers are collected here first, so a line that fails halfway changes nothing in the field.
    // With the range 0 to 1, "BG_COL_1: 0.5 1.2 0" stops at 1.2 and all three old values stay. The
    // count may be at most 3.
    float values[3];
    for (int i = 0; i < count; i++)
    {
        char* end = nullptr;
        double v = strtod_l(p, &end, CLocale());
        // No digits were consumed: the line holds fewer numbers than asked for. That is a plain
        // failure and leaves *refused alone.
        if (end == p) return false;
        // The isfinite test is needed on its own, since strtod reads the word "nan" and both
        // comparisons with a NaN are false.
        if (!std::isfinite(v) || v < low || v > high)
        {
            *refused = true;
            return false;
        }
        values[i] = (float)v;
        p = end;
    }
    memcpy(out, values, sizeof(float) * count);
    return true;
}

// Colours are fractions of full brightness; a table more than this many times
// its base size no longer fits any view.
const double k_max_extra_size = 100.0;

// Works as ReadFloats does, all numbers or none, but without a range: what arrives here is
// whatever the file says. BoardApplyTextureToData and BoardApplyColourToData therefore check
// tiling and gradient type before using them. The count may be at most 2.
bool ReadInts(const char* line, const char* key, EngInt32* out, int count)
{
    size_t key_length = strlen(key);
    if (strncmp(line, key, key_length) != 0 || line[key_length] != ':') return false;
    const char* p = line + key_length + 1;
    EngInt32 values[2];
    for (int i = 0; i < count; i++)
    {
        char* end = nullptr;
        long v = strtol(p, &end, 10);
        if (end == p) return false;
        values[i] = (EngInt32)v;
        p = end;
    }
    memcpy(out, values, sizeof(EngInt32) * count);
    return true;
}

// The text after "KEY: " into a field, cut (and logged) when too long.
void ReadText(const char* line, const char* key, char* field, size_t field_size)
{
    // The key, its colon and one space. "BG_FILENAME:" without the space is 12 characters against
    // a skip of 13 and gives an empty field.
    size_t skip = strlen(key) + 2;
    if (strlen(line) < skip)
    {
        field[0] = 0;
        return;
    }
    const char* value = line + skip;
    size_t length = strlen(value);
    if (length >= field_size)
    {
        DebugError(ENG_FN, "Value of %s cut to %d characters", key, (int)field_size - 1);
        // One byte of the field is kept for the terminator.
        length = field_size - 1;
    }
    memcpy(field, value, length);
    field[length] = 0;
}

// "%.3f" in the C locale.
void FormatFloat(char* out, size_t size, float value)
{
    // Rounds half away from zero in whole thousandths, so no locale's decimal comma can get in.
    // For example -1.25 becomes -1250.5, is truncated to -1250 and prints as -1.250.
    long thousandths = (long)(value * 1000.0f + (value < 0 ? -0.5f : 0.5f));
    // The sign is printed apart because the whole part may be zero: -250 / 1000 is 0, and -0.250
    // would lose its minus.
    const char* sign = thousandths < 0 ? "-" : "";
    if (thousandths < 0) thousandths = -thousandths;
    snprintf(out, size, "%s%ld.%03ld", sign, thousandths / 1000, thousandths % 1000);
}

// Writes a colour in the form ReadFloats takes back: key, colon, three numbers parted by spaces.
bool PrintColour(EngFile* file, const char* key, const float* c)
{
    char a[32], b[32], d[32];
    FormatFloat(a, sizeof(a), c[0]);
    FormatFloat(b, sizeof(b), c[1]);
    FormatFloat(d, sizeof(d), c[2]);
    return file->Printf("%s: %s %s %s\r\n", key, a, b, d);
}

// A set name typed by the player becomes a file name: no separators, no
// parent steps, no control characters.
bool IsSafeSetName(const char* name)
{
    if (!name || !name[0]) return false;
    if (strstr(name, "..")) return false;
    // Read as unsigned so that bytes above 127, as in accented letters, do not turn negative and
    // fall under the test for control characters.
    for (const unsigned char* p = (const unsigned char*)name; *p; p++)
        if (*p < 32 || *p == 127 || *p == '/' || *p == '\\' || *p == ':') return false;
    return true;
}

// Copies the smaller picture into the image, tiled and mirrored as asked.
void TileInto(EngTga* image, EngTexture* texture, int across, int down)
{
    // Both tables are indexed by the tiling code, which must be 0 to 4: once, twice, twice
    // mirrored, four times, four times mirrored. A tiling of {4, 2} gives four mirrored copies
    // across and two mirrored copies down.
    static const int copies[5] = {1, 2, 2, 4, 4};
    static const char mirrors[5] = {0, 0, 1, 0, 1};
    const int tw = texture->GetWidth(), th = texture->GetHeight();
    const int nx = copies[across], ny = copies[down];
    // The images made by the load methods have sides of 256 to 2048, powers of two, so dividing by
    // 1, 2 or 4 leaves no uncovered strip at the edge.
    const int cw = image->m_width / nx, ch = image->m_height / ny;
    for (int j = 0; j < ny; j++)
        for (int i = 0; i < nx; i++)
        {
            // Flipping each odd copy puts equal edges side by side, so a picture that does not
            // tile by itself still joins without a seam.
            const char flip_x = (mirrors[across] && (i & 1)) ? 1 : 0;
            const char flip_y = (mirrors[down] && (j & 1)) ? 1 : 0;
            image->FillFromTexture(0, 0, tw, th, texture, i * cw, j * ch, cw, ch, flip_x, flip_y, ETAT_COPY_2, 1.0f);
        }
}
} // namespace

// Sets up a usable state without reading files or creating pictures: the first built-in set is
// current and the list holds the built-in sets. The texture and mesh objects are owned here and
// stay empty until the load methods fill them.
Sets::Sets(GameRegistry* game)
    : m_game(game), m_path(nullptr), m_line(nullptr), m_picture(nullptr), m_table_rect{0, 0, 1, 1}, m_quality(0),
      m_current(sets_built_in[0]), m_names(), m_roots(), m_num_sets(SETS_NUM_BUILT_IN), m_table_texture(nullptr),
      m_table_mesh(nullptr), m_bg_texture(nullptr), m_extra_textures{nullptr, nullptr}
{
    DebugAssert(game != nullptr, ENG_FN, "No game");
    // Shared scratch buffers: m_path holds the result of GetDirOrFileNameDesktop, m_line the line
    // being parsed and m_picture the result of GetStandardTextureFileNameDesktop. A returned
    // pointer is good until the next call that writes the same buffer.
    m_path = new char[SETS_PATH_SIZE]();
    m_line = new char[SETS_LINE_SIZE]();
    m_picture = new char[SETS_PATH_SIZE]();
    m_table_texture = new EngTexture("Table");
    m_table_mesh = new EngTriangleList();
    m_bg_texture = new EngTexture("Background");
    m_extra_textures[0] = new EngTexture("Board set 1");
    m_extra_textures[1] = new EngTexture("Board set 2");
    // All slots get a default name, but only those of the built-in sets keep it; the listing
    // overwrites the later ones as it finds files.
    for (int i = 0; i < SETS_MAX; i++)
    {
        snprintf(m_names[i], SETS_NAME_SIZE, "Default Board %d", i + 1);
        m_roots[i] = SETS_ROOT_BUILT_IN;
    }
}

Sets::~Sets()
{
    // Must come before the deletes, as it works on the texture and mesh objects.
    DestroyGraphics();
    delete m_table_texture;
    delete m_table_mesh;
    delete m_bg_texture;
    delete m_extra_textures[0];
    delete m_extra_textures[1];
    delete[] m_path;
    delete[] m_line;
    delete[] m_picture;
}

// Passes the directory listing's question on to the object that UpdateSetsListDesktop handed over
// as user data.
bool SetsDirListCBDesktop(int, const char* name, const char* directory, void* user_data)
{
    Sets* sets = static_cast<Sets*>(user_data);
    return sets && sets->AcceptSetFileDesktop(name, directory);
}

// Decides whether a directory entry may become a set: it must end in ".brd" in lower case, have at
// least one character before that, fit the path buffer and open for reading.
bool Sets::AcceptSetFileDesktop(const char* name, const char* directory)
{
    if (m_num_sets >= SETS_MAX || !name || !directory) return false;
    size_t length = strlen(name);
    if (length <= 4 || strcmp(name + length - 4, ".brd") != 0) return false;
    // Counts the backslash; with >= there is still room for the terminator.
    if (strlen(directory) + 1 + length >= SETS_PATH_SIZE) return false;
    char path[SETS_PATH_SIZE];
    snprintf(path, sizeof(path), "%s\\%s", directory, name);
    EngFile file;
    return file.TryOpenForReading(path, 0);
}

// Rebuilds the whole list, so set numbers handed out earlier may now mean other sets. It ends by
// bringing the selection into range and reloading m_current, which discards unsaved changes to it.
// Returns the number of sets.
int Sets::UpdateSetsListDesktop()
{
    m_num_sets = SETS_NUM_BUILT_IN;
    for (int i = 0; i < SETS_NUM_BUILT_IN; i++)
        m_roots[i] = SETS_ROOT_BUILT_IN;
    for (int root = 0; root < 2; root++)
    {
        const char* dir = GetDirOrFileNameDesktop(nullptr, false, root);
        if (!dir || !EngFileDirectoryExists(dir)) continue;
        char directory[SETS_PATH_SIZE];
        // The result lies in m_path, which later calls reuse, so the listing gets its own copy.
        snprintf(directory, sizeof(directory), "%s", dir);
        // The listing comes sorted by name, so set numbers are the same on
        // every machine.
        DirList list;
        if (!list.OpenDir(directory, SetsDirListCBDesktop, this)) continue;
        if (list.PrepareToGetFilenamesInDir())
        {
            for (const char* name = list.GetNextFilenameInDir(); name && name[0]; name = list.GetNextFilenameInDir())
            {
                size_t length = strlen(name);
                if (length <= 4) continue;
                // Drops ".brd": "Ocean.brd" has 9 characters and is stored as the 5 of "Ocean".
                length -= 4;
                // A name that does not fit is left out rather than cut, since a cut name would no
                // longer lead back to its file.
                if (m_num_sets >= SETS_MAX || length >= SETS_NAME_SIZE) continue;
                memcpy(m_names[m_num_sets], name, length);
                m_names[m_num_sets][length] = 0;
                // Loading and deleting need to know which of the two folders the file came from.
                m_roots[m_num_sets] = (EngUInt8)root;
                m_num_sets++;
            }
            list.CleanupAfterGettingFilenamesInDir();
        }
        list.CloseDir();
    }
    EngInt16* n = GetCurrentSetNumDesktop();
    // The selected set may be gone. If number 11 of 12 sets was deleted, 11 remain and the
    // selection moves to 10, the last one; a negative number goes there too.
    if (n && (*n < 0 || *n >= m_num_sets)) *n = (EngInt16)(m_num_sets - 1);
    LoadCurrentSet();
    return m_num_sets;
}

// The match is exact in case and the first one wins, so a built-in set hides a file of the same
// name. Returns -1 for a null or unknown name.
int Sets::FindSetByName(const char* name) const
{
    if (!name) return -1;
    for (int i = 0; i < m_num_sets; i++)
        if (strcmp(m_names[i], name) == 0) return i;
    return -1;
}

void Sets::CopyDefaultSet(_BoardSet* destination) const
{
    if (destination) *destination = sets_built_in[0];
}

// Gives the place of the number inside the user options, so that writing through it changes the
// selection. Null when there is no game or no options, which callers must check.
EngInt16* Sets::GetCurrentSetNumDesktop()
{
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    return options ? &options->BoardSetSelection.DesktopSet : nullptr;
}

// Never fails: an empty name gives entry 0 quietly, an unknown one gives it with a log line. The
// old name leads to a single further call, which ends because "Wood 1" is in the table.
int Sets::GetStandardTextureNumDesktop(const char* name)
{
    if (!name || !name[0]) return 0;
    for (int i = 0; i < SETS_NUM_STD_TEXTURES; i++)
        if (strcmp(sets_std_textures[i].name, name) == 0) return i;
    // An older name of the first wood.
    if (strcmp(name, "Wood") == 0) return GetStandardTextureNumDesktop("Wood 1");
    DebugError(ENG_FN, "Unknown name <%s>", name);
    return 0;
}

// Builds the path in m_picture, apart from m_path, so a set path being held is not overwritten.
// "Metal 1" gives a file name of Metal1.jpg, an unknown name Plain.jpg.
const char* Sets::GetStandardTextureFileNameDesktop(const char* name)
{
    snprintf(m_picture, SETS_PATH_SIZE, "Data\\Boards\\\\%s.jpg",
             sets_std_textures[GetStandardTextureNumDesktop(name)].stem);
    return m_picture;
}

// Root 0 is the folder under the user's documents, root 1 the one among the preferences. Without a
// name the result is the folder, with one the full path of its .brd file; create asks for the
// folder to be made. The result lies in m_path, and null means that the folder or name was
// refused.
const char* Sets::GetDirOrFileNameDesktop(const char* name, bool create, int root)
{
    const char* dir = nullptr;
    if (root == 0)
    {
        dir = PrefFolderGetMyDocsSubSubFolder("Brindlewood Cribbage", "Boards", create ? 1 : 0);
        // When the documents folder cannot be had, root 0 falls back to the preferences folder.
        if (!dir || !dir[0]) dir = PrefFolderGetSubFolder("Boards", create ? 1 : 0);
    }
    else
        dir = PrefFolderGetSubFolder("Boards", create ? 1 : 0);
    size_t length = dir ? strlen(dir) : 0;
    // A missing folder counts as length 0 and is refused here along with the too short and too
    // long ones.
    if (length < SETS_DIR_MIN || length > SETS_DIR_MAX)
    {
        DebugError(ENG_FN, "Invalid dir <%s>", dir ? dir : "");
        return nullptr;
    }
    if (!name)
    {
        snprintf(m_path, SETS_PATH_SIZE, "%s", dir);
        return m_path;
    }
    size_t name_length = strlen(name);
    // Applies to names from the listing as well as typed ones, as both come through here to be
    // opened.
    if (name_length < 1 || name_length > 63 || !IsSafeSetName(name))
    {
        DebugError(ENG_FN, "Invalid name <%s>", name);
        return nullptr;
    }
    char directory[SETS_PATH_SIZE];
    snprintf(directory, sizeof(directory), "%s", dir);
    snprintf(m_path, SETS_PATH_SIZE, "%s\\%s.brd", directory, name);
    return m_path;
}

// Fills m_current from the selection. False means that a file set could not be opened and
// m_current holds the first built-in set instead, so there is a complete set to draw either way.
bool Sets::LoadCurrentSet()
{
    EngInt16* number = GetCurrentSetNumDesktop();
    // Without user options the second built-in set is used.
    int n = number ? *number : 1;
    if (n < 0) n = 0;
    if (n < SETS_NUM_BUILT_IN)
    {
        m_current = sets_built_in[n];
        return true;
    }
    // The defaults go in before the file is read, so a key that is missing or refused keeps a
    // sensible value.
    m_current = sets_built_in[0];
    if (n >= m_num_sets || !m_names[n][0]) return false;
    // This pointer is used again in the log line at the end, so nothing in the reading loop may
    // call GetDirOrFileNameDesktop.
    const char* path = GetDirOrFileNameDesktop(m_names[n], false, m_roots[n] == 1 ? 1 : 0);
    if (!path) return false;
    EngFile file;
    if (!file.OpenForReading(path, 0, 1)) return false;
    _BoardSet& s = m_current;
    bool refused = false;
    const char* first_refused = nullptr;
    // Remembers the key of the first refusal for the log. The refused flag is not cleared between
    // lines, but first_refused is filled at the very line that sets it, so a later unreadable line
    // cannot replace it.
    auto colour = [&](const char* line, const char* key, float* out)
    {
        if (!ReadFloats(line, key, out, 3, 0.0, 1.0, &refused) && refused && !first_refused) first_refused = key;
    };
    while (file.ReadLine(m_line, SETS_LINE_MAX + 1))
    {
        size_t length = strlen(m_line);
        // Lines are saved with "\r\n". A carriage return left on would become part of text values,
        // and "Stone 1\r" would match no standard texture.
        if (length > 0 && m_line[length - 1] == '\n') m_line[--length] = 0;
        while (length > 0 && m_line[length - 1] == '\r')
            m_line[--length] = 0;
        const char* l = m_line;
        // No key is contained in another, so the order of these tests does not matter to the keys
        // themselves. The number readers then insist that the key starts the line, and lines with
        // unknown keys are passed over.
        if (strstr(l, "BG_TYPE"))
            ReadInts(l, "BG_TYPE", &s.bg_type, 1);
        else if (strstr(l, "BG_FILENAME"))
            ReadText(l, "BG_FILENAME", s.bg_filename, sizeof(s.bg_filename));
        else if (strstr(l, "BG_STD_TEX"))
            ReadText(l, "BG_STD_TEX", s.bg_std_tex, sizeof(s.bg_std_tex));
        else if (strstr(l, "BG_COL_1"))
            colour(l, "BG_COL_1", s.bg_col_1);
        else if (strstr(l, "BG_COL_2"))
            colour(l, "BG_COL_2", s.bg_col_2);
        else if (strstr(l, "BG_GRADIENT_TYPE"))
            ReadInts(l, "BG_GRADIENT_TYPE", &s.bg_gradient_type, 1);
        else if (strstr(l, "BG_TILING"))
            ReadInts(l, "BG_TILING", s.bg_tiling, 2);
        else if (strstr(l, "TABLE_TYPE"))
            ReadInts(l, "TABLE_TYPE", &s.table_type, 1);
        else if (strstr(l, "TABLE_FILENAME"))
            ReadText(l, "TABLE_FILENAME", s.table_filename, sizeof(s.table_filename));
        else if (strstr(l, "TABLE_STD_TEX"))
            ReadText(l, "TABLE_STD_TEX", s.table_std_tex, sizeof(s.table_std_tex));
        else if (strstr(l, "TABLE_COL_1"))
            colour(l, "TABLE_COL_1", s.table_col_1);
        else if (strstr(l, "TABLE_COL_2"))
            colour(l, "TABLE_COL_2", s.table_col_2);
        else if (strstr(l, "TABLE_GRADIENT_TYPE"))
            ReadInts(l, "TABLE_GRADIENT_TYPE", &s.table_gradient_type, 1);
        else if (strstr(l, "TABLE_SHAPE"))
            ReadInts(l, "TABLE_SHAPE", &s.table_shape, 1);
        else if (strstr(l, "TABLE_TILING"))
            ReadInts(l, "TABLE_TILING", s.table_tiling, 2);
        else if (strstr(l, "TABLE_EXTRA_SIZE"))
        {
            // Negative sizes are accepted within the limit, but BoardUpdateTablePosition treats
            // them as no extra size.
            if (!ReadFloats(l, "TABLE_EXTRA_SIZE", s.table_extra_size, 2, -k_max_extra_size, k_max_extra_size,
                            &refused) &&
                refused && !first_refused)
                first_refused = "TABLE_EXTRA_SIZE";
        }
        else if (strstr(l, "TABLE_LIT"))
        {
            // A line with no readable number after the key counts as lit.
            EngInt32 lit = 1;
            ReadInts(l, "TABLE_LIT", &lit, 1);
            s.table_lit = (EngUInt8)lit;
        }
    }
    if (first_refused)
        DebugError(ENG_FN, "Numbers out of range in <%s> (%s first): defaults kept", path, first_refused);
    // Refused numbers do not fail the load; the rest of the file has been taken over.
    return true;
}

// Writes a set as text under root 1, creating the folder if needed. The results of the single
// writes are not looked at; success is what FinishReplacing reports.
bool Sets::SaveSetToFile(const char* name, const _BoardSet* set)
{
    if (!name || !name[0] || !set) return false;
    const char* path = GetDirOrFileNameDesktop(name, true, 1);
    if (!path) return false;
    char target[SETS_PATH_SIZE];
    // Copied out of m_path so that the target does not depend on a shared buffer while the file is
    // open.
    snprintf(target, sizeof(target), "%s", path);
    EngFile file;
    if (!file.CreateForReplacing(target, 0)) return false;
    char a[32], b[32];
    // Each key must be spelled as in LoadCurrentSet and be followed by a colon and exactly one
    // space, which ReadText skips by count. A new field needs a line in both methods.
    file.Printf("BG_TYPE: %d\r\n", (int)set->bg_type);
    file.Printf("BG_FILENAME: %s\r\n", set->bg_filename);
    file.Printf("BG_STD_TEX: %s\r\n", set->bg_std_tex);
    PrintColour(&file, "BG_COL_1", set->bg_col_1);
    PrintColour(&file, "BG_COL_2", set->bg_col_2);
    file.Printf("BG_GRADIENT_TYPE: %d\r\n", (int)set->bg_gradient_type);
    file.Printf("BG_TILING: %d %d\r\n", (int)set->bg_tiling[0], (int)set->bg_tiling[1]);
    file.Printf("TABLE_TYPE: %d\r\n", (int)set->table_type);
    file.Printf("TABLE_FILENAME: %s\r\n", set->table_filename);
    file.Printf("TABLE_STD_TEX: %s\r\n", set->table_std_tex);
    PrintColour(&file, "TABLE_COL_1", set->table_col_1);
    PrintColour(&file, "TABLE_COL_2", set->table_col_2);
    file.Printf("TABLE_GRADIENT_TYPE: %d\r\n", (int)set->table_gradient_type);
    file.Printf("TABLE_SHAPE: %d\r\n", (int)set->table_shape);
    file.Printf("TABLE_TILING: %d %d\r\n", (int)set->table_tiling[0], (int)set->table_tiling[1]);
    // Formatted by hand because a decimal comma from the user's locale would stop the number when
    // it is read back.
    FormatFloat(a, sizeof(a), set->table_extra_size[0]);
    FormatFloat(b, sizeof(b), set->table_extra_size[1]);
    file.Printf("TABLE_EXTRA_SIZE: %s %s\r\n", a, b);
    file.Printf("TABLE_LIT: %d\r\n", (int)set->table_lit);
    return file.FinishReplacing();
}

// Returns 1 when the file was made, 255 when the name is taken and 0 for any other failure. The
// new file starts as a copy of the first built-in set and enters the list at the next
// UpdateSetsListDesktop.
int Sets::CreateNewSet(const char* name)
{
    if (!name || !name[0]) return 0;
    const char* path = GetDirOrFileNameDesktop(name, false, 1);
    if (!path) return 0;
    if (EngFileExists(path, 0)) return 255;
    return SaveSetToFile(name, &sets_built_in[0]) ? 1 : 0;
}

bool Sets::SaveCurrentSet()
{
    EngInt16* n = GetCurrentSetNumDesktop();
    // Built-in sets have no file, so changes made while one is selected are not written.
    if (!n || *n < SETS_NUM_BUILT_IN || *n >= m_num_sets) return false;
    SaveSetToFile(m_names[*n], &m_current);
    return true;
}

// Removes the selected set's file from the folder it was found in; built-in sets are left alone.
// The selection keeps its number, so after the new listing it means the set that followed, or the
// last one if none did.
void Sets::DeleteCurrentSet()
{
    EngInt16* n = GetCurrentSetNumDesktop();
    if (!n || *n < SETS_NUM_BUILT_IN || *n >= m_num_sets) return;
    const char* path = GetDirOrFileNameDesktop(m_names[*n], false, m_roots[*n] == 1 ? 1 : 0);
    if (path) EngFileDelete(path, 1);
    UpdateSetsListDesktop();
}

// Stores the table's rectangle as left, bottom, width and height. With centring, x or y is the
// middle instead: x 320 with a width of 200 gives a left edge of 220. The mesh follows at the next
// BoardUpdateTablePosition.
void Sets::BoardSetTablePosition(int, float x, float y, float w, float h, bool centre_across, bool centre_down)
{
    if (centre_across) x -= w / 2;
    if (centre_down) y -= h / 2;
    m_table_rect[0] = x;
    m_table_rect[1] = y;
    m_table_rect[2] = w;
    m_table_rect[3] = h;
}

void Sets::BoardSetDimensionsToFillViewport(int)
{
    DebugErrorCode(ENG_FN, ENG_RESULT_NIMP);
}

// Lays the set's picture over the image. True also covers having nothing to lay: a type other than
// 1 (standard picture) or 2 (the player's file), or an empty file name. False means an unsuitable
// image or a picture that is missing or does not load.
bool Sets::BoardApplyTextureToData(bool background, EngTga* image)
{
    if (!image || !image->m_data || image->m_width < 256 || image->m_height < 256 || image->m_bpp != 32) return false;
    const int type = background ? m_current.bg_type : m_current.table_type;
    const char* path = nullptr;
    if (type == 1)
        path = GetStandardTextureFileNameDesktop(background ? m_current.bg_std_tex : m_current.table_std_tex);
    else if (type == 2)
        path = background ? m_current.bg_filename : m_current.table_filename;
    else
        return true;
    if (!path || !path[0]) return true;
    if (!EngFileExists(path, 0))
    {
        DebugError(ENG_FN, "File does not exist: <%s>", path);
        return false;
    }
    const size_t length = strlen(path);
    const bool gif = length > 4 && strcasecmp(path + length - 4, ".gif") == 0;
    EngTexture picture("Board picture");
    if (!picture.LoadFromFile(path, gif ? 0 : 1, gif ? 0 : 1))
    {
        DebugError(ENG_FN, "Could not load file <%s>", path);
        return false;
    }
    const EngInt32* tiling = background ? m_current.bg_tiling : m_current.table_tiling;
    // The codes may come unchecked from a set file, and TileInto uses them as table indexes. With
    // a code outside 0 to 4 the picture is left out and the image keeps its grey.
    if (tiling[0] >= 0 && tiling[0] <= 4 && tiling[1] >= 0 && tiling[1] <= 4)
        TileInto(image, &picture, tiling[0], tiling[1]);
    picture.Destroy();
    return true;
}

// Tints the image with one colour or a gradient between two, in place. Gradient type 1 is the
// first colour alone, 2 and 3 run along the sides, 4 to 7 run between corners; other types leave
// the image as it is. It must come after the picture, whose brightness it uses.
bool Sets::BoardApplyColourToData(bool background, EngTga* image)
{
    if (!image || !image->m_data || image->m_width <= 255 || image->m_height <= 255 || image->m_bpp != 32) return false;
    const int type = background ? m_current.bg_gradient_type : m_current.table_gradient_type;
    if (type <= 0 || type > 7) return true;
    const float* c1 = background ? m_current.bg_col_1 : m_current.table_col_1;
    const float* c2 = background ? m_current.bg_col_2 : m_current.table_col_2;
    // The last indexes, not the sizes, so that the weights reach the full 255 at the far edge. The
    // size check above keeps these divisors from being zero.
    const int X = image->m_width - 1, Y = image->m_height - 1;
    for (int y = 0; y <= Y; y++)
        for (int x = 0; x <= X; x++)
        {
            int k1 = 255, k2 = 0;
            switch (type)
            {
            case 2:
                // Row 0 is all second colour and the last row all first colour.
                k1 = y * 255 / Y;
                k2 = (Y - y) * 255 / Y;
                break;
            case 3:
                k1 = (X - x) * 255 / X;
                k2 = x * 255 / X;
                break;
            case 4:
            case 5:
            case 6:
            case 7:
            {
                // The distance in steps from the corner where the second colour is pure, from 0 to
                // X + Y. For type 5 that is pixel (0, 0), and the first colour is pure at the
                // opposite corner.
                const int e = type == 4 ? y + (X - x) : type == 5 ? x + y : type == 6 ? (X - x) + (Y - y) : x + (Y - y);
                k1 = e * 255 / (X + Y);
                k2 = 255 - k1;
                break;
            }
            default:
                break;
            }
            EngUInt32& pixel = image->m_data[y * image->m_width + x];
            // Alpha is carried over; only the three colour channels are tinted.
            EngUInt32 out = pixel & 0xff000000u;
            for (int ch = 0; ch < 3; ch++)
            {
                const int shift = 16 - ch * 8; // red, green, blue
                int c = (int)(c1[ch] * k1 + c2[ch] * k2);
                if (c < 0) c = 0;
                if (c > 255) c = 255;
                const int p = (int)((pixel >> shift) & 0xff);
                // A pixel of 128 takes the colour itself, lighter ones move towards white and
                // darker ones towards black. For c = 100: p = 128 gives 255 - 155 * 127 / 127 =
                // 100, p = 192 gives 179, and p = 0 gives -56, which the clamp below makes 0. This
                // is why the images start as mid grey: without a picture they come out close to
                // the plain colour.
                int v = 255 - (255 - c) * (255 - p) / 127;
                if (v < 0) v = 0;
                if (v > 255) v = 255;
                out |= (EngUInt32)v << shift;
            }
            pixel = out;
        }
    return true;
}

// Builds the image completely before giving up the old texture, then makes the mesh that carries
// it. A set without a table returns true at once and leaves the old objects, which BoardRender
// does not draw for that type.
bool Sets::BoardLoadTable()
{
    if (!m_table_texture)
    {
        DebugError(ENG_FN, "No tex.");
        return false;
    }
    if (m_current.table_type == 0) return true;
    const int size = m_quality == 2 ? 2048 : m_quality == 1 ? 1024 : 512;
    EngTga image;
    if (!image.CreateWithColour(size, size, 32, 0.5f, 0.5f, 0.5f, 1.0f))
    {
        DebugError(ENG_FN, "Could not create empty tga data");
        return false;
    }
    char shape_path[64];
    // Shapes are numbered from 0 in the set but from 1 in the file names: shape 0 is
    // BoardShape1.png.
    snprintf(shape_path, sizeof(shape_path), "%s%d%s", "Data\\Boards\\BoardShape", (int)m_current.table_shape + 1,
             ".png");
    EngTga shape;
    {
        // The texture is only a way to get at the pixels and is gone after this block. If it does
        // not load, shape has no data and the step that applies it is skipped.
        EngTexture shape_texture("Table shape");
        if (shape_texture.LoadFromFile(shape_path, 1, 2)) shape.CreateFromTexture(&shape_texture);
        shape_texture.Destroy();
    }
    // As for the background: a refused picture of the player's own keeps the table shown.
    if (!BoardApplyTextureToData(false, &image) && m_current.table_type == 2 && m_table_texture->IsCreated())
        return false;
    BoardApplyColourToData(false, &image);
    // The old table is given up only here; a failure from now on leaves no table picture.
    m_table_texture->Destroy();
    int w = size, h = size;
    if (!m_table_texture->CreateEmptyTexture(&w, &h, 1))
    {
        DebugError(ENG_FN, "Could not create full empty texture");
        return false;
    }
    // Stretched over the whole image and applied after the colour, since otherwise the shape's
    // effect would itself go through the tinting.
    if (shape.m_data)
        image.FillFromOtherTga(0, 0, shape.m_width, shape.m_height, &shape, 0, 0, image.m_width, image.m_height, 0, 0,
                               ETAT_SHADE, 0, 1.0f, 0);
    if (!image.FillTexture(m_table_texture))
    {
        DebugError(ENG_FN, "Could not fill full texture with data");
        m_table_texture->Destroy();
        return false;
    }
    if (!m_table_mesh)
    {
        DebugError(ENG_FN, "No tex 2.");
        return false;
    }
    m_table_mesh->Destroy();
    // The mesh is tied to the texture when created. BoardUpdateTablePosition must follow, because
    // it supplies all positions and texture coordinates and does nothing on a mesh not yet
    // created.
    m_table_mesh->Create(ETLT_POS_NORM_TEX, m_table_texture, SETS_TABLE_TRIANGLES);
    BoardUpdateTablePosition();
    return true;
}

bool Sets::BoardLoadBackgroundTexture()
{
    if (!m_bg_texture)
    {
        DebugError(ENG_FN, "No tex.");
        return false;
    }
    if (m_current.bg_type == 0)
    {
        // Dropping the texture makes BoardRenderBackground report that there is nothing to draw.
        m_bg_texture->Destroy();
        return true;
    }
    // Half the side of the table's image at each quality. The smallest, 256, is also the least
    // that the picture and colour steps accept.
    const int size = m_quality == 2 ? 1024 : m_quality == 1 ? 512 : 256;
    EngTga image;
    if (!image.CreateWithColour(size, size, 32, 0.5f, 0.5f, 0.5f, 1.0f))
    {
        DebugError(ENG_FN, "Could not create empty tga data");
        return false;
    }
    // A picture of the player's own that the loader refuses leaves the
    // background as it was shown (the loader has said why).
    if (!BoardApplyTextureToData(true, &image) && m_current.bg_type == 2 && m_bg_texture->IsCreated()) return false;
    // Reached also when a standard picture failed, or when the player's own failed with no
    // background to keep; the tinted grey image is then used.
    m_bg_texture->Destroy();
    BoardApplyColourToData(true, &image);
    // The background covers everything behind it: opaque whatever alpha its
    // picture brought, so that it shows wherever it is drawn blended.
    for (int i = 0; i < image.m_width * image.m_height; i++)
        image.m_data[i] |= 0xff000000u;
    int w = size, h = size;
    if (!m_bg_texture->CreateEmptyTexture(&w, &h, 1))
    {
        DebugError(ENG_FN, "Could not create empty texture");
        return false;
    }
    if (!image.FillTexture(m_bg_texture))
    {
        DebugError(ENG_FN, "Could not fill bg texture with data");
        m_bg_texture->Destroy();
        return false;
    }
    m_bg_texture->PositionRatioed(0, 0, 640, 480);
    return true;
}

// Lays the mesh out as 5 columns by 4 rows of cells, two triangles each, over the stored rectangle
// enlarged by the set's extra size. It touches no texture, so it is enough after a move or a
// change of extra size.
void Sets::BoardUpdateTablePosition()
{
    if (!m_table_mesh)
    {
        DebugError(ENG_FN, "No tex.");
        return;
    }
    if (!m_table_mesh->IsCreated()) return;
    const float ex = m_current.table_extra_size[0], ey = m_current.table_extra_size[1];
    // The extra size is a fraction added to the base: 0.665 makes the table 1.665 times as wide,
    // while zero or less leaves it at 1.
    const float sx = ex > 0 ? 1 + ex : 1, sy = ey > 0 ? 1 + ey : 1;
    const float w = m_table_rect[2] * sx, h = m_table_rect[3] * sy;
    // Growth is shared by both sides so that the centre stays put: left 100 and width 200 with an
    // extra 0.5 give a width of 300 and a left edge of 50.
    const float left = m_table_rect[0] + m_table_rect[2] / 2 - w / 2;
    const float bottom = m_table_rect[1] + m_table_rect[3] / 2 - h / 2;
    const float cw = w / 5, ch = h / 4;
    for (int row = 0; row < 4; row++)
        for (int column = 0; column < 5; column++)
        {
            // A row takes 10 triangles. The last cell, column 4 of row 3, has 38 and 39, so
            // SETS_TABLE_TRIANGLES must be at least 40.
            const EngUInt32 t = (EngUInt32)(column * 2 + row * 10);
            const float l = left + column * cw, r = l + cw, lo = bottom + row * ch, up = lo + ch;
            const float u0 = column * 0.2f, u1 = u0 + 0.2f;
            // Rows count upwards while v counts downwards: row 0 runs from 1 to 0.75 and row 3
            // ends at 0. Without the turn the picture would stand on its head.
            const float v_lo = 1 - row * 0.25f, v_up = 1 - (row * 0.25f + 0.25f);
            m_table_mesh->SetPositions(t, l, lo, 0, l, up, 0, r, up, 0);
            m_table_mesh->SetTextureCoordinates(t, u0, v_lo, u0, v_up, u1, v_up);
            m_table_mesh->SetNormals(t, 0, 0, -1, 0, 0, -1, 0, 0, -1);
            // Shares the diagonal with the first triangle and goes round in the same direction, so
            // both face the same way.
            m_table_mesh->SetPositions(t + 1, l, lo, 0, r, up, 0, r, lo, 0);
            m_table_mesh->SetTextureCoordinates(t + 1, u0, v_lo, u1, v_up, u1, v_lo);
            m_table_mesh->SetNormals(t + 1, 0, 0, -1, 0, 0, -1, 0, 0, -1);
        }
}

void Sets::BoardRender()
{
    if (m_current.table_type == 0 || !m_table_mesh || !m_table_mesh->IsCreated() || !eng_main_device) return;
    eng_main_device->EnableBlendingType(0);
    // A lit table leaves the lighting untouched. Otherwise the flag records whether it was
    // switched off here, so that lighting which was already off is not switched on afterwards.
    const bool lighting = !m_current.table_lit && eng_main_device->TurnOffLightingIfOn();
    m_table_mesh->Render();
    if (lighting) eng_main_device->TurnOnLighting();
    eng_main_device->DisableBlending();
}

// False tells the caller that nothing was drawn, because the set has no background or its texture
// has not been loaded.
bool Sets::BoardRenderBackground()
{
    if (m_current.bg_type == 0 || !m_bg_texture || !m_bg_texture->IsCreated()) return false;
    m_bg_texture->Draw();
    return true;
}

// Empties the textures and the mesh but keeps the objects and m_current, so the load methods can
// build everything again. Calling it twice is harmless to the pointers, as none is deleted here.
void Sets::DestroyGraphics()
{
    if (m_table_texture) m_table_texture->Destroy();
    if (m_table_mesh) m_table_mesh->Destroy();
    if (m_bg_texture) m_bg_texture->Destroy();
    for (EngTexture* texture : m_extra_textures)
        if (texture) texture->Destroy();
}

// The desktop list is the one in use; this and the two methods below only log an error, and the
// two that return a string give null.
void Sets::UpdateSetsListMobile()
{
    DebugError(ENG_FN, "Should not be called.");
}

const char* Sets::GetNameMobile(int)
{
    DebugError(ENG_FN, "Should not be called.");
    return nullptr;
}

const char* Sets::GetFilenameMobile(int)
{
    DebugError(ENG_FN, "Should not be called.");
    return nullptr;
}
