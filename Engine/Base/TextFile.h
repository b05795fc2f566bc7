#pragma once
// Text files in four encodings (8-bit text, UTF-16 little- and big-endian,
// UTF-8), read line by line into the program's 8-bit code page and written
// from it. On reading, the encoding is recognised by the byte-order mark; a
// file without a mark is 8-bit text.
//
// Every operation answers 0 (done), -1 (end of file, nothing delivered) or -2
// (error, logged). Characters from ReadChar are 0 or above.
#include <cstddef>

#include "EngTypes.h"

class EngFile;

#define TEXTFILE_OK 0
#define TEXTFILE_EOF (-1)
#define TEXTFILE_ERROR (-2)

enum _TextFileEncoding : EngInt32
{
    TEXTFILE_ENCODING_DETECT = 0, // reading only; taken as 8-bit for writing
    TEXTFILE_ENCODING_ANSI = 1,
    TEXTFILE_ENCODING_UTF16LE = 2,
    TEXTFILE_ENCODING_UTF16BE = 3,
    TEXTFILE_ENCODING_UTF8 = 4,
};

enum _TextFileMode : EngInt32
{
    TEXTFILE_MODE_CLOSED = 0,
    TEXTFILE_MODE_READ = 1,   // the file must exist
    TEXTFILE_MODE_WRITE = 2,  // created or emptied
    TEXTFILE_MODE_APPEND = 3, // opened or created, written after its content
};

// The program's 8-bit code page (Windows-1252); the only one the program uses.
#define TEXTFILE_CODE_PAGE_ANSI 0u
#define TEXTFILE_DEFAULT_BUFFER_SIZE 4096
// What one line and one file may hold, in bytes as stored; longer lines and
// larger files are refused (logged, TEXTFILE_ERROR) rather than held.
#define TEXTFILE_MAX_LINE_BYTES (16u * 1024u * 1024u)
#define TEXTFILE_MAX_FILE_BYTES (256u * 1024u * 1024u)

// Growable buffers: a heap block with a 12-byte header (tag "BDSG", capacity
// in bytes, a whole multiple of 1024, and the length last asked for) followed
// by the data; callers hold the data pointer. Resize keeps the content and
// answers null (leaving the old buffer untouched) when memory runs out or the
// size passes what the 32-bit capacity can state.
void* GrowableBufferResize(void* buffer, size_t bytes_needed);
void GrowableBufferFree(void* buffer);

// Conversions into growable buffers, zero-terminated; count -1 means up to the
// terminator. They answer the units written (without the terminator), or -1
// when memory runs out. Characters the code page lacks become the first byte
// of the replacement text ('?' without one) and set the flag.
int NarrowToWide(const char* text, int count, char16_t** buffer, EngUInt32 code_page);
int WideToNarrow(const char16_t* text, int count, char** buffer, EngUInt32 code_page, const char* replacement,
                 bool* used_replacement);

// An owned copy (EngFree); an empty text for none.
char* DuplicateString(const char* text);
// An owned copy of the system's text for an error number.
char* GetSystemErrorText(EngUInt32 code);
// One byte straight from the file: its value, -1 at the end, -2 on error.
int read_1_byte(const char* file_name, EngFile* file);

class TextFileReader
{
  public:
    // A negative buffer size means no buffer (the reader of an empty file);
    // 0 means TEXTFILE_DEFAULT_BUFFER_SIZE.
    TextFileReader(const char* file_name, EngFile* file, int buffer_size);
    virtual ~TextFileReader();
    TextFileReader(const TextFileReader&) = delete;
    TextFileReader& operator=(const TextFileReader&) = delete;

    virtual int ReadChar();
    virtual int ReadLine(char** line, EngUInt32 code_page, const char* replacement, bool* used_replacement);

    int FillBuffer();

  protected:
    // One line of bytes (line feed removed, a carriage return before it too).
    int ReadByteLine(char** line, size_t* length);
    // One line of 16-bit units in the given byte order.
    int ReadUnitLine(char16_t** line, size_t* length, bool big_endian);
    // Logs and answers false once a line passes TEXTFILE_MAX_LINE_BYTES.
    bool LineFits(size_t bytes);
    int NextByte();
    int NextUnit(bool big_endian);
    // ReadChar's walk: every carriage return is skipped.
    int NextByteSkippingReturns();
    int NextUnitSkippingReturns(bool big_endian);

    const char* file_name;
    EngFile* file;
    EngInt32 buffer_size;
    unsigned char* buffer = nullptr;
    EngInt32 position = 0;
    EngInt32 filled = 0;
    EngUInt8 end_of_file = 0;
    // Bytes taken from the file so far, against TEXTFILE_MAX_FILE_BYTES.
    unsigned long long consumed = 0;
};

class ANSI_TextFileReader : public TextFileReader
{
  public:
    using TextFileReader::TextFileReader;
    int ReadChar() override;
    int ReadLine(char** line, EngUInt32 code_page, const char* replacement, bool* used_replacement) override;
};

