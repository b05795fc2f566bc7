/*
 * Sends a player's picture to the account server and brings avatars back from it into files. An
 * upload turns the picture into PNG where it can, joins name, extension, credential and picture
 * bytes into one packet, packs that with the avatar key and posts it. For a social account the
 * picture is first fetched into a file by one of the installed fetchers and then takes the same
 * upload path. The fetchers are the state shared here, so they have to be installed before a
 * social avatar is updated.
 */
#include "AccountAvatar.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "AccountRecord.h"
#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngFile.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngZlib.h"
#include "MWin.h"
#include "OnlineSettings.h"
#include "PrefFolder.h"

namespace
{
const int k_timeout_seconds = 15;
// 5 * 1024 * 1024 bytes. It bounds both a file that is sent as it stands and the answer a download
// accepts.
const EngUInt32 k_max_avatar_bytes = 5242880;
const char* const k_upload_script = "/cgi-bin/network/UploadAvatarIG.cgi";
const char* const k_avatar_folder = "/network/avatars";
AccountPictureFetchers g_fetchers = {nullptr, nullptr};

// The text after the last dot of the name part, or null.
const char* Extension(const char* path)
{
    // Either kind of slash may end the folder part, and the later one counts. A dot before it
    // belongs to a folder, so "pics.old/me" gives null. "me." gives an empty text rather than
    // null, which is why callers test for both.
    const char* slash = strrchr(path, '/');
    const char* back = strrchr(path, '\\');
    if (back && (!slash || back > slash)) slash = back;
    const char* dot = strrchr(path, '.');
    if (!dot || (slash && dot < slash)) return nullptr;
    return dot + 1;
}
} // namespace

void Account_SetPictureFetchers(const AccountPictureFetchers* fetchers)
{
    // The struct is copied, so the caller's own may go away afterwards. Null removes both
    // fetchers.
    g_fetchers = fetchers ? *fetchers : AccountPictureFetchers{nullptr, nullptr};
}

const AccountPictureFetchers* Account_GetPictureFetchers()
{
    return &g_fetchers;
}

const char* Account_GetAvatarCredential(const _AccountDetails* details)
{
    // An empty field gives null rather than an empty text; the upload refuses either.
    if (!details) return nullptr;
    if (details->AccountType == ACCOUNT_TYPE_OWN) return details->PasswordHash[0] ? details->PasswordHash : nullptr;
    return details->SocialId[0] ? details->SocialId : nullptr;
}

