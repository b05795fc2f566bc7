#pragma once
// Opening files and web pages with the desktop's own programs (xdg-open), and
// starting a program the player chose. Arguments are passed as they stand,
// never through a shell.

// True for an http or https address, the only schemes a web page opens with.
bool PlatIsWebAddress(const char* url);
// Opens a local file. False when it could not be started or the run is headless.
bool PlatOpenFile(const char* path);
// Opens an http or https address; any other scheme is refused.
bool PlatOpenUrl(const char* url);
// Opens an http or https address and waits until the opener has handed it on
// (xdg-open has ended), at most max_seconds, so that a program about to end
// leaves its browser started.
bool PlatOpenUrlAndWait(const char* url, double max_seconds);
// Starts a program with one argument in the given folder, without waiting
// for it; the child is reaped when it ends. Paths are the system's. False
// (logged) when it could not be started, e.g. not an executable file.
bool PlatStartProgram(const char* program, const char* argument, const char* folder);
