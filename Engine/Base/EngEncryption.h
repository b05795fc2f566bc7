#pragma once
// Two ciphers. The file cipher keeps stored records private: AES-128 in counter
// mode under one process-wide key, each record written as a 16-byte
// initialisation vector followed by the enciphered bytes (n + 16 bytes, no
// header). Blowfish, keyed per call with a text, enciphers web payloads in
// place, whole 8-byte blocks only.
#include "EngTypes.h"

class EngFile;

#define ENG_ENCRYPTION_IV_SIZE 16
#define ENG_ENCRYPTION_KEY_SIZE 16

// File cipher. The key text (1 to 16 characters) is zero-padded to 16 bytes.
bool EngEncryptionInit(const char* key_text);
// A new block of n + 16 bytes (vector, then the enciphered data); EngFree it.
void* EngEncryptionEncrypt(const void* data, EngUInt32 n);
// The block holds n + 16 bytes; afterwards its first n bytes are the plain
// record, followed by a zero byte.
bool EngEncryptionDecrypt(void* block, EngUInt32 n);

bool EngEncryptionEncryptAndWriteToFile(const char* path, const void* data, EngUInt32 n);
bool EngEncryptionEncryptAndWriteToOpenFile(EngFile* file, const void* data, EngUInt32 n);
bool EngEncryptionReadFromFileAndDecrypt(const char* path, void* target, EngUInt32 n);
bool EngEncryptionReadFromOpenFileAndDecrypt(EngFile* file, void* target, EngUInt32 n);
bool EngEncryptionIsFileSizeOk(const char* path, EngUInt32 n);
bool EngEncryptionIsOpenFileSizeOk(EngFile* file, EngUInt32 n);
// Whether the file is exactly these records one after the other, each
// enciphered as the writers above write it: a save that would change nothing
// can leave the file as it is. False for a missing or unreadable file.
bool EngEncryptionFileHolds(const char* path, int count, const void* const* records, const EngUInt32* sizes);

// Blowfish in electronic-codebook mode, in place; the last n mod 8 bytes stay
// as they are. Data of at least 8 bytes, a key of 8 to 56 characters.
bool EngEncryptionEncryptDataUsingBlowfishEncryption(const char* key_text, void* data, EngUInt32 n);
bool EngEncryptionDecryptDataUsingBlowfishEncryption(const char* key_text, void* data, EngUInt32 n);
