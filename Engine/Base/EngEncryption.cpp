/*
 * Enciphers and deciphers whole records in memory and in files, with libtomcrypt doing the cipher
 * work. EngEncryptionInit has to succeed first: it fills the process-wide key and sets the flag
 * that the encrypt and decrypt calls test. Writers go through EngEncryptionEncrypt, which puts a
 * random vector in front of the data, and hand the block to an EngFile. Readers take vector and
 * data into a scratch buffer, decipher there and copy or compare the plain bytes only on success.
 * The Blowfish pair stands apart: its key comes with the call and it uses none of the shared
 * state.
 */
#include "EngEncryption.h"

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <sys/stat.h>
#include <tomcrypt.h>

#include "EngDebug.h"
#include "EngFile.h"
#include "EngMemory.h"
#include "PlatRandom.h"

namespace
{
// Written once at start-up, read-only afterwards.
unsigned char g_file_key[ENG_ENCRYPTION_KEY_SIZE];
// Set as the last step of a successful EngEncryptionInit and not cleared again, so no record is
// enciphered before a key is in place.
bool g_file_cipher_setup = false;

// The vector only has to be new for every record; the system's entropy source
// makes it unpredictable as well.
bool FillInitialisationVector(unsigned char* iv)
{
    // A failure has to reach the caller: two records under the same key and vector would share one
    // key stream.
    return PlatRandomBytes(iv, ENG_ENCRYPTION_IV_SIZE);
}

// Counter mode over the whole block as one little-endian number, starting at
// the vector; the same call enciphers and deciphers.
bool CounterModeXor(const char* caller, const unsigned char* iv, const unsigned char* in, unsigned char* out,
                    EngUInt32 n, bool deciphering)
{
    symmetric_CTR ctr;
    // find_cipher searches the library's table by name, so register_cipher in EngEncryptionInit
    // must have run; otherwise ctr_start reports an invalid cipher. The zero asks for the default
    // number of rounds.
    int err =
        ctr_start(find_cipher("aes"), iv, g_file_key, ENG_ENCRYPTION_KEY_SIZE, 0, CTR_COUNTER_LITTLE_ENDIAN, &ctr);
    if (err != CRYPT_OK)
    {
        DebugError(caller, "ctr_start error: %s", error_to_string(err));
        return false;
    }
    if (deciphering)
    {
        // Sets the counter to the record's own vector, the value the writer started from. Any
        // other start would give a different key stream and so wrong bytes, without an error.
        err = ctr_setiv(iv, ENG_ENCRYPTION_IV_SIZE, &ctr);
        if (err != CRYPT_OK)
        {
            DebugError(caller, "ctr_setiv error: %s", error_to_string(err));
            ctr_done(&ctr);
            return false;
        }
        err = ctr_decrypt(in, out, n, &ctr);
        if (err != CRYPT_OK)
        {
            DebugError(caller, "ctr_decrypt error: %s", error_to_string(err));
            ctr_done(&ctr);
            return false;
        }
    }
    else
    {
        // The data is XORed with enciphered counter values, so it needs no padding: 20 bytes use
        // one whole block of key stream and 4 bytes of the next.
        err = ctr_encrypt(in, out, n, &ctr);
        if (err != CRYPT_OK)
        {
            DebugError(caller, "ctr_encrypt error: %s", error_to_string(err));
            ctr_done(&ctr);
            return false;
        }
    }
    // A failure here fails the call although out is already filled, so callers go by the result
    // and not by the buffer.
    err = ctr_done(&ctr);
    if (err != CRYPT_OK)
    {
        DebugError(caller, "ctr_done error: %s", error_to_string(err));
        return false;
    }
    return true;
}

// Blowfish's defined key sizes are 8 to 56 characters here (at least 8 by
// the system's rule, at most 448 bits by the algorithm's).
bool BlowfishCheck(const char* caller, const char* key_text, const void* data, EngUInt32 n)
{
    if (!data || n < 8)
    {
        DebugError(caller, "Invalid data (must be at least 8 bytes long).");
        return false;
    }
    // A missing key text counts as length 0 and falls to the same range check as a short one.
    size_t key_length = key_text ? strlen(key_text) : 0;
    if (key_length < 8 || key_length > 56)
    {
        DebugError(caller, "Invalid key.");
        return false;
    }
    return true;
}

// Body of both public Blowfish calls, which differ only in the encipher flag. Blocks are not
// chained: equal blocks give equal results wherever they stand.
bool BlowfishRun(const char* caller, const char* key_text, void* data, EngUInt32 n, bool encipher)
{
    if (!BlowfishCheck(caller, key_text, data, n)) return false;
    symmetric_key schedule;
    // The key is the text's characters without the closing zero.
    int err = blowfish_setup((const unsigned char*)key_text, (int)strlen(key_text), 0, &schedule);
    if (err != CRYPT_OK)
    {
        DebugError(caller, "Invalid key.");
        return false;
    }
    // The library reads and writes each block's two words big-endian, as the
    // wire format wants.
    unsigned char* bytes = (unsigned char*)data;
    // With n = 20 the offsets are 0 and 8; bytes 16 to 19 are not touched.
    for (EngUInt32 offset = 0; offset + 8 <= n; offset += 8)
    {
        unsigned char block[8];
        if (encipher)
            blowfish_ecb_encrypt(bytes + offset, block, &schedule);
        else
            blowfish_ecb_decrypt(bytes + offset, block, &schedule);
        memcpy(bytes + offset, block, 8);
    }
    blowfish_done(&schedule);
    // The expanded key would otherwise stay on the stack after the return.
    zeromem(&schedule, sizeof(schedule));
    return true;
}
} // namespace

