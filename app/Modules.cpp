#include "Modules.h"

#include <cstring>

#include "EngDebug.h"
#include "EngMemory.h"
#include "UsersControl.h"

namespace
{
EngPictureTextureFileOverwriteCB g_further = nullptr;

// Texture files named in the pictures' descriptions, with the item whose
// data file replaces them. Names match exactly, capitals included.
const struct
{
    const char* name;
    int item;
} k_items[] = {
    {"BrindlewoodRing.png", 10}, {"BwText.png", 11}, {"TexEffects1.png", 12}, {"Misc.png", 13}, {"MenuBg.jpg", 14},
};
} // namespace

void ModulesSetEngPictureTextureFileOverwriteCB(EngPictureTextureFileOverwriteCB further)
{
    if (further) g_further = further;
    EngPictureSetTextureFileOverwriteCB(ModulesEngPictureTextureFileOverwriteCB);
}

char ModulesEngPictureTextureFileOverwriteCB(const char* picture_file, const char* texture_file, char* out, int size)
{
    UsersControlItemFilenameCB item_filename = UsersControlGetItemFilenameCB();
    if (!item_filename)
    {
        DebugError(ENG_FN, "CBs not setup");
        return 0;
    }
    for (const auto& entry : k_items)
    {
        if (!texture_file || strcmp(texture_file, entry.name) != 0) continue;
        const char* file = item_filename(entry.item);
        // An item without a file is no replacement: an empty path would only
        // make the picture look for a file that cannot exist.
        if (!file || !file[0])
        {
            DebugError(ENG_FN, "No file for <%s> (item %d)", texture_file, entry.item);
            break;
        }
        if (!out || size <= 0) break;
        EngSafeStrcpy(out, file, size);
        return 1;
    }
    if (g_further && g_further(picture_file, texture_file, out, size)) return 1;
    DebugError(ENG_FN, "Unexpected file <%s>", texture_file ? texture_file : "");
    return 0;
}
