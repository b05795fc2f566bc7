/*
 * Wraps the C heap and adds bounded copying, text search and a few small helpers. Failures are
 * logged through EngDebug, and the allocating functions take an owner name so that the log can
 * point to the caller instead of to this code. EngMallocStringFromString builds on EngMalloc, and
 * the four search functions share Search, differing in case handling and constness.
 */
#include "EngMemory.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "EngDebug.h"
#include "EngMath.h"

// A nonzero zero flag gives a cleared block; otherwise the contents are undefined and must be
// written before they are read.
void* EngMalloc(EngUInt32 size, const char* owner, char zero)
{
    if (size == 0)
    {
        if (owner)
            DebugError(owner, "EngMalloc: Zero size");
        else
            DebugError(ENG_FN, "Zero size");
        return nullptr;
    }
    void* block = zero ? calloc(1, size) : malloc(size);
    if (!block)
    {
        if (owner)
            DebugError(owner, "EngMalloc: No memory");
        else
            DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
    }
    return block;
}

// Unlike realloc, this does not allocate for a null block and does not free for size 0; both are
// logged and give null.
void* EngRealloc(void* block, EngUInt32 size, const char* owner)
{
    if (size == 0)
    {
        if (owner)
            DebugError(owner, "EngRealloc: Zero size");
        else
            DebugError(ENG_FN, "Zero size");
        return nullptr;
    }
    if (!block)
    {
        if (owner)
            DebugError(owner, "EngRealloc: No old memory pointer");
        else
            DebugError(ENG_FN, "No old memory pointer");
        return nullptr;
    }
    // When realloc fails the old block stays valid and still belongs to the caller, so keep the
    // old pointer until the result is known to be non-null.
    void* grown = realloc(block, size);
    if (!grown)
    {
        if (owner)
            DebugError(owner, "EngRealloc: No memory");
        else
            DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
    }
    return grown;
}

// Freeing null does nothing, and it is logged only when report_null is set.
void EngFree(void* block, char report_null, const char* owner)
{
    if (block)
    {
        free(block);
        return;
    }
    if (!report_null) return;
    if (owner)
        DebugError(owner, "EngFree: Zero size");
    else
        DebugError(ENG_FN, "Zero size");
}

void EngZeroMemory(void* block, EngUInt32 size)
{
    if (!block || size == 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    memset(block, 0, size);
}

char* EngMallocStringFromString(const char* text, char complain, const char* owner)
{
    if (!text)
    {
        if (complain) DebugErrorCode(ENG_FN, ENG_RESULT_DNEX);
        return nullptr;
    }
    // An empty text counts as an error only when complain is set; without it the caller gets a
    // one-byte empty string.
    if (!text[0] && complain)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NVAL);
        return nullptr;
    }
    size_t len = strlen(text);
    // The length plus terminator must fit the 32-bit size of EngMalloc, or the cast below would
    // wrap to a block that is too small.
    if (len >= 0xFFFFFFFFu)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return nullptr;
    }
    char* copy = (char*)EngMalloc((EngUInt32)(len + 1), owner, 0);
    if (!copy)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return nullptr;
    }
    memcpy(copy, text, len + 1);
    return copy;
}

// size counts the terminator: with size 4, "abcdef" becomes "abc". The result is terminated
// whenever size is above 0, and a null source gives an empty string.
char* EngSafeStrcpy(char* destination, const char* source, int size)
{
    if (!destination)
    {
        DebugError(ENG_FN, "No string");
        return nullptr;
    }
    if (size <= 0) return destination;
    if (!source)
    {
        destination[0] = 0;
        return destination;
    }
    int i = 0;
    for (; i < size - 1 && source[i]; i++)
        destination[i] = source[i];
    destination[i] = 0;
    return destination;
}

namespace
{
// The terminator, tab, line feed, carriage return and space end a word; punctuation does not.
bool IsEndOfWord(char c)
{
    return c == 0 || c == 9 || c == 10 || c == 13 || c == 32;
}

const char* Search(const char* text, const char* word, char end_of_word, bool ignore_case, const char* caller)
{
    if (!text || !word || !word[0])
    {
        DebugError(caller, "Invalid parameters");
        return nullptr;
    }
    size_t text_len = strlen(text);
    size_t word_len = strlen(word);
    if (text_len == 0 || word_len > text_len) return nullptr;
    // Only start positions where the whole word still fits are tried, so the
    // comparison never reads past the end of the text.
    for (size_t i = 0; i + word_len <= text_len; i++)
    {
        int diff = ignore_case ? strncasecmp(text + i, word, word_len) : strncmp(text + i, word, word_len);
        if (diff != 0) continue;
        // A match inside a longer word is passed over and the search goes on: "cat" in "category
        // cat" is found at index 9.
        if (end_of_word && !IsEndOfWord(text[i + word_len])) continue;
        return text + i;
    }
    return nullptr;
}
} // namespace

const char* EngStrStr(const char* text, const char* word, char end_of_word)
{
    return Search(text, word, end_of_word, false, ENG_FN);
}

char* EngStrStr(char* text, const char* word, char end_of_word)
{
    return (char*)Search(text, word, end_of_word, false, ENG_FN);
}

const char* EngStrIStr(const char* text, const char* word, char end_of_word)
{
    return Search(text, word, end_of_word, true, ENG_FN);
}

char* EngStrIStr(char* text, const char* word, char end_of_word)
{
    return (char*)Search(text, word, end_of_word, true, ENG_FN);
}

const char* EngStrOrNone(const char* text)
{
    return text ? text : "(none)";
}

// The highest byte comes first: 0x41424344 gives "ABCD".
const char* EngMainGetFourCharCodeText(EngUInt32 code)
{
    static char text[5] = "XXXX";
    text[0] = (char)((code >> 24) & 0xFF);
    text[1] = (char)((code >> 16) & 0xFF);
    text[2] = (char)((code >> 8) & 0xFF);
    text[3] = (char)(code & 0xFF);
    text[4] = 0;
    return text;
}

void EngSetColourRGBA(_ColourRGBA* colour, float r, float g, float b, float a)
{
    if (!colour)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    colour->r = r;
    colour->g = g;
    colour->b = b;
    colour->a = a;
}
