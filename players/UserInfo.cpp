/*
 * Turns a player record into its fixed-size stored form and back, and mends a record that came
 * from a file. One template walks the fields and hands each, with its file offset, to a Writer or
 * a Reader, so the direction depends only on which of the two is passed in. Reading takes the
 * bytes as they are, so the repair step must follow it before other code relies on the texts, the
 * floats or the camera number. That step needs a second, complete record of defaults to take
 * replacements from.
 */
#include "UserInfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "EngBytes.h"
#include "EngDebug.h"

namespace
{
// One list of the record's fields at their file offsets serves both
// directions, so the writer and the reader cannot drift apart. Spans that
// other modules own (deck, lights, board sets, deck generator, network and
// print options) travel byte for byte, their unnamed bytes included.
struct Writer
{
    // Start of the stored record. The caller owns the buffer, and it must hold USER_RECORD_SIZE
    // bytes, as no method here checks an offset.
    EngUInt8* out;
    void U8(int at, const EngUInt8& v) { out[at] = v; }
    void I16(int at, const EngInt16& v) { EngBytesPutInt16(out, at, v); }
    void U16(int at, const EngUInt16& v) { EngBytesPutUInt16(out, at, v); }
    void I32(int at, const EngInt32& v) { EngBytesPutInt32(out, at, v); }
    void U32(int at, const EngUInt32& v) { EngBytesPutUInt32(out, at, v); }
    void F32(int at, const float& v) { EngBytesPutFloat(out, at, v); }
    // A raw copy with no byte order conversion, so it suits texts and byte arrays. A span holding
    // wider numbers would be stored in the machine's own order instead of little-endian.
    void Bytes(int at, const void* v, int n) { memcpy(out + at, v, (size_t)n); }
};

// Has the Writer's method names but takes the fields by changeable reference, so the same template
// call fills a field instead of storing it.
struct Reader
{
    const EngUInt8* in;
    void U8(int at, EngUInt8& v) { v = in[at]; }
    void I16(int at, EngInt16& v) { v = EngBytesGetInt16(in, at); }
    void U16(int at, EngUInt16& v) { v = EngBytesGetUInt16(in, at); }
    void I32(int at, EngInt32& v) { v = EngBytesGetInt32(in, at); }
    void U32(int at, EngUInt32& v) { v = EngBytesGetUInt32(in, at); }
    void F32(int at, float& v) { v = EngBytesGetFloat(in, at); }
    void Bytes(int at, void* v, int n) { memcpy(v, in + at, (size_t)n); }
};

// Info is deduced as a const record when writing and a plain one when reading, so the Writer
// cannot change the player. A new field needs one line here, at offsets no other line covers.
// Changing an existing offset or width makes files already stored read wrongly.
template <class Io, class Info> void TransferRecord(Io& io, Info& r)
{
    io.F32(0, r.FileVersion);
    io.I32(4, r.RandomNumber);
    io.Bytes(8, r.Name, USER_NAME_SIZE);
    io.Bytes(30, r.CountryCode, USER_COUNTRY_CODE_SIZE);
    io.Bytes(33, r.GameVersion, USER_GAME_VERSION_SIZE);

    auto& o = r.Options;
    auto& deck = o.DeckOptions;
    io.I16(44, deck.Deck);
    io.I16(46, deck.CardBack);
    io.I16(48, deck.HandheldDeck);
    io.I16(50, deck.HandheldCardBack);
    io.U8(52, deck.FourColour);
    // From 53 to the next field at 8245 there is room for 8192 bytes of paths; a larger array
    // would overlap OwnBackPicked.
    io.Bytes(53, deck.OwnBackPaths, (int)sizeof(deck.OwnBackPaths));
    io.U8(8245, deck.OwnBackPicked);
    io.Bytes(8246, deck.Unused8202, (int)sizeof(deck.Unused8202));

    for (int slot = 0; slot < USER_NUM_CAMERA_PRESETS; slot++)
    {
        auto& c = o.CameraPresets[slot];
        // A preset is eight 4-byte floats, 32 bytes: slot 2 starts at 8280 + 64 = 8344 and its
        // Aspect lies at 8372. CurrentCamera at 8664 limits the table to (8664 - 8280) / 32 = 12
        // slots.
        const int at = 8280 + 32 * slot;
        io.F32(at, c.FromX);
        io.F32(at + 4, c.FromY);
        io.F32(at + 8, c.FromZ);
        io.F32(at + 12, c.Side);
        io.F32(at + 16, c.Distance);
        io.F32(at + 20, c.Height);
        io.F32(at + 24, c.Fov);
        io.F32(at + 28, c.Aspect);
    }
    io.I16(8664, o.CurrentCamera);

    auto& lights = o.LightOptions;
    io.F32(8732, lights.AmbientLevel);
    io.U8(8736, lights.System);
    io.U8(8737, lights.ColourSet);
    io.Bytes(8738, lights.Unused6, (int)sizeof(lights.Unused6));
    for (int i = 0; i < 3; i++)
        io.F32(8740 + 4 * i, lights.CustomColour[i]);
    io.U8(8752, lights.PosSet);
    io.Bytes(8753, lights.Unused21, (int)sizeof(lights.Unused21));
    io.F32(8756, lights.Height);

    auto& sets = o.BoardSetSelection;
    io.I16(8760, sets.DesktopSet);
    io.U8(8762, sets.EditPart);
    io.Bytes(8763, sets.Unused3, (int)sizeof(sets.Unused3));
    io.I16(8766, sets.MobileSets[0]);
    io.I16(8768, sets.MobileSets[1]);
    io.Bytes(8770, sets.Unused10, (int)sizeof(sets.Unused10));

    io.U8(8796, o.GameLength);
    io.U8(8797, o.MugginsOn);
    io.U8(8798, o.MugginsTime);
    io.U8(8799, o.Dtr);
    io.U8(8800, o.CompLevel);
    io.U8(8801, o.ExperienceAsked);
    io.U8(8802, o.ExperienceLevel);
    io.U8(8803, o.GameSpeed);
    // Offsets 8804 to 8811 belong to no field. The reader skips them and the writer leaves them
    // zero, so whatever a file held there is gone once the record is read and written again. The
    // other gaps behave the same way.
    io.U8(8812, o.CardGroupStyle);
    io.U8(8813, o.CardDetail);
    io.U8(8814, o.HandAlign);
    io.U8(8815, o.PlayAlign);
    io.U8(8816, o.CardSounds);
    io.F32(8820, o.CardSoundsVol);
    io.U8(8824, o.GameSounds);
    io.F32(8828, o.GameSoundsVol);
    io.F32(8832, o.AnimSpeed);
    io.F32(8836, o.CountSpeed);
    io.U8(8840, o.ShowTime);
    io.U8(8841, o.TimeFormat);
    io.U8(8842, o.ShowClock);
    io.U8(8843, o.HideMenu);
    io.F32(8844, o.ScoresTimeBlend);
    io.U8(8848, o.ShowKeys);
    io.U8(8849, o.ShowBattery);
    io.U8(8850, o.BatteryPos);
    io.U8(8851, o.FlashBattery);
    io.U8(8852, o.BatteryTrans);
    io.U8(8853, o.AlwaysLoad);
    io.U8(8854, o.PegsType);
    io.U8(8855, o.OrientationLock);
    io.Bytes(8856, o.PictureFolder, USER_PICTURE_FOLDER_SIZE);
    io.I32(9368, o.GameAdsCurrentAd);
    io.U8(9408, o.OptionsPage);
    io.I32(9412, o.StatsTab);
    io.I32(9416, o.StatsChoice1);
    io.I32(9420, o.StatsChoice2);
    io.Bytes(9424, o.StatsOpponent, USER_NAME_SIZE);
    io.U8(9444, o.DecksFlag1);
    io.U8(9445, o.DecksFlag2);
    io.U8(9446, o.BoardPhotoFlag);
    // Texts and bytes only: the deck generator's span is its bytes.
    static_assert(sizeof(o.DeckGenOptions) == 1302, "deck generator span");
    // With 1302 bytes the span ends at 9480 + 1302 = 10782, exactly where the lobby server address
    // begins. A struct that grew would overlap it, which is why its size is checked at compile
    // time.
    io.Bytes(9480, &o.DeckGenOptions, (int)sizeof(o.DeckGenOptions));

    auto& net = o.NetworkOptions;
    io.Bytes(10782, net.LobbyServerIP.Address, (int)sizeof(net.LobbyServerIP.Address));
    io.U16(10798, net.Port);
    io.U8(10800, net.NetGameLength);
    io.U8(10801, net.NetMuggins);
    io.Bytes(10802, net.Unused20, (int)sizeof(net.Unused20));
    io.U8(10834, net.ShowOnline);
    io.U8(10835, net.ShowOffline);
    io.U8(10836, net.ShowNumOnline);
    io.U8(10837, net.ConnectionSounds);
    io.U8(10838, net.Unused56);
    io.U8(10839, net.ChatSounds);
    io.U8(10840, net.PortsClose);
    io.U8(10841, net.ChatSize);
    io.U8(10842, net.ChatAlpha);
    // The quitting record is all bytes and texts.
    static_assert(sizeof(net.QuittingRecord) == 22, "quitting record span");
    // Here too the size is tied to the layout: 10843 + 22 = 10865, the start of the next span.
    io.Bytes(10843, &net.QuittingRecord, (int)sizeof(net.QuittingRecord));
    io.Bytes(10865, o.Unused10821, (int)sizeof(o.Unused10821));

    io.U8(10908, o.PrintOptions.ImagesSize);
    io.U8(10909, o.PrintOptions.CardShape);
    io.U8(10910, o.PrintOptions.BlurCards);
    io.U8(11084, o.LoadMark);
    io.U8(11085, o.Reserved11041);
    io.U32(11088, o.LoadCount);
    io.U8(11093, o.Reserved11049);

    io.I32(11220, r.Reserved11220);
    // The last field: its four bytes end at 11228, the size of the record.
    io.I32(11224, r.GameSeconds);
}

// A text field that fills its whole span without a zero byte.
bool Terminate(char* text, int size, const char* field)
{
    // A zero byte anywhere in the span passes the text unchanged. Otherwise the last character is
    // given up: 20 letters in a 20-byte field become 19 and a zero.
    if (memchr(text, 0, (size_t)size)) return false;
    text[size - 1] = 0;
    DebugError("UserInfoRepairAfterRead", "%s is not terminated", field);
    return true;
}

// Catches infinities as well as values that are not numbers. A finite value passes however large
// it is, and the fallback is used unchecked, so the defaults must be finite themselves.
bool Finite(float* value, float fallback, const char* field)
{
    if (std::isfinite(*value)) return false;
    *value = fallback;
    DebugError("UserInfoRepairAfterRead", "%s is not a number, set to %g", field, (double)fallback);
    return true;
}
} // namespace