// Key and flag have no lock, so this must be finished before another thread uses the file cipher.
// A text of more than 16 characters is refused, not cut.
bool EngEncryptionInit(const char* key_text)
{
    size_t length = key_text ? strlen(key_text) : 0;
    if (length < 1 || length > ENG_ENCRYPTION_KEY_SIZE)
    {
        DebugError(ENG_FN, "Invalid password");
        return false;
    }
    // Clearing first gives a short key its padding: 5 characters fill bytes 0 to 4 and leave 5 to
    // 15 zero. The closing zero is not copied, so 16 characters fit exactly.
    memset(g_file_key, 0, sizeof(g_file_key));
    memcpy(g_file_key, key_text, length);
    // A cipher registered before gives its existing slot, so a second call works and replaces the
    // key; records written under the former key then no longer decipher.
    if (register_cipher(&aes_desc) == -1)
    {
        DebugError(ENG_FN, "Error registering cipher.");
        return false;
    }
    g_file_cipher_setup = true;
    return true;
}

void* EngEncryptionEncrypt(const void* data, EngUInt32 n)
{
    if (!g_file_cipher_setup)
    {
        DebugError(ENG_FN, "Encryption not setup");
        return nullptr;
    }
    // Keeps n + 16 from wrapping in 32 bits: 0xFFFFFFEF is the largest n accepted, and 0xFFFFFFF0
    // would give an allocation of 0 bytes.
    if (!data || n == 0 || n > 0xFFFFFFFFu - ENG_ENCRYPTION_IV_SIZE)
    {
        DebugError(ENG_FN, "Invalid data");
        return nullptr;
    }
    unsigned char* block = (unsigned char*)EngMalloc(n + ENG_ENCRYPTION_IV_SIZE, ENG_FN, 0);
    if (!block) return nullptr;
    if (!FillInitialisationVector(block))
    {
        DebugError(ENG_FN, "No random data for the vector");
        EngFree(block, 0, ENG_FN);
        return nullptr;
    }
    // The vector at the block's start is also the counter's start, so a reader finds what it needs
    // in the record itself.
    if (!CounterModeXor(ENG_FN, block, (const unsigned char*)data, block + ENG_ENCRYPTION_IV_SIZE, n, false))
    {
        EngFree(block, 0, ENG_FN);
        return nullptr;
    }
    return block;
}

