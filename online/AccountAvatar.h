#pragma once
// The account's avatar at the account server: uploading a picture, fetching
// the avatar into a file, and the picture of a social account.
#include "EngTypes.h"

struct _AccountDetails;

class MWin;

// The picture is sent as PNG when it can be read as one, else its bytes as
// they stand with the file's own extension. The server takes it only with the
// account's credential: the password hash (Account_GetPasswordHashFromPassword)
// of an own account, the social identifier of a social one.
bool Account_UploadAvatarToServer(const char* user_name, const char* credential, const char* picture_path);
// The credential a set-up account uploads its avatar with, or null.
const char* Account_GetAvatarCredential(const _AccountDetails* details);
// avatar_file_name is "user.ext" at the server; at most 5,242,880 bytes reach
// the destination, and a longer answer leaves nothing behind.
bool Account_DownloadAvatarToFile(const char* avatar_file_name, const char* destination);
// After a social registration or sign-in: fetches the social site's picture
// (type 2 by the Facebook identifier, which is the social identifier, type 3
// from the Google picture address) and uploads it under the social identifier.
bool Account_UpdateAvatarIfNeeded(int type, const char* user_name, const char* social_id, const char* google_picture,
                                  MWin* mwin, char show_popups);

// The social sites' picture fetchers, installed by the social sign-ins; a
// fetcher that is not installed fails the fetch. The path is in the program's
// own form, as the preference folder gives it (EngFileMakeSystemPath turns it
// into the system's).
struct AccountPictureFetchers
{
    bool (*facebook)(const char* id, int width, int height, const char* path);
    bool (*google)(const char* address, const char* path, int size);
};
void Account_SetPictureFetchers(const AccountPictureFetchers* fetchers);
// Never null; its members may be.
const AccountPictureFetchers* Account_GetPictureFetchers();
