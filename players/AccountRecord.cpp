/*
 * Keeps a player's network account: the details, the ratings per room and game type, and the
 * avatar picture. Details and ratings are structs in memory and fixed-layout byte images on disk;
 * the Write and Read functions convert between them and EngEncryption enciphers the images into an
 * .acc and an .acr file. AccountStoreGlobals must have run before the first Account is made, while
 * the hooks supply the country name and close the network. The avatar's file name is built from
 * the details, and its picture is loaded, framed and kept in the account's texture.
 */
#include "AccountRecord.h"

#include <lodepng.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <new>

#include "EngBytes.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngEncryption.h"
#include "EngFile.h"
#include "EngMemory.h"
#include "EngMath.h"
#include "EngMisc.h"
#include "EngTexture.h"
#include "PlatImage.h"
#include "PrefFolder.h"
#include "UserClass.h"
#include "UserHooks.h"

namespace
{
// These hold copies of the structs passed in. g_globals_made is needed to tell a stored set from a
// default one.
AccountHooks g_hooks;
_AccountGlobals g_globals;
bool g_globals_made = false;

// Offsets of the stored images.
enum
{
    // The offsets are the file format itself, so moving one makes existing files read wrongly
    // unless the version is raised as well. Bytes 206 to 269 belong to no field and stay zero.
    DETAILS_VERSION = 0,
    DETAILS_USER_NAME = 4,
    DETAILS_PASSWORD_HASH = 24,
    DETAILS_SOCIAL_ID = 73,
    DETAILS_VERIFIED = 95,
    DETAILS_SETUP = 96,
    DETAILS_EMAIL = 97,
    DETAILS_COUNTRY = 197,
    DETAILS_AVATAR_EXTENSION = 200,
    DETAILS_AVATAR_BLEND = 205,
    DETAILS_ACCOUNT_TYPE = 270,
    DETAILS_PROGRAM_RECORDED = 271,

    RATING_ROOM = 0,
    RATING_GAME_TYPE = 64,
    RATING_PLAYED = 68,
    RATING_WON = 72,
    RATING_LOST = 76,
    RATING_LEVEL = 80,
    RATING_NEEDS_REFRESH = 82,
    RATING_GAME_COUNT = 84,
    RATING_GAMES = 88,

    // The players start at 2 and the date at 106, which leaves 104 bytes: four player records of
    // 26 bytes each.
    GAME_PLAYER_COUNT = 0,
    GAME_PLAYERS = 2,
    GAME_DATE = 106,

    PLAYER_NAME = 0,
    PLAYER_SCORE = 20,
    PLAYER_FLAGGED = 22,
    PLAYER_IS_LOCAL = 23,
    PLAYER_FIRST_UNFLAGGED = 24,
    PLAYER_LAST_UNFLAGGED = 25,
};

// Writes neither the terminator nor the padding itself. It relies on the caller having zeroed the
// whole image, as AccountDetailsWrite and AccountRatingWrite do.
void PutText(EngUInt8* bytes, int offset, const char* text, int size)
{
    // At most size - 1 characters, the rest of the field zero.
    size_t length = strnlen(text, (size_t)size - 1);
    memcpy(bytes + offset, text, length);
}

// The field holds a terminated text; copied into text (size bytes).
bool GetText(const EngUInt8* bytes, int offset, char* text, int size)
{
    // Without a zero byte inside the field, later string calls would run past it, so such a field
    // is refused and text is left as it was.
    if (!memchr(bytes + offset, 0, (size_t)size)) return false;
    memcpy(text, bytes + offset, (size_t)size);
    return true;
}

void WriteGame(const _AccountNetGame* game, EngUInt8* bytes)
{
    // ReadGame accepts only counts from 1 to the maximum, and one refused game makes
    // LoadRatingsFromFile drop all ratings. A game must therefore have its players counted before
    // it is saved.
    bytes[GAME_PLAYER_COUNT] = (EngUInt8)game->PlayerCount;
    for (int i = 0; i < ACCOUNT_MAX_NET_GAME_PLAYERS; i++)
    {
        const _AccountNetGamePlayer& player = game->Players[i];
        // Every slot is written, used or not, so the positions stay fixed. With 26-byte records,
        // slot 2 starts at 2 + 2 * 26 = 54.
        EngUInt8* at = bytes + GAME_PLAYERS + i * ACCOUNT_NET_GAME_PLAYER_SIZE;
        PutText(at, PLAYER_NAME, player.Name, ACCOUNT_USER_NAME_SIZE);
        EngBytesPutInt16(at, PLAYER_SCORE, player.Score);
        at[PLAYER_FLAGGED] = player.Flagged;
        at[PLAYER_IS_LOCAL] = player.IsLocal;
        at[PLAYER_FIRST_UNFLAGGED] = player.FirstUnflaggedScore;
        at[PLAYER_LAST_UNFLAGGED] = player.LastUnflaggedScore;
    }
    PutText(bytes, GAME_DATE, game->Date, ACCOUNT_DATE_SIZE);
}

bool ReadGame(const EngUInt8* bytes, _AccountNetGame* game)
{
    game->PlayerCount = (EngInt8)bytes[GAME_PLAYER_COUNT];
    // The signed cast turns stored bytes above 127 into negative counts, which this check refuses
    // along with 0.
    if (game->PlayerCount < 1 || game->PlayerCount > ACCOUNT_MAX_NET_GAME_PLAYERS) return false;
    for (int i = 0; i < ACCOUNT_MAX_NET_GAME_PLAYERS; i++)
    {
        _AccountNetGamePlayer& player = game->Players[i];
        const EngUInt8* at = bytes + GAME_PLAYERS + i * ACCOUNT_NET_GAME_PLAYER_SIZE;
        if (!GetText(at, PLAYER_NAME, player.Name, ACCOUNT_USER_NAME_SIZE)) return false;
        player.Score = EngBytesGetInt16(at, PLAYER_SCORE);
        player.Flagged = at[PLAYER_FLAGGED];
        player.IsLocal = at[PLAYER_IS_LOCAL];
        player.FirstUnflaggedScore = at[PLAYER_FIRST_UNFLAGGED];
        player.LastUnflaggedScore = at[PLAYER_LAST_UNFLAGGED];
    }
    return GetText(bytes, GAME_DATE, game->Date, ACCOUNT_DATE_SIZE);
}

// Accepts one to four ASCII letters or digits. "png" passes; an empty text, "a/b" and the five
// characters of "jpeg2" do not, so no dot or slash can reach a file name through the extension.
bool IsPlainExtension(const char* extension)
{
    size_t length = strlen(extension);
    if (length < 1 || length > 4) return false;
    for (size_t i = 0; i < length; i++)
        if (!isalnum((unsigned char)extension[i]) || (unsigned char)extension[i] > 127) return false;
    return true;
}
} // namespace

