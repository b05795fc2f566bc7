/*
 * Deflates and inflates zlib streams in memory and, on request, wraps them in an enciphered,
 * URL-safe Base64 envelope. Packing enciphers a private copy, deflates it and encodes the result;
 * unpacking runs the same steps backwards. The public envelope functions check their arguments and
 * pass their own name down, so that the shared helpers log under the name of the function that was
 * called. Nothing is kept between calls: a step that fails frees what was allocated so far, and
 * the answer is null or false.
 */
#include "EngZlib.h"

#include <cstring>
#include <zlib.h>

#include "EngBase64.h"
#include "EngDebug.h"
#include "EngEncryption.h"
#include "EngMemory.h"

namespace
{
// The zlib release the stream format was first used with. Any 1.x library
// speaks the same format, so only another major version is refused.
const char k_zlib_reference_version[] = "1.2.5";

// Looks only at the first character of the library's version text, so 1.2.5 and 1.3 both pass. The
// format must take two strings: the version found, then the reference version.
bool ZlibVersionOk(const char* caller, const char* refusal_format)
{
    const char* version = zlibVersion();
    if (!version || version[0] != '1')
    {
        DebugError(caller, refusal_format, EngStrOrNone(version), k_zlib_reference_version);
        return false;
    }
    return true;
}

// Output bytes offered to zlib in each step of the growing inflate.
const EngUInt32 k_inflate_step = 1024;
// Deflate itself packs at most about 1,032 bytes into one, so no genuine
// payload passes this ratio; the absolute cap is what stops a small bomb.
const uint64_t k_inflate_max_ratio = 1032;

// Room for deflating the enveloped bytes: twice their size, and never less
// than what zlib guarantees to need, so short or incompressible payloads fit.
EngUInt32 EnvelopeDeflateRoom(EngUInt32 length)
{
    // Worked out in 64 bits, since twice a 32-bit length may not fit in 32. The bound matters for
    // tiny payloads: twice one byte is 2, less than the header and checksum of a zlib stream take
    // by themselves.
    uint64_t room = (uint64_t)length * 2;
    uint64_t bound = compressBound(length);
    if (bound > room) room = bound;
    // 0 tells the caller that the payload is too large. The limit lies a little below 32 bits so
    // that the caller can still add a byte for the terminator.
    return room > 0xFFFFFFF0u ? 0 : (EngUInt32)room;
}

// Blowfish only touches whole 8-byte blocks; a payload shorter than one block
// travels as it is instead of being refused.
bool EnvelopeBlowfish(const char* key_text, void* data, EngUInt32 length, bool encipher)
{
    // Both directions must keep this same rule. Inflating restores the exact length, so a 5-byte
    // payload that was sent unenciphered is also left alone on the way back.
    if (length < 8) return true;
    return encipher ? EngEncryptionEncryptDataUsingBlowfishEncryption(key_text, data, length)
                    : EngEncryptionDecryptDataUsingBlowfishEncryption(key_text, data, length);
}

// Steps 1 to 4 of the envelope: copy, encipher, deflate. Returns the
// compressed block with a zero byte behind it.
void* EncipherAndDeflate(const char* caller, const char* key_text, const void* data, EngUInt32 length,
                         EngUInt32* result_length)
{
    // A room above 0 also proves that length + 1 below cannot wrap, because twice the length has
    // already passed the 32-bit limit.
    EngUInt32 room = EnvelopeDeflateRoom(length);
    if (room == 0)
    {
        DebugError(caller, "Could not delfate data.");
        return nullptr;
    }
    // Enciphering works in place and the caller's data is const, so it is done on a copy.
    unsigned char* copy = (unsigned char*)EngMalloc(length + 1, caller, 0);
    if (!copy) return nullptr;
    memcpy(copy, data, length);
    copy[length] = 0;
    if (!EnvelopeBlowfish(key_text, copy, length, true))
    {
        DebugError(caller, "Could not encrpyt data.");
        EngFree(copy, 0, caller);
        return nullptr;
    }
    unsigned char* packed = (unsigned char*)EngMalloc(room + 1, caller, 0);
    if (!packed)
    {
        EngFree(copy, 0, caller);
        return nullptr;
    }
    // Goes in as the room available and comes back as the length actually written.
    EngUInt32 packed_length = room;
    bool ok = EngZlibDeflateData(copy, length, packed, &packed_length, 9);
    // The enciphered copy has served its purpose whether or not deflating worked, so it is freed
    // before the result is looked at.
    EngFree(copy, 0, caller);
    if (!ok)
    {
        DebugError(caller, "Could not delfate data.");
        EngFree(packed, 0, caller);
        return nullptr;
    }
    // The block was allocated one byte larger than the room, so this cell exists even when the
    // stream fills all of it.
    packed[packed_length] = 0;
    *result_length = packed_length;
    return packed;
}

// Undoes EncipherAndDeflate in reverse order: inflate first, then decipher in place in the new
// block. A max_length of 0 picks the inflate with the common cap, any other value the one with a
// fixed limit. The caller owns the block returned.
void* InflateAndDecipher(const char* caller, const char* key_text, const void* data, EngUInt32 length,
                         EngUInt32* result_length, EngUInt32 max_length = 0)
{
    EngUInt32 plain_length = 0;
    unsigned char* plain =
        (unsigned char*)(max_length ? EngZlibInflateDataLimited(data, length, max_length, &plain_length)
                                    : EngZlibInflateData(data, length, &plain_length));
    if (!plain)
    {
        DebugError(caller, "Could not inflate data.");
        return nullptr;
    }
    if (!EnvelopeBlowfish(key_text, plain, plain_length, false))
    {
        DebugError(caller, "Could not decrpyt data.");
        EngFree(plain, 0, caller);
        return nullptr;
    }
    // The length is optional and is written only on success; a failure leaves the caller's
    // variable as it was.
    if (result_length) *result_length = plain_length;
    return plain;
}

// Swaps characters in place: one found at position n of from becomes the one at position n of to,
// so both lists must be equally long. With "+/=" and "-._" the text "a+/=" becomes "a-._".
void ReplaceCharacters(char* text, const char* from, const char* to)
{
    if (!text) return;
    // Stopping at the terminator matters beyond the loop itself: strchr also finds the zero that
    // ends from, so asking it about a zero would count as a hit.
    for (char* c = text; *c; c++)
    {
        const char* hit = strchr(from, *c);
        if (hit) *c = to[hit - from];
    }
}

// URL-safe Base64 of the data behind the first prefix_length characters of
// prefix, as a new zero-terminated text.
char* EncodeUrlSafe(const char* caller, const void* data, EngUInt32 length, EngUInt32 prefix_length, const char* prefix)
{
    // The coder belongs to this function and is deleted on each way out once it exists.
    Base64Coder* coder = Base64CoderCreate();
    if (!coder)
    {
        DebugError(caller, "No base64.");
        return nullptr;
    }
    EngUInt32 encoded_length = Base64GetEncodedLength(length);
    if (encoded_length == 0)
    {
        delete coder;
        DebugError(caller, "No encoded data.");
        return nullptr;
    }
    char* text = (char*)EngMalloc(prefix_length + encoded_length + 1, caller, 0);
    if (!text)
    {
        delete coder;
        return nullptr;
    }
    // A length of 0 comes with a null prefix from the plain encoders, so memcpy is skipped then.
    if (prefix_length) memcpy(text, prefix, prefix_length);
    coder->Encode(data, length, text + prefix_length);
    delete coder;
    // The conversion that follows walks to the terminator, so this must be set first.
    text[prefix_length + encoded_length] = 0;
    // Only the part behind the prefix is converted. A prefix such as "d=" keeps its '=', while
    // padding in the encoded part becomes '_'.
    EngZlibConvertBase64ToUrlSafe(text + prefix_length);
    return text;
}
} // namespace

