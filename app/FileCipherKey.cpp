/*
 * Picks the player files' key, reading the environment on each call.
 */
#include "FileCipherKey.h"

#include <cstdlib>

const char* ProgramGetFileCipherKey()
{
    const char* key = getenv("CRIBBAGE_FILE_KEY");
    return key && key[0] ? key : FILE_CIPHER_DEFAULT_KEY;
}
