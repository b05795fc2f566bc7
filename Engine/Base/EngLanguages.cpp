/*
 * Keeps the program's texts in the chosen language and answers queries for them by token, with
 * English filling the gaps. Set-up runs in order: EngLanguagesInit lists the language files and
 * reads their headers, further directories may then be added, and EngLanguagesInitFinished loads
 * the current language into table 0. A look-up goes through the table that g_selector names; where
 * it may fall back, a missing token is taken from the English table and copied into table 0, so
 * that token numbers index one table. Tables that are replaced are set aside rather than freed,
 * which keeps texts already handed out valid until everything is released.
 */
#include "EngLanguages.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>

#include "EngDebug.h"
#include "EngFile.h"
#include "EngMemory.h"
#include "PrefFolder.h"
#include "TextFile.h"

namespace
{
// AcceptedTokenLength ignores a line whose token or whole length goes over these limits, rather
// than cutting it short.
const int k_max_token_length = 63;
const int k_max_line_length = 4095;
const int k_path_size = 1024;

// The failures are all negative, so a result of 0 or more is a token number. They are kept apart
// because LookUp has already logged a bad name or a bad sub-text, while a missing token may be
// left to the caller to report.
enum LookUpResult
{
    LOOKUP_NOT_FOUND = -1,
    LOOKUP_BAD_SUB_TEXT = -2,
    LOOKUP_BAD_NAME = -3,
};

// A token number is an index into such a table, in the order in which the lines were read. The
// table owns its records.
typedef std::vector<EngLangTextC*> Table;

// A language number is an index into this list, which owns its entries.
std::vector<EngLangInfoC*> g_languages;
// Directories in the order they were added. A language is read from each in turn, so this order
// decides which of two equal tokens is found first.
std::vector<EngLangPathC*> g_paths;
// Table 0: the current language (plus English tokens copied in on demand);
// table 1: English, loaded at the first need.
Table g_tables[2];
// Tokens taken out of a table live on here until everything is released, so
// that texts already handed out never dangle.
Table g_retired;
// The table that parsing fills and that look-ups read. It is 1 just while LookUp loads the English
// texts.
int g_selector = 0;
// Number of the current language, or -1 when none is chosen.
int g_current = -1;
// Kept result of ComputeEnglishFlag, to be refreshed when the current language or its names
// change.
bool g_is_english = true;
// 0 is not set up, 1 is after EngLanguagesInit while directories may be added, 2 is after
// EngLanguagesInitFinished. Full texts load in state 2 alone; headers can be read in any state.
int g_state = 0;
bool g_only_english = false;

// Frees the texts when the process ends without its shut-down (an exit from
// deep inside the program), after everything above is still alive.
struct ReleaseAtExit
{
    // Globals of one source file are destroyed in reverse order of their definition, so this
    // object has to stay below the lists that the release walks through.
    ~ReleaseAtExit() { EngLanguagesReleaseAll(); }
} g_release_at_exit;

// The length leaves out the closing zero, for which one more byte is allocated. The caller owns
// the copy and releases it with EngFree; without memory the answer is null.
char* CopyText(const char* text, int length, const char* owner)
{
    char* copy = (char*)EngMalloc((EngUInt32)length + 1, owner, 0);
    if (!copy) return nullptr;
    memcpy(copy, text, (size_t)length);
    copy[length] = 0;
    return copy;
}

// Stores a copy of text in *field; a missing text logs 'BAPA' and clears it.
bool SetField(char** field, const char* text, int length, const char* caller)
{
    // The old value goes before the new one is copied, so text must not point into the field that
    // is being set.
    if (*field) EngFree(*field, 0, caller);
    *field = nullptr;
    // Callers pass -1 as the length of a null text. A length of 0 with a real text is a valid
    // empty string and gets its own copy, so that an empty value differs from a missing one.
    if (!text || length <= 0)
    {
        if (text && length == 0)
        {
            *field = CopyText("", 0, caller);
            return *field != nullptr;
        }
        DebugErrorCode(caller, ENG_RESULT_BAPA);
        return false;
    }
    *field = CopyText(text, length, caller);
    return *field != nullptr;
}

// Moves the pointers over and empties the table, so each record still has exactly one owner and is
// deleted once.
void RetireTable(int table)
{
    g_retired.insert(g_retired.end(), g_tables[table].begin(), g_tables[table].end());
    g_tables[table].clear();
}

template <typename T> void DeleteAll(std::vector<T*>& list)
{
    for (T* item : list)
        delete item;
    list.clear();
}

// Both the name taken from the file name and the native name from the header must be "English", so
// the answer is dependable only after the headers have been read. A number out of range, such as
// -1, answers false.
bool IsLanguageEnglish(int language)
{
    if (language < 0 || language >= (int)g_languages.size()) return false;
    const EngLangInfoC* info = g_languages[(size_t)language];
    return strcmp(info->GetNameInEnglish(), "English") == 0 && strcmp(info->GetNameNative(), "English") == 0;
}

// Having no languages counts as English, which also keeps LookUp from trying to load a fallback.
void ComputeEnglishFlag()
{
    g_is_english = g_languages.empty() || IsLanguageEnglish(g_current);
}

// Walks the table from the start with a case-sensitive comparison, so the first of several equal
// tokens wins and a miss costs a pass over the whole table.
int FindInTable(int table, const char* token)
{
    const Table& t = g_tables[table];
    for (size_t i = 0; i < t.size(); i++)
        if (strcmp(t[i]->GetToken(), token) == 0) return (int)i;
    return -1;
}

// Rules 1 to 3 of a line: its length, comments and headings, a token of 1 to
// 63 characters before the first '='. Answers the token length, or 0.
int AcceptedTokenLength(const char* line)
{
    size_t length = strlen(line);
    if (length < 1 || length > (size_t)k_max_line_length) return 0;
    if (line[0] == ';' || line[0] == '[') return 0;
    const char* equals = strchr(line, '=');
    if (!equals) return 0;
    // For "OK=Yes" the sign stands at index 2, so the token length is 2. "=Yes" gives 0 and is
    // ignored. The text after the sign may be empty.
    int token_length = (int)(equals - line);
    if (token_length < 1 || token_length > k_max_token_length) return 0;
    return token_length;
}

// One sub-text as it stands in the file: "\n" becomes a line feed, then the
// first "##" a single '#'.
std::string DecodeSubText(const char* text, size_t length)
{
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; i++)
    {
        // The length check keeps a backslash at the very end of the sub-text from pairing with a
        // character that belongs to the next one.
        if (text[i] == '\\' && i + 1 < length && text[i + 1] == 'n')
        {
            out += '\n';
            i++;
        }
        else
            out += text[i];
    }
    // Erasing one character of the pair leaves a single sign: "A##B" becomes "A#B". Later pairs
    // stay as they are.
    size_t pair = out.find("##");
    if (pair != std::string::npos) out.erase(pair, 1);
    return out;
}