// Works in one call: the whole source is offered together with the whole target, so the stream
// either ends there or has failed. *target_size is read as the room available and changes only on
// success.
bool EngZlibDeflateData(const void* source, EngUInt32 source_length, void* target, EngUInt32* target_size, int level)
{
    if (!ZlibVersionOk(ENG_FN, "incopatible zlib versions (%s vs %s)")) return false;
    // A null source is accepted when its length is 0; the result is then a valid stream that holds
    // nothing.
    if ((!source && source_length) || !target || !target_size)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    z_stream stream;
    // Zeroed allocator fields make zlib use its own default memory functions.
    memset(&stream, 0, sizeof(stream));
    // zlib's own default level is the number -1, so passing it here selects 9 and not zlib's usual
    // middle level.
    int err = deflateInit(&stream, level < 0 ? 9 : level);
    if (err != Z_OK)
    {
        DebugError(ENG_FN, "deflateInit() error %d", err);
        return false;
    }
    stream.next_in = (Bytef*)source;
    stream.avail_in = source_length;
    stream.next_out = (Bytef*)target;
    stream.avail_out = *target_size;
    // Z_FINISH announces that no more input follows. Z_STREAM_END then means everything was
    // written; Z_OK or Z_BUF_ERROR means the target filled up first.
    err = deflate(&stream, Z_FINISH);
    if (err == Z_STREAM_END)
    {
        if (stream.avail_in != 0)
        {
            DebugError(ENG_FN, "deflate() internal error 1");
            deflateEnd(&stream);
            return false;
        }
        // Kept in zlib's own type, which may be wider than 32 bits, until it has been compared
        // with the room.
        uLong produced = stream.total_out;
        err = deflateEnd(&stream);
        if (err != Z_OK)
        {
            DebugError(ENG_FN, "deflateEnd() error: %d", err);
            return false;
        }
        if (produced > *target_size)
        {
            DebugError(ENG_FN, "deflate() internal error 2");
            return false;
        }
        *target_size = (EngUInt32)produced;
        return true;
    }
    // Releases zlib's state on the failing path; err still holds what deflate answered, for the
    // message.
    deflateEnd(&stream);
    if (err == Z_OK || err == Z_BUF_ERROR)
        DebugError(ENG_FN, "out buffer not big enough");
    else
        DebugError(ENG_FN, "deflate() error %d", err);
    return false;
}

