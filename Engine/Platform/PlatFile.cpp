/*
 * Creates uniquely named files and turns the program's paths into the system's. The mapper is one
 * atomic pointer shared by all threads; while it is null, a plain conversion of slashes is used.
 */
#include "PlatFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

FILE* PlatFileCreateUnique(const std::string& base, std::string* path)
{
    static const char k_letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Only a name already taken leads to another try; other failures end the search at once.
    for (int attempt = 0; attempt < 100; attempt++)
    {
        unsigned char random[6];
        if (getrandom(random, sizeof(random), 0) != (ssize_t)sizeof(random)) return nullptr;
        std::string name = base + ".";
        // The divisor is 62, leaving out the string's terminator: a byte of 63 picks index 1, the
        // letter b.
        for (unsigned char byte : random)
            name += k_letters[byte % (sizeof(k_letters) - 1)];
        // O_EXCL refuses any existing name, a symbolic link included, so the
        // file written is always the one made here.
        int descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor < 0)
        {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        FILE* stream = fdopen(descriptor, "wb");
        if (!stream)
        {
            // close and unlink may change errno, so the cause is kept for the caller.
            const int error = errno;
            close(descriptor);
            unlink(name.c_str());
            errno = error;
            return nullptr;
        }
        if (path) *path = name;
        return stream;
    }
    errno = EEXIST;
    return nullptr;
}

namespace
{
std::atomic<PlatPathMapper> g_path_mapper{nullptr};
} // namespace

void PlatSetPathMapper(PlatPathMapper mapper)
{
    g_path_mapper = mapper;
}

bool PlatMakeSystemPath(const char* path, char* out, int size)
{
    if (!out || size <= 0) return false;
    out[0] = 0;
    if (!path) return false;
    if (PlatPathMapper mapper = g_path_mapper) return mapper(path, out, size);
    // A length equal to size is refused as well, since the terminator needs a place.
    if (strlen(path) >= (size_t)size) return false;
    strcpy(out, path);
    for (char* c = out; *c; c++)
        if (*c == '\\') *c = '/';
    return true;
}
