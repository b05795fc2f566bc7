/*
 * Reads and writes text files in Windows-1252, UTF-8 or UTF-16, giving callers narrow text
 * whatever the file holds. TextFile::Open opens the file, then picks one reader by the byte order
 * mark or one writer by the requested encoding, and later calls go through that object. Readers
 * take blocks from the file, cut them into lines and convert through wide text; writers convert
 * the other way and collect bytes until a block is full. Lines and conversion buffers are growable
 * blocks with a hidden header, reused from call to call. Close must run for waiting bytes to be
 * stored and for a rewritten file to replace the old one.
 */
#include "TextFile.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "EngDebug.h"
#include "EngFile.h"
#include "EngMemory.h"
#include "PlatCodePage.h"

namespace
{
// Sits directly in front of the bytes that callers see. Capacity and length count only the
// caller's bytes, without these 12.
struct GrowableHeader
{
    char tag[4];
    EngUInt32 capacity;
    EngUInt32 length;
};
static_assert(sizeof(GrowableHeader) == 12, "growable buffer header is three 32-bit fields");

// Steps back from the caller's pointer to the header. It holds only for pointers that
// GrowableBufferResize returned; for any other memory it would read foreign bytes as a capacity.
GrowableHeader* HeaderOf(void* data)
{
    return (GrowableHeader*)((char*)data - sizeof(GrowableHeader));
}

// Grows a typed growable buffer to hold count units; false when memory ran out
// (the old buffer stays in place).
template <typename T> bool Grow(T** buffer, size_t count)
{
    // The product below would wrap for a huge count and yield a block that is too small. For
    // char16_t, 257 units ask for 514 bytes.
    if (count > SIZE_MAX / sizeof(T)) return false;
    void* grown = GrowableBufferResize(*buffer, count * sizeof(T));
    if (!grown) return false;
    *buffer = (T*)grown;
    return true;
}

// Reports an error number the way every record of this module reads.
void LogSystemError(const char* caller, const char* what, int code, const char* file_name)
{
    // The text is a heap copy that this function owns, so it is freed once the record is written.
    char* text = GetSystemErrorText((EngUInt32)code);
    DebugError(caller, "%s (%lu %s %s)", what, (unsigned long)code, EngStrOrNone(file_name), text);
    EngFree(text, 0, caller);
}

// The replacement byte for characters that the code page lacks.
char ReplacementByte(const char* replacement)
{
    // Only the first byte of the replacement text counts; null or empty text gives a question
    // mark.
    return (replacement && replacement[0]) ? replacement[0] : '?';
}
} // namespace

// ---------------------------------------------------------------------------
// Growable buffers and conversions

void* GrowableBufferResize(void* buffer, size_t bytes_needed)
{
    // A request for nothing still gets a real block, so a null result can only mean failure. The
    // capacity is rounded up to whole 1024s: 1 byte gives capacity 1024 in a block of 1036.
    if (bytes_needed < 1) bytes_needed = 1;
    // The header states sizes in 32 bits, and the block adds the header to them.
    if (bytes_needed > 0xFFFFFFFFu - 1023u - sizeof(GrowableHeader)) return nullptr;
    EngUInt32 capacity = ((EngUInt32)bytes_needed + 1023u) / 1024u * 1024u;
    if (buffer)
    {
        GrowableHeader* header = HeaderOf(buffer);
        // A block that is large enough is kept and never shrinks, which lets one buffer serve many
        // lines without new allocations.
        if (header->capacity >= (EngUInt32)bytes_needed)
        {
            header->length = (EngUInt32)bytes_needed;
            return buffer;
        }
        // Growing by at least half again keeps a long line from being copied
        // once per block read.
        EngUInt32 stretched = header->capacity + header->capacity / 2;
        // With capacity 4096 and 4097 bytes needed, plain rounding gives 5120, but half again
        // gives 6144, so 6144 is taken. With 1024 and 1025 needed, rounding gives 2048, more than
        // 1536, and stands. Near the 32-bit limit the plain rounded size is used.
        if (stretched > capacity && stretched <= 0xFFFFFFFFu - 1023u - sizeof(GrowableHeader))
            capacity = (stretched + 1023u) / 1024u * 1024u;
        header = (GrowableHeader*)EngRealloc(header, capacity + (EngUInt32)sizeof(GrowableHeader), ENG_FN);
        if (!header) return nullptr;
        memcpy(header->tag, "BDSG", 4);
        header->capacity = capacity;
        header->length = (EngUInt32)bytes_needed;
        // The caller gets the address just behind the header, 12 bytes into the block. It must
        // therefore be released with GrowableBufferFree, not with EngFree.
        return header + 1;
    }
    GrowableHeader* header = (GrowableHeader*)EngMalloc(capacity + (EngUInt32)sizeof(GrowableHeader), ENG_FN, 0);
    if (!header) return nullptr;
    memcpy(header->tag, "BDSG", 4);
    header->capacity = capacity;
    header->length = (EngUInt32)bytes_needed;
    return header + 1;
}