// Inflates a stream of unknown final size by offering a little more room at a time until zlib
// reports the end. The stream must end exactly with the last source byte: one cut short and one
// with bytes behind it are both refused. The caller owns the block returned, and result_length may
// be null.
void* EngZlibInflateData(const void* source, EngUInt32 source_length, EngUInt32* result_length)
{
    if (!ZlibVersionOk(ENG_FN, "innormalatible zlib versions (%s vs %s)")) return nullptr;
    if (!source || source_length == 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return nullptr;
    }
    z_stream stream;
    memset(&stream, 0, sizeof(stream));
    stream.next_in = (Bytef*)source;
    stream.avail_in = source_length;
    int err = inflateInit(&stream);
    if (err != Z_OK)
    {
        DebugError(ENG_FN, "inflateInit() error %d", err);
        return nullptr;
    }
    // Before every step the output may not have passed deflate's own ratio
    // to the source, nor the absolute cap.
    uint64_t limit = (uint64_t)source_length * k_inflate_max_ratio;
    // 100 source bytes allow 103,200 bytes of output. From 65,028 source bytes on the ratio would
    // allow more than 64 MiB, and the cap takes over.
    if (limit > ENG_ZLIB_MAX_INFLATED) limit = ENG_ZLIB_MAX_INFLATED;
    unsigned char* block = nullptr;
    uint64_t capacity = 0;
    uint64_t offset = 0;
    for (;;)
    {
        // Tested before a step, not after it. For 10 source bytes the limit is 10,320: at offset
        // 10,240 one more step is allowed, and if the stream has not ended at 11,264 the next pass
        // refuses it.
        if (offset > limit)
        {
            DebugError(ENG_FN, "buffer overrun");
            EngFree(block, 0, ENG_FN);
            inflateEnd(&stream);
            return nullptr;
        }
        // Each step offers 1024 more bytes; the block itself grows by
        // doubling so that large answers are not copied over and over.
        uint64_t needed = offset + k_inflate_step + 1;
        // Keeps the casts to 32 bits below from cutting the size.
        if (needed > 0xFFFFFFF0u)
        {
            DebugError(ENG_FN, "buffer overrun");
            EngFree(block, 0, ENG_FN);
            inflateEnd(&stream);
            return nullptr;
        }
        if (needed > capacity)
        {
            // The first passes need 1025, 2049 and 3073 bytes and get 1025, 2050 and 4100; the
            // fourth needs 4097 and finds room without another reallocation.
            uint64_t grown = capacity * 2 > needed ? capacity * 2 : needed;
            if (grown > 0xFFFFFFF0u) grown = needed;
            unsigned char* bigger = block ? (unsigned char*)EngRealloc(block, (EngUInt32)grown, ENG_FN)
                                          : (unsigned char*)EngMalloc((EngUInt32)grown, ENG_FN, 0);
            if (!bigger)
            {
                EngFree(block, 0, ENG_FN);
                inflateEnd(&stream);
                return nullptr;
            }
            block = bigger;
            capacity = grown;
        }
        // Near the cap a step offers one byte past it: a payload longer than
        // the cap shows itself by that byte.
        uint64_t room = k_inflate_step;
        // The test at the top of the loop keeps offset at or below the cap, so this unsigned
        // subtraction gives at least 1. At an offset of exactly 64 MiB that single byte is all
        // that is offered.
        if ((uint64_t)ENG_ZLIB_MAX_INFLATED + 1 - offset < room) room = (uint64_t)ENG_ZLIB_MAX_INFLATED + 1 - offset;
        // Set anew in each step, because growing may have moved the block.
        stream.next_out = block + offset;
        stream.avail_out = (uInt)room;
        err = inflate(&stream, Z_FINISH);
        // total_out counts from the start of the stream, so it replaces offset instead of being
        // added to it.
        offset = stream.total_out;
        // Out of room: another step. Room left over means the input ran out
        // before the stream ended, which no further room can mend.
        if (err == Z_BUF_ERROR && stream.avail_out == 0) continue;
        break;
    }
    // Catches the probing byte: a stream that ended within it is complete but still one byte too
    // long.
    if (offset > ENG_ZLIB_MAX_INFLATED)
    {
        DebugError(ENG_FN, "buffer overrun");
        EngFree(block, 0, ENG_FN);
        inflateEnd(&stream);
        return nullptr;
    }
    if (err != Z_STREAM_END)
    {
        if (err == Z_OK)
            DebugError(ENG_FN, "out buffer not big enough");
        else
            DebugError(ENG_FN, "inflate() error %d [%s]", err, EngStrOrNone(stream.msg));
        EngFree(block, 0, ENG_FN);
        inflateEnd(&stream);
        return nullptr;
    }
    // The stream is complete but source bytes are left over, so the data is not just one zlib
    // stream.
    if (stream.avail_in != 0)
    {
        DebugError(ENG_FN, "inflate() internal error 1");
        EngFree(block, 0, ENG_FN);
        inflateEnd(&stream);
        return nullptr;
    }
    err = inflateEnd(&stream);
    if (err != Z_OK)
    {
        DebugError(ENG_FN, "inflateEnd() error: %d", err);
        EngFree(block, 0, ENG_FN);
        return nullptr;
    }
    // Each step asked for one byte more than it offered to zlib, which leaves this cell free.
    block[offset] = 0;
    if (result_length) *result_length = (EngUInt32)offset;
    return block;
}