class UTF16LE_TextFileReader : public TextFileReader
{
  public:
    using TextFileReader::TextFileReader;
    ~UTF16LE_TextFileReader() override;
    int ReadChar() override;
    int ReadLine(char** line, EngUInt32 code_page, const char* replacement, bool* used_replacement) override;

  protected:
    char16_t* wide_line = nullptr;
};

class UTF16BE_TextFileReader : public TextFileReader
{
  public:
    using TextFileReader::TextFileReader;
    ~UTF16BE_TextFileReader() override;
    int ReadChar() override;
    int ReadLine(char** line, EngUInt32 code_page, const char* replacement, bool* used_replacement) override;

  protected:
    char16_t* wide_line = nullptr;
};

class UTF8_TextFileReader : public TextFileReader
{
  public:
    using TextFileReader::TextFileReader;
    ~UTF8_TextFileReader() override;
    int ReadChar() override;
    int ReadLine(char** line, EngUInt32 code_page, const char* replacement, bool* used_replacement) override;

  protected:
    char* byte_line = nullptr;
    char16_t* wide_line = nullptr;
};

class TextFileWriter
{
  public:
    TextFileWriter(const char* file_name, EngFile* file, int buffer_size);
    virtual ~TextFileWriter();
    TextFileWriter(const TextFileWriter&) = delete;
    TextFileWriter& operator=(const TextFileWriter&) = delete;

    virtual int WriteChar(char character, EngUInt32 code_page, const char* replacement, bool* used_replacement);
    // length -1: up to the terminating zero.
    virtual int WriteString(const char* text, int length, EngUInt32 code_page, const char* replacement,
                            bool* used_replacement);
    virtual int WriteBOM();

    int Write(const void* bytes, int count);
    int Flush();

  protected:
    const char* file_name;
    EngFile* file;
    EngInt32 buffer_size;
    unsigned char* buffer = nullptr;
    EngInt32 waiting = 0;
};

class ANSI_TextFileWriter : public TextFileWriter
{
  public:
    using TextFileWriter::TextFileWriter;
    int WriteChar(char character, EngUInt32 code_page, const char* replacement, bool* used_replacement) override;
    int WriteString(const char* text, int length, EngUInt32 code_page, const char* replacement,
                    bool* used_replacement) override;
};

class UTF16LE_TextFileWriter : public TextFileWriter
{
  public:
    using TextFileWriter::TextFileWriter;
    ~UTF16LE_TextFileWriter() override;
    int WriteChar(char character, EngUInt32 code_page, const char* replacement, bool* used_replacement) override;
    int WriteString(const char* text, int length, EngUInt32 code_page, const char* replacement,
                    bool* used_replacement) override;
    int WriteBOM() override;

  protected:
    int WriteUnits(const char* text, int length, EngUInt32 code_page, bool big_endian);
    char16_t* wide = nullptr;
};

class UTF16BE_TextFileWriter : public UTF16LE_TextFileWriter
{
  public:
    using UTF16LE_TextFileWriter::UTF16LE_TextFileWriter;
    int WriteChar(char character, EngUInt32 code_page, const char* replacement, bool* used_replacement) override;
    int WriteString(const char* text, int length, EngUInt32 code_page, const char* replacement,
                    bool* used_replacement) override;
    int WriteBOM() override;
};

class UTF8_TextFileWriter : public TextFileWriter
{
  public:
    using TextFileWriter::TextFileWriter;
    ~UTF8_TextFileWriter() override;
    int WriteChar(char character, EngUInt32 code_page, const char* replacement, bool* used_replacement) override;
    int WriteString(const char* text, int length, EngUInt32 code_page, const char* replacement,
                    bool* used_replacement) override;
    int WriteBOM() override;

  protected:
    char16_t* wide = nullptr;
};

class TextFile
{
  public:
    TextFile();
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Buffer size 0 means TEXTFILE_DEFAULT_BUFFER_SIZE.
    int Open(const char* file_name, int mode, int encoding, int buffer_size);
    // line: a growable buffer owned by the caller (may start null; free it
    // with GrowableBufferFree).
    int ReadLine(bool* used_replacement, char** line);
    int Flush();
    int Close();

    int GetMode() const { return mode; }
    int GetEncoding() const { return encoding; }
    // Set when the file was opened for writing and the byte-order mark is still
    // due (cleared by an append to a file that already has content).
    bool IsByteOrderMarkPending() const { return bom_pending != 0; }
    TextFileReader* GetReader() { return reader; }
    TextFileWriter* GetWriter() { return writer; }

  private:
    int CreateReader();
    int CreateWriter();
    void Release();

    char* file_name = nullptr;
    EngInt32 mode = TEXTFILE_MODE_CLOSED;
    EngInt32 encoding = 0;
    EngInt32 requested_encoding = 0;
    EngInt32 buffer_size = 0;
    EngFile* file = nullptr;
    TextFileReader* reader = nullptr;
    TextFileWriter* writer = nullptr;
    EngUInt8 bom_pending = 0;
    EngUInt32 code_page = TEXTFILE_CODE_PAGE_ANSI;
    char* replacement = nullptr;
};