// Accepts null, so buffers that were never grown can be released without a check.
void GrowableBufferFree(void* buffer)
{
    if (buffer) EngFree(HeaderOf(buffer), 0, ENG_FN);
}

// Widens count bytes, or the text up to its zero byte when count is negative, into the growable
// buffer. The target must be null or an earlier growable buffer. Answers the number of units, or
// -1 when the text is too long or memory ran out.
int NarrowToWide(const char* text, int count, char16_t** buffer, EngUInt32)
{
    if (!text) text = "";
    if (count < 0)
    {
        size_t length = strlen(text);
        // One more unit is needed for the terminator, and count + 1 must still fit an int.
        if (length >= INT_MAX) return -1;
        count = (int)length;
    }
    // Windows-1252 gives one unit per byte.
    if (count >= INT_MAX || !Grow(buffer, (size_t)count + 1)) return -1;
    return PlatAnsiToUtf16(text, count, *buffer, count + 1);
}

// The counterpart of NarrowToWide with the same rules for count and buffer. Characters that the
// code page lacks become the replacement byte, and used_replacement is handed on for reporting
// that. For 10 units, 21 bytes are reserved: two for each unit and one for the terminator.
int WideToNarrow(const char16_t* text, int count, char** buffer, EngUInt32, const char* replacement,
                 bool* used_replacement)
{
    static const char16_t empty[1] = {0};
    if (!text) text = empty;
    if (count < 0) count = PlatUtf16Length(text);
    // Room for the worst case, two bytes a unit, must still be countable.
    if (count > (INT_MAX - 1) / 2 || !Grow(buffer, (size_t)count * 2 + 1)) return -1;
    return PlatUtf16ToAnsi(text, count, *buffer, count * 2 + 1, ReplacementByte(replacement), used_replacement);
}

// Null is copied as empty text. The copy belongs to the caller and is released with EngFree.
char* DuplicateString(const char* text)
{
    return EngMallocStringFromString(text ? text : "", 0, ENG_FN);
}

char* GetSystemErrorText(EngUInt32 code)
{
    char text[256];
    // This form of strerror_r returns the message pointer, which may be a fixed string instead of
    // the local array, so the returned pointer is used and not text. It is copied because the
    // array ends with this function.
    const char* message = strerror_r((int)code, text, sizeof(text));
    return DuplicateString(message);
}

// Reads straight from the file, without a reader's buffer. Open uses it to look for a byte order
// mark before any reader exists; once a reader has buffered a block, the file position is already
// past the bytes it has handed out.
int read_1_byte(const char* file_name, EngFile* file)
{
    unsigned char byte;
    // A read that yields nothing does not say whether the file ended or failed. Clearing errno
    // first makes a nonzero value afterwards mean a failure of this read.
    errno = 0;
    if (file->FRead(&byte, 1) == 1) return byte;
    if (errno != 0)
    {
        LogSystemError(ENG_FN, "FileReadError", errno, file_name);
        return TEXTFILE_ERROR;
    }
    return TEXTFILE_EOF;
}

// ---------------------------------------------------------------------------
// Readers

TextFileReader::TextFileReader(const char* name, EngFile* f, int size) : file_name(name), file(f)
{
    // Zero selects the default size. A negative size creates no buffer at all, and FillBuffer then
    // reports the end at once.
    buffer_size = size == 0 ? TEXTFILE_DEFAULT_BUFFER_SIZE : size;
    if (buffer_size > 0) buffer = (unsigned char*)EngMalloc((EngUInt32)buffer_size, ENG_FN, 0);
}

