#pragma once
// File-system calls that the file layer cannot make safely through stdio.
#include <cstdio>
#include <string>

// Creates a new file named base plus a unique suffix ("<base>.XXXXXX"),
// never one that exists already, and never through a symbolic link planted
// at the name. Opens it for writing ("wb", close-on-exec) and sets *path to
// its name. Null (errno set) when no file could be made.
FILE* PlatFileCreateUnique(const std::string& base, std::string* path);

// The program's form of a path ("Data\\Main\\0101.dat", in the program's code
// page, relative to the executable) to the system's, for the platform layer's
// own readers. The engine's file layer installs its mapping; without it a
// path is taken as it stands, its backslashes turned to slashes. False when the path does not fit or cannot be
// mapped; out is then empty.
typedef bool (*PlatPathMapper)(const char* path, char* out, int size);
void PlatSetPathMapper(PlatPathMapper mapper);
bool PlatMakeSystemPath(const char* path, char* out, int size);
