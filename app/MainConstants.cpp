#include "MainConstants.h"

const char* MainGetGameName()
{
    return "Cribbage";
}

float MainGetGameVersion()
{
    return 4.21f;
}

float MainGetFileVersion()
{
    return 4.1f;
}
