#pragma once
// Packing for the web and the network: zlib streams (RFC 1950), URL-safe
// Base64 and the envelope of every enciphered request and answer: Blowfish,
// then deflate, then Base64 with '+', '/', '=' written '-', '.', '_'.
// Every returned block is new (release it with EngFree) and carries one zero
// byte behind the reported length.
#include "EngTypes.h"

// One-shot deflate into the caller's target; a negative level means 9. On
// success *target_size becomes the compressed length.
bool EngZlibDeflateData(const void* source, EngUInt32 source_length, void* target, EngUInt32* target_size, int level);
// The most any inflated payload may hold.
const EngUInt32 ENG_ZLIB_MAX_INFLATED = 64u * 1024u * 1024u;
// Inflates in 1024-byte steps; refuses to grow past deflate's own ratio
// (about 1,032 to 1) or ENG_ZLIB_MAX_INFLATED.
void* EngZlibInflateData(const void* source, EngUInt32 source_length, EngUInt32* result_length);
// Inflates into one block of max_length + 1 bytes: a stream that would hold
// more than max_length bytes is refused without growing the block.
void* EngZlibInflateDataLimited(const void* source, EngUInt32 source_length, EngUInt32 max_length,
                                EngUInt32* result_length);
void* EngZlibCompressData(const void* data, EngUInt32 length, EngUInt32* result_length);
void* EngZlibUncompressData(const void* data, EngUInt32 length, EngUInt32* result_length);

// Blowfish then deflate, without Base64; the flag has no effect.
void* EngZlibEncryptAndCompressData(const char* key_text, const void* data, EngUInt32 length, EngUInt32* result_length,
                                    char flag);
void* EngZlibUncompressDataAndDecrpytIt(const char* key_text, const void* data, EngUInt32 length,
                                        EngUInt32* result_length);
// The web envelope as a new text, behind the first prefix_length characters of
// prefix (both given or both absent). The flag has no effect.
char* EngZlibEncryptCompressAndEncodeToBase64Data(const char* key_text, const void* data, EngUInt32 length, char flag,
                                                  EngUInt32 prefix_length, const char* prefix);
void* EngZlibDecodeDataFromBase64UncompressItAndDecrpytIt(const char* key_text, const char* text,
                                                          EngUInt32* result_length);
// The same, refusing a text that would unpack into more than max_length bytes
// (0: the common cap) before it is unpacked any further.
void* EngZlibDecodeDataFromBase64UncompressItAndDecrpytItLimited(const char* key_text, const char* text,
                                                                 EngUInt32 max_length, EngUInt32* result_length);

// URL-safe Base64 alone.
char* EngZlibEncodeDataToBase64(const void* data, EngUInt32 length);
char* EngZlibGetBase64StringForString(const char* text);
void EngZlibConvertBase64ToUrlSafe(char* text);
void EngZlibConvertBase64FromUrlSafe(char* text);
