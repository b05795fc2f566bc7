#pragma once
// The player file's record and its stored form. The record itself is shared
// with the floors below the players (UserInfoRecords.h).
#include "EngTypes.h"
#include "UserInfoRecords.h"

// The record as it is stored: USER_RECORD_SIZE bytes, little-endian, each
// field at its file offset; bytes no field names are written as zero.
#define USER_RECORD_SIZE 11228
void UserInfoWriteRecord(const _UserInfo* info, EngUInt8* out);
// The record from its stored bytes (no field is checked here).
void UserInfoReadRecord(const EngUInt8* in, _UserInfo* info);
// What a record read from a file needs before any module uses it: every text
// field ends with a zero byte, a float that is not a number and a camera in
// use outside 0-9 take the value of `defaults`. Each repair is logged with the
// field's name; the count of repairs is returned.
int UserInfoRepairAfterRead(_UserInfo* info, const _UserInfo* defaults);