// Appends the token of one accepted line. 0 done or ignored, 1 no memory for
// the token, 3 no memory for a sub-text.
int ParseLineIntoTable(const char* line, Table& table)
{
    int token_length = AcceptedTokenLength(line);
    if (!token_length) return 0;
    EngLangTextC* text = new (std::nothrow) EngLangTextC();
    if (!text) return 1;
    // The token is followed by '=' in the line rather than by a zero, so it needs a terminated
    // copy.
    std::string token(line, (size_t)token_length);
    if (!text->SetToken(token.c_str()))
    {
        delete text;
        return 1;
    }
    const char* body = line + token_length + 1;
    size_t length = strlen(body);
    size_t start = 0;
    for (size_t i = 0; i <= length; i++)
    {
        // A '#' separates sub-texts only when neither neighbour is a '#'. "One#Two##3" therefore
        // gives "One" and "Two#3". Looking at body[i + 1] reaches the closing zero at most,
        // because i is below length.
        bool separator = i < length && body[i] == '#' && (i == 0 || body[i - 1] != '#') && body[i + 1] != '#';
        // The round where i equals length closes the last sub-text. An empty body thus still
        // yields one empty sub-text, and "a#" yields "a" and an empty one.
        if (i < length && !separator) continue;
        if (!text->AddSubText(DecodeSubText(body + start, i - start).c_str()))
        {
            delete text;
            return 3;
        }
        start = i + 1;
    }
    // The record joins the table only when complete, so a failure above leaves no half-built token
    // behind.
    table.push_back(text);
    return 0;
}

void TrimEnd(std::string& text)
{
    // The empty test has to come first, as back() must not be called on an empty string.
    while (!text.empty() && strchr("\r\n \t", text.back()))
        text.pop_back();
}

// Keeps the names of language files: 5 to 59 characters ending in ".txt".
bool LanguageFileFilter(int, const char* name, const char*, void*)
{
    size_t length = strlen(name);
    // Five characters are the least that leaves a name of one character before ".txt". The ending
    // is compared with case, so "German.TXT" is turned away.
    return length >= 5 && length <= 59 && strcmp(name + length - 4, ".txt") == 0;
}

// Records of the look-up carry the name of the function that it serves.
const char* LookUpName()
{
    // The name is made at the first call and kept for later ones.
    static const char* name = DebugMakeDecoratedName("int EngLanguagesGetTokenNumForToken(const char*, int, char)");
    return name;
}

// The look-up behind every token query: a token number of the selected
// table, or a LookUpResult. With quiet_missing a missing token is left to the
// caller to report.
int LookUp(const char* token, int sub_text, bool fallback, bool quiet_missing)
{
    if (!token || !token[0])
    {
        DebugError(LookUpName(), "Invalid token name");
        return LOOKUP_BAD_NAME;
    }
    int found = FindInTable(g_selector, token);
    if (found >= 0)
    {
        // Checking the range here lets callers pass the same sub-text number on to GetSubText
        // without a check of their own.
        if (sub_text < 0 || sub_text >= g_tables[g_selector][(size_t)found]->GetNumSubTexts())
        {
            DebugError(LookUpName(), "Invalid sub text num %d for token <%s>", sub_text, token);
            return LOOKUP_BAD_SUB_TEXT;
        }
        return found;
    }
    if (!fallback) return LOOKUP_NOT_FOUND;
    // The fallback loads language 0 as the English one, so it makes no sense while language 0 is
    // itself current or the current language is English.
    if (!g_is_english && g_selector == 0 && g_current > 0)
    {
        DebugNoteTyped(DEBUG_NOTE_TYPE_2, "Token <%s:%d> not translated", token, sub_text);
        if (g_tables[1].empty())
        {
            DebugNote("Loading english texts");
            int saved_current = g_current;
            // EngLangParseLanguage empties and fills the selected table, so table 1 must be
            // selected first or the current language's texts would be replaced. Both the selector
            // and the current language are put back afterwards.
            g_selector = 1;
            g_current = 0;
            EngLangParseLanguage(0, 0);
            g_selector = 0;
            // A failed load may have released everything.
            if (!g_languages.empty()) g_current = saved_current;
        }
        if (g_tables[1].empty())
        {
            DebugError(LookUpName(), "No english texts.");
            return LOOKUP_NOT_FOUND;
        }
        int english = FindInTable(1, token);
        if (english >= 0)
        {
            const EngLangTextC* source = g_tables[1][(size_t)english];
            if (sub_text < 0 || sub_text >= source->GetNumSubTexts())
            {
                DebugError(LookUpName(), "Invalid sub text num %d for token <%s>", sub_text, token);
                return LOOKUP_BAD_SUB_TEXT;
            }
            // The record is copied with all its sub-texts, not shared: each table deletes its own
            // entries, and a shared record would be deleted twice.
            EngLangTextC* copy = new (std::nothrow) EngLangTextC();
            bool ok = copy && copy->SetToken(source->GetToken());
            for (int i = 0; ok && i < source->GetNumSubTexts(); i++)
                ok = copy->AddSubText(source->GetSubText(i));
            if (!ok)
            {
                delete copy;
                DebugErrorCode(LookUpName(), ENG_RESULT_IERR);
                return LOOKUP_NOT_FOUND;
            }
            // Adding at the end leaves existing token numbers unchanged. With 200 tokens in the
            // table the copy becomes number 200, and the next look-up finds it directly without
            // the note or the English table.
            g_tables[0].push_back(copy);
            return (int)g_tables[0].size() - 1;
        }
    }
    if (!quiet_missing) DebugError(LookUpName(), "Token not found [%s].", token);
    return LOOKUP_NOT_FOUND;
}