// Frees only the buffer; the file object belongs to TextFile.
TextFileReader::~TextFileReader()
{
    if (buffer) EngFree(buffer, 0, ENG_FN);
}

// The base class serves as the reader for an empty file, so it has no text to give.
int TextFileReader::ReadChar()
{
    return TEXTFILE_EOF;
}

int TextFileReader::ReadLine(char** line, EngUInt32, const char*, bool*)
{
    // The reader of an empty file still hands back a valid, empty line.
    if (Grow(line, 1)) (*line)[0] = 0;
    return TEXTFILE_EOF;
}

// Makes sure at least one unread byte stands at position. It reads a new block only when the old
// one is used up, so bytes still waiting are never overwritten.
int TextFileReader::FillBuffer()
{
    if (position < filled) return TEXTFILE_OK;
    if (end_of_file || !buffer) return TEXTFILE_EOF;
    errno = 0;
    EngUInt32 got = file->FRead(buffer, (EngUInt32)buffer_size);
    if (got == 0)
    {
        if (errno != 0)
        {
            LogSystemError(ENG_FN, "FileReadError", errno, file_name);
            return TEXTFILE_ERROR;
        }
        // The end is remembered, so later calls do not touch the file again.
        end_of_file = 1;
        return TEXTFILE_EOF;
    }
    consumed += got;
    // Checked before filled and position change, so nothing from the block that passes the limit
    // is handed out.
    if (consumed > TEXTFILE_MAX_FILE_BYTES)
    {
        DebugError(ENG_FN, "File larger than %u bytes <%s>", TEXTFILE_MAX_FILE_BYTES, EngStrOrNone(file_name));
        return TEXTFILE_ERROR;
    }
    filled = (EngInt32)got;
    position = 0;
    return TEXTFILE_OK;
}

// Stops a file with no line breaks from growing the line buffer without bound.
bool TextFileReader::LineFits(size_t bytes)
{
    if (bytes <= TEXTFILE_MAX_LINE_BYTES) return true;
    DebugError(ENG_FN, "Line longer than %u bytes <%s>", TEXTFILE_MAX_LINE_BYTES, EngStrOrNone(file_name));
    return false;
}

// Collects bytes up to the next line feed, across as many blocks as needed. For "ab\r\ncd" the
// first call takes 3 bytes, moves position by 4 and cuts the return to leave "ab"; the second
// gives "cd" at the end of the file.
int TextFileReader::ReadByteLine(char** line, size_t* length)
{
    size_t len = 0;
    bool took = false;
    if (!Grow(line, 1)) return TEXTFILE_ERROR;
    (*line)[0] = 0;
    for (;;)
    {
        int fill = FillBuffer();
        if (fill == TEXTFILE_ERROR) return TEXTFILE_ERROR;
        if (fill == TEXTFILE_EOF) break;
        unsigned char* start = buffer + position;
        size_t available = (size_t)(filled - position);
        // Searching by count and not by terminator lets zero bytes pass as part of the line.
        unsigned char* feed = (unsigned char*)memchr(start, '\n', available);
        size_t take = feed ? (size_t)(feed - start) : available;
        if (!LineFits(len + take) || !Grow(line, len + take + 1)) return TEXTFILE_ERROR;
        memcpy(*line + len, start, take);
        len += take;
        // Set even when no byte was taken, because a lone line feed is an empty line and not the
        // end. A file holding "a\n" gives "a" and then the end, with no extra empty line.
        took = true;
        position += (EngInt32)take + (feed ? 1 : 0);
        if (feed) break;
    }
    // A carriage return goes only where it ends the line. It is judged on the
    // whole line, so a block boundary inside a line cannot take one away.
    if (len > 0 && (*line)[len - 1] == '\r') len--;
    (*line)[len] = 0;
    *length = len;
    return took ? TEXTFILE_OK : TEXTFILE_EOF;
}

