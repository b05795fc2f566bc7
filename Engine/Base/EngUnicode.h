#pragma once
// One text held in both its 8-bit and its UTF-16 form, for the few system
// interfaces that take UTF-16, plus the plain conversions and a fixed-length
// case-insensitive comparison.
//
// 8-bit text inside the program is Windows-1252; the 8-bit copy made from
// UTF-16 text is UTF-8 (it goes straight back to the system).
#include "EngTypes.h"

class EngUnicode
{
  public:
    // Remembers the text (not copied: it must outlive the object). Unless
    // keep_only_8bit is set, a UTF-16 copy is made.
    EngUnicode(const char* text, char keep_only_8bit);
    // Remembers the UTF-16 text (not copied) and makes a UTF-8 copy. The flag
    // must be clear.
    EngUnicode(const char16_t* text, char keep_only_8bit);
    ~EngUnicode();

    EngUnicode(const EngUnicode&) = delete;
    EngUnicode& operator=(const EngUnicode&) = delete;

    const char* GetAsciiString(char allow_null, char report);
    const char* GetString(char allow_null, char report);
    const char16_t* GetUnicodeString(char allow_null, char report);

  private:
    EngUInt8 owns_unicode_copy = 0;
    EngUInt8 owns_ascii_copy = 0;
    char16_t* unicode_copy = nullptr;
    char* ascii_copy = nullptr;
    EngUInt8 keep_only_8bit = 0;
    const char16_t* source_unicode = nullptr;
    const char* source_ascii = nullptr;
};

// Windows-1252 text into UTF-16. The last cell of the buffer is always 0.
// False for missing arguments, a size of 0 or a text that does not fit (the
// buffer then holds as much as fits).
bool EngUnicodeConvertAnsiStrToUnicode(const char* text, char16_t* buffer, int size);
// UTF-16 text into UTF-8. The buffer must hold the whole result with its
// terminator; when it cannot, "%d > %d." (needed, size) is logged, the buffer
// is left empty and the answer is false. Unpaired surrogates become U+FFFD.
bool EngUnicodeConvertUnicodeStrToAnsi(const char16_t* text, char* buffer, int size);
// Compares count bytes, A-Z folded to a-z, bytes taken as signed (bytes above
// 127 sort before ASCII); a terminator is compared like any byte, and the
// comparison ends where both texts end together. -1 when a sorts first or
// either text is missing, 1 when b sorts first, 0 when equal.
int EngUnicodeCompareNoCase(const char* a, const char* b, int count);
