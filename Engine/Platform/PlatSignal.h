#pragma once
// SIGINT and SIGTERM ask the program to close. The handler only records the
// signal; the loops that may be running (the main loop, the native windows'
// loops, message boxes) see it and leave through the orderly shut-down, as
// the window's close button does.

// Installs the handler for SIGINT and SIGTERM, and keeps SDL from putting
// its own in their place. Called as the process starts, before any window.
void PlatSignalInstallQuitHandler();
// The signal that asked the program to close, or 0.
int PlatSignalQuitRequested();
void PlatSignalResetForTests();
