#pragma once
// Fields of a byte record: the stored and sent records keep their byte layout
// whatever the machine, so every multi-byte value goes through these, never
// through a copied struct. Records are little-endian; the lobby's messages
// and game records sent between peers are big-endian (the ...BE forms).
#include <cstring>

#include "EngTypes.h"

inline void EngBytesPutUInt16(EngUInt8* bytes, int offset, EngUInt16 value)
{
    bytes[offset] = (EngUInt8)value;
    bytes[offset + 1] = (EngUInt8)(value >> 8);
}

inline void EngBytesPutUInt32(EngUInt8* bytes, int offset, EngUInt32 value)
{
    for (int i = 0; i < 4; i++)
        bytes[offset + i] = (EngUInt8)(value >> (8 * i));
}

inline void EngBytesPutInt16(EngUInt8* bytes, int offset, EngInt16 value)
{
    EngBytesPutUInt16(bytes, offset, (EngUInt16)value);
}

inline void EngBytesPutInt32(EngUInt8* bytes, int offset, EngInt32 value)
{
    EngBytesPutUInt32(bytes, offset, (EngUInt32)value);
}

inline void EngBytesPutFloat(EngUInt8* bytes, int offset, float value)
{
    EngUInt32 bits;
    memcpy(&bits, &value, 4);
    EngBytesPutUInt32(bytes, offset, bits);
}

inline EngUInt16 EngBytesGetUInt16(const EngUInt8* bytes, int offset)
{
    return (EngUInt16)(bytes[offset] | (bytes[offset + 1] << 8));
}

inline EngUInt32 EngBytesGetUInt32(const EngUInt8* bytes, int offset)
{
    EngUInt32 value = 0;
    for (int i = 0; i < 4; i++)
        value |= (EngUInt32)bytes[offset + i] << (8 * i);
    return value;
}

inline EngInt16 EngBytesGetInt16(const EngUInt8* bytes, int offset)
{
    return (EngInt16)EngBytesGetUInt16(bytes, offset);
}

inline EngInt32 EngBytesGetInt32(const EngUInt8* bytes, int offset)
{
    return (EngInt32)EngBytesGetUInt32(bytes, offset);
}

inline float EngBytesGetFloat(const EngUInt8* bytes, int offset)
{
    const EngUInt32 bits = EngBytesGetUInt32(bytes, offset);
    float value;
    memcpy(&value, &bits, 4);
    return value;
}

inline void EngBytesPutUInt16BE(EngUInt8* bytes, int offset, EngUInt16 value)
{
    bytes[offset] = (EngUInt8)(value >> 8);
    bytes[offset + 1] = (EngUInt8)value;
}

inline void EngBytesPutUInt32BE(EngUInt8* bytes, int offset, EngUInt32 value)
{
    for (int i = 0; i < 4; i++)
        bytes[offset + i] = (EngUInt8)(value >> (8 * (3 - i)));
}

inline void EngBytesPutInt32BE(EngUInt8* bytes, int offset, EngInt32 value)
{
    EngBytesPutUInt32BE(bytes, offset, (EngUInt32)value);
}

inline EngUInt16 EngBytesGetUInt16BE(const EngUInt8* bytes, int offset)
{
    return (EngUInt16)((bytes[offset] << 8) | bytes[offset + 1]);
}

inline EngUInt32 EngBytesGetUInt32BE(const EngUInt8* bytes, int offset)
{
    EngUInt32 value = 0;
    for (int i = 0; i < 4; i++)
        value = (value << 8) | bytes[offset + i];
    return value;
}

inline EngInt32 EngBytesGetInt32BE(const EngUInt8* bytes, int offset)
{
    return (EngInt32)EngBytesGetUInt32BE(bytes, offset);
}
