#pragma once
// Opening files and web pages with the desktop's own programs (xdg-open). The
// target is passed as a single argument, never through a shell.

// Opens a local file. False when it could not be started or the run is headless.
bool PlatOpenFile(const char* path);
// Opens an http or https address; any other scheme is refused.
bool PlatOpenUrl(const char* url);