// Inflates with a single call into a block of fixed size, so the memory used depends on max_length
// and not on what the stream claims to hold. Like the growing version it demands a complete stream
// with nothing behind it.
void* EngZlibInflateDataLimited(const void* source, EngUInt32 source_length, EngUInt32 max_length,
                                EngUInt32* result_length)
{
    if (!ZlibVersionOk(ENG_FN, "innormalatible zlib versions (%s vs %s)")) return nullptr;
    // Holding max_length to the common cap also keeps the additions below from wrapping.
    if (!source || source_length == 0 || max_length == 0 || max_length > ENG_ZLIB_MAX_INFLATED)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return nullptr;
    }
    z_stream stream;
    memset(&stream, 0, sizeof(stream));
    stream.next_in = (Bytef*)source;
    stream.avail_in = source_length;
    int err = inflateInit(&stream);
    if (err != Z_OK)
    {
        DebugError(ENG_FN, "inflateInit() error %d", err);
        return nullptr;
    }
    // One byte of room past the limit shows a stream that is too long; the
    // terminator goes behind what is kept.
    unsigned char* block = (unsigned char*)EngMalloc(max_length + 2, ENG_FN, 0);
    if (!block)
    {
        inflateEnd(&stream);
        return nullptr;
    }
    stream.next_out = block;
    // For a max_length of 10 the block has 12 bytes and zlib is offered 11. A 10-byte payload
    // passes and its terminator goes into cell 10; one of 11 bytes fills the room and is refused.
    stream.avail_out = max_length + 1;
    err = inflate(&stream, Z_FINISH);
    // The outcome is noted first, so that zlib's state can be released once for all the cases
    // below.
    EngUInt32 produced = (EngUInt32)stream.total_out;
    bool rest = stream.avail_in != 0;
    inflateEnd(&stream);
    // Tested before err, so that a stream that is too long gets the message naming the limit and
    // not a plain zlib error.
    if (produced > max_length)
    {
        DebugError(ENG_FN, "Inflated data passes %u bytes.", (unsigned)max_length);
        EngFree(block, 0, ENG_FN);
        return nullptr;
    }
    if (err != Z_STREAM_END || rest)
    {
        DebugError(ENG_FN, "inflate() error %d", err);
        EngFree(block, 0, ENG_FN);
        return nullptr;
    }
    block[produced] = 0;
    if (result_length) *result_length = produced;
    return block;
}