// Works like ReadByteLine but compares whole units. A byte search would break lines wrongly:
// U+010A contains the byte 0x0A without being a line feed. The limit is still counted in bytes,
// two for each unit.
int TextFileReader::ReadUnitLine(char16_t** line, size_t* length, bool big_endian)
{
    size_t len = 0;
    bool took = false;
    if (!Grow(line, 1)) return TEXTFILE_ERROR;
    for (;;)
    {
        int unit;
        // Whole units inside the block are taken directly; only a unit split
        // across two blocks goes through the byte-wise reader.
        if (filled - position >= 2)
        {
            const unsigned char* pair = buffer + position;
            // The bytes 0x41 0x00 give 0x0041 in little-endian order and 0x4100 in big-endian
            // order.
            unit = big_endian ? (pair[0] << 8) | pair[1] : (pair[1] << 8) | pair[0];
            position += 2;
        }
        else
            unit = NextUnit(big_endian);
        if (unit == TEXTFILE_ERROR) return TEXTFILE_ERROR;
        if (unit == TEXTFILE_EOF) break;
        took = true;
        if (unit == 0x000A) break;
        if (!LineFits((len + 1) * 2)) return TEXTFILE_ERROR;
        // Grows once every 256 units. At length 0 it makes room for 257, so 256 units and the
        // terminator fit; at length 256 it asks for 513.
        if ((len & 255) == 0 && !Grow(line, len + 257)) return TEXTFILE_ERROR;
        (*line)[len++] = (char16_t)unit;
    }
    // Checked only after the line is complete, so one return before the line feed goes and others
    // inside the line stay.
    if (len > 0 && (*line)[len - 1] == 0x000D) len--;
    (*line)[len] = 0;
    *length = len;
    return took ? TEXTFILE_OK : TEXTFILE_EOF;
}

int TextFileReader::NextByte()
{
    int fill = FillBuffer();
    if (fill != TEXTFILE_OK) return fill;
    // Bytes are unsigned, 0 to 255, so they cannot be mistaken for the negative end and error
    // codes.
    return buffer[position++];
}

// Goes through NextByte for each half, so a new block may be loaded between the two.
int TextFileReader::NextUnit(bool big_endian)
{
    int first = NextByte();
    if (first < 0) return first;
    int second = NextByte();
    // A single byte left at the end of a file of odd length is no unit.
    if (second < 0) return second;
    return big_endian ? (first << 8) | second : (second << 8) | first;
}

// Drops every return, also one without a line feed, so "a\r\nb" arrives as a, line feed, b. End
// and error codes differ from a return and pass straight through.
int TextFileReader::NextByteSkippingReturns()
{
    for (;;)
    {
        int byte = NextByte();
        if (byte != '\r') return byte;
    }
}

int TextFileReader::NextUnitSkippingReturns(bool big_endian)
{
    for (;;)
    {
        int unit = NextUnit(big_endian);
        if (unit != 0x000D) return unit;
    }
}

int ANSI_TextFileReader::ReadChar()
{
    return NextByteSkippingReturns();
}

int ANSI_TextFileReader::ReadLine(char** line, EngUInt32, const char*, bool*)
{
    size_t length;
    return ReadByteLine(line, &length);
}

namespace
{
// Finishes a line for the UTF-16 and UTF-8 readers. At the end of the file the caller still gets
// valid empty text; wide is not touched unless result is TEXTFILE_OK, so it may be null otherwise.
int UnitLineToNarrow(int result, char16_t* wide, size_t length, char** line, EngUInt32 code_page,
                     const char* replacement, bool* used_replacement)
{
    if (result != TEXTFILE_OK)
    {
        if (result == TEXTFILE_EOF && Grow(line, 1)) (*line)[0] = 0;
        return result;
    }
    // Lines are held to TEXTFILE_MAX_LINE_BYTES, far inside an int.
    if (WideToNarrow(wide, (int)length, line, code_page, replacement, used_replacement) < 0) return TEXTFILE_ERROR;
    return TEXTFILE_OK;
}
} // namespace

UTF16LE_TextFileReader::~UTF16LE_TextFileReader()
{
    GrowableBufferFree(wide_line);
}

// Gives the UTF-16 unit itself, without conversion to the code page; only ReadLine converts.
int UTF16LE_TextFileReader::ReadChar()
{
    return NextUnitSkippingReturns(false);
}

int UTF16LE_TextFileReader::ReadLine(char** line, EngUInt32 code_page, const char* replacement, bool* used)
{
    size_t length = 0;
    int result = ReadUnitLine(&wide_line, &length, false);
    return UnitLineToNarrow(result, wide_line, length, line, code_page, replacement, used);
}

UTF16BE_TextFileReader::~UTF16BE_TextFileReader()
{
    GrowableBufferFree(wide_line);
}