// n counts the plain bytes, not the block. True says that the cipher ran, not that the content
// makes sense: another key gives other bytes and no error.
bool EngEncryptionDecrypt(void* block, EngUInt32 n)
{
    if (!g_file_cipher_setup)
    {
        DebugError(ENG_FN, "Encryption not setup");
        return false;
    }
    if (!block || n == 0 || n > 0xFFFFFFFFu - ENG_ENCRYPTION_IV_SIZE)
    {
        DebugError(ENG_FN, "Invalid data");
        return false;
    }
    unsigned char* bytes = (unsigned char*)block;
    unsigned char iv[ENG_ENCRYPTION_IV_SIZE];
    memcpy(iv, bytes, sizeof(iv));
    // Deciphered where it lies, then moved to the block's start, so the
    // library never sees overlapping buffers.
    if (!CounterModeXor(ENG_FN, iv, bytes + ENG_ENCRYPTION_IV_SIZE, bytes + ENG_ENCRYPTION_IV_SIZE, n, true))
        return false;
    // The two ranges overlap when n is above 16, hence memmove. Moving down frees 16 bytes at the
    // end, so the zero at index n still lies inside the block.
    memmove(bytes, bytes + ENG_ENCRYPTION_IV_SIZE, n);
    bytes[n] = 0;
    return true;
}

// The record goes out at the file's current position, so repeated calls lay records one after the
// other, the layout EngEncryptionFileHolds compares.
bool EngEncryptionEncryptAndWriteToOpenFile(EngFile* file, const void* data, EngUInt32 n)
{
    if (!file || !file->IsOpen())
    {
        DebugError(ENG_FN, "File is not open");
        return false;
    }
    void* block = EngEncryptionEncrypt(data, n);
    if (!block) return false;
    bool written = file->Write(block, n + ENG_ENCRYPTION_IV_SIZE);
    EngFree(block, 0, ENG_FN);
    return written;
}

bool EngEncryptionEncryptAndWriteToFile(const char* path, const void* data, EngUInt32 n)
{
    if (!path || !path[0])
    {
        DebugError(ENG_FN, "No filename specified");
        return false;
    }
    void* block = EngEncryptionEncrypt(data, n);
    if (!block) return false;
    // The chain below stops at the first failure. Without a completed FinishReplacing the
    // temporary is removed, at the latest by this object's destructor, and an old file at path
    // stays.
    EngFile file;
    bool written =
        file.CreateForReplacing(path, 0) && file.Write(block, n + ENG_ENCRYPTION_IV_SIZE) && file.FinishReplacing();
    EngFree(block, 0, ENG_FN);
    return written;
}

bool EngEncryptionIsOpenFileSizeOk(EngFile* file, EngUInt32 n)
{
    if (!file || !file->IsOpen()) return false;
    // Added in 64 bits, so a large n cannot wrap to a small size and match. The 0 that GetSize
    // gives on failure never matches either.
    return (uint64_t)file->GetSize() == (uint64_t)n + ENG_ENCRYPTION_IV_SIZE;
}

bool EngEncryptionIsFileSizeOk(const char* path, EngUInt32 n)
{
    EngFile file;
    if (!file.TryOpenForReading(path, 0)) return false;
    return EngEncryptionIsOpenFileSizeOk(&file, n);
}