void AccountDetailsWrite(const _AccountDetails* details, EngUInt8* bytes)
{
    // Zeroing gives PutText its terminators. It also makes equal details give equal images, which
    // the comparison in SaveToFile depends on.
    memset(bytes, 0, ACCOUNT_DETAILS_SIZE);
    EngBytesPutUInt32(bytes, DETAILS_VERSION, details->Version);
    PutText(bytes, DETAILS_USER_NAME, details->UserName, ACCOUNT_USER_NAME_SIZE);
    PutText(bytes, DETAILS_PASSWORD_HASH, details->PasswordHash, ACCOUNT_PASSWORD_HASH_SIZE);
    PutText(bytes, DETAILS_SOCIAL_ID, details->SocialId, ACCOUNT_SOCIAL_ID_SIZE);
    bytes[DETAILS_VERIFIED] = details->Verified;
    bytes[DETAILS_SETUP] = details->Setup;
    PutText(bytes, DETAILS_EMAIL, details->Email, ACCOUNT_EMAIL_SIZE);
    PutText(bytes, DETAILS_COUNTRY, details->CountryCode, ACCOUNT_COUNTRY_CODE_SIZE);
    PutText(bytes, DETAILS_AVATAR_EXTENSION, details->AvatarExtension, ACCOUNT_AVATAR_EXTENSION_SIZE);
    bytes[DETAILS_AVATAR_BLEND] = (EngUInt8)details->AvatarBlendType;
    bytes[DETAILS_ACCOUNT_TYPE] = details->AccountType;
    bytes[DETAILS_PROGRAM_RECORDED] = details->ProgramRecorded;
}

bool AccountDetailsRead(const EngUInt8* bytes, _AccountDetails* details)
{
    memset(details, 0, sizeof(*details));
    details->Version = EngBytesGetUInt32(bytes, DETAILS_VERSION);
    details->Verified = bytes[DETAILS_VERIFIED];
    details->Setup = bytes[DETAILS_SETUP];
    details->AvatarBlendType = (EngInt8)bytes[DETAILS_AVATAR_BLEND];
    details->AccountType = bytes[DETAILS_ACCOUNT_TYPE];
    details->ProgramRecorded = bytes[DETAILS_PROGRAM_RECORDED];
    // The chain stops at the first unterminated field and leaves the later texts empty. After
    // false the details are only partly filled and must be thrown away, as LoadFromFile does by
    // calling Reset.
    return GetText(bytes, DETAILS_USER_NAME, details->UserName, ACCOUNT_USER_NAME_SIZE) &&
           GetText(bytes, DETAILS_PASSWORD_HASH, details->PasswordHash, ACCOUNT_PASSWORD_HASH_SIZE) &&
           GetText(bytes, DETAILS_SOCIAL_ID, details->SocialId, ACCOUNT_SOCIAL_ID_SIZE) &&
           GetText(bytes, DETAILS_EMAIL, details->Email, ACCOUNT_EMAIL_SIZE) &&
           GetText(bytes, DETAILS_COUNTRY, details->CountryCode, ACCOUNT_COUNTRY_CODE_SIZE) &&
           GetText(bytes, DETAILS_AVATAR_EXTENSION, details->AvatarExtension, ACCOUNT_AVATAR_EXTENSION_SIZE);
}

void AccountRatingWrite(const _AccountRating* rating, EngUInt8* bytes)
{
    memset(bytes, 0, ACCOUNT_RATING_SIZE);
    PutText(bytes, RATING_ROOM, rating->RoomName, ACCOUNT_ROOM_NAME_SIZE);
    bytes[RATING_GAME_TYPE] = (EngUInt8)rating->GameType;
    EngBytesPutUInt32(bytes, RATING_PLAYED, rating->GamesPlayed);
    EngBytesPutUInt32(bytes, RATING_WON, rating->GamesWon);
    EngBytesPutUInt32(bytes, RATING_LOST, rating->GamesLost);
    EngBytesPutUInt16(bytes, RATING_LEVEL, rating->Level);
    bytes[RATING_NEEDS_REFRESH] = (EngUInt8)rating->NeedsRefresh;
    // The count is capped so that the loop stays within the Games array and the image. Games
    // beyond the cap are not stored.
    const EngUInt32 count = rating->GameCount > ACCOUNT_MAX_NET_GAMES ? ACCOUNT_MAX_NET_GAMES : rating->GameCount;
    EngBytesPutUInt32(bytes, RATING_GAME_COUNT, count);
    for (EngUInt32 i = 0; i < count; i++)
        WriteGame(&rating->Games[i], bytes + RATING_GAMES + i * ACCOUNT_NET_GAME_SIZE);
}

bool AccountRatingRead(const EngUInt8* bytes, _AccountRating* rating)
{
    memset(rating, 0, sizeof(*rating));
    if (!GetText(bytes, RATING_ROOM, rating->RoomName, ACCOUNT_ROOM_NAME_SIZE)) return false;
    rating->GameType = (EngInt8)bytes[RATING_GAME_TYPE];
    rating->GamesPlayed = EngBytesGetUInt32(bytes, RATING_PLAYED);
    rating->GamesWon = EngBytesGetUInt32(bytes, RATING_WON);
    rating->GamesLost = EngBytesGetUInt32(bytes, RATING_LOST);
    rating->Level = EngBytesGetUInt16(bytes, RATING_LEVEL);
    rating->NeedsRefresh = (EngInt8)bytes[RATING_NEEDS_REFRESH];
    rating->GameCount = EngBytesGetUInt32(bytes, RATING_GAME_COUNT);
    // This has to come before the loop, because the count read from the file decides how far both
    // the image and Games are indexed.
    if (rating->GameCount > ACCOUNT_MAX_NET_GAMES) return false;
    for (EngUInt32 i = 0; i < rating->GameCount; i++)
        if (!ReadGame(bytes + RATING_GAMES + i * ACCOUNT_NET_GAME_SIZE, &rating->Games[i])) return false;
    return true;
}