int UTF16BE_TextFileReader::ReadChar()
{
    return NextUnitSkippingReturns(true);
}

int UTF16BE_TextFileReader::ReadLine(char** line, EngUInt32 code_page, const char* replacement, bool* used)
{
    size_t length = 0;
    int result = ReadUnitLine(&wide_line, &length, true);
    return UnitLineToNarrow(result, wide_line, length, line, code_page, replacement, used);
}

UTF8_TextFileReader::~UTF8_TextFileReader()
{
    GrowableBufferFree(byte_line);
    GrowableBufferFree(wide_line);
}

// Gives the bytes of the file one by one: a two-byte character takes two calls.
int UTF8_TextFileReader::ReadChar()
{
    return NextByteSkippingReturns();
}

// Converts in two steps, UTF-8 to UTF-16 to the code page. Cutting the line before decoding works
// because UTF-8 never uses the byte 0x0A inside a longer character.
int UTF8_TextFileReader::ReadLine(char** line, EngUInt32 code_page, const char* replacement, bool* used)
{
    size_t length = 0;
    int result = ReadByteLine(&byte_line, &length);
    if (result != TEXTFILE_OK) return UnitLineToNarrow(result, nullptr, 0, line, code_page, replacement, used);
    // Each byte gives at most one unit (a four-byte character gives two); the
    // line is held to TEXTFILE_MAX_LINE_BYTES, far inside an int.
    if (!Grow(&wide_line, length + 1)) return TEXTFILE_ERROR;
    int units = PlatUtf8ToUtf16(byte_line, (int)length, wide_line, (int)length + 1);
    if (units < 0) return TEXTFILE_ERROR;
    return UnitLineToNarrow(TEXTFILE_OK, wide_line, (size_t)units, line, code_page, replacement, used);
}

// ---------------------------------------------------------------------------
// Writers

TextFileWriter::TextFileWriter(const char* name, EngFile* f, int size) : file_name(name), file(f)
{
    // Unlike a reader, a writer needs a buffer, so negative sizes also select the default.
    buffer_size = size <= 0 ? TEXTFILE_DEFAULT_BUFFER_SIZE : size;
    buffer = (unsigned char*)EngMalloc((EngUInt32)buffer_size, ENG_FN, 0);
}

// Does not store waiting bytes: Flush must have run before, as TextFile::Close sees to.
TextFileWriter::~TextFileWriter()
{
    if (buffer) EngFree(buffer, 0, ENG_FN);
}

int TextFileWriter::WriteChar(char, EngUInt32, const char*, bool*)
{
    return TEXTFILE_ERROR;
}

int TextFileWriter::WriteString(const char*, int, EngUInt32, const char*, bool*)
{
    return TEXTFILE_ERROR;
}

// Encodings without a mark keep this version, which writes nothing and succeeds.
int TextFileWriter::WriteBOM()
{
    return TEXTFILE_OK;
}

// Copies bytes into the buffer and stores it each time it is full. With a buffer of 10 and 8
// waiting, 5 more bytes go as 2, a flush, and then 3 that stay waiting.
int TextFileWriter::Write(const void* bytes, int count)
{
    if (!buffer) return TEXTFILE_ERROR;
    const unsigned char* from = (const unsigned char*)bytes;
    while (count > 0)
    {
        int room = buffer_size - waiting;
        int take = count < room ? count : room;
        memcpy(buffer + waiting, from, (size_t)take);
        waiting += take;
        from += take;
        count -= take;
        // Flushing as soon as the buffer is full, and emptying it even on failure, keeps room
        // above zero at the top of the loop, so each pass makes progress.
        if (waiting == buffer_size && Flush() != TEXTFILE_OK) return TEXTFILE_ERROR;
    }
    return TEXTFILE_OK;
}

int TextFileWriter::Flush()
{
    if (waiting == 0) return TEXTFILE_OK;
    errno = 0;
    EngUInt32 put = file->FWrite(buffer, (EngUInt32)waiting);
    if (put != (EngUInt32)waiting)
    {
        // A short write need not set errno; it is then logged as a general input/output error.
        LogSystemError(ENG_FN, "FileWriteError", errno ? errno : EIO, file_name);
        waiting = 0;
        return TEXTFILE_ERROR;
    }
    waiting = 0;
    return TEXTFILE_OK;
}