// Copies text into out, the first "%1", "%2" and "%3" replaced by the values
// that are given. out must have room for the result.
void Substitute(const char* text, const char* const values[3], char* out)
{
    // Remembers which placeholders were used, so a second "%1" is copied as plain text. Callers
    // size the buffer for one use of each value.
    bool done[3] = {false, false, false};
    while (*text)
    {
        if (text[0] == '%' && text[1] >= '1' && text[1] <= '3')
        {
            int which = text[1] - '1';
            // A placeholder without a value stays in the result as written. Only the template is
            // scanned, so a "%2" inside an inserted value is not replaced. "%1 of %2" with "3" and
            // "10" becomes "3 of 10".
            if (values[which] && !done[which])
            {
                size_t length = strlen(values[which]);
                memcpy(out, values[which], length);
                out += length;
                text += 2;
                done[which] = true;
                continue;
            }
        }
        *out++ = *text++;
    }
    *out = 0;
}

// Translation check output: a section title, its lines, and two empty lines
// to close it when it printed anything.
struct Section
{
    int lines = 0;
    explicit Section(const char* title)
    {
        // The title is printed even when no line follows; only the closing empty lines depend on
        // the count.
        DebugRawLine("%s", title);
        DebugRawLine("%s", "");
    }
    void Line(const std::string& text)
    {
        DebugRawLine("%s", text.c_str());
        lines++;
    }
    // Runs when the enclosing block ends, which is why the translation check gives its first two
    // sections a block each: it fixes where the empty lines appear.
    ~Section()
    {
        if (lines == 0) return;
        DebugRawLine("%s", "");
        DebugRawLine("%s", "");
    }
};

// Takes over the allocated text and frees it at once, so callers can use the result inside an
// expression. A failed conversion gives an empty string.
std::string Escaped(const char* text)
{
    char* escaped = EngLangChangeNewLinesToSlashNsInString(text, 0);
    std::string result = escaped ? escaped : "";
    if (escaped) EngFree(escaped, 0, nullptr);
    return result;
}

// The first token of each name in a table, so that the check finds a token in
// one step instead of a walk through the whole table.
typedef std::unordered_map<std::string, const EngLangTextC*> TokenIndex;

// emplace leaves an existing entry alone, so the first token of a name wins just as in
// FindInTable. The index points at the table's records and must not be used after they are
// deleted.
TokenIndex IndexTokens(const Table& table)
{
    TokenIndex index;
    index.reserve(table.size());
    for (const EngLangTextC* text : table)
        index.emplace(text->GetToken(), text);
    return index;
}

