#pragma once
// The system's entropy source, for keys, vectors, identifiers and seeds.
#include <cstddef>

// Fills buffer with size unpredictable bytes; false when the system cannot give them.
bool PlatRandomBytes(void* buffer, size_t size);