int ANSI_TextFileWriter::WriteChar(char character, EngUInt32, const char*, bool*)
{
    return Write(&character, 1);
}

int ANSI_TextFileWriter::WriteString(const char* text, int length, EngUInt32, const char*, bool*)
{
    if (!text) return TEXTFILE_ERROR;
    if (length < 0) length = (int)strlen(text);
    return Write(text, length);
}

UTF16LE_TextFileWriter::~UTF16LE_TextFileWriter()
{
    GrowableBufferFree(wide);
}

// Shared by both UTF-16 writers, which differ only in byte order. The Windows-1252 byte 0x80
// becomes U+20AC, stored as AC 20 in little-endian order and 20 AC in big-endian order.
int UTF16LE_TextFileWriter::WriteUnits(const char* text, int length, EngUInt32 code_page, bool big_endian)
{
    if (!text) return TEXTFILE_ERROR;
    int units = NarrowToWide(text, length, &wide, code_page);
    if (units < 0) return TEXTFILE_ERROR;
    for (int i = 0; i < units; i++)
    {
        unsigned char pair[2];
        pair[big_endian ? 1 : 0] = (unsigned char)(wide[i] & 0xFF);
        pair[big_endian ? 0 : 1] = (unsigned char)(wide[i] >> 8);
        if (Write(pair, 2) != TEXTFILE_OK) return TEXTFILE_ERROR;
    }
    return TEXTFILE_OK;
}

int UTF16LE_TextFileWriter::WriteChar(char character, EngUInt32 code_page, const char*, bool*)
{
    return WriteUnits(&character, 1, code_page, false);
}

int UTF16LE_TextFileWriter::WriteString(const char* text, int length, EngUInt32 code_page, const char*, bool*)
{
    return WriteUnits(text, length, code_page, false);
}

int UTF16LE_TextFileWriter::WriteBOM()
{
    static const unsigned char mark[2] = {0xFF, 0xFE};
    return Write(mark, 2);
}

int UTF16BE_TextFileWriter::WriteChar(char character, EngUInt32 code_page, const char*, bool*)
{
    return WriteUnits(&character, 1, code_page, true);
}

int UTF16BE_TextFileWriter::WriteString(const char* text, int length, EngUInt32 code_page, const char*, bool*)
{
    return WriteUnits(text, length, code_page, true);
}

int UTF16BE_TextFileWriter::WriteBOM()
{
    static const unsigned char mark[2] = {0xFE, 0xFF};
    return Write(mark, 2);
}

UTF8_TextFileWriter::~UTF8_TextFileWriter()
{
    GrowableBufferFree(wide);
}

int UTF8_TextFileWriter::WriteString(const char* text, int length, EngUInt32 code_page, const char*, bool*)
{
    if (!text) return TEXTFILE_ERROR;
    int units = NarrowToWide(text, length, &wide, code_page);
    if (units < 0) return TEXTFILE_ERROR;
    // The first pass only measures, the second fills. The byte 0xE9 becomes U+00E9 and needs 2
    // bytes, so out gets 3 with the terminator; only the 2 are written.
    int bytes = PlatUtf16ToUtf8(wide, units, nullptr, 0);
    char* out = nullptr;
    if (!Grow(&out, bytes + 1)) return TEXTFILE_ERROR;
    PlatUtf16ToUtf8(wide, units, out, bytes + 1);
    int result = Write(out, bytes);
    GrowableBufferFree(out);
    return result;
}

// A single byte is a complete character in Windows-1252, so converting one at a time gives the
// same bytes as converting the whole text.
int UTF8_TextFileWriter::WriteChar(char character, EngUInt32 code_page, const char* replacement, bool* used)
{
    return WriteString(&character, 1, code_page, replacement, used);
}

int UTF8_TextFileWriter::WriteBOM()
{
    static const unsigned char mark[3] = {0xEF, 0xBB, 0xBF};
    return Write(mark, 3);
}

// ---------------------------------------------------------------------------
// The file object

TextFile::TextFile() {}

// The result of Close is lost here. Callers who must know whether the last bytes were stored need
// to call Close themselves first.
TextFile::~TextFile()
{
    Close();
    if (replacement) EngFree(replacement, 0, ENG_FN);
}