// Every token that repeats an earlier one is listed, once per repeat.
void ListDuplicates(const char* title, const Table& table)
{
    Section section(title);
    std::unordered_set<std::string> seen;
    seen.reserve(table.size());
    for (const EngLangTextC* text : table)
    {
        const char* token = text->GetToken();
        // These are the header entries of a language file. They can come in again with the file of
        // each further directory, so repeats of them are not worth listing.
        if (strcmp(token, "Language") == 0 || strcmp(token, "FlagCountryCode") == 0) continue;
        // The second part of the result is false when the token was already in the set. A token
        // that occurs three times is listed twice.
        if (!seen.emplace(token).second) section.Line(token);
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Records

EngLangSubTextC::~EngLangSubTextC()
{
    if (text) EngFree(text, 0, ENG_FN);
}

// A null value is passed on with length -1, which SetField logs and answers with false, leaving
// the field cleared.
bool EngLangSubTextC::SetText(const char* value)
{
    return SetField(&text, value, value ? (int)strlen(value) : -1, ENG_FN);
}

EngLangTextC::~EngLangTextC()
{
    if (token) EngFree(token, 0, ENG_FN);
    DeleteAll(sub_texts);
}

bool EngLangTextC::SetToken(const char* value)
{
    return SetField(&token, value, value ? (int)strlen(value) : -1, ENG_FN);
}

// Stores a copy of the value, which may be empty. On failure nothing is added, and deleting a null
// pointer does no harm.
bool EngLangTextC::AddSubText(const char* value)
{
    EngLangSubTextC* sub = new (std::nothrow) EngLangSubTextC();
    if (!sub || !sub->SetText(value))
    {
        delete sub;
        return false;
    }
    sub_texts.push_back(sub);
    return true;
}

EngLangInfoC::~EngLangInfoC()
{
    for (char* field : {name_in_english, name_native, name_english_display, flag_country_code})
        if (field) EngFree(field, 0, ENG_FN);
}

bool EngLangInfoC::SetNameInEnglish(const char* name)
{
    return SetNameInEnglishWithLen(name, name ? (int)strlen(name) : -1);
}

// Sets the name and its display copy together. The length lets the caller leave out an ending:
// "German.txt" with length 6 stores "German".
bool EngLangInfoC::SetNameInEnglishWithLen(const char* name, int length)
{
    if (!name || length <= 0)
    {
        SetField(&name_english_display, nullptr, -1, ENG_FN);
        return SetField(&name_in_english, nullptr, -1, ENG_FN);
    }
    // Stops at the closing zero when the name is shorter than the length given, so the copy does
    // not read past its end.
    int available = (int)strnlen(name, (size_t)length);
    bool ok = SetField(&name_in_english, name, available, ENG_FN);
    // SetField stands before the "&& ok" so that the display name is set even when the first copy
    // failed.
    return SetField(&name_english_display, name, available, ENG_FN) && ok;
}

bool EngLangInfoC::SetNameNative(const char* name)
{
    return SetField(&name_native, name, name ? (int)strlen(name) : -1, ENG_FN);
}

bool EngLangInfoC::SetFlagCountryCode(const char* code)
{
    return SetField(&flag_country_code, code, code ? (int)strlen(code) : -1, ENG_FN);
}

EngLangPathC::~EngLangPathC()
{
    if (path) EngFree(path, 0, ENG_FN);
}

bool EngLangPathC::SetPath(const char* value)
{
    return SetField(&path, value, value ? (int)strlen(value) : -1, ENG_FN);
}

// ---------------------------------------------------------------------------
// Set-up

bool EngLanguagesInit(const char* texts_directory, const char* preferred_name, char only_english)
{
    // A repeated set-up is logged but goes ahead from the start. Its old texts are retired below
    // instead of deleted, so that pointers to them survive a successful new set-up.
    if (g_state != 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_ALSU);
        g_state = 0;
    }
    g_only_english = only_english != 0;
    g_current = -1;
    DeleteAll(g_languages);
    DeleteAll(g_paths);
    RetireTable(0);
    RetireTable(1);
    g_selector = 0;

    if (!texts_directory || !texts_directory[0] || !EngFileDirectoryExists(texts_directory))
    {
        DebugError(ENG_FN, "Languages directory does not exists <%s>", EngStrOrNone(texts_directory));
        EngLanguagesReleaseAll();
        return false;
    }
    std::vector<std::string> names;
    DirList dir_list;
    if (!dir_list.OpenDir(texts_directory, LanguageFileFilter, nullptr))
        DebugError(ENG_FN, "dir_list.OpenDir() failed");
    else if (dir_list.PrepareToGetFilenamesInDir())
    {
        // An empty name marks the end of the listing. The order in which names arrive here becomes
        // the order of the language numbers.
        for (const char* name = dir_list.GetNextFilenameInDir(); name[0]; name = dir_list.GetNextFilenameInDir())
            names.push_back(name);
    }
    dir_list.CloseDir();
    bool preferred = preferred_name && preferred_name[0];
    for (const std::string& name : names)
    {
        if (g_only_english && name != "English.txt") continue;
        EngLangInfoC* info = new (std::nothrow) EngLangInfoC();
        // The filter lets through names of at least five characters ending in ".txt", so taking
        // off 4 leaves at least one. A language that cannot be stored is skipped and the rest go
        // on.
        if (!info || !info->SetNameInEnglishWithLen(name.c_str(), (int)name.size() - 4))
        {
            delete info;
            DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
            continue;
        }
        g_languages.push_back(info);
        const char* english_name = info->GetNameInEnglish();
        // Without a preferred name English is wanted. Case does not matter, so "german" finds
        // "German.txt".
        bool wanted =
            preferred ? strcasecmp(preferred_name, english_name) == 0 : strcasecmp(english_name, "English") == 0;
        // The test for a negative number keeps the first match.
        if (wanted && g_current < 0) g_current = (int)g_languages.size() - 1;
    }
    if (g_languages.empty())
    {
        DebugError(ENG_FN, "No language files found in directory <%s>", texts_directory);
        EngLanguagesReleaseAll();
        return false;
    }
    if (g_current < 0)
    {
        if (preferred)
            DebugError(ENG_FN, "Could not find default language <%s> - using language 0 <%s>", preferred_name,
                       g_languages[0]->GetNameInEnglish());
        else
            DebugError(ENG_FN, "Could not find default language - using language 0 <%s>",
                       g_languages[0]->GetNameInEnglish());
        g_current = 0;
    }
    // This has to come before the headers are read, as EngLangParseLanguage refuses to work
    // without a directory. It also makes the main directory the first to be searched.
    if (!EngLanguagesAddTextsPath(texts_directory))
    {
        EngLanguagesReleaseAll();
        return false;
    }
    // A header that cannot be read is logged, but its language stays in the list so that the
    // numbers do not shift.
    for (int i = 0; i < (int)g_languages.size(); i++)
        if (!EngLangParseLanguage(i, 1))
            DebugError(ENG_FN, "Could not read the header of language <%s>",
                       g_languages[(size_t)i]->GetNameInEnglish());
    // The native names come from the headers just read, so the flag cannot be worked out earlier.
    ComputeEnglishFlag();
    g_state = 1;
    return true;
}

// Directories are taken between EngLanguagesInit and EngLanguagesInitFinished, because the texts
// are loaded from all of them in the latter.
bool EngLanguagesInitAddExtraTextsPath(const char* directory)
{
    if (g_state != 1)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    return EngLanguagesAddTextsPath(directory);
}

bool EngLanguagesAddCommonTextsPath()
{
    return EngLanguagesInitAddExtraTextsPath("Data\\Common\\CommonTexts");
}

bool EngLanguagesAddCardsTextsPath()
{
    return EngLanguagesInitAddExtraTextsPath("Data\\Common\\CardsTexts");
}

bool EngLanguagesInitFinished()
{
    if (g_state != 1)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    // The state must change before the parse, which refuses to load full texts in any other state.
    g_state = 2;
    g_selector = 0;
    bool loaded = EngLangParseLanguage(g_current, 0);
    // The check compares the current language with language 0, so language 0 itself needs none.
    if (loaded && g_current > 0) EngLangCheckTranslation();
    return loaded;
}

bool EngLanguagesAddTextsPath(const char* directory)
{
    if (!directory || !directory[0] || !EngFileDirectoryExists(directory))
    {
        DebugError(ENG_FN, "Languages directory does not exists <%s>", EngStrOrNone(directory));
        return false;
    }
    // The comparison is by exact characters. Adding the same directory twice would load each of
    // its tokens twice.
    for (const EngLangPathC* path : g_paths)
        if (strcmp(path->GetPath(), directory) == 0)
        {
            DebugError(ENG_FN, "Path already present <%s>", directory);
            return false;
        }
    EngLangPathC* path = new (std::nothrow) EngLangPathC();
    if (!path || !path->SetPath(directory))
    {
        delete path;
        return false;
    }
    g_paths.push_back(path);
    return true;
}

// Ends the life of all texts and names handed out so far. It can be called repeatedly, since the
// lists are left empty, and set-up has to start again from EngLanguagesInit.
void EngLanguagesReleaseAll()
{
    DeleteAll(g_tables[0]);
    DeleteAll(g_tables[1]);
    DeleteAll(g_retired);
    DeleteAll(g_languages);
    DeleteAll(g_paths);
    g_selector = 0;
    g_current = -1;
    g_is_english = true;
    g_state = 0;
}

// ---------------------------------------------------------------------------
// Languages

bool EngLanguagesSetCurrentLanguage(int language)
{
    if (language < 0 || language >= (int)g_languages.size())
    {
        DebugError(ENG_FN, "Bad lang num %d.", language);
        return false;
    }
    // Choosing the current language again succeeds without reading the files.
    if (language == g_current) return true;
    // Texts of the old language may still be in use, so they are retired. The English table is
    // left alone and serves the next language's fallback too.
    RetireTable(0);
    g_current = language;
    ComputeEnglishFlag();
    g_selector = 0;
    return EngLangParseLanguage(language, 0);
}

int EngLanguagesGetCurrentLanguageNumber()
{
    if (g_languages.empty())
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return 0;
    }
    // A number out of range is repaired to language 0, so the error is logged once and later calls
    // get a valid number.
    if (g_current < 0 || g_current >= (int)g_languages.size())
    {
        DebugError(ENG_FN, "Bad cur lang %d.", g_current);
        g_current = 0;
        ComputeEnglishFlag();
        return 0;
    }
    return g_current;
}

