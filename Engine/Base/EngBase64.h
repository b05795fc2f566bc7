#pragma once
// Base64 with the standard alphabet and '=' pads (the envelope turns it
// URL-safe afterwards), and an encode-only Base32 whose alphabet the caller
// gives.
#include "EngTypes.h"

// The character-to-value map; characters outside the alphabet count as 0.
// Built once before anything decodes; calling it again does no harm.
void Base64BuildDecodeMap();

EngUInt32 Base64GetEncodedLength(EngUInt32 n);
EngUInt32 Base64GetDecodedLength(EngUInt32 n_characters);
// Decodes a text whose length is a multiple of 4 into target (room for
// Base64GetDecodedLength bytes) and reports the byte count. Any other length
// writes nothing, leaves the count as it was and answers false.
bool Base64Decode(const char* text, EngUInt32 length, void* target, EngUInt32* decoded_length);

class Base64Coder
{
  public:
    // Writes Base64GetEncodedLength(length) characters, no terminating zero.
    void Encode(const void* data, EngUInt32 length, char* target);
    bool Decode(const char* text, EngUInt32 length, void* target, EngUInt32* decoded_length);
    EngUInt32 GetPadCount(EngUInt32 n);
};

// A new coder (delete it after use), or none when memory is short.
Base64Coder* Base64CoderCreate();

EngUInt32 Base32GetEncodedLength(EngUInt32 n);
// Five bytes as one 40-bit big-endian number into eight 5-bit values.
bool Base32EncodeBlock(const EngUInt8* five_bytes, char* eight_values);
// Base32GetEncodedLength(length) values of 0-31.
bool Base32EncodeToValues(const void* data, EngUInt32 length, char* values);
// Each value replaced in place by its character of the 32-character alphabet,
// so the value buffer becomes the text (the caller adds the terminating zero).
bool Base32MapValuesToAlphabet(char* values, EngUInt32 count, const char* alphabet);
