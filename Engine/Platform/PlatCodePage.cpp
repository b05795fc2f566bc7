/*
 * Converts text between Windows-1252, UTF-8 and UTF-16, passing through one code point at a time.
 * Each whole-text conversion walks its source, decodes a character and hands the code point to one
 * of the Put functions, which appends units to a Sink. The Sink counts every unit but stores only
 * those that fit, so the same pass both measures and writes. A caller can therefore ask with a
 * null output first, then come back with room for the answer plus one.
 */
#include "PlatCodePage.h"

namespace
{
// Code points of the bytes 0x80 to 0x9F; 0 marks the five bytes that the code
// page leaves unassigned (they keep their own value).
// clang-format off
const EngUInt16 k_cp1252_high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};
// clang-format on

// Collects output units; writes only while the whole result still fits.
template <typename Unit> struct Sink
{
    Unit* out;
    int size;
    // Units asked for so far, stored or not; it runs on past size so that Finish can report the
    // full need.
    int count = 0;

    Sink(Unit* o, int s) : out(o), size(s) {}
    void Put(Unit unit)
    {
        // The last slot is kept for the terminator: a size of 4 stores at most three units.
        if (out && count < size - 1) out[count] = unit;
        count++;
    }
    int Finish()
    {
        // With size 4, "abc" ends at out[3], while "abcd" counts 4 and puts the zero at out[0],
        // which turns the partial text into the empty one.
        if (out && size > 0) out[count < size ? count : 0] = 0;
        return count;
    }
};

// Code points above U+FFFF take two units. U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D
// give 0xD83D and its low ten bits 0x200 give 0xDE00.
void PutUtf16(Sink<char16_t>& sink, EngUInt32 cp)
{
    if (cp >= 0x10000)
    {
        cp -= 0x10000;
        sink.Put((char16_t)(0xD800 + (cp >> 10)));
        sink.Put((char16_t)(0xDC00 + (cp & 0x3FF)));
    }
    else
        sink.Put((char16_t)cp);
}

void PutUtf8(Sink<char>& sink, EngUInt32 cp)
{
    char bytes[4];
    int n = PlatUtf8EncodeOne(cp, bytes);
    for (int i = 0; i < n; i++)
        sink.Put(bytes[i]);
}

// The flag is only ever raised here, so the caller must clear it before the conversion.
void PutAnsi(Sink<char>& sink, EngUInt32 cp, char replacement, bool* used_replacement)
{
    int byte = PlatCodePageCodePointToAnsi(cp);
    if (byte < 0)
    {
        if (used_replacement) *used_replacement = true;
        sink.Put(replacement);
    }
    else
        sink.Put((char)byte);
}

int StrLen(const char* text)
{
    int n = 0;
    while (text[n])
        n++;
    return n;
}

// Walks UTF-16 text as code points; unpaired surrogates become U+FFFD.
template <typename F> void ForEachUtf16(const char16_t* text, int length, F f)
{
    if (length < 0) length = PlatUtf16Length(text);
    for (int i = 0; i < length; i++)
    {
        EngUInt32 u = text[i];
        // The bound on i + 1 keeps the look-ahead inside the text; a high surrogate in last place
        // falls through to the replacement below.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        {
            // Joins the pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
            f(0x10000 + ((u - 0xD800) << 10) + (EngUInt32)(text[i + 1] - 0xDC00));
            i++;
        }
        else if (u >= 0xD800 && u <= 0xDFFF)
            f(PLAT_REPLACEMENT_CHARACTER);
        else
            f(u);
    }
}

template <typename F> void ForEachUtf8(const char* text, int length, F f)
{
    if (length < 0) length = StrLen(text);
    const unsigned char* p = (const unsigned char*)text;
    int i = 0;
    while (i < length)
    {
        EngUInt32 cp;
        // The decoder consumes at least one byte while any remain, so malformed text cannot stall
        // this loop.
        i += PlatUtf8DecodeOne(p + i, length - i, &cp);
        f(cp);
    }
}
} // namespace

EngUInt32 PlatCodePageAnsiToCodePoint(unsigned char byte)
{
    // 0x80 gives U+20AC, while 0x81 meets a zero in the table and falls through to its own value.
    if (byte >= 0x80 && byte <= 0x9F && k_cp1252_high[byte - 0x80]) return k_cp1252_high[byte - 0x80];
    return byte;
}

int PlatCodePageCodePointToAnsi(EngUInt32 code_point)
{
    if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) return (int)code_point;
    for (int i = 0; i < 32; i++)
    {
        // An unassigned slot stands for its own byte value, the inverse of the function above:
        // U+0081 gives 0x81, but U+0080 is found nowhere and gives -1.
        EngUInt32 mapped = k_cp1252_high[i] ? k_cp1252_high[i] : (EngUInt32)(0x80 + i);
        if (mapped == code_point) return 0x80 + i;
    }
    return -1;
}