bool EngLangCheckIfCurrentLangEnglish()
{
    if (!g_languages.empty() && (g_current < 0 || g_current >= (int)g_languages.size()))
    {
        DebugError(ENG_FN, "Bad cur lang value %d (%d)", g_current, (int)g_languages.size());
        g_current = 0;
    }
    // Works the flag out afresh instead of relying on the stored one, since the number may just
    // have been repaired.
    ComputeEnglishFlag();
    return g_is_english;
}

bool EngLanguagesAreLoaded()
{
    return !g_languages.empty();
}

int EngLanguagesGetNumLanguages()
{
    return (int)g_languages.size();
}

// The text belongs to the language's record and lasts until that is deleted by a release or a new
// set-up. A bad number gives an empty string, not null.
const char* EngLanguagesGetLanguageNameNative(int language)
{
    if (language < 0 || language >= (int)g_languages.size()) return "";
    return g_languages[(size_t)language]->GetNameNative();
}

const char* EngLanguagesGetLanguageFlagCountryCode(int language)
{
    if (language < 0 || language >= (int)g_languages.size()) return "";
    return g_languages[(size_t)language]->GetFlagCountryCode();
}

const char* EngLanguagesGetCurrentLanguageNameInEnglish()
{
    if (g_current < 0 || g_current >= (int)g_languages.size()) return "";
    return g_languages[(size_t)g_current]->GetNameEnglishDisplay();
}

const char* EngLanguagesGetCurrentFlagCountryCode()
{
    return EngLanguagesGetLanguageFlagCountryCode(g_current);
}

// Answers true just when the name was changed; a name that is kept or is "English" already gives
// false. The buffer must have room for "English" and its closing zero, 8 bytes.
bool EngLanguagesSetLangNameStringToEnglish(char* name, char keep_if_set, char warn_if_empty)
{
    if (!name)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (name[0] && keep_if_set) return false;
    if (!name[0] && warn_if_empty) DebugNoteTyped(DEBUG_NOTE_TYPE_2, "String empty.");
    if (strcmp(name, "English") == 0) return false;
    EngSafeStrcpy(name, "English", 64);
    return true;
}

// ---------------------------------------------------------------------------
// Look-ups

int EngLanguagesGetTokenNumForToken(const char* token, int sub_text, char fallback)
{
    // The kinds of failure are folded into -1 here, since LookUp has already logged what needed
    // logging.
    int result = LookUp(token, sub_text, fallback != 0, false);
    return result < 0 ? -1 : result;
}

const char* EngLanguagesGetString(const char* token, int sub_text)
{
    // The missing token is reported here instead of in LookUp, so that the record carries this
    // function's name and the sub-text number.
    int number = LookUp(token, sub_text, true, true);
    if (number == LOOKUP_NOT_FOUND) DebugError(ENG_FN, "Token <%s:%d> not found", token, sub_text);
    if (number < 0) return "";
    // The table is read after the look-up because that may just have added the token to it. The
    // text stays valid across a change of language, as old tables are retired.
    return g_tables[g_selector][(size_t)number]->GetSubText(sub_text);
}

const char* EngLanguagesGetStringForToken(const char* token)
{
    return EngLanguagesGetString(token, 0);
}