// Null puts the default hooks back. The hooks are tested before each call, so an unset one simply
// leaves its step out.
void AccountSetHooks(const AccountHooks* hooks)
{
    g_hooks = hooks ? *hooks : AccountHooks();
}

// Null forgets the stored values, after which AccountGetGlobals returns null and the two
// availability queries log an error and answer false.
void AccountStoreGlobals(const _AccountGlobals* globals)
{
    if (!globals)
    {
        g_globals = _AccountGlobals();
        g_globals_made = false;
        return;
    }
    g_globals = *globals;
    g_globals_made = true;
}

const _AccountGlobals* AccountGetGlobals()
{
    return g_globals_made ? &g_globals : nullptr;
}

bool Account_AreRatingsAvailable()
{
    if (!g_globals_made)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    // Only the value 1 means yes; any other value counts as not available.
    return g_globals.RatingsAvailable == 1;
}

bool Account_AreNetGamesStored()
{
    if (!g_globals_made)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    return g_globals.NetGamesStored == 1;
}

// There is no override picture. The parameter is not written, so a caller must go by the null
// result and not read a blend type from it.
const char* Account_GetOverrideAvatarPath(EngInt8*)
{
    return nullptr;
}

namespace
{
// JPEG and BMP pictures carry no alpha of their own.
bool IsJpegOrBmp(const char* path)
{
    // The text after the last dot decides, without regard to case, so "photo.JPG" counts as a
    // JPEG. A null path or one without a dot gives false.
    const char* dot = path ? strrchr(path, '.') : nullptr;
    if (!dot) return false;
    std::string extension;
    for (const char* at = dot + 1; *at; ++at)
        extension += (char)tolower((unsigned char)*at);
    return extension == "jpg" || extension == "jpeg" || extension == "bmp";
}
} // namespace

// Turns a picture file into PNG data in memory. The picture is unpacked to bytes, shrunk if
// needed, encoded by lodepng and copied to an EngMalloc block, which the caller owns. On any
// failure the result is null and *size, when given, is 0.
EngUInt8* Account_GetPngDataFromPhoto(const char* path, EngUInt32* size)
{
    if (size) *size = 0;
    if (!path || !path[0] || !size)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return nullptr;
    }
    const char* slash = strrchr(path, '/');
    const char* dot = strrchr(path, '.');
    // A dot before the last slash belongs to a folder, so "/my.pics/photo" has no extension.
    if (!dot || (slash && dot < slash))
    {
        DebugError(ENG_FN, "No extension in file.");
        return nullptr;
    }
    PlatImage image;
    char reason[128] = "";
    if (!PlatImageLoadFile(path, &image, reason, sizeof(reason)))
    {
        DebugError(ENG_FN, "Could not read picture <%s> (%s)", path, reason);
        return nullptr;
    }
    // Red, green, blue and, when the picture has it, alpha; rows top to bottom.
    const int channels = image.has_alpha && !IsJpegOrBmp(path) ? 4 : 3;
    const size_t count = (size_t)image.width * (size_t)image.height;
    _EngTextureReduceTextureDataSizeParms parms{image.width, image.height,
                                                (unsigned char*)EngMalloc((EngUInt32)(count * channels), ENG_FN, 0)};
    if (parms.data)
        for (size_t i = 0; i < count; i++)
        {
            // The pixel holds alpha in the top byte, then red, green and blue. 0x80FF0000 gives
            // the bytes 255, 0, 0 and, with four channels, 128.
            const EngUInt32 pixel = image.pixels[i];
            unsigned char* out = parms.data + i * channels;
            out[0] = (unsigned char)(pixel >> 16);
            out[1] = (unsigned char)(pixel >> 8);
            out[2] = (unsigned char)pixel;
            if (channels == 4) out[3] = (unsigned char)(pixel >> 24);
        }
    // The pixels have been copied by now, so the source picture is released on the path without
    // memory too.
    PlatImageFree(&image);
    if (!parms.data) return nullptr;
    // The reduction may change the size kept in parms, so the encoder below takes its width and
    // height from there and not from the loaded picture.
    const bool reduced = channels == 4 ? EngTexture_ReduceTextureDataSizeIfNeeded(&parms, 256)
                                       : EngTexture_Reduce24BitTextureDataSizeIfNeeded(&parms, 256);
    unsigned char* png = nullptr;
    size_t png_size = 0;
    // Starts as a failure, so a reduction that did not work skips the encoding and still ends in a
    // null result.
    unsigned error = 1;
    if (reduced)
    {
        error = channels == 4
                    ? lodepng_encode32(&png, &png_size, parms.data, (unsigned)parms.width, (unsigned)parms.height)
                    : lodepng_encode24(&png, &png_size, parms.data, (unsigned)parms.width, (unsigned)parms.height);
        if (error) DebugError(ENG_FN, "error %u: %s", error, lodepng_error_text(error));
    }
    EngFree(parms.data, 0, ENG_FN);
    EngUInt8* data = nullptr;
    if (!error && png && png_size > 0 && png_size < 0xFFFFFFFFu)
    {
        // lodepng allocates with malloc and its block must go back through free. Copying gives the
        // caller a block from the engine's own allocator, to be released with EngFree.
        data = (EngUInt8*)EngMalloc((EngUInt32)png_size, ENG_FN, 0);
        if (data)
        {
            memcpy(data, png, png_size);
            *size = (EngUInt32)png_size;
        }
    }
    free(png);
    return data;
}

// Gives the alpha mode for the texture loader. An out-of-range blend type is logged and handled as
// "show all", which yields 0 for JPEG and BMP and 9 for the rest; the other blend types yield
// their own value plus 2.
int Account_GetAlphaModeForBlendType(EngInt8 blend_type, const char* path)
{
    if (blend_type < 0 || blend_type >= ACCOUNT_NUM_BLEND_TYPES)
    {
        DebugError(ENG_FN, "Warning: Bad blend type %d.", (int)blend_type);
        blend_type = ACCOUNT_BLEND_SHOW_ALL;
    }
    if (blend_type == ACCOUNT_BLEND_SHOW_ALL) return IsJpegOrBmp(path) ? 0 : 9;
    return blend_type + 2;
}