// Returns the object to the closed state from any point, also from a half-finished Open. It
// neither flushes nor finishes a replacement.
void TextFile::Release()
{
    // The reader and writer were built on the file and its name, so they go before both.
    delete reader;
    reader = nullptr;
    delete writer;
    writer = nullptr;
    if (file)
    {
        file->Close();
        delete file;
        file = nullptr;
    }
    if (file_name) EngFree(file_name, 0, ENG_FN);
    file_name = nullptr;
    mode = TEXTFILE_MODE_CLOSED;
    bom_pending = 0;
}

// Closes any file still open, opens the new one and creates its reader or writer. On failure
// everything is released again and the object stays closed, ready for another Open.
int TextFile::Open(const char* name, int open_mode, int open_encoding, int size)
{
    if (mode != TEXTFILE_MODE_CLOSED) Close();
    if (!name || !name[0] || open_mode < TEXTFILE_MODE_READ || open_mode > TEXTFILE_MODE_APPEND)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return TEXTFILE_ERROR;
    }
    file = new (std::nothrow) EngFile();
    if (!file)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return TEXTFILE_ERROR;
    }
    errno = 0;
    bool opened;
    if (open_mode == TEXTFILE_MODE_READ)
        opened = file->TryOpenForReading(name, 0);
    else if (open_mode == TEXTFILE_MODE_WRITE)
        opened = file->CreateForReplacing(name, 0); // the old file stays until Close
    else
        opened = file->OpenForAppending(name, 0);
    if (!opened)
    {
        // Taken before logging, which could change errno. Where no cause was set, the record says
        // that the file does not exist.
        int code = errno ? errno : ENOENT;
        LogSystemError(ENG_FN, open_mode == TEXTFILE_MODE_READ ? "OpenFileError" : "OpenFileForWritingError", code,
                       name);
        // The mode is still closed here, so Close would return early and leave the file object
        // behind.
        Release();
        return TEXTFILE_ERROR;
    }
    file_name = DuplicateString(name);
    mode = open_mode;
    encoding = open_encoding & 0xFF;
    requested_encoding = open_encoding;
    buffer_size = size;
    int result;
    if (open_mode == TEXTFILE_MODE_READ)
    {
        // A file past the limit is refused before any of it is read; the
        // reader counts as well, for files that grow or pass 4 GiB.
        if (file->GetSize() > TEXTFILE_MAX_FILE_BYTES)
        {
            DebugError(ENG_FN, "File larger than %u bytes <%s>", TEXTFILE_MAX_FILE_BYTES, name);
            Release();
            return TEXTFILE_ERROR;
        }
        result = CreateReader();
    }
    else
    {
        // Notes that the byte order mark is still owed; Open itself writes none.
        bom_pending = 1;
        if (open_mode == TEXTFILE_MODE_APPEND && file->GetSize() > 0)
        {
            file->MoveToEnd();
            // A mark belongs only at the very start of a file, so a file that already has content
            // gets no second one.
            bom_pending = 0;
        }
        result = CreateWriter();
    }
    // Release and not Close, so that FinishReplacing is not called and a failed open leaves the
    // old file in place.
    if (result != TEXTFILE_OK) Release();
    return result;
}