// A token number is good for the table it came from. After a change of language the same index may
// stand for another token, so numbers should be looked up again. There is no English fallback on
// this path.
const char* EngLanguagesGetString(int token_num, int sub_text)
{
    const Table& table = g_tables[g_selector];
    if (token_num < 0 || token_num >= (int)table.size())
    {
        DebugError(ENG_FN, "Token <%d> does not exist", token_num);
        return "";
    }
    const EngLangTextC* text = table[(size_t)token_num];
    if (sub_text < 0 || sub_text >= text->GetNumSubTexts())
    {
        DebugError(ENG_FN, "Sub text num <%d> does not exist in token <%s>", sub_text, text->GetToken());
        return "";
    }
    return text->GetSubText(sub_text);
}

const char* EngLanguagesGetStringForTokenNum(int token_num)
{
    return EngLanguagesGetString(token_num, 0);
}

// Asks quietly: nothing is logged and no English text is fetched. A token that exists only in
// English gives the default, unless an earlier look-up has already copied it into the table.
const char* EngLanguagesGetStringOrDefault(const char* token, const char* default_text)
{
    if (g_languages.empty() || !token || !token[0]) return default_text;
    int number = FindInTable(g_selector, token);
    if (number < 0 || g_tables[g_selector][(size_t)number]->GetNumSubTexts() < 1) return default_text;
    return g_tables[g_selector][(size_t)number]->GetSubText(0);
}

// Looks at the selected table alone. The answer for an untranslated token can turn from false to
// true once another query has copied its English text in.
bool EngLanguagesDoesTokenSubTextExist(const char* token, int sub_text)
{
    if (g_languages.empty() || !token || !token[0]) return false;
    int number = FindInTable(g_selector, token);
    return number >= 0 && sub_text >= 0 && sub_text < g_tables[g_selector][(size_t)number]->GetNumSubTexts();
}

bool EngLanguagesDoesTokenExist(const char* token)
{
    return EngLanguagesDoesTokenSubTextExist(token, 0);
}

int EngLanguagesFindTokenNum(const char* token, char fallback)
{
    return EngLanguagesGetTokenNumForToken(token, 0, fallback);
}

int EngLanguagesGetTokenNumAndNumSubTextsForToken(const char* token, int* num_sub_texts)
{
    // The count is cleared first, so the caller has a defined 0 when the token is not found.
    if (num_sub_texts) *num_sub_texts = 0;
    if (!token || !token[0])
    {
        DebugError(ENG_FN, "Invalid token");
        return -1;
    }
    int number = FindInTable(g_selector, token);
    if (number < 0)
    {
        DebugError(ENG_FN, "Could not find token [%s]", token);
        return -1;
    }
    if (num_sub_texts) *num_sub_texts = g_tables[g_selector][(size_t)number]->GetNumSubTexts();
    return number;
}

const char* EngLanguagesGetTokenName(int token_num)
{
    if (g_current < 0 || g_current >= (int)g_languages.size()) return "";
    const Table& table = g_tables[g_selector];
    if (token_num < 0 || token_num >= (int)table.size()) return "";
    return table[(size_t)token_num]->GetToken();
}

// ---------------------------------------------------------------------------
// Substitution

bool EngLanguagesSetStringFromTokenWith2Args(const char* token, const char* value1, const char* value2, char* buffer,
                                             int size)
{
    if (!token || !value1 || !buffer)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    const char* text = EngLanguagesGetString(token, 0);
    // A missing or empty text ends here, with the buffer left untouched.
    if (!text[0]) return false;
    int text_length = (int)strlen(text);
    int length1 = (int)strlen(value1);
    int length2 = value2 ? (int)strlen(value2) : 0;
    // Adds the values to the whole template without taking off the placeholders, so the test is
    // stricter than needed. For "%1 of %2" (8) with "3" and "10", a size of 12 passes as 8 is
    // below 9, while 11 is refused although the result needs 8 bytes with its zero.
    if (text_length >= size - length1 - length2)
    {
        DebugError(ENG_FN, "Lengths not ok (%d > %d - %d - %d)", text_length, size, length1, length2);
        return false;
    }
    const char* values[3] = {value1, value2, nullptr};
    Substitute(text, values, buffer);
    return true;
}

bool EngLanguagesSetStringFromTokenWith1Arg(const char* token, const char* value, char* buffer, int size)
{
    return EngLanguagesSetStringFromTokenWith2Args(token, value, nullptr, buffer, size);
}

char* EngLanguagesAllocAndSetStringFromTokenWith3Args(const char* token, const char* value1, const char* value2,
                                                      const char* value3)
{
    if (!token || !value1)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return nullptr;
    }
    // A missing token gives an empty string here, so the result is then an allocated empty text
    // rather than null. The caller releases the result with EngFree.
    const char* text = EngLanguagesGetString(token, 0);
    // The placeholders are counted along with the values that replace them, so this is an upper
    // bound that includes the closing zero.
    size_t size = strlen(text) + strlen(value1) + (value2 ? strlen(value2) : 0) + (value3 ? strlen(value3) : 0) + 3;
    char* result = (char*)EngMalloc((EngUInt32)size, ENG_FN, 0);
    if (!result) return nullptr;
    const char* values[3] = {value1, value2, value3};
    Substitute(text, values, result);
    return result;
}

char* EngLanguagesAllocAndSetStringFromTokenWith1Arg(const char* token, const char* value)
{
    return EngLanguagesAllocAndSetStringFromTokenWith3Args(token, value, nullptr, nullptr);
}

char* EngLangChangeNewLinesToSlashNsInString(const char* text, char quotes)
{
    if (!text)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return nullptr;
    }
    // In the worst case each character is a line feed and takes two characters, plus the closing
    // zero. The caller releases the result with EngFree.
    char* result = (char*)EngMalloc((EngUInt32)(strlen(text) * 2 + 1), ENG_FN, 0);
    if (!result) return nullptr;
    char* out = result;
    for (; *text; text++)
    {
        // Dropping the carriage return turns a Windows line end into a single "\n". With quotes
        // set, double quotes become single ones.
        if (*text == '\r') continue;
        if (*text == '\n')
        {
            *out++ = '\\';
            *out++ = 'n';
        }
        else if (quotes && *text == '"')
            *out++ = '\'';
        else
            *out++ = *text;
    }
    *out = 0;
    return result;
}