// ex and ey are the widths of the faded outer edge, bx and by the reach of the shaded band inside
// it, all measured from the picture's border. A 256 by 256 picture gives 5, 4, 15 and 13.
void Account_GetFrameSizes(int width, int height, int* ex, int* ey, int* bx, int* by)
{
    // The sizes as single-precision factors multiplied in double precision,
    // so a width of 100 gives a border of 1, not 2.
    const double a = 0.02f, b = 0.9f, c = 0.06f;
    *ex = (int)(width * a);
    *ey = (int)((height * a) * b);
    *bx = (int)(width * c);
    *by = (int)((height * c) * b);
}

namespace
{
// The ramp across one side of the shaded band.
int BandRamp(int x, int size, int band, int half, int inner)
{
    // Rises to the middle of the band and falls to 0 at its inner end. With size 256, band 15 and
    // half 7, position 5 gives 12, position 7 gives 16 and position 15 gives 0.
    if (x <= band) return x < half ? 2 + 2 * x : 2 * band - 2 * x;
    // The same ramp on the far side. With inner at 248, position 240 gives 0, 248 gives 16 and 249
    // gives 13.
    if (x >= size - band - 1) return x <= inner ? band - 2 * inner + 1 + 2 * x : 2 * inner + band - 2 * x;
    return 0;
}

// Counts from the outside, starting at 1, so that 0 can mean "not in the edge". For size 256 and
// edge 5, positions 0 and 255 give 1, and 4 and 251 give 5.
int EdgeDistance(int x, int size, int edge)
{
    if (x < edge) return x + 1;
    if (x > size - edge - 1) return size - x;
    return 0;
}
} // namespace

// Draws the frame straight into RGBA pixels. False means that nothing was changed, either because
// the input was refused or because the picture needs no frame.
bool Account_AddFrameToTexDataIfNeeded(int channels, unsigned char* pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (channels != 4)
    {
        DebugError(ENG_FN, "Bad nc %d.", channels);
        return false;
    }
    int left = 0, right = 0;
    for (int y = 0; y < height; y++)
    {
        // The fourth byte of a pixel is its alpha. Values from 64 up count as opaque here, so a
        // lightly translucent side still qualifies.
        if (pixels[((size_t)y * width) * 4 + 3] >= 64) left++;
        if (pixels[((size_t)y * width + width - 1) * 4 + 3] >= 64) right++;
    }
    // Without an opaque left or right edge the picture is a cut-out: no frame.
    if (left < width / 2 && right < width / 2) return false;
    int ex, ey, bx, by;
    Account_GetFrameSizes(width, height, &ex, &ey, &bx, &by);
    // The step per pixel for each ramp; the added 1 avoids a division by zero in small pictures.
    // For 256 by 256 the edge steps are 255 / 6 = 42 and 255 / 5 = 51, and the band steps 255 / 16
    // = 15 and 255 / 14 = 18.
    const int ax = 255 / (ex + 1), ay = 255 / (ey + 1), cx = 255 / (bx + 1), cy = 255 / (by + 1);
    const int hx = bx / 2, hy = by / 2;
    const int inner_x = width - hx - 1, inner_y = height - hy - 1;
    _ColourRGB colour = {0.3325f, 0.4831f, 0.8f};
    EngMiscDesaturateColour(&colour, 0.85f);
    for (int y = 0; y < height; y++)
    {
        const int dy = EdgeDistance(y, height, ey);
        const int ky = BandRamp(y, height, by, hy, inner_y);
        for (int x = 0; x < width; x++)
        {
            unsigned char* p = pixels + ((size_t)y * width + x) * 4;
            const int dx = EdgeDistance(x, width, ex);
            const int kx = BandRamp(x, width, bx, hx, inner_x);
            // -1 means "not set". A pixel gets an edge alpha or a band brightness, never both, and
            // one that gets neither keeps its picture colour.
            int alpha = -1, v = -1;
            // The outer edge goes before the band. In a corner the nearer border decides; with a
            // step of 42 the alphas run 0, 42, 84, 126, 168 from the outside in. Where two bands
            // cross, their brightnesses are averaged.
            if (dx)
                alpha = dy && dy < dx ? (dy - 1) * ay : (dx - 1) * ax;
            else if (dy)
                alpha = (dy - 1) * ay;
            else if (kx)
                v = ky ? (kx * cx + ky * cy) / 2 : kx * cx;
            else if (ky)
                v = ky * cy;
            if (alpha >= 0)
            {
                // The edge replaces the picture with black, which shows through more strongly
                // towards the inside.
                p[0] = p[1] = p[2] = 0;
                p[3] = (unsigned char)(alpha > 255 ? 255 : alpha);
            }
            else if (v >= 0)
            {
                const float channel[3] = {colour.r, colour.g, colour.b};
                for (int i = 0; i < 3; i++)
                {
                    // The band overwrites the colour but leaves the alpha byte alone. With ramp
                    // value 16 and step 15, v is 240, and each colour channel scales it before the
                    // limits 0 and 255 are applied.
                    const int value = (int)(v * channel[i]);
                    p[i] = (unsigned char)(value < 0 ? 0 : value > 255 ? 255 : value);
                }
            }
        }
    }
    return true;
}

// Copies the texture to a plain RGBA array, lets Account_AddFrameToTexDataIfNeeded work on it and
// writes it back only if a frame was drawn. True means the texture could be processed, not that it
// now has a frame.
bool Account_AddFrameToTextureIfNeeded(EngTexture* texture)
{
    if (!texture || !texture->IsCreated())
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    if (texture->GetBytesPerPixel() != 4)
    {
        DebugError(ENG_FN, "No alpha channel.");
        return false;
    }
    const int width = texture->GetWidth(), height = texture->GetHeight();
    if (width <= 0 || height <= 0) return false;
    _EngTextureGetPixelDataInfo info{};
    if (!texture->PrepareToGetPixelData(&info)) return false;
    std::vector<unsigned char> pixels((size_t)width * height * 4);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
        {
            unsigned char* p = &pixels[((size_t)y * width + x) * 4];
            texture->GetPixelData(&info, x, y, &p[0], &p[1], &p[2], &p[3]);
        }
    if (Account_AddFrameToTexDataIfNeeded(4, pixels.data(), width, height))
    {
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
            {
                const unsigned char* p = &pixels[((size_t)y * width + x) * 4];
                texture->SetPixelData(&info, x, y, p[0], p[1], p[2], p[3]);
            }
        texture->UpdateFromPixelData(&info);
    }
    // Belongs to PrepareToGetPixelData above and must run whether or not a frame was drawn.
    texture->DoneWithPixelData(&info);
    return true;
}