// Deflate alone at level 9, into a new block that the caller owns.
void* EngZlibCompressData(const void* data, EngUInt32 length, EngUInt32* result_length)
{
    if (!data || length == 0 || !result_length)
    {
        DebugError(ENG_FN, "No data.");
        return nullptr;
    }
    // The fixed 100 bytes carry small payloads, where twice the size would not hold the stream's
    // own overhead: one byte gets 102 bytes of room.
    uint64_t room64 = (uint64_t)length * 2 + 100;
    if (room64 > 0xFFFFFFF0u)
    {
        DebugError(ENG_FN, "Could not delfate data.");
        return nullptr;
    }
    EngUInt32 room = (EngUInt32)room64;
    unsigned char* packed = (unsigned char*)EngMalloc(room + 1, ENG_FN, 0);
    if (!packed) return nullptr;
    if (!EngZlibDeflateData(data, length, packed, &room, 9))
    {
        DebugError(ENG_FN, "Could not delfate data.");
        EngFree(packed, 0, ENG_FN);
        return nullptr;
    }
    // room now holds the compressed length, as deflating has overwritten it.
    packed[room] = 0;
    *result_length = room;
    return packed;
}

// Counterpart of EngZlibCompressData. The result length is handed through unchecked because
// inflating accepts a null there.
void* EngZlibUncompressData(const void* data, EngUInt32 length, EngUInt32* result_length)
{
    if (!data || length == 0)
    {
        DebugError(ENG_FN, "No data.");
        return nullptr;
    }
    void* plain = EngZlibInflateData(data, length, result_length);
    if (!plain) DebugError(ENG_FN, "Could not inflate data.");
    return plain;
}

void* EngZlibEncryptAndCompressData(const char* key_text, const void* data, EngUInt32 length, EngUInt32* result_length,
                                    char flag)
{
    (void)flag;
    if (!key_text)
    {
        DebugError(ENG_FN, "No cipher");
        return nullptr;
    }
    if (!data || length == 0)
    {
        DebugError(ENG_FN, "No data.");
        return nullptr;
    }
    // The length is required here: the packed block may contain zero bytes, so its end cannot be
    // found from the contents.
    if (!result_length)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return nullptr;
    }
    return EncipherAndDeflate(ENG_FN, key_text, data, length, result_length);
}

// Counterpart of EngZlibEncryptAndCompressData, to be called with the same key text. Here
// result_length may be null.
void* EngZlibUncompressDataAndDecrpytIt(const char* key_text, const void* data, EngUInt32 length,
                                        EngUInt32* result_length)
{
    if (!key_text)
    {
        DebugError(ENG_FN, "No cipher");
        return nullptr;
    }
    if (!data || length == 0)
    {
        DebugError(ENG_FN, "No data.");
        return nullptr;
    }
    return InflateAndDecipher(ENG_FN, key_text, data, length, result_length);
}

// Runs the binary envelope first and then writes it as text behind the prefix. The packed block is
// only a stage in between and is freed whether or not encoding worked.
char* EngZlibEncryptCompressAndEncodeToBase64Data(const char* key_text, const void* data, EngUInt32 length, char flag,
                                                  EngUInt32 prefix_length, const char* prefix)
{
    (void)flag;
    if (!key_text)
    {
        DebugError(ENG_FN, "No cipher");
        return nullptr;
    }
    if (!data || length == 0)
    {
        DebugError(ENG_FN, "No data.");
        return nullptr;
    }
    // Both or neither, and never more prefix characters than the text holds.
    if ((prefix_length != 0) != (prefix != nullptr) || (prefix && strnlen(prefix, prefix_length) < prefix_length))
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return nullptr;
    }
    EngUInt32 packed_length = 0;
    void* packed = EncipherAndDeflate(ENG_FN, key_text, data, length, &packed_length);
    if (!packed) return nullptr;
    char* text = EncodeUrlSafe(ENG_FN, packed, packed_length, prefix_length, prefix);
    EngFree(packed, 0, ENG_FN);
    return text;
}

