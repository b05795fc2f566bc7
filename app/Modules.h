#pragma once
// Program-level hooks that the engine calls: the override through which
// animated pictures take their texture files from the program's data files.
#include "EngPicture.h"

// Makes ModulesEngPictureTextureFileOverwriteCB the pictures' override. A
// further callback replaces the one kept before; none keeps it.
void ModulesSetEngPictureTextureFileOverwriteCB(EngPictureTextureFileOverwriteCB further);
// Writes the file that replaces a picture's texture file into out (at most
// size characters with the terminator); false, and the picture keeps its
// own file, when there is none.
char ModulesEngPictureTextureFileOverwriteCB(const char* picture_file, const char* texture_file, char* out,
                                             int size);
