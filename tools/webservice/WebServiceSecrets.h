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
