#pragma once
// Code pages. Text inside the program is 8-bit Windows-1252; it meets the
// system as UTF-8 and a few interfaces as UTF-16. These conversions are exact:
// every Windows-1252 character maps to its own code point and back, malformed
// UTF-8 and unpaired UTF-16 surrogates become U+FFFD, and a character that
// Windows-1252 lacks becomes the caller's replacement byte.
//
// The whole-text conversions take a source length in units (-1: up to the
// terminating zero) and answer the number of output units the text needs,
// without the terminator. They write only when the output buffer holds the
// whole result with its terminator; a buffer that is too small is left holding
// the empty text (when it has any room). A null output only measures.
#include "EngTypes.h"

#define PLAT_REPLACEMENT_CHARACTER 0xFFFDu

// One Windows-1252 byte as a code point. The five bytes the code page leaves
// unassigned (81, 8D, 8F, 90, 9D) map to the control code points of the same
// value, as the system's own conversion does, so every byte survives a round trip.
EngUInt32 PlatCodePageAnsiToCodePoint(unsigned char byte);
// The Windows-1252 byte of a code point, or -1 when the code page lacks it.
int PlatCodePageCodePointToAnsi(EngUInt32 code_point);

// Decodes one UTF-8 character from at most `length` bytes. Answers the bytes
// consumed (at least 1 when length > 0). Overlong forms, surrogates, values
// above U+10FFFF, stray continuation bytes and cut sequences give U+FFFD and
// consume the longest valid start of a sequence (at least one byte).
int PlatUtf8DecodeOne(const unsigned char* text, int length, EngUInt32* code_point);
// Encodes one code point as UTF-8 into out (4 bytes of room); answers the byte
// count. Surrogates and values above U+10FFFF are written as U+FFFD.
int PlatUtf8EncodeOne(EngUInt32 code_point, char* out);

int PlatAnsiToUtf16(const char* text, int length, char16_t* out, int out_size);
int PlatUtf16ToAnsi(const char16_t* text, int length, char* out, int out_size, char replacement,
                    bool* used_replacement);
int PlatUtf16ToUtf8(const char16_t* text, int length, char* out, int out_size);
int PlatUtf8ToUtf16(const char* text, int length, char16_t* out, int out_size);
int PlatAnsiToUtf8(const char* text, int length, char* out, int out_size);
int PlatUtf8ToAnsi(const char* text, int length, char* out, int out_size, char replacement, bool* used_replacement);

// Length of a zero-terminated UTF-16 text in units.
int PlatUtf16Length(const char16_t* text);
