#pragma once
// What the service keeps in place of a secret: a random salt and the secret
// stretched with PBKDF2 over SHA-256, both written as lower-case hex.
#include <cstddef>
#include <string>

std::string WebServiceHex(const std::string& bytes);
// From the system's random device: salts and mailed tokens.
std::string WebServiceRandomBytes(size_t count);
// The 32-byte key as hex; empty when the hash cannot be made.
std::string WebServiceStretch(const std::string& secret, const std::string& salt, int iterations);
// Whether each stretch is logged on the standard error stream, where it runs
// (the service's --verbose): its slowest work, seen whatever path led to it.
void WebServiceLogStretches(bool on);

// Stretching is kept to some of the service's threads, so that forms that
// stretch nothing never wait behind those that do. A form that comes to a
// stretch on another thread is stopped there by this exception, having done
// nothing but read, and is run again from its start on a thread that may.
struct WebServiceStretchElsewhere
{
};
// Whether this thread may stretch (every thread may, unless told otherwise).
void WebServiceMayStretch(bool allowed);
// Throws WebServiceStretchElsewhere on a thread that may not stretch: a form
// calls it before anything it does for a stretch to come.
void WebServiceBeforeStretch();
