#include "PlatRandom.h"

#include <cerrno>
#include <sys/random.h>
#include <sys/types.h>

bool PlatRandomBytes(void* buffer, size_t size)
{
    char* out = (char*)buffer;
    size_t done = 0;
    while (done < size)
    {
        // Large requests may come back in parts, and a signal may cut one short.
        ssize_t got = getrandom(out + done, size - done, 0);
        if (got < 0)
        {
            if (errno == EINTR) continue;
            return false;
        }
        done += (size_t)got;
    }
    return true;
}
