#pragma once
// The engine's fixed-width integer types. Plain char is signed throughout the
// engine (the build passes -fsigned-char and start-up checks it).
#include <atomic>
#include <cstdint>

typedef int8_t EngInt8;
typedef uint8_t EngUInt8;
typedef int16_t EngInt16;
typedef uint16_t EngUInt16;
typedef int32_t EngInt32;
typedef uint32_t EngUInt32;

// Four-character codes: the first letter in the most significant byte.
#define ENG_FOURCC(a, b, c, d)                                                                                         \
    ((EngUInt32)(((EngUInt32)(unsigned char)(a) << 24) | ((EngUInt32)(unsigned char)(b) << 16) |                       \
                 ((EngUInt32)(unsigned char)(c) << 8) | (EngUInt32)(unsigned char)(d)))

// A double that one thread writes and any thread may read at the same time
// (the engine's clock: the main thread advances it, workers' log records read
// it). It reads and assigns as a plain double.
class EngSharedDouble
{
  public:
    EngSharedDouble(double value = 0.0) : m_value(value) {}
    EngSharedDouble(const EngSharedDouble&) = delete;
    operator double() const { return m_value.load(std::memory_order_relaxed); }
    EngSharedDouble& operator=(double value)
    {
        m_value.store(value, std::memory_order_relaxed);
        return *this;
    }
    // For the one writing thread.
    EngSharedDouble& operator+=(double step) { return *this = (double)*this + step; }

  private:
    std::atomic<double> m_value;
};