// ---------------------------------------------------------------------------
// Lower level

bool EngLangParseLanguage(int language, char header_only)
{
    // The selected table is emptied before any check, so a refused call leaves it empty too.
    // Without this a second load would add each token again behind the old ones.
    RetireTable(g_selector);
    if (language < 0 || language >= (int)g_languages.size() || g_paths.empty())
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    // Full texts wait until the list of directories is complete; headers may be read earlier, as
    // EngLanguagesInit does.
    if (!header_only && g_state != 2)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    // The list may be released by a failed parse; copy the names first.
    std::string name = g_languages[(size_t)language]->GetNameInEnglish();
    std::vector<std::string> directories;
    for (const EngLangPathC* path : g_paths)
        directories.push_back(path->GetPath());
    // Each directory must hold a file for the language, as the first failure ends the load.
    // Because look-ups take the first match, a token from an earlier directory hides the same
    // token from a later one.
    for (const std::string& directory : directories)
    {
        char path[k_path_size];
        // "Data\Common\CardsTexts" and "German" give "Data\Common\CardsTexts\German.txt". snprintf
        // answers the length it wanted to write, so a value of the buffer size or more means that
        // the path was cut.
        int length = snprintf(path, sizeof(path), "%s%s%s.txt", directory.c_str(), "\\", name.c_str());
        if (length < 0 || length >= (int)sizeof(path))
        {
            DebugError(ENG_FN, "Path too long <%s>", directory.c_str());
            return false;
        }
        if (!EngLangParseLanguageFile(path, language, header_only)) return false;
    }
    return true;
}

bool EngLangParseLanguageFile(const char* path, int language, char header_only)
{
    TextFile file;
    if (!path || file.Open(path, TEXTFILE_MODE_READ, TEXTFILE_ENCODING_DETECT, 0) != TEXTFILE_OK)
    {
        DebugError(ENG_FN, "Could not open file <%s>", EngStrOrNone(path));
        return false;
    }
    char* line = nullptr;
    int result;
    if (header_only)
    {
        std::string native, flag;
        bool have_native = false, have_flag = false;
        // Reading stops as soon as both entries are found, so normally just the top of the file is
        // read.
        while (!(have_native && have_flag) && (result = file.ReadLine(nullptr, &line)) == TEXTFILE_OK)
        {
            if (!AcceptedTokenLength(line)) continue;
            if (strncmp(line, "Language=", 9) == 0)
            {
                // Converting before the cut to 63 bytes keeps the cut from splitting a two-byte
                // character. The offset 9 is the length of "Language=".
                ConvertUtf8ToExtendedAscii(line + 9);
                native.assign(line + 9, strnlen(line + 9, 63));
                TrimEnd(native);
                have_native = true;
            }
            else if (strncmp(line, "FlagCountryCode=", 16) == 0)
            {
                flag.assign(line + 16, strnlen(line + 16, 2));
                TrimEnd(flag);
                have_flag = true;
            }
        }
        GrowableBufferFree(line);
        if (!have_native) DebugError(ENG_FN, "Could not get language name.");
        if (!have_flag) DebugError(ENG_FN, "No FlagCountryCode entry.");
        if (language >= 0 && language < (int)g_languages.size())
        {
            EngLangInfoC* info = g_languages[(size_t)language];
            // An entry that was found is stored even when the other is missing and the function
            // answers false.
            if (have_native) info->SetNameNative(native.c_str());
            if (have_flag) info->SetFlagCountryCode(flag.c_str());
        }
        return have_native && have_flag;
    }
    // English files are taken byte for byte; the others are brought to single bytes first. The
    // test relies on the native name from the header.
    bool convert = !IsLanguageEnglish(language);
    Table& table = g_tables[g_selector];
    while ((result = file.ReadLine(nullptr, &line)) == TEXTFILE_OK)
    {
        if (convert && line[0]) ConvertUtf8ToExtendedAscii(line);
        // An ignored line leaves the size unchanged, so comparing sizes tells whether back() below
        // is the token of this line.
        size_t before = table.size();
        int failure = ParseLineIntoTable(line, table);
        if (failure)
        {
            GrowableBufferFree(line);
            DebugError(ENG_FN, "No memory (%d)", failure);
            // Without memory everything is given up, including the languages. Callers must
            // therefore not use records or language numbers from before the call without checking.
            EngLanguagesReleaseAll();
            return false;
        }
        if (table.size() > before && table.back()->GetNumSubTexts() < 1)
        {
            GrowableBufferFree(line);
            DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
            return false;
        }
    }
    GrowableBufferFree(line);
    // The loop ends on any result but OK. Reaching the end of the file is success, while a read
    // error gives false.
    return result == TEXTFILE_EOF;
}

// Turns two-byte UTF-8 characters into their single bytes in place, which works because the result
// is never longer than the source. A line without such a pair is left untouched, so text that is
// already in single bytes normally passes through.
void ConvertUtf8ToExtendedAscii(char* line)
{
    if (!line) return;
    auto is_pair = [](const unsigned char* p)
    {
        // Covers U+00A1 to U+00BF except the soft hyphen U+00AD; the next line covers U+00C0 to
        // U+00FF. Reading p[1] is allowed because p[0] is not the closing zero at that point.
        if (p[0] == 0xC2) return p[1] >= 0xA1 && p[1] <= 0xBF && p[1] != 0xAD;
        if (p[0] == 0xC3) return p[1] >= 0x80 && p[1] <= 0xBF;
        return false;
    };
    unsigned char* text = (unsigned char*)line;
    bool any = false;
    for (size_t i = 0; text[i] && !any; i++)
        any = is_pair(text + i);
    if (!any) return;
    size_t out = 0;
    for (size_t i = 0; text[i];)
    {
        if (is_pair(text + i))
        {
            // The lead byte gives the top two bits and the second byte the lower six. C3 A9
            // becomes C0 | 29 = E9. Once a line has a pair, other bytes from 80 up are dropped, so
            // the three bytes of a euro sign vanish.
            text[out++] = (unsigned char)(((text[i] & 0x03) << 6) | (text[i + 1] & 0x3F));
            i += 2;
        }
        else if (text[i] >= 0x80)
            i++;
        else
            text[out++] = text[i++];
    }
    text[out] = 0;
}

