#pragma once
// The key of the enciphered user files is a setting: CRIBBAGE_FILE_KEY in the
// environment when it is set and not empty, else the key every existing player
// file was written with.
#define FILE_CIPHER_DEFAULT_KEY "PEGBOARD_KEY_73"

const char* ProgramGetFileCipherKey();
