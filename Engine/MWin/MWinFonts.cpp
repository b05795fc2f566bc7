/*
 * Stores each font in a vector whose index is the font's number, with one default entry kept apart
 * under number -1. Registration enters through AddUserFontPointer, which checks the id before
 * AddFontPointer takes an entry. Lookups by number go through EntryOf, while lookups by id scan
 * the vector. Styles hang on an entry and are found by font number plus style name. ReleaseAll
 * drops the font pointers but leaves the entries where they are.
 */
#include "MWinFonts.h"

#include <cstring>

#include "EngDebug.h"
#include "EngMemory.h"
#include "MWinTextures.h"

void MWinFontC::Clear()
{
    id[0] = 0;
    font = nullptr;
    state = 0;
    styles.clear();
}

MWinFonts::MWinFonts(MWin* mwin) : m_mwin(mwin)
{
    DebugAssertPlainName(mwin != nullptr, "MWinFonts::MWinFonts", "Internal Error (MWinFonts)");
}

MWinFonts::~MWinFonts()
{
    ReleaseAll();
    m_entries.clear();
}

int MWinFonts::AddUserFontPointer(const char* id, EngFont* font)
{
    if (MWinIsEmptyID(id))
    {
        DebugError(ENG_FN, "No id specified");
        return MWIN_FONT_NUM_NONE;
    }
    return AddFontPointer(id, font);
}

int MWinFonts::AddFontPointer(const char* id, EngFont* font)
{
    if (!font)
    {
        DebugError(ENG_FN, "No font passed in");
        return MWIN_FONT_NUM_NONE;
    }
    if (id && !id[0])
    {
        DebugError(ENG_FN, "Empty id");
        return MWIN_FONT_NUM_NONE;
    }
    // An id the field cannot hold is refused before an entry is taken.
    char copied[MWIN_ID_SIZE];
    if (!MWinCopyID(copied, id ? id : "MWIN_STANDARD_FONT")) return MWIN_FONT_NUM_NONE;
    MWinFontC* entry = nullptr;
    int number = 1;
    if (id)
    {
        // Ids must stay unique because both id lookups stop at the first match, so a second entry
        // with the same id could not be reached.
        for (const MWinFontC& existing : m_entries)
            if (MWinIDsEqual(existing.id, id))
            {
                DebugError(ENG_FN, "Font <%s> already created", id);
                return MWIN_FONT_NUM_NONE;
            }
        for (size_t i = 0; i < m_entries.size() && !entry; i++)
            if (MWinIsEmptyID(m_entries[i].id))
            {
                entry = &m_entries[i];
                number = (int)i;
            }
        if (!entry)
        {
            // Growth happens only at the end, so numbers already handed out keep their meaning. It
            // may move the entries in memory, so a pointer from EntryOf must not be kept across an
            // addition.
            m_entries.emplace_back();
            if (m_entries.empty())
            {
                DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
                return 0;
            }
            entry = &m_entries.back();
            number = (int)m_entries.size() - 1;
        }
    }
    else
        entry = &m_default;
    if (entry->font)
    {
        DebugError(ENG_FN, "Font is already loaded");
        return MWIN_FONT_NUM_NONE;
    }
    entry->font = font;
    entry->state = 2;
    EngSafeStrcpy(entry->id, copied, sizeof(entry->id));
    return number;
}

int MWinFonts::GetFontNumFromID(const char* id)
{
    if (MWinIsEmptyID(id)) return MWIN_FONT_NUM_NONE;
    // The two reserved names are tested before the vector, so they win over a registered font with
    // the same id. The default number is returned even while the default entry holds no font.
    if (strcmp(id, "MWIN_FONT_DEFAULT") == 0) return MWIN_FONT_NUM_DEFAULT;
    if (strcmp(id, "MWIN_FONT_NONE") == 0) return MWIN_FONT_NUM_NONE;
    for (size_t i = 0; i < m_entries.size(); i++)
        if (MWinIDsEqual(m_entries[i].id, id)) return (int)i;
    DebugError(ENG_FN, "Font <%s> does not exist", id);
    return MWIN_FONT_NUM_NONE;
}

// Turns a number into its entry, or null when out of range. With three entries, 0 to 2 and -1
// resolve, while 3 and -2 (no font) give null, so callers can pass on a failed lookup's result
// unchecked.
MWinFontC* MWinFonts::EntryOf(int number)
{
    if (number == MWIN_FONT_NUM_DEFAULT) return &m_default;
    if (number < 0 || number >= (int)m_entries.size()) return nullptr;
    return &m_entries[number];
}

EngFont* MWinFonts::GetFont(int number)
{
    MWinFontC* entry = EntryOf(number);
    return entry ? entry->font : nullptr;
}

EngFont* MWinFonts::GetUserFont(const char* id, char log)
{
    if (MWinIsEmptyID(id))
    {
        DebugError(ENG_FN, "No id specified");
        return nullptr;
    }
    for (MWinFontC& entry : m_entries)
        if (MWinIDsEqual(entry.id, id)) return entry.font;
    if (log) DebugError(ENG_FN, "Font <%s> does not exist", id);
    return nullptr;
}

int MWinFonts::AddFontStyleToFont(int number, const char* name, float scale_x, float scale_y, float red, float green,
                                  float blue, float alpha)
{
    MWinFontC* entry = EntryOf(number);
    if (!entry)
    {
        DebugError(ENG_FN, "Bad font num %d (%d)", number, (int)m_entries.size());
        return -1;
    }
    if (!name || !name[0] || scale_x <= 0 || scale_y <= 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return -1;
    }
    MWinFontStyle style;
    EngSafeStrcpy(style.name, name, sizeof(style.name));
    style.scale_x = scale_x;
    style.scale_y = scale_y;
    style.red = red;
    style.green = green;
    style.blue = blue;
    style.alpha = alpha;
    // Style names are not checked for duplicates. GetFontStyle returns the first match, so a
    // second style with the same name stays hidden behind the earlier one.
    entry->styles.push_back(style);
    return (int)entry->styles.size() - 1;
}

// The result points into the entry's style vector, so adding another style to the same font can
// invalidate it.
const MWinFontStyle* MWinFonts::GetFontStyle(int number, const char* name)
{
    MWinFontC* entry = EntryOf(number);
    if (!entry || !name || !name[0]) return nullptr;
    for (const MWinFontStyle& style : entry->styles)
        if (strcmp(style.name, name) == 0) return &style;
    return nullptr;
}

char MWinFonts::CreateFonts()
{
    char result = 1;
    // One entry without an id is enough to leave the registry marked as not created; an empty
    // registry counts as created.
    for (const MWinFontC& entry : m_entries)
        if (MWinIsEmptyID(entry.id)) result = 0;
    m_created = result;
    return result;
}

void MWinFonts::DestroyFonts()
{
    m_created = 0;
}

void MWinFonts::ReleaseAll()
{
    DestroyFonts();
    // Ids and styles survive, so an old number still resolves to its entry, but GetFont then
    // returns null for it.
    for (MWinFontC& entry : m_entries)
    {
        entry.font = nullptr;
        entry.state = 0;
    }
    m_default.font = nullptr;
    m_default.state = 0;
}