// Chooses the reader by the first bytes of the file. A request for ANSI skips the search, so mark
// bytes then count as text. For other requests the mark decides, and a file without one is read as
// ANSI.
int TextFile::CreateReader()
{
    const char* name = file_name;
    if ((requested_encoding & 0xFF) != TEXTFILE_ENCODING_ANSI)
    {
        int first = read_1_byte(name, file);
        if (first == TEXTFILE_ERROR) return TEXTFILE_ERROR;
        if (first == TEXTFILE_EOF)
        {
            // An empty file needs no buffer, hence the size -1.
            reader = new (std::nothrow) TextFileReader(name, file, -1);
            return reader ? TEXTFILE_OK : TEXTFILE_ERROR;
        }
        int detected = 0;
        if (first == 0xEF || first == 0xFE || first == 0xFF)
        {
            int second = read_1_byte(name, file);
            if (second == TEXTFILE_ERROR) return TEXTFILE_ERROR;
            // A file of one byte has the end code in second, which matches no mark, so it falls
            // through to the rewind below.
            if (first == 0xEF && second == 0xBB)
            {
                int third = read_1_byte(name, file);
                if (third == TEXTFILE_ERROR) return TEXTFILE_ERROR;
                if (third == 0xBF) detected = TEXTFILE_ENCODING_UTF8;
            }
            else if (first == 0xFE && second == 0xFF)
                detected = TEXTFILE_ENCODING_UTF16BE;
            else if (first == 0xFF && second == 0xFE)
                detected = TEXTFILE_ENCODING_UTF16LE;
        }
        switch (detected)
        {
        case TEXTFILE_ENCODING_UTF8:
            reader = new (std::nothrow) UTF8_TextFileReader(name, file, buffer_size);
            break;
        case TEXTFILE_ENCODING_UTF16BE:
            reader = new (std::nothrow) UTF16BE_TextFileReader(name, file, buffer_size);
            break;
        case TEXTFILE_ENCODING_UTF16LE:
            reader = new (std::nothrow) UTF16LE_TextFileReader(name, file, buffer_size);
            break;
        default:
            // The bytes already looked at are text and must be read again: EF BB 41 is no mark,
            // and all three reach the ANSI reader. After a real mark there is no rewind, so
            // reading starts just behind it.
            if (!file->Rewind()) return TEXTFILE_ERROR;
            break;
        }
        if (detected)
        {
            encoding = detected;
            return reader ? TEXTFILE_OK : TEXTFILE_ERROR;
        }
    }
    encoding = TEXTFILE_ENCODING_ANSI;
    reader = new (std::nothrow) ANSI_TextFileReader(name, file, buffer_size);
    return reader ? TEXTFILE_OK : TEXTFILE_ERROR;
}

int TextFile::CreateWriter()
{
    // A writer has no mark to judge by, so detection means ANSI here.
    if (encoding == TEXTFILE_ENCODING_DETECT) encoding = TEXTFILE_ENCODING_ANSI;
    switch (encoding)
    {
    case TEXTFILE_ENCODING_ANSI:
        writer = new (std::nothrow) ANSI_TextFileWriter(file_name, file, buffer_size);
        break;
    case TEXTFILE_ENCODING_UTF16LE:
        writer = new (std::nothrow) UTF16LE_TextFileWriter(file_name, file, buffer_size);
        break;
    case TEXTFILE_ENCODING_UTF16BE:
        writer = new (std::nothrow) UTF16BE_TextFileWriter(file_name, file, buffer_size);
        break;
    case TEXTFILE_ENCODING_UTF8:
        writer = new (std::nothrow) UTF8_TextFileWriter(file_name, file, buffer_size);
        break;
    default:
        DebugError(ENG_FN, "Bad encoding %d", encoding);
        return TEXTFILE_ERROR;
    }
    return writer ? TEXTFILE_OK : TEXTFILE_ERROR;
}

// Reads one line as narrow text. The line pointer must be null or a growable buffer from an
// earlier call; it can be passed again for each line and is released at the end with
// GrowableBufferFree.
int TextFile::ReadLine(bool* used_replacement, char** line)
{
    // Cleared before any check, so the caller never sees a leftover value from the line before.
    if (used_replacement) *used_replacement = false;
    if (!line) return TEXTFILE_ERROR;
    if (mode != TEXTFILE_MODE_READ || !reader)
    {
        DebugError(ENG_FN, "File is not open for reading");
        return TEXTFILE_ERROR;
    }
    return reader->ReadLine(line, code_page, replacement, used_replacement);
}

// With no writer nothing can be waiting, so that counts as success.
int TextFile::Flush()
{
    if (mode == TEXTFILE_MODE_READ || !writer) return TEXTFILE_OK;
    return writer->Flush();
}

int TextFile::Close()
{
    // Makes a second Close harmless, including the one in the destructor.
    if (mode == TEXTFILE_MODE_CLOSED) return TEXTFILE_OK;
    // Waiting bytes must reach the file before it takes the place of the old one.
    int result = Flush();
    // A rewritten file replaces the old one only when every byte was stored;
    // otherwise Release abandons it and the old file stays.
    if (result == TEXTFILE_OK && file && mode == TEXTFILE_MODE_WRITE && !file->FinishReplacing())
        result = TEXTFILE_ERROR;
    else if (result == TEXTFILE_OK && file && mode == TEXTFILE_MODE_APPEND && !file->Close())
        result = TEXTFILE_ERROR;
    // Runs whatever the result, so the object is closed even after a failure and the returned code
    // is what reports it.
    Release();
    return result;
}
