#pragma once
// The application's program frame. Each hook it implements is forwarded to
// the game once the game exists.
#include "EngFont.h"
#include "EngProgram.h"
#include "EngTexture.h"

class Game;

// Builds the program's main font from its font file; only font number 0 exists.
char CribbageMWinCreateFontApart_Temp(int font_number, const char* file_name, EngFont* font);
// The data file of an item of the player screens and the picture overrides,
// or the empty text.
const char* Program_GetModulesItemFilenameCB(int item);
// The program's own replacements of pictures' texture files.
char Program_SetEngPictureTextureFileOverwriteCB(const char* picture_file, const char* texture_file, char* out,
                                                 int size);

// The program's transfer workers (the weekly version check, the internet
// test) have this one owner: stopping sets each worker's stop flag and joins
// it. Ending also cleans the transfer library up, once, after them and after
// any transfer the program's exit callback makes.
void ProgramStopTransfers();
void ProgramEndTransfers();

class Program : public EngProgram
{
  public:
    Program();
    ~Program() override;

    char InitCB(char* command_line) override;
    char PreCreateWindowCB(_EngCreateWindowParms* parms) override;
    char PreDeviceInitCB() override;
    char PostDeviceInitCB() override;
    char CreateGraphicsObjectsCB() override;
    void DestroyGraphicsObjectsCB() override;
    char TickCB() override;
    void RenderCB() override;
    char InputEventCB(int kind, int a, int b) override;
    void LayoutChangedCB(int layout) override;
    void ComputerSleepingCB(char sleeping) override;
    void MinimisedCB(char minimised) override;
    void DeviceCreatedCB() override;
    void DeviceDestroyingCB() override;
    void ShutdownCB() override;

    // The language texts (and, later, the player-screen modules); false stops
    // the start-up.
    bool SetupLanguagesAndModules();
    bool SelectRenderer();
    // The banner, the version check and, when asked for or needed, the
    // start-up dialog; above 0 carry on, 0 failed, below 0 stop quietly.
    char DoStartupChecks(const char* command_line);
    Game* GetGame() { return m_game; }
    // "-startuptime" on the command line: the program logs the time from its
    // process start to its first frame of the main menu, then ends.
    bool IsTimingStartup() const { return m_time_startup; }

    EngFont* GetMainFont() { return &m_main_font; }
    // Loaded when first asked for while the device exists: the menus draw
    // their own picture, so the start does without it.
    EngTexture* GetMenuBackground();

    // The main font (and, once asked for, the menu background), made with the device.
    bool CreateFontApart();
    bool CreateMainGraphics();
    void DestroyMainGraphics();

  private:
    bool m_time_startup = false;
    bool m_startup_timed = false;
    EngTexture m_menu_background;
    EngFont m_main_font;
    Game* m_game;
};

// What the engine needs before the program object: the file key and the
// preference folder with the log in it. False after a box that tells the
// player why the game cannot start (a file key the cipher refuses, or a
// preference folder that cannot be made, so that nothing is written into the
// current folder instead).
bool ProgramSetupEngineServices();