bool Account_LoadAvatarTextureToTexture(const char* path, EngInt8 blend_type, EngTexture* texture)
{
    if (!path || !path[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (!texture)
    {
        DebugError(ENG_FN, "No tex.");
        return false;
    }
    // Worked out from both the blend type and the path, since "show all" depends on the picture's
    // format.
    const int mode = Account_GetAlphaModeForBlendType(blend_type, path);
    if (texture->IsCreated())
    {
        DebugError(ENG_FN, "Warning: Texture was already created.");
        texture->Destroy();
    }
    if (!texture->LoadFromFile(path, 1, (char)mode))
    {
        DebugError(ENG_FN, "Could not load texture.");
        return false;
    }
    // The result is ignored on purpose of the return value: a picture that cannot take a frame is
    // still a loaded avatar.
    Account_AddFrameToTextureIfNeeded(texture);
    return true;
}

Account::Account(GameRegistry* game, const char* program_name)
    : m_game(game), m_program_name(nullptr), m_details(), m_country_name{},
      m_avatar_texture(nullptr), m_avatar_file_name{}, m_current_rating(-1), m_ratings(nullptr)
{
    DebugAssert(g_globals_made && g_globals.RatedGameTypes > 0, ENG_FN, "Global variables not setup.");
    // An account without a game or a program name (a player looked at apart
    // from the running game) stays off the network; a name must be plain.
    const bool name_ok = !program_name || EngMiscIsStringAlphanumeric(program_name, 0, 0, 0, 0);
    DebugAssert(name_ok, ENG_FN, "Bad program name");
    if (program_name && name_ok)
    {
        size_t size = strlen(program_name) + 1;
        m_program_name = new (std::nothrow) char[size];
        DebugAssert(m_program_name != nullptr, ENG_FN, "No memory for program name");
        if (m_program_name) memcpy(m_program_name, program_name, size);
    }
    // Both allocations can yield null instead of throwing, which is why the methods below test
    // these members before using them.
    m_avatar_texture = new (std::nothrow) EngTexture(nullptr, 1);
    m_ratings = new (std::nothrow) EngIndexedList();
    // Has to follow the initialisation of m_ratings, because Reset empties that list when there is
    // one.
    Reset();
}

Account::~Account()
{
    delete m_avatar_texture;
    if (m_ratings)
    {
        // The loop only logs damaged entries; it frees nothing, and the list is deleted as a whole
        // afterwards.
        for (int i = 0; i < m_ratings->GetNumEntries(); i++)
        {
            _AccountRating* rating = (_AccountRating*)m_ratings->GetEntryData(i, nullptr);
            if (!rating || rating->GameType < 0) DebugError(ENG_FN, "Problem in rating %d.", i);
        }
        delete m_ratings;
    }
    delete[] m_program_name;
}

// Reads the .acc file and then the .acr file of the same player. The result speaks for the details
// alone; trouble with the ratings does not change it. A missing details file returns false without
// an error, and the ratings are then not looked at.
bool Account::LoadFromUserFileIfExists(const char* player_name)
{
    if (!player_name || !player_name[0])
    {
        DebugError(ENG_FN, "No user name.");
        return false;
    }
    char path[USER_FILE_NAME_SIZE];
    if (!UserGetUserFileName(player_name, path, ".acc") || !path[0])
    {
        DebugError(ENG_FN, "No filename.");
        return false;
    }
    if (!EngFileExists(path, 0)) return false;
    const bool loaded = LoadFromFile(path);
    // Must come after LoadFromFile, whose failure path calls Reset and would empty ratings loaded
    // earlier. The path buffer is used again for the second name.
    if (UserGetUserFileName(player_name, path, ".acr") && path[0] && EngFileExists(path, 0)) LoadRatingsFromFile(path);
    // The country name is not stored in the file, so it is looked up again after each load.
    if (loaded && IsSetup()) FillExtraUserInfo();
    return loaded;
}

bool Account::SaveToUserFile(const char* player_name)
{
    if (!player_name || !player_name[0])
    {
        DebugError(ENG_FN, "No user name.");
        return false;
    }
    char details_path[USER_FILE_NAME_SIZE];
    char ratings_path[USER_FILE_NAME_SIZE];
    // Both names are worked out before anything is written, so a bad player name leaves both files
    // alone.
    if (!UserGetUserFileName(player_name, details_path, ".acc") || !details_path[0] ||
        !UserGetUserFileName(player_name, ratings_path, ".acr") || !ratings_path[0])
    {
        DebugError(ENG_FN, "No filename.");
        return false;
    }
    // Each file is replaced whole, so a failed write keeps the old one.
    const bool saved = SaveToFile(details_path);
    SaveRatingsToFile(ratings_path);
    // Reports the details only; a failure to save the ratings does not show in the result.
    return saved;
}

bool Account::SaveToFile(const char* path)
{
    if (!path || !path[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    // LoadFromFile accepts only this version, so it is stamped on every save, whatever the struct
    // held before.
    m_details.Version = ACCOUNT_DETAILS_VERSION;
    EngUInt8 image[ACCOUNT_DETAILS_SIZE];
    AccountDetailsWrite(&m_details, image);
    // A file that holds these details already is left as it is.
    const void* records[] = {image};
    const EngUInt32 size = ACCOUNT_DETAILS_SIZE;
    if (EngEncryptionFileHolds(path, 1, records, &size))
    {
        // The image contains the password hash, so the stack copy is cleared on this path as well
        // as after writing.
        memset(image, 0, sizeof(image));
        return true;
    }
    // The details hold a password hash: the file is the user's alone.
    EngFile file;
    // The steps are chained, so FinishReplacing puts the new file in place only after the whole
    // image has been written.
    const bool written = file.CreateForReplacing(path, 0, 0600) &&
                         EngEncryptionEncryptAndWriteToOpenFile(&file, image, ACCOUNT_DETAILS_SIZE) &&
                         file.FinishReplacing();
    memset(image, 0, sizeof(image));
    if (!written) DebugError(ENG_FN, "Could not save account options to file.");
    return written;
}

bool Account::LoadFromFile(const char* path)
{
    if (!path || !path[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (!EngFileExists(path, 0))
    {
        DebugError(ENG_FN, "File does not exist.");
        return false;
    }
    EngUInt8 image[ACCOUNT_DETAILS_SIZE + 1];
    bool ok = false;
    {
        EngFile file;
        // The size is checked before decrypting, and the version last, once the image has been
        // read. Raising ACCOUNT_DETAILS_VERSION therefore makes existing files fail here.
        ok = file.TryOpenForReading(path, 0) && EngEncryptionIsOpenFileSizeOk(&file, ACCOUNT_DETAILS_SIZE) &&
             EngEncryptionReadFromOpenFileAndDecrypt(&file, image, ACCOUNT_DETAILS_SIZE) &&
             AccountDetailsRead(image, &m_details) && m_details.Version == ACCOUNT_DETAILS_VERSION;
    }
    memset(image, 0, sizeof(image));
    if (!ok)
    {
        DebugError(ENG_FN, "Deleting invalid account file.");
        // A rejected file is removed and the account emptied, so the next load finds no file and
        // the half-read details are not used. The inner block above has ended by now, and with it
        // the EngFile object.
        EngFileDelete(path, 0);
        Reset();
    }
    return ok;
}

bool Account::SaveRatingsToFile(const char* path)
{
    if (!path || !path[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    // The file's records in order: the version, the count, then each rating.
    std::vector<std::vector<EngUInt8>> records;
    records.emplace_back(4);
    EngBytesPutInt32(records.back().data(), 0, ACCOUNT_RATINGS_VERSION);
    records.emplace_back(4);
    for (int i = 0; i < GetNumRatings(); i++)
    {
        const _AccountRating* rating = GetRating(i);
        // Entries with a negative game type or refresh flag are left out, because
        // LoadRatingsFromFile would refuse the whole file over one of them.
        if (!rating || rating->GameType < 0 || rating->NeedsRefresh < 0) continue;
        records.emplace_back(ACCOUNT_RATING_SIZE);
        AccountRatingWrite(rating, records.back().data());
    }
    // The count can only be filled in now, after the skipping. Three ratings with one skipped
    // leave 4 records, so 4 - 2 = 2 is written.
    EngBytesPutInt32(records[1].data(), 0, (EngInt32)(records.size() - 2));
    std::vector<const void*> data;
    std::vector<EngUInt32> sizes;
    // The pointers are gathered once records has stopped growing; nothing may be added to it after
    // this.
    for (const std::vector<EngUInt8>& record : records)
    {
        data.push_back(record.data());
        sizes.push_back((EngUInt32)record.size());
    }
    // A file that holds these ratings already is left as it is.
    if (EngEncryptionFileHolds(path, (int)records.size(), data.data(), sizes.data())) return true;
    EngFile file;
    if (!file.CreateForReplacing(path, 0, 0600)) return false;
    for (size_t i = 0; i < records.size(); i++)
        if (!EngEncryptionEncryptAndWriteToOpenFile(&file, data[i], sizes[i]))
        {
            // The first two records are the version and the count, so record 2 is rating 0. The
            // number counts written ratings and can differ from the list index when some were
            // skipped.
            if (i < 2)
                DebugError(ENG_FN, "Could not save account options to file.");
            else
                DebugError(ENG_FN, "Could not save account rating %d to file.", (int)(i - 2));
            // An unfinished replacement leaves the old file as it was.
            return false;
        }
    return file.FinishReplacing();
}

// Reads the records in the order SaveRatingsToFile writes them: version, count, ratings. It is all
// or nothing, since one bad rating empties the list again. A file that cannot be opened is left in
// place, while one that fails afterwards is deleted.
bool Account::LoadRatingsFromFile(const char* path)
{
    if (!path || !path[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (!EngFileExists(path, 0))
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_DNEX);
        return false;
    }
    bool ok = false;
    {
        EngFile file;
        if (!file.TryOpenForReading(path, 0)) return false;
        EngUInt8 block[4 + 1];
        EngUInt8* image = (EngUInt8*)EngMalloc(ACCOUNT_RATING_SIZE + 1, ENG_FN, 1);
        _AccountRating* rating = new (std::nothrow) _AccountRating();
        if (!EngEncryptionReadFromOpenFileAndDecrypt(&file, block, 4))
            DebugError(ENG_FN, "Version read problem.");
        else if (EngBytesGetInt32(block, 0) != ACCOUNT_RATINGS_VERSION)
            DebugError(ENG_FN, "Version mismatch [%d != %d].", EngBytesGetInt32(block, 0), ACCOUNT_RATINGS_VERSION);
        else if (!EngEncryptionReadFromOpenFileAndDecrypt(&file, block, 4) || EngBytesGetInt32(block, 0) < 0)
            DebugError(ENG_FN, "Num ratings read problem.");
        else if (image && rating && m_ratings)
        {
            const int count = EngBytesGetInt32(block, 0);
            // The list is emptied only after the version and the count have passed, so a wrong
            // header leaves the ratings in memory as they were. The current index goes with it, as
            // it would point into the old list.
            m_ratings->RemoveAllEntries();
            m_current_rating = -1;
            ok = true;
            for (int i = 0; i < count && ok; i++)
            {
                // One image and one struct serve all the ratings; this works because Add is given
                // the struct's bytes and size, and the struct is deleted after the loop.
                memset(image, 0, ACCOUNT_RATING_SIZE);
                if (!EngEncryptionReadFromOpenFileAndDecrypt(&file, image, ACCOUNT_RATING_SIZE) ||
                    !AccountRatingRead(image, rating) || rating->GameType < 0 || rating->NeedsRefresh < 0 ||
                    m_ratings->Add(rating, (int)sizeof(*rating)) < 0)
                {
                    DebugError(ENG_FN, "Rating %d read problem.", i);
                    m_ratings->RemoveAllEntries();
                    ok = false;
                }
            }
        }
        delete rating;
        if (image) EngFree(image, 0, ENG_FN);
    }
    // Done outside the block, when the EngFile object no longer exists.
    if (!ok) EngFileDelete(path, 0);
    return ok;
}

// True needs both a user name and a Setup of exactly 1. An empty account is a quiet false; a mixed
// state, such as a name with Setup 0, is logged, with a different code for each kind.
bool Account::IsSetup()
{
    if (m_details.UserName[0] && m_details.Setup == 1) return true;
    if (m_details.Setup != 0)
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
    else if (m_details.UserName[0])
        DebugErrorCode(ENG_FN, ENG_RESULT_IER2);
    return false;
}

bool Account::IsSetupAndVerified()
{
    return IsSetup() && m_details.Verified != 0;
}

// Never null: without a user the error is logged and the empty text returned.
const char* Account::GetUserNameA()
{
    if (!m_details.UserName[0]) DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
    return m_details.UserName;
}

// Returns this object's own buffer, which the next call overwrites. Null has three causes: no
// user, an unfit name or extension, both logged, and simply no avatar, which is not.
const char* Account::GetAvatarFilename()
{
    if (!IsSetup())
    {
        DebugError(ENG_FN, "User not setup.");
        return nullptr;
    }
    if (!m_details.AvatarExtension[0]) return nullptr;
    // The name comes from the server: it must stay one plain file in the
    // Users folder.
    char safe[ACCOUNT_USER_NAME_SIZE];
    // A name that would have to be altered to suit the file system is refused, not altered, since
    // two different users could otherwise end up with the same file.
    if (EngFileMakeSafeFileName(m_details.UserName, safe, sizeof(safe)) != ENG_FILE_NAME_OK ||
        strcmp(safe, m_details.UserName) != 0 || !IsPlainExtension(m_details.AvatarExtension))
    {
        DebugError(ENG_FN, "Unsafe avatar file name.");
        return nullptr;
    }
    snprintf(m_avatar_file_name, sizeof(m_avatar_file_name), "%s.%s", m_details.UserName, m_details.AvatarExtension);
    return m_avatar_file_name;
}

const char* Account::GetAvatarPath()
{
    const char* name = GetAvatarFilename();
    return name ? PrefFolderGetSubFolderWithFileAppended("Users", name, 1) : nullptr;
}

// Rebuilds the details from a server's answer. The input is checked before Reset, so a refused
// call leaves the account as it was, while an accepted one also empties the ratings. The texts
// must not point into this account's own details, because those are cleared before the copying.
bool Account::SetupFromNetworkAccount(EngUInt8 type, const char* user_name, const char* password_hash,
                                      const char* social_id, const char* email, const char* country, char verified)
{
    // A user name cut to fit would be another account's name.
    if (!user_name || !user_name[0] || strlen(user_name) >= ACCOUNT_USER_NAME_SIZE || !email || !email[0] || !country)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    char extension[ACCOUNT_AVATAR_EXTENSION_SIZE];
    // The avatar's extension and blend type do not come with the arguments, so they are carried
    // over the Reset and put back below.
    memcpy(extension, m_details.AvatarExtension, sizeof(extension));
    const EngInt8 blend = m_details.AvatarBlendType;
    Reset();
    m_details.Verified = (EngUInt8)verified;
    m_details.AccountType = type;
    EngSafeStrcpy(m_details.UserName, user_name, ACCOUNT_USER_NAME_SIZE);
    if (password_hash) EngSafeStrcpy(m_details.PasswordHash, password_hash, ACCOUNT_PASSWORD_HASH_SIZE);
    if (social_id)
    {
        // The prefix keeps the ids of the two services apart: id 123 becomes "F_123" or "G_123".
        // For any other account type the id is logged and left empty.
        if (type == ACCOUNT_TYPE_FACEBOOK || type == ACCOUNT_TYPE_GOOGLE)
            snprintf(m_details.SocialId, ACCOUNT_SOCIAL_ID_SIZE, "%s%s", type == ACCOUNT_TYPE_FACEBOOK ? "F_" : "G_",
                     social_id);
        else
            DebugError(ENG_FN, "Unexpected account type %d.", (int)type);
    }
    EngSafeStrcpy(m_details.Email, email, ACCOUNT_EMAIL_SIZE);
    EngSafeStrcpy(m_details.CountryCode, country, ACCOUNT_COUNTRY_CODE_SIZE);
    memcpy(m_details.AvatarExtension, extension, sizeof(extension));
    m_details.AvatarBlendType = blend;
    m_details.Setup = 1;
    // Needs the user name, the country code and Setup to be in place, so it comes last.
    FillExtraUserInfo();
    return true;
}

bool Account::UpdateCountryCode(const char* code)
{
    if (!code || !code[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    EngSafeStrcpy(m_details.CountryCode, code, ACCOUNT_COUNTRY_CODE_SIZE);
    FillExtraUserInfo();
    return true;
}

// Null or an empty text means no avatar. The field is cleared first, so nothing of a longer old
// extension remains after the new one.
void Account::SetAvatarExtension(const char* extension)
{
    memset(m_details.AvatarExtension, 0, sizeof(m_details.AvatarExtension));
    if (extension) EngSafeStrcpy(m_details.AvatarExtension, extension, ACCOUNT_AVATAR_EXTENSION_SIZE);
    // Without a device no texture can be made, so only the extension is stored then. Otherwise the
    // picture is reloaded with the blend type already in the details.
    if (eng_main_device) RecreateGraphics(m_details.AvatarBlendType);
}

// Loads the avatar into the texture. True also covers having nothing to load: no network account,
// no extension or no usable file name. False means an avatar was expected but could not be shown.
bool Account::CreateGraphics(EngInt8 blend_type)
{
    if (!HasNetworkAccount() || !m_details.AvatarExtension[0]) return true;
    const char* file_name = GetAvatarFilename();
    if (!file_name) return true;
    // Kept as a copy, because GetAvatarFilename returns a buffer that its next call rewrites. The
    // path is copied too, before the folder function is called again.
    const std::string name = file_name;
    const char* users_path = PrefFolderGetSubFolderWithFileAppended("Users", name.c_str(), 1);
    if (!users_path || !users_path[0]) return false;
    const std::string path = users_path;
    if (m_avatar_texture) m_avatar_texture->Destroy();
    // Avatars were kept in a folder of their own once.
    if (!EngFileExists(path.c_str(), 0))
    {
        // A picture still in the old folder is moved when it is first wanted. If the move fails,
        // the existence check further down reports it.
        const char* old_path = PrefFolderGetSubFolderWithFileAppended("Avatars", name.c_str(), 0);
        if (old_path && EngFileExists(old_path, 0)) EngFileMoveFile(old_path, path.c_str());
    }
    if (!m_avatar_texture)
    {
        DebugError(ENG_FN, "No tex");
        return false;
    }
    if (!EngFileExists(path.c_str(), 0))
    {
        DebugError(ENG_FN, "File does not exists [%s].", path.c_str());
        return false;
    }
    return Account_LoadAvatarTextureToTexture(path.c_str(), blend_type, m_avatar_texture);
}

bool Account::RecreateGraphics(EngInt8 blend_type)
{
    DestroyGraphics();
    return CreateGraphics(blend_type);
}

void Account::DestroyGraphics()
{
    if (m_avatar_texture) m_avatar_texture->Destroy();
}

// Refreshes the country name from the country code. A missing or failing hook leaves the name
// blank and still gives true; only an account that is not set up gives false.
bool Account::FillExtraUserInfo()
{
    memset(m_country_name, 0, sizeof(m_country_name));
    if (!IsSetup())
    {
        DebugError(ENG_FN, "User not setup.");
        return false;
    }
    // The name is cleared again because a failing hook may have written part of it.
    if (!g_hooks.country_name || !g_hooks.country_name(m_details.CountryCode, m_country_name, sizeof(m_country_name)))
        memset(m_country_name, 0, sizeof(m_country_name));
    return true;
}

// Empties details, country name and ratings. The game, the program name and the avatar texture
// stay as they are.
void Account::Reset()
{
    memset(&m_details, 0, sizeof(m_details));
    m_details.Version = ACCOUNT_DETAILS_VERSION;
    memset(m_country_name, 0, sizeof(m_country_name));
    if (m_ratings) m_ratings->RemoveAllEntries();
}

void Account::RemoveFromComputer()
{
    if (m_avatar_texture) m_avatar_texture->Destroy();
    // The path is built from the user name and extension, so this has to happen before the details
    // are cleared below.
    if (const char* avatar = GetAvatarPath())
        if (EngFileExists(avatar, 0)) EngFileDelete(avatar, 0);
    if (g_hooks.close_network && m_game) g_hooks.close_network(m_game);
    memset(&m_details, 0, sizeof(m_details));
    UserClass* user = UserGetHooks().get_user && m_game ? UserGetHooks().get_user(m_game) : nullptr;
    // The account file is deleted only when this is the running user's own account. An account
    // object made to look at another player must not remove the user's file.
    if (user && user->GetAccount() == this)
    {
        char* path = user->GetFileName(".acc");
        if (path && EngFileExists(path, 0)) EngFileDelete(path, 0);
        // The name returned by GetFileName is released here with EngFree, whether or not the file
        // existed.
        if (path) EngFree(path, 0, ENG_FN);
    }
}

// Null outside the list, so an index of -1, used for "no current rating", needs no test of its
// own. The pointer leads to the list's entry, and changes made through it stay in the list.
_AccountRating* Account::GetRating(int index)
{
    if (!m_ratings || index < 0 || index >= m_ratings->GetNumEntries()) return nullptr;
    return (_AccountRating*)m_ratings->GetEntryData(index, nullptr);
}

// Makes the rating for this room and game type the current one, adding an empty one if there is
// none.
bool Account::SetCurrentRoomAndGameType(const char* room, EngInt8 game_type)
{
    // Cleared first, so after any failure below there is no current rating instead of the previous
    // room's.
    m_current_rating = -1;
    if (!m_ratings)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    if (!room || game_type < 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    int index = -1;
    if (!GetRatingForRoomNameAndGameType(room, game_type, &index, 0))
    {
        _AccountRating* rating = new (std::nothrow) _AccountRating();
        if (!rating) return false;
        EngSafeStrcpy(rating->RoomName, room, ACCOUNT_ROOM_NAME_SIZE);
        rating->GameType = game_type;
        // A new rating has only zeros for its figures, so it is marked as needing a refresh.
        rating->NeedsRefresh = 1;
        index = m_ratings->Add(rating, (int)sizeof(*rating));
        delete rating;
        if (index < 0) return false;
    }
    m_current_rating = index;
    return true;
}

// Searches by exact room name, with upper and lower case distinct, and by game type. *index is set
// to -1 at once and gets the position only on a match, so it can be relied on after null as well.
_AccountRating* Account::GetRatingForRoomNameAndGameType(const char* room, EngInt8 game_type, int* index,
                                                         char log_if_missing)
{
    if (index) *index = -1;
    if (!m_ratings)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return nullptr;
    }
    if (!room || game_type < 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return nullptr;
    }
    for (int i = 0; i < m_ratings->GetNumEntries(); i++)
    {
        _AccountRating* rating = GetRating(i);
        if (!rating || rating->GameType < 0) continue;
        if (rating->GameType == game_type && strcmp(rating->RoomName, room) == 0)
        {
            if (index) *index = i;
            return rating;
        }
    }
    // A missing rating is normal for SetCurrentRoomAndGameType, which passes 0 to keep it out of
    // the log.
    if (log_if_missing) DebugErrorCode(ENG_FN, ENG_RESULT_DNEX);
    return nullptr;
}

// Null when no rating is current. An entry with a negative game type is removed from the list on
// the way, so a call can change the list.
_AccountRating* Account::GetCurrentRating(char log_if_missing)
{
    _AccountRating* rating = GetRating(m_current_rating);
    if (rating && rating->GameType < 0)
    {
        DebugError(ENG_FN, "Invalid rating %d.", m_current_rating);
        m_ratings->RemoveEntry(m_current_rating);
        m_current_rating = -1;
        return nullptr;
    }
    if (!rating && log_if_missing) DebugErrorCode(ENG_FN, ENG_RESULT_DNEX);
    return rating;
}

// Marks the rating of the finished game for refreshing. As a side effect that room and game type
// become the current ones, and a rating is added if there was none.
bool Account::NetworkGameHasBeenFinished(const char* room, EngInt8 game_type)
{
    if (!room || game_type < 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (!SetCurrentRoomAndGameType(room, game_type))
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    _AccountRating* rating = GetRatingForRoomNameAndGameType(room, game_type, nullptr, 1);
    if (!rating) return false;
    // A rating that existed before keeps its old flag in SetCurrentRoomAndGameType, so it is set
    // here for both cases, directly in the list's entry.
    rating->NeedsRefresh = 1;
    return true;
}