namespace
{
// Reads n + 16 bytes at the file's position, deciphers them and hands out
// the n plain bytes; the target is untouched on any failure.
bool ReadAndDecipher(const char* caller, EngFile* file, void* target, EngUInt32 n)
{
    // One less than the limit in EngEncryptionDecrypt, because this buffer takes n + 17 bytes.
    if (!target || n == 0 || n > 0xFFFFFFFFu - ENG_ENCRYPTION_IV_SIZE - 1)
    {
        DebugErrorCode(caller, ENG_RESULT_BAPA);
        return false;
    }
    unsigned char* buffer = (unsigned char*)EngMalloc(n + ENG_ENCRYPTION_IV_SIZE + 1, caller, 0);
    if (!buffer) return false;
    bool ok = file->Read(buffer, n + ENG_ENCRYPTION_IV_SIZE, 1) && EngEncryptionDecrypt(buffer, n);
    if (ok) memcpy(target, buffer, n);
    // Wipes the plain record before the memory goes back to the allocator, on failure too.
    EngZeroMemory(buffer, n + ENG_ENCRYPTION_IV_SIZE + 1);
    EngFree(buffer, 0, caller);
    return ok;
}
} // namespace

bool EngEncryptionReadFromOpenFileAndDecrypt(EngFile* file, void* target, EngUInt32 n)
{
    if (!file || !file->IsOpen())
    {
        DebugError(ENG_FN, "File is not open");
        return false;
    }
    return ReadAndDecipher(ENG_FN, file, target, n);
}

// Compares plain bytes, since the enciphered ones differ with each write through the new vector.
bool EngEncryptionFileHolds(const char* path, int count, const void* const* records, const EngUInt32* sizes)
{
    if (!path || !path[0] || count < 1 || !records || !sizes) return false;
    EngFile file;
    if (!file.TryOpenForReading(path, 0)) return false;
    uint64_t total = 0;
    for (int i = 0; i < count; i++)
        total += (uint64_t)sizes[i] + ENG_ENCRYPTION_IV_SIZE;
    // Records of 100 and 50 bytes need 116 + 66 = 182 bytes. Asking for the exact sum also rules
    // out bytes after the last record.
    if ((uint64_t)file.GetSize() != total) return false;
    bool same = true;
    for (int i = 0; i < count && same; i++)
    {
        const EngUInt32 n = sizes[i];
        if (!records[i] || n == 0 || n > 0xFFFFFFFFu - ENG_ENCRYPTION_IV_SIZE - 1) return false;
        unsigned char* buffer = (unsigned char*)EngMalloc(n + ENG_ENCRYPTION_IV_SIZE + 1, ENG_FN, 0);
        if (!buffer) return false;
        // The read moves the file on by one record each pass, so the order of the records counts;
        // the first difference ends the loop.
        same = file.Read(buffer, n + ENG_ENCRYPTION_IV_SIZE, 0) && EngEncryptionDecrypt(buffer, n) &&
               memcmp(buffer, records[i], n) == 0;
        EngZeroMemory(buffer, n + ENG_ENCRYPTION_IV_SIZE + 1);
        EngFree(buffer, 0, ENG_FN);
    }
    return same;
}

bool EngEncryptionReadFromFileAndDecrypt(const char* path, void* target, EngUInt32 n)
{
    if (!path || !path[0])
    {
        DebugError(ENG_FN, "No filename specified");
        return false;
    }
    // The size decides before the file is opened: a file of any other size
    // is not read at all.
    char system_path[1024];
    struct stat status;
    // A missing file, a folder and a wrong size share this one message.
    if (!EngFileMakeSystemPath(path, system_path, sizeof(system_path)) || stat(system_path, &status) != 0 ||
        !S_ISREG(status.st_mode) || (uint64_t)status.st_size != (uint64_t)n + ENG_ENCRYPTION_IV_SIZE)
    {
        DebugError("EERFD", "Bad size in file <%s>", path);
        return false;
    }
    EngFile file;
    if (!file.OpenForReading(path, 0, 1)) return false;
    return ReadAndDecipher(ENG_FN, &file, target, n);
}

bool EngEncryptionEncryptDataUsingBlowfishEncryption(const char* key_text, void* data, EngUInt32 n)
{
    return BlowfishRun(ENG_FN, key_text, data, n, true);
}

bool EngEncryptionDecryptDataUsingBlowfishEncryption(const char* key_text, void* data, EngUInt32 n)
{
    return BlowfishRun(ENG_FN, key_text, data, n, false);
}
