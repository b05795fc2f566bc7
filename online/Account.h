#pragma once
// The online side of the player's account: the module settings the network
// game glue makes at start-up, the checks of what a player types at the
// sign-in and registration screens, and every request to the account server.
// The record itself, with its files, sits with the player (AccountRecord.h);
// its members that talk to the server are defined here.
//
// Requests are synchronous and block their caller for up to 15 seconds. A
// request that may show popups takes an MWin and a show flag; the flag is
// turned off (logging "Cannot show popups") when there is no MWin, it is not
// on, or another popup is showing.
#include "AccountRecord.h"

class MWin;

// The five module settings, once, before any account is made: whether the
// program record is wanted, whether ratings are available, whether casual
// lobby games are offered, whether network games are stored, and how many
// game types have ratings (above 0).
void Account_SetupGlobals(int program_record_wanted, int ratings_available, int casual_games, int net_games_stored,
                          EngInt16 rated_game_types);
// A user name or password: letters and digits, with blanks inside only.
bool Account_IsTextAllowed(const char* text);
bool Account_IsEmailValid(const char* text);

// 1 free, 0 taken, -1 no answer.
EngInt8 Account_IsUserNameAvaliable(const char* name);
EngInt8 Account_IsEmailAvaliable(const char* email);
// Type 1 takes a password, types 2 and 3 a social identifier. email_taken (optional)
// becomes 1 when the server already knows the e-mail address.
bool Account_RegisterNewUser(int type, const char* user_name, const char* password, const char* social_id,
                             const char* picture_source, const char* email, const char* country, char* email_taken,
                             MWin* mwin, char show_popups);
// A name containing "@" is an e-mail address. status receives the account's
// confirmation digit (0 not confirmed).
bool Account_CheckUserAndPassword(MWin* mwin, const char* name, const char* password, char* status, char show_popups);
// The requests below read or change one account, which the server allows only
// its owner: each carries the account's credential as the sign-in carries the
// password hash. The credential is the account record's password hash, or
// for an account without a password its social identifier
// (Account_GetAvatarCredential gives the one of a set-up account); without one
// the server refuses the request.
// status 0: not confirmed, and the server mails the activation message again.
bool Account_GetStatusOnServerAndSendEmailIfNotVerified(const char* name, char* status, const char* credential);
// Every output is optional; they take 20, 100, 3 and 5 bytes.
bool Account_GetUserInfoFromServer(const char* name, char* user_name, char* email, char* country,
                                   char* avatar_extension, const char* credential);
bool Account_UpdateUserNameOnServer(MWin* mwin, const char* old_name, const char* new_name, const char* credential);
bool Account_UpdateCountryCodeOnServer(const char* user_name, const char* country, const char* credential);
bool Account_UpdateFacebookOrGoogleIdOnServer(const char* name, const char* social_id, const char* credential);
bool Account_ChangeEmailAddress(MWin* mwin, const char* user_name, const char* old_email, const char* new_email,
                                const char* credential);
// rc 0 from the server succeeds and leaves the outputs as they are.
bool Account_GetRatingsFromServer(const char* program, const char* room_name, EngInt8 game_type, const char* user_name,
                                  EngUInt32* played, EngUInt32* won, EngUInt32* lost, EngUInt16* level);
bool Account_ReportQuitter(const char* quitter, const char* program, const char* room_short, EngInt8 game_type,
                           const char* reporter, const char* credential);
// 48 URL-safe Base64 characters (EngFree them): two random letters, the
// SHA-256 digest of the password, two random letters. Null for no password.
char* Account_GetPasswordHashFromPassword(const char* password);
