#pragma once
// The log: a ring of the newest records in memory, each record also appended at
// once to the log file, plus the fatal checks that end the program.
#include "EngTypes.h"
#include "PlatLog.h"

enum _DebugMsgCode : EngInt32
{
    DEBUG_MSG_WARNING = 0,
    DEBUG_MSG_ERROR = 1,
    DEBUG_MSG_EXIT = 2,
    DEBUG_MSG_POPUP = 3,
    DEBUG_MSG_NOTE = 4,
    DEBUG_MSG_TYPED_NOTE = 5,
    DEBUG_MSG_RAW = 6,
};

enum _DebugNoteType : EngInt32
{
    DEBUG_NOTE_TYPE_0 = 0,
    DEBUG_NOTE_TYPE_1 = 1,
    DEBUG_NOTE_TYPE_2 = 2,
    DEBUG_NOTE_TYPE_3 = 3,
};

#define DEBUG_RECORD_TEXT_SIZE 542
#define DEBUG_RING_SIZE 200
#define DEBUG_LOG_FILENAME_SIZE 256
// The most one run writes to the log file; past it the file gets one note and
// records are kept in the ring only.
#define DEBUG_LOG_FILE_LIMIT (16ull * 1024ull * 1024ull)

// Four-character result codes.
#define ENG_RESULT_ALEX ENG_FOURCC('A', 'L', 'E', 'X')
#define ENG_RESULT_ALSU ENG_FOURCC('A', 'L', 'S', 'U')
#define ENG_RESULT_BAPA ENG_FOURCC('B', 'A', 'P', 'A')
#define ENG_RESULT_CACN ENG_FOURCC('C', 'A', 'C', 'N')
#define ENG_RESULT_DNEX ENG_FOURCC('D', 'N', 'E', 'X')
#define ENG_RESULT_EXOC ENG_FOURCC('E', 'X', 'O', 'C')
#define ENG_RESULT_FILL ENG_FOURCC('F', 'I', 'L', 'L')
#define ENG_RESULT_IER2 ENG_FOURCC('I', 'E', 'R', '2')
#define ENG_RESULT_IERR ENG_FOURCC('I', 'E', 'R', 'R')
#define ENG_RESULT_LODF ENG_FOURCC('L', 'O', 'D', 'F')
#define ENG_RESULT_NAVL ENG_FOURCC('N', 'A', 'V', 'L')
#define ENG_RESULT_NIMP ENG_FOURCC('N', 'I', 'M', 'P')
#define ENG_RESULT_NLOD ENG_FOURCC('N', 'L', 'O', 'D')
#define ENG_RESULT_NOGM ENG_FOURCC('N', 'O', 'G', 'M')
#define ENG_RESULT_NSTP ENG_FOURCC('N', 'S', 'T', 'P')
#define ENG_RESULT_NVAL ENG_FOURCC('N', 'V', 'A', 'L')
#define ENG_RESULT_NVER ENG_FOURCC('N', 'V', 'E', 'R')
#define ENG_RESULT_OMEM ENG_FOURCC('O', 'M', 'E', 'M')
#define ENG_RESULT_OPFA ENG_FOURCC('O', 'P', 'F', 'A')
#define ENG_RESULT_STEX ENG_FOURCC('S', 'T', 'E', 'X')
#define ENG_RESULT_UNKN ENG_FOURCC('U', 'N', 'K', 'N')
#define ENG_RESULT_UPDT ENG_FOURCC('U', 'P', 'D', 'T')

// Reporting.
void DebugError(const char* caller, const char* format, ...) ENG_PRINTF(2, 3);
void DebugErrorCode(const char* caller, EngUInt32 code);
void DebugErrorWithPrefix(const char* prefix, const char* caller, const char* format, ...) ENG_PRINTF(3, 4);
bool DebugCheck(bool condition, const char* name, const char* format, ...) ENG_PRINTF(3, 4);
void DebugExitError(const char* context, const char* format, ...) ENG_PRINTF(2, 3);
void DebugNote(const char* format, ...) ENG_PRINTF(1, 2);
void DebugNoteWithPrefix(const char* prefix, const char* format, ...) ENG_PRINTF(2, 3);
void DebugNoteWithPrefixAndCaller(const char* prefix, const char* caller, const char* format, ...) ENG_PRINTF(3, 4);
void DebugNoteWithCaller(const char* caller, const char* format, ...) ENG_PRINTF(2, 3);
bool DebugNoteAtInterval(double* next_due, double interval, const char* format, ...) ENG_PRINTF(3, 4);
void DebugNoteTyped(_DebugNoteType type, const char* format, ...) ENG_PRINTF(2, 3);
void DebugNoteTypedWithCaller(_DebugNoteType type, const char* caller, const char* format, ...) ENG_PRINTF(3, 4);
void DebugNoteTypedWithPrefixAndCaller(_DebugNoteType type, const char* prefix, const char* caller, const char* format,
                                       ...) ENG_PRINTF(4, 5);
void DebugRawLine(const char* format, ...) ENG_PRINTF(1, 2);

// Fatal checks: a false condition logs, shows "INTERNAL PROGRAM ERROR" and ends the process.
void DebugAssert(bool condition, const char* caller, const char* format, ...) ENG_PRINTF(3, 4);
void DebugAssertPlainName(bool condition, const char* name, const char* format, ...) ENG_PRINTF(3, 4);
void EngMainForceExit(const char* title, const char* text);

// Core and management.
void DebugDoStringWithTruncation(const char* text, _DebugMsgCode code, _DebugNoteType type);
void DebugDoString(const char* text, _DebugMsgCode code, _DebugNoteType type);
bool DebugSetLogFilename(const char* path, char delete_existing);
const char* DebugGetLogFilename();
int DebugGetNumMessages();
const char* DebugGetMessage(int index);
_DebugMsgCode DebugGetMessageCode(int index);
void DebugResetMessages();
void DebugClearMessages();
char* DebugShortenFunctionName(const char* name);
const char* DebugGetResultCodeText(EngUInt32 code);
void DebugInfoQuickAlt(const char* caller, const char* format, ...) ENG_PRINTF(2, 3);
void DebugErrorToConsole(const char* caller, const char* format, ...) ENG_PRINTF(2, 3);

// Test support: brings the log back to its state at process start (ring,
// switches, file name) so that tests do not see each other's records.
void DebugResetForTests();
// Test support: when set, the fatal path calls this instead of ending the process.
typedef void (*DebugFatalHandler)(int exit_code);
void DebugSetFatalHandlerForTests(DebugFatalHandler handler);
// A smaller log file limit, until the next DebugResetForTests.
void DebugSetLogFileLimitForTests(unsigned long long bytes);
