#pragma once
// Image files decoded into 32-bit pixels in memory, in place of the graphics
// library's own file loading. The kind of file is found from its content, not
// its name: most of the program's pictures are ".dat" files, and players pick
// their own photos. Every decoder checks sizes and lengths against the data it
// was given; a file that is truncated or corrupt is refused, never trusted.
#include <cstddef>
#include "EngTypes.h"

enum PlatImageKind
{
    PLAT_IMAGE_UNKNOWN = 0,
    PLAT_IMAGE_BMP = 1,
    PLAT_IMAGE_TGA = 2,
    PLAT_IMAGE_JPEG = 3,
    PLAT_IMAGE_PNG = 4,
    PLAT_IMAGE_GIF = 5,
};

// Largest side accepted; larger pictures could not become textures anyway and
// a forged header must not make the decoder allocate gigabytes.
#define PLAT_IMAGE_MAX_SIDE 8192
// Largest picture a decoder may unpack, in bytes of its stored form (sides x
// channels x bit depth) and of its 8-bit RGBA form.
#define PLAT_IMAGE_MAX_DECODED_BYTES (128ull * 1024ull * 1024ull)

struct PlatImage
{
    int width = 0;
    int height = 0;
    // width x height values alpha x 2^24 + red x 2^16 + green x 2^8 + blue
    // (bytes blue, green, red, alpha), rows packed, row 0 at the top.
    EngUInt32* pixels = nullptr; // malloc'ed; PlatImageFree releases it
    char has_alpha = 0;          // the file carries an alpha channel
};

PlatImageKind PlatImageDetectKind(const unsigned char* data, size_t size);

// Decodes a whole file held in memory. On failure the image stays empty and,
// when error is given, a short reason is written into it.
bool PlatImageDecode(const unsigned char* data, size_t size, PlatImage* image, char* error, size_t error_size);

// Reads and decodes a file; the path is taken as the file layer takes it
// ('\' as '/', "Data\" beside the executable).
bool PlatImageLoadFile(const char* path, PlatImage* image, char* error, size_t error_size);

void PlatImageFree(PlatImage* image);