bool Account_UploadAvatarToServer(const char* user_name, const char* credential, const char* picture_path)
{
    // In the packet the credential is ended by "_#_" and the picture follows, so a credential
    // containing that mark would be cut short.
    if (!user_name || !user_name[0] || !credential || !credential[0] || strstr(credential, "_#_") || !picture_path ||
        !picture_path[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    const char* own_extension = Extension(picture_path);
    if (!own_extension || !own_extension[0])
    {
        DebugError(ENG_FN, "No extension in file.");
        return false;
    }
    std::string extension = "png";
    std::vector<char> picture;
    EngUInt32 size = 0;
    if (EngUInt8* png = Account_GetPngDataFromPhoto(picture_path, &size))
    {
        // Copied so that both ways of getting the picture end in the same vector and the PNG
        // buffer can be freed at once.
        picture.assign((const char*)png, (const char*)png + size);
        EngFree(png, 0, ENG_FN);
    }
    else
    {
        // Not a picture the program reads: the server gets the file as it is.
        extension = own_extension;
        // A missing file counts as size 0 and is refused together with an empty one.
        size = EngFileExists(picture_path, 0) ? EngFileGetFileSize(picture_path, 0) : 0;
        if (size == 0)
        {
            DebugError(ENG_FN, "Empty file.");
            return false;
        }
        if (size > k_max_avatar_bytes)
        {
            DebugError(ENG_FN, "Problem uploading avatar.");
            return false;
        }
        picture.resize(size);
        if (!EngFileOpenReadAndClose(picture_path, 0, picture.data(), size)) return false;
    }
    std::string packet = "UN:";
    packet += user_name;
    packet += "_^_" + extension + "_~_";
    packet += credential;
    packet += "_#_";
    // The length is passed because picture bytes may include zeros, where a plain text append
    // would stop. The packet then reads UN:name_^_png_~_credential_#_ followed by the picture.
    packet.append(picture.data(), picture.size());
    const char* key = OnlineSettingsGetKey(ONLINE_KEY_AVATAR);
    EngUInt32 packed_size = 0;
    void* packed =
        key ? EngZlibEncryptAndCompressData(key, packet.data(), (EngUInt32)packet.size(), &packed_size, 0) : nullptr;
    const char* address = OnlineSettingsGetScriptAddress(k_upload_script);
    // A missing key, failed packing, a missing address or a failed allocation all leave this
    // pointer null, so they end in the one error below and the packed data is still freed.
    std::unique_ptr<CurlInterface> curl(packed && address ? new (std::nothrow) CurlInterface("AccUpAv", 0) : nullptr);
    const bool ok = curl && curl->UploadToUrl(address, packed, packed_size, k_timeout_seconds, nullptr);
    if (packed) EngFree(packed, 0, ENG_FN);
    if (!ok) DebugError(ENG_FN, "Problem uploading avatar.");
    return ok;
}

bool Account_DownloadAvatarToFile(const char* avatar_file_name, const char* destination)
{
    if (!avatar_file_name || !avatar_file_name[0] || !destination || !destination[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    const char* extension = Extension(destination);
    if (!extension || strlen(extension) < 2)
    {
        DebugError(ENG_FN, "No extension in filename [%s].", destination);
        return false;
    }
    extension = Extension(avatar_file_name);
    if (!extension || strlen(extension) < 2)
    {
        DebugError(ENG_FN, "No extension in filename2 [%s].", avatar_file_name);
        return false;
    }
    // The file name alone is encoded; the folder's slashes have to stay as they are in the
    // address.
    char* coded = EngMiscUrlEncodeString(avatar_file_name);
    if (!coded) return false;
    const std::string path = std::string(k_avatar_folder) + "/" + coded;
    EngFree(coded, 0, ENG_FN);
    const char* site_address = OnlineSettingsGetScriptAddress(path.c_str());
    if (!site_address) return false;
    const std::string address = site_address;
    std::unique_ptr<CurlInterface> curl(new (std::nothrow) CurlInterface("AccDnAv", 0));
    if (!curl)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return false;
    }
    return curl->DownloadFromUrlToFile(address.c_str(), nullptr, k_max_avatar_bytes, 0, destination, k_timeout_seconds,
                                       nullptr);
}

bool Account_UpdateAvatarIfNeeded(int type, const char* user_name, const char* social_id, const char* google_picture,
                                  MWin* mwin, char show_popups)
{
    if (type != 2 && type != 3)
    {
        DebugError(ENG_FN, "Bad account type %d.", type);
        return false;
    }
    // The picture address is required for type 3 alone, as type 2 is fetched by the social
    // identifier.
    if (!user_name || !user_name[0] || !social_id || !social_id[0] ||
        (type == 3 && (!google_picture || !google_picture[0])))
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    char show = show_popups;
    if (show && (!mwin || !mwin->IsOn() || mwin->IsPopupOn()))
    {
        DebugNoteWithCaller(ENG_FN, "Cannot show popups");
        show = 0;
    }
    // The name may come from a social site: it must stay one file name.
    char safe[64];
    if (EngFileMakeSafeFileName(user_name, safe, sizeof(safe)) != ENG_FILE_NAME_OK) return false;
    const char* main_path = PrefFolderGetMainFolderWithFileAppended((std::string(safe) + ".jpg").c_str());
    if (!main_path) return false;
    const std::string path = main_path;
    if (show) mwin->PopupShowNow(nullptr, "Getting info...");
    const bool fetched = type == 2 ? g_fetchers.facebook && g_fetchers.facebook(social_id, 256, 256, path.c_str())
                                   : g_fetchers.google && g_fetchers.google(google_picture, path.c_str(), 256);
    if (!fetched) return false;
    if (show) mwin->PopupShowNow(nullptr, "Updating info...");
    // The server gets the name as given; the safe form serves just for the local file, which is
    // deleted whether or not the upload succeeded.
    const bool uploaded = Account_UploadAvatarToServer(user_name, social_id, path.c_str());
    EngFileDelete(path.c_str(), 0);
    return uploaded;
}
