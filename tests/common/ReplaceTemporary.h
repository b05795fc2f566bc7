#pragma once
// Whether a replacement of the file at path left its temporary file behind:
// the file layer writes "<name>.tmp.<six characters>" beside it and renames
// that over the file. path may use '\' as the program's paths do.
#include <dirent.h>

#include <string>

inline bool HasReplaceTemporary(std::string path)
{
    for (char& c : path)
        if (c == '\\') c = '/';
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp.";
    bool found = false;
    DIR* entries = opendir(folder.c_str());
    while (dirent* entry = entries ? readdir(entries) : nullptr)
        if (std::string(entry->d_name).rfind(prefix, 0) == 0) found = true;
    if (entries) closedir(entries);
    return found;
}
