/*
 * Blocks from EngMalloc and EngMallocStringFromString belong to the caller, who hands them back to
 * EngFree, whereas the search functions return pointers into the caller's own text.
 */
#pragma once
// Allocation and bounded string functions. Failures are logged under the
// owner's name and give null; nothing here throws.
#include "EngTypes.h"

struct _ColourRGBA;

void* EngMalloc(EngUInt32 size, const char* owner, char zero);
void* EngRealloc(void* block, EngUInt32 size, const char* owner);
void EngFree(void* block, char report_null, const char* owner);
void EngZeroMemory(void* block, EngUInt32 size);
char* EngMallocStringFromString(const char* text, char complain, const char* owner);

char* EngSafeStrcpy(char* destination, const char* source, int size);
const char* EngStrStr(const char* text, const char* word, char end_of_word);
char* EngStrStr(char* text, const char* word, char end_of_word);
const char* EngStrIStr(const char* text, const char* word, char end_of_word);
char* EngStrIStr(char* text, const char* word, char end_of_word);
const char* EngStrOrNone(const char* text);
// The returned text lives in one static buffer, so copy it before the next call.
const char* EngMainGetFourCharCodeText(EngUInt32 code);
void EngSetColourRGBA(_ColourRGBA* colour, float r, float g, float b, float a);
