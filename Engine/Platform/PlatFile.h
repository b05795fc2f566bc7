#pragma once
// File-system calls that the file layer cannot make safely through stdio.
#include <cstdio>
#include <string>

// Creates a new file named base plus a unique suffix ("<base>.XXXXXX"),
// never one that exists already, and never through a symbolic link planted
// at the name. Opens it for writing ("wb", close-on-exec) and sets *path to
// its name. Null (errno set) when no file could be made.
FILE* PlatFileCreateUnique(const std::string& base, std::string* path);