void UserInfoWriteRecord(const _UserInfo* info, EngUInt8* out)
{
    // The transfer touches only the bytes of the listed fields; without this the gaps would carry
    // whatever the buffer held before.
    memset(out, 0, USER_RECORD_SIZE);
    Writer writer{out};
    TransferRecord(writer, *info);
}

void UserInfoReadRecord(const EngUInt8* in, _UserInfo* info)
{
    // Clears what the transfer does not set, so a record used again keeps nothing of an earlier
    // player. It also means the record must stay plain data, without constructors or owned
    // pointers.
    memset(info, 0, sizeof(*info));
    Reader reader{in};
    TransferRecord(reader, *info);
}

// Works in place. Each check returns true for a repair, which adds 1, so a preset with two bad
// floats counts as 2.
int UserInfoRepairAfterRead(_UserInfo* info, const _UserInfo* defaults)
{
    int repaired = 0;
    _UserOptions* o = &info->Options;
    const _UserOptions* d = &defaults->Options;

    repaired += Terminate(info->Name, USER_NAME_SIZE, "Name");
    repaired += Terminate(info->CountryCode, USER_COUNTRY_CODE_SIZE, "CountryCode");
    repaired += Terminate(info->GameVersion, USER_GAME_VERSION_SIZE, "GameVersion");
    // The slots lie next to each other, so a path without its zero would run on into the following
    // slot.
    for (int i = 0; i < DECK_OPTIONS_NUM_BACK_SLOTS; i++)
        repaired += Terminate(o->DeckOptions.OwnBackPaths[i], DECK_OPTIONS_PATH_SIZE, "OwnBackPaths");
    repaired += Terminate(o->PictureFolder, USER_PICTURE_FOLDER_SIZE, "PictureFolder");
    repaired += Terminate(o->StatsOpponent, USER_NAME_SIZE, "StatsOpponent");
    // The deck generator's and network options' texts need the same check: they came in with a raw
    // copy, which looks at nothing.
    _DeckGenOptions* gen = &o->DeckGenOptions;
    repaired += Terminate(gen->PhotoEditorPath, DECK_GEN_PATH_SIZE, "PhotoEditorPath");
    repaired += Terminate(gen->PhotoEditorFolder, DECK_GEN_PATH_SIZE, "PhotoEditorFolder");
    for (int i = 0; i < DECK_GEN_NUM_PUBLISH_TEXTS; i++)
        repaired += Terminate(gen->PublishTexts[i], DECK_GEN_PUBLISH_TEXT_SIZE, "PublishTexts");
    _MpOptions* net = &o->NetworkOptions;
    repaired += Terminate(net->LobbyServerIP.Address, (int)sizeof(net->LobbyServerIP.Address), "LobbyServerIP");
    repaired += Terminate(net->QuittingRecord.RoomName, (int)sizeof(net->QuittingRecord.RoomName), "RoomName");

    static const char* const camera_fields[8] = {"FromX",    "FromY",  "FromZ", "Side",
                                                 "Distance", "Height", "Fov",   "Aspect"};
    for (int slot = 0; slot < USER_NUM_CAMERA_PRESETS; slot++)
    {
        // The eight floats are walked as an array starting at FromX. This relies on them being
        // declared one after another in the order of camera_fields; otherwise the log would name
        // the wrong field.
        float* values = &o->CameraPresets[slot].FromX;
        const float* fallback = &d->CameraPresets[slot].FromX;
        for (int i = 0; i < 8; i++)
        {
            char field[48];
            snprintf(field, sizeof(field), "CameraPresets[%d].%s", slot, camera_fields[i]);
            repaired += Finite(&values[i], fallback[i], field);
        }
    }
    _LightOptions* lights = &o->LightOptions;
    repaired += Finite(&lights->AmbientLevel, d->LightOptions.AmbientLevel, "AmbientLevel");
    for (int i = 0; i < 3; i++)
        repaired += Finite(&lights->CustomColour[i], d->LightOptions.CustomColour[i], "CustomColour");
    repaired += Finite(&lights->Height, d->LightOptions.Height, "LightHeight");
    repaired += Finite(&o->CardSoundsVol, d->CardSoundsVol, "CardSoundsVol");
    repaired += Finite(&o->GameSoundsVol, d->GameSoundsVol, "GameSoundsVol");
    repaired += Finite(&o->AnimSpeed, d->AnimSpeed, "AnimSpeed");
    repaired += Finite(&o->CountSpeed, d->CountSpeed, "CountSpeed");
    repaired += Finite(&o->ScoresTimeBlend, d->ScoresTimeBlend, "ScoresTimeBlend");

    // The camera in use indexes the player's ten presets.
    if (o->CurrentCamera < 0 || o->CurrentCamera > 9)
    {
        // 0 and 9 pass, while -1 or 10 gets here. The message comes before the assignment so that
        // it can still show the rejected number.
        DebugError("UserInfoRepairAfterRead", "CurrentCamera %d is out of range, set to %d", (int)o->CurrentCamera,
                   (int)d->CurrentCamera);
        o->CurrentCamera = d->CurrentCamera;
        repaired++;
    }
    return repaired;
}