// Prints how the current language differs from language 0. It loads language 0 into table 0 for
// the comparison and reloads the earlier language at the end, so token numbers obtained before the
// call should not be kept.
void EngLangCheckTranslation()
{
    DebugRawLine("%s", "");
    DebugRawLine("Checking translation...");
    DebugRawLine("%s", "");
    DebugRawLine("%s", "");
    int count = (int)g_languages.size();
    if (g_current < 0 || g_current >= count)
    {
        DebugError(ENG_FN, "Bad cur lang value %d (%d)", g_current, count);
        return;
    }
    // With English current there is nothing to compare, so only repeated tokens are listed.
    if (IsLanguageEnglish(g_current))
    {
        DebugNoteTyped(DEBUG_NOTE_TYPE_2, "Current language is English.");
        ListDuplicates("Duplicate texts in English file:", g_tables[0]);
        return;
    }
    // A copy of the translation without its empty sub-texts.
    Table translation;
    // The copy is needed because switching to language 0 empties table 0. A token whose sub-texts
    // are all empty ends up with none and is later listed as missing.
    for (const EngLangTextC* text : g_tables[0])
    {
        EngLangTextC* copy = new (std::nothrow) EngLangTextC();
        if (!copy) break;
        copy->SetToken(text->GetToken());
        for (int i = 0; i < text->GetNumSubTexts(); i++)
            if (text->GetSubText(i)[0]) copy->AddSubText(text->GetSubText(i));
        translation.push_back(copy);
    }
    int earlier = g_current;
    EngLanguagesSetCurrentLanguage(0);
    if (!IsLanguageEnglish(0))
    {
        DebugNoteTyped(DEBUG_NOTE_TYPE_2, "Language 0 is not English.");
        EngLanguagesSetCurrentLanguage(earlier);
        DeleteAll(translation);
        return;
    }
    // Refers to table 0 itself, which holds the English texts only until the earlier language is
    // restored.
    const Table& english = g_tables[0];
    const TokenIndex english_index = IndexTokens(english);
    const TokenIndex translation_index = IndexTokens(translation);
    auto find = [](const TokenIndex& index, const char* token) -> const EngLangTextC*
    {
        auto found = index.find(token);
        return found == index.end() ? nullptr : found->second;
    };
    char line[1200];
    {
        Section section("Missing texts:");
        for (const EngLangTextC* source : english)
        {
            const char* token = source->GetToken();
            if (!token[0]) continue;
            const EngLangTextC* translated = find(translation_index, token);
            // A leading '^' marks a sub-text as not yet translated. When the first one has it, or
            // there is none, the whole token is listed instead of single sub-texts.
            if (translated && translated->GetNumSubTexts() > 0 && translated->GetSubText(0)[0] != '^')
            {
                int have = translated->GetNumSubTexts();
                int want = source->GetNumSubTexts();
                for (int i = 0; i < want; i++)
                {
                    // With equal counts the '^' marks decide; with fewer translated than English,
                    // those past the end are missing. For 3 English and 2 translated sub-texts
                    // only number 2 is listed. Surplus translated ones belong to the next section.
                    bool missing = have == want ? translated->GetSubText(i)[0] == '^' : (have < want && i >= have);
                    if (!missing) continue;
                    snprintf(line, sizeof(line), "[%s:%d]=%s", token, i, Escaped(source->GetSubText(i)).c_str());
                    section.Line(line);
                }
                continue;
            }
            std::string joined;
            for (int i = 0; i < source->GetNumSubTexts(); i++)
            {
                std::string part = Escaped(source->GetSubText(i));
                // Puts the separator back, so that the printed line has the form of a line in a
                // language file.
                if (i > 0) part = "#" + part;
                // A part that would take the line past 510 characters is left out, but a shorter
                // one after it may still be added.
                if (joined.size() + part.size() > 510) continue;
                joined += part;
            }
            snprintf(line, sizeof(line), "%s=%s", token, joined.c_str());
            section.Line(line);
        }
    }
    {
        Section section("Texts that don't exist:");
        for (const EngLangTextC* translated : translation)
        {
            const char* token = translated->GetToken();
            const EngLangTextC* source = find(english_index, token);
            if (source)
            {
                // Starts at the English count, so with 2 English and 4 translated sub-texts
                // numbers 2 and 3 are listed.
                for (int i = source->GetNumSubTexts(); i < translated->GetNumSubTexts(); i++)
                {
                    snprintf(line, sizeof(line), "[%s:%d]=%s", token, i, Escaped(translated->GetSubText(i)).c_str());
                    section.Line(line);
                }
            }
            else
            {
                snprintf(line, sizeof(line), "%s=%s", token,
                         translated->GetNumSubTexts() > 0 ? Escaped(translated->GetSubText(0)).c_str() : "");
                section.Line(line);
            }
        }
    }
    // Both lists must be printed before the switch back, which empties the English table, and
    // before the copy is deleted.
    ListDuplicates("Duplicate texts in English file:", english);
    ListDuplicates("Duplicate texts in translated file:", translation);
    EngLanguagesSetCurrentLanguage(earlier);
    DeleteAll(translation);
    DebugRawLine("Check complete.");
    DebugRawLine("%s", "");
}