// Passes 0 as the limit, which InflateAndDecipher takes as the common cap.
void* EngZlibDecodeDataFromBase64UncompressItAndDecrpytIt(const char* key_text, const char* text,
                                                          EngUInt32* result_length)
{
    return EngZlibDecodeDataFromBase64UncompressItAndDecrpytItLimited(key_text, text, 0, result_length);
}

// Opens a text envelope: back to standard Base64, decode, inflate, decipher. max_length limits the
// inflated payload, not the length of the text.
void* EngZlibDecodeDataFromBase64UncompressItAndDecrpytItLimited(const char* key_text, const char* text,
                                                                 EngUInt32 max_length, EngUInt32* result_length)
{
    if (!key_text)
    {
        DebugError(ENG_FN, "No cipher");
        return nullptr;
    }
    if (!text || !text[0])
    {
        DebugError(ENG_FN, "No data.");
        return nullptr;
    }
    // Padding survives in the URL-safe form as '_', so a padded encoding still measures a multiple
    // of 4: 5 bytes become 8 characters.
    size_t text_length = strlen(text);
    // Not Base64 at all: answered with none, as a foreign reply is expected.
    if (text_length % 4 != 0 || text_length > 0xFFFFFFF0u) return nullptr;
    EngUInt32 length = (EngUInt32)text_length;
    // The characters are turned back in place, so this happens on a copy and the caller's text
    // stays as it was.
    char* copy = EngMallocStringFromString(text, 1, ENG_FN);
    if (!copy) return nullptr;
    EngZlibConvertBase64FromUrlSafe(copy);
    unsigned char* packed = (unsigned char*)EngMalloc(Base64GetDecodedLength(length) + 1, ENG_FN, 0);
    if (!packed)
    {
        EngFree(copy, 0, ENG_FN);
        return nullptr;
    }
    EngUInt32 packed_length = 0;
    // The length set by the decoder, and not the size of the buffer, is what counts from here on.
    Base64Decode(copy, length, packed, &packed_length);
    EngFree(copy, 0, ENG_FN);
    if (packed_length == 0)
    {
        DebugError(ENG_FN, "No decoded data.");
        EngFree(packed, 0, ENG_FN);
        return nullptr;
    }
    void* plain = InflateAndDecipher(ENG_FN, key_text, packed, packed_length, result_length, max_length);
    EngFree(packed, 0, ENG_FN);
    return plain;
}

char* EngZlibEncodeDataToBase64(const void* data, EngUInt32 length)
{
    if (!data || length == 0)
    {
        DebugError(ENG_FN, "No data.");
        return nullptr;
    }
    return EncodeUrlSafe(ENG_FN, data, length, 0, nullptr);
}

// Encodes the characters without their terminator. Unlike EngZlibEncodeDataToBase64, it takes an
// empty input as valid and answers it with a new block too, so the caller frees the result in
// either case.
char* EngZlibGetBase64StringForString(const char* text)
{
    if (!text)
    {
        DebugError(ENG_FN, "No string.");
        return nullptr;
    }
    size_t length = strlen(text);
    if (length == 0)
    {
        // The empty text has the empty encoding.
        char* empty = (char*)EngMalloc(1, ENG_FN, 1);
        return empty;
    }
    return EncodeUrlSafe(ENG_FN, text, (EngUInt32)length, 0, nullptr);
}

// Works in place and keeps the length, since one character replaces one; a null text is left
// alone.
void EngZlibConvertBase64ToUrlSafe(char* text)
{
    ReplaceCharacters(text, "+/=", "-._");
}

// Exact inverse of EngZlibConvertBase64ToUrlSafe, because '-', '.' and '_' do not occur in
// standard Base64.
void EngZlibConvertBase64FromUrlSafe(char* text)
{
    ReplaceCharacters(text, "-._", "+/=");
}