int PlatUtf8DecodeOne(const unsigned char* text, int length, EngUInt32* code_point)
{
    *code_point = PLAT_REPLACEMENT_CHARACTER;
    if (length <= 0) return 0;
    unsigned char lead = text[0];
    if (lead < 0x80)
    {
        *code_point = lead;
        return 1;
    }
    int need;
    EngUInt32 cp;
    // The allowed range of the second byte excludes overlong forms, surrogates
    // and values above U+10FFFF at the first place they can be seen.
    unsigned char low = 0x80, high = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms; they end in the last
    // branch with stray continuation bytes and leads above F4.
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        need = 1;
        cp = lead & 0x1F;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        need = 2;
        cp = lead & 0x0F;
        // After E0 a second byte below A0 would spell a value under U+0800; after ED one above 9F
        // would spell a surrogate.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        need = 3;
        cp = lead & 0x07;
        // After F0 a second byte below 90 would spell a value under U+10000; after F4 one above 8F
        // would pass U+10FFFF.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    }
    else
        return 1;
    int used = 1;
    for (int k = 0; k < need; k++)
    {
        if (used >= length) return used;
        unsigned char c = text[used];
        // The offending byte is not consumed, so the next call starts on it: E2 41 gives U+FFFD
        // and then the letter A.
        if (c < low || c > high) return used;
        // The narrowed range applies to the second byte alone.
        low = 0x80;
        high = 0xBF;
        // For E2 82 AC, cp goes from 0x02 to 0x82 to 0x20AC.
        cp = (cp << 6) | (c & 0x3F);
        used++;
    }
    *code_point = cp;
    return used;
}

int PlatUtf8EncodeOne(EngUInt32 cp, char* out)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = PLAT_REPLACEMENT_CHARACTER;
    if (cp < 0x80)
    {
        out[0] = (char)cp;
        return 1;
    }
    if (cp < 0x800)
    {
        out[0] = (char)(0xC0 | (cp >> 6));
        out[1] = (char)(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000)
    {
        // U+20AC splits into 2, 2 and 0x2C, written as E2 82 AC.
        out[0] = (char)(0xE0 | (cp >> 12));
        out[1] = (char)(0x80 | ((cp >> 6) & 0x3F));
        out[2] = (char)(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = (char)(0xF0 | (cp >> 18));
    out[1] = (char)(0x80 | ((cp >> 12) & 0x3F));
    out[2] = (char)(0x80 | ((cp >> 6) & 0x3F));
    out[3] = (char)(0x80 | (cp & 0x3F));
    return 4;
}

int PlatUtf16Length(const char16_t* text)
{
    int n = 0;
    while (text[n])
        n++;
    return n;
}

// A null text counts as empty and gives 0. The bytes are read as unsigned, since a negative char
// would miss the table.
int PlatAnsiToUtf16(const char* text, int length, char16_t* out, int out_size)
{
    Sink<char16_t> sink(out, out_size);
    if (text)
    {
        if (length < 0) length = StrLen(text);
        for (int i = 0; i < length; i++)
            PutUtf16(sink, PlatCodePageAnsiToCodePoint((unsigned char)text[i]));
    }
    return sink.Finish();
}

int PlatUtf16ToAnsi(const char16_t* text, int length, char* out, int out_size, char replacement, bool* used_replacement)
{
    Sink<char> sink(out, out_size);
    if (text) ForEachUtf16(text, length, [&](EngUInt32 cp) { PutAnsi(sink, cp, replacement, used_replacement); });
    return sink.Finish();
}

int PlatUtf16ToUtf8(const char16_t* text, int length, char* out, int out_size)
{
    Sink<char> sink(out, out_size);
    if (text) ForEachUtf16(text, length, [&](EngUInt32 cp) { PutUtf8(sink, cp); });
    return sink.Finish();
}

int PlatUtf8ToUtf16(const char* text, int length, char16_t* out, int out_size)
{
    Sink<char16_t> sink(out, out_size);
    if (text) ForEachUtf8(text, length, [&](EngUInt32 cp) { PutUtf16(sink, cp); });
    return sink.Finish();
}

// A Windows-1252 byte becomes at most three UTF-8 bytes, so three times the length plus one is
// always enough room.
int PlatAnsiToUtf8(const char* text, int length, char* out, int out_size)
{
    Sink<char> sink(out, out_size);
    if (text)
    {
        if (length < 0) length = StrLen(text);
        for (int i = 0; i < length; i++)
            PutUtf8(sink, PlatCodePageAnsiToCodePoint((unsigned char)text[i]));
    }
    return sink.Finish();
}

int PlatUtf8ToAnsi(const char* text, int length, char* out, int out_size, char replacement, bool* used_replacement)
{
    Sink<char> sink(out, out_size);
    if (text) ForEachUtf8(text, length, [&](EngUInt32 cp) { PutAnsi(sink, cp, replacement, used_replacement); });
    return sink.Finish();
}
