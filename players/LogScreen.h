#pragma once
// The log viewer: the program's log file as a scrolling list whose lines can
// be marked and copied (the marked ones or all) to the clipboard under a
// header naming the program, its version, the platform and the date, ready
// to paste into a message; and a way to clear the log.
#include "ScreenLayouts.h"

class EngIndexedList;
struct _EngMiscDate;

#define LOG_LINE_SIZE 512
#define LOG_MAX_LINES 20000
#define LOG_HEADER_SIZE 128

class LogCollectionController : private ScreenPointers<5>, public ScreenLayoutController
{
  public:
    enum
    {
        M_COPY_SEL,
        M_LOG,
        M_COPY_ALL,
        M_HELP,
        M_CLEAR,
        M_NUM
    };
    explicit LogCollectionController(MWinScreens* screens);

    MWinButton* CopySel() const { return GetButton(M_COPY_SEL); }
    MWinButton* Log() const { return GetButton(M_LOG); }
    MWinButton* CopyAll() const { return GetButton(M_COPY_ALL); }
    MWinButton* Help() const { return GetButton(M_HELP); }
    MWinButton* Clear() const { return GetButton(M_CLEAR); }
};

class LogCC : public LogCollectionController
{
  public:
    explicit LogCC(MWinScreens* screens);
    ~LogCC() override;
    LogCC(const LogCC&) = delete;
    LogCC& operator=(const LogCC&) = delete;

    void StartingCB(void* parameter) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    void LoadLogs();
    int GetNumLines();
    const char* GetLine(int index);
    const char* GetRowText(int row);
    static const char* GetRowText_Static(int row, MWinButton* panel, void* controller);
    void DoCopy(bool selectedOnly);
    void ClearLogs();
    void FreeLines();

  private:
    EngIndexedList* lines;
};

// The local date and time the copy's header names; null brings back the
// machine's clock (tests set a fixed one).
typedef void (*LogClockCB)(_EngMiscDate* date, int* hour, int* minute);
void LogSetClock(LogClockCB clock);
