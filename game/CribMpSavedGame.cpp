/*
 * Packs the parts of a saved network match into fixed byte layouts, unpacks them again, and turns
 * a finished record between machine and network byte order in place. The write and store functions
 * zero their output and put each field at its struct offset; the read and load functions take the
 * same offsets back and terminate the texts they copy. The converter walks a table of multi-byte
 * fields for the game part, then handles the card groups, the count lines of the network vars and
 * the match tallies. Coming back from network order it also mirrors the run pile for the
 * receiver's seat.
 */
#include "CribMpSavedGame.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "Card.h"
#include "CardGroup.h"
#include "Cribbage.h"
#include "EngBytes.h"
#include "GenSave.h"
#include "MpSystemNetworkOrder.h"

namespace
{
// A count line's 128 bytes: the card bytes, the kind (32-bit) at 24, points,
// both texts and the muggins mark; padding zero.
void CountLineWrite(const _CountLine& line, EngUInt8* out)
{
    // Zeroing first gives the bytes no field covers, such as 21 to 23 between the card values and
    // the kind, a fixed content instead of whatever the buffer held.
    memset(out, 0, sizeof(_CountLine));
    out[0] = (EngUInt8)line.NumCards;
    for (int i = 0; i < COUNT_LINE_MAX_CARDS; i++)
    {
        // The four arrays lie five bytes apart, so the card at index 2 puts its number at byte 3,
        // its suit at 8, its rank at 13 and its value at 18.
        out[1 + i] = (EngUInt8)line.CardNums[i];
        out[6 + i] = (EngUInt8)line.Suits[i];
        out[11 + i] = (EngUInt8)line.Ranks[i];
        out[16 + i] = (EngUInt8)line.Values[i];
    }
    EngBytesPutInt32(out, offsetof(_CountLine, Kind), line.Kind);
    out[offsetof(_CountLine, Points)] = (EngUInt8)line.Points;
    memcpy(out + offsetof(_CountLine, NameText), line.NameText, COUNT_LINE_TEXT_SIZE);
    memcpy(out + offsetof(_CountLine, CardsText), line.CardsText, COUNT_LINE_TEXT_SIZE);
    out[offsetof(_CountLine, Muggins)] = (EngUInt8)line.Muggins;
}

// The inverse of CountLineWrite, using the same offsets. Single bytes go back through the signed
// EngInt8, so a stored 255 is read as -1.
void CountLineRead(const EngUInt8* in, _CountLine* line)
{
    memset(line, 0, sizeof(*line));
    line->NumCards = (EngInt8)in[0];
    for (int i = 0; i < COUNT_LINE_MAX_CARDS; i++)
    {
        line->CardNums[i] = (EngInt8)in[1 + i];
        line->Suits[i] = (EngInt8)in[6 + i];
        line->Ranks[i] = (EngInt8)in[11 + i];
        line->Values[i] = (EngInt8)in[16 + i];
    }
    line->Kind = EngBytesGetInt32(in, offsetof(_CountLine, Kind));
    line->Points = (EngInt8)in[offsetof(_CountLine, Points)];
    memcpy(line->NameText, in + offsetof(_CountLine, NameText), COUNT_LINE_TEXT_SIZE);
    memcpy(line->CardsText, in + offsetof(_CountLine, CardsText), COUNT_LINE_TEXT_SIZE);
    // Both texts are copied at full field size, whatever they hold, so the last byte is forced to
    // zero. A text that filled the field loses its final character.
    line->NameText[COUNT_LINE_TEXT_SIZE - 1] = 0;
    line->CardsText[COUNT_LINE_TEXT_SIZE - 1] = 0;
    line->Muggins = (EngInt8)in[offsetof(_CountLine, Muggins)];
}

// The single-byte fields of the network vars, in record order from byte 23
// to the waiting card and the received crib cards (bytes 23-51).
EngUInt8* MpVarsBytes(_CribbageMpVars* v, int i)
{
    // One table of pointers gives the writer and the reader the same field order. Entry i belongs
    // to record byte 23 + i: entry 0 goes to 23, entry 21 (the opponent's card rank) to 44 and
    // entry 28 (the number of hand lines) to 51. Moving an entry changes the saved layout.
    EngUInt8* fields[] = {&v->CutForDealerDeckSetUp,
                          &v->ReadyToCutForDealer[0],
                          &v->ReadyToCutForDealer[1],
                          &v->ReadyToCutDeck[0],
                          &v->ReadyToCutDeck[1],
                          &v->OppCutCard[0],
                          &v->OppCutCard[1],
                          &v->OppCutCard[2],
                          &v->ReadyToRestart[0],
                          &v->ReadyToRestart[1],
                          &v->DealDeckSetUp,
                          &v->ReadyToDeal[0],
                          &v->ReadyToDeal[1],
                          &v->ReadyToDiscard[0],
                          &v->ReadyToDiscard[1],
                          &v->ReadyToCutForStarter[0],
                          &v->ReadyToCutForStarter[1],
                          &v->CountReadyToInit[0],
                          &v->CountReadyToInit[1],
                          &v->CountReadyToCount[0],
                          &v->CountReadyToCount[1],
                          &v->OppCardRank,
                          &v->OppCardSuit,
                          &v->NumOppCribCards,
                          &v->OppCribCards[0][0],
                          &v->OppCribCards[0][1],
                          &v->OppCribCards[1][0],
                          &v->OppCribCards[1][1],
                          &v->NumOppHandLines};
    // This catches a field added or dropped, but not two that changed places. The index is not
    // checked: it must be 0 to 28.
    static_assert(sizeof(fields) / sizeof(fields[0]) == 52 - 23, "network vars bytes");
    return fields[i];
}
const int mp_vars_first_byte = 23;
const int mp_vars_num_bytes = 52 - 23;

// Exchanges seats 0 and 1 and leaves other values alone. Without the test, 1 - 254 would wrap to 3
// in a byte and the marker would be lost.
void ToggleSeat(EngUInt8* value)
{
    if (*value == 0 || *value == 1) *value = (EngUInt8)(1 - *value);
}
} // namespace

void CribbageMpVarsWrite(const _CribbageMpVars* vars, EngUInt8* out)
{
    memset(out, 0, CRIB_MP_VARS_SIZE);
    // MpVarsBytes returns writable pointers because the reader stores through them. Here they are
    // just read, so casting away const leaves the caller's record unchanged.
    _CribbageMpVars* v = const_cast<_CribbageMpVars*>(vars);
    memcpy(out, v->OppNamePossessive, sizeof(v->OppNamePossessive));
    for (int i = 0; i < mp_vars_num_bytes; i++)
        out[mp_vars_first_byte + i] = *MpVarsBytes(v, i);
    for (int k = 0; k < COUNT_MAX_LINES; k++)
    {
        CountLineWrite(v->OppHandLines[k], out + offsetof(_CribbageMpVars, OppHandLines) + 128 * k);
        CountLineWrite(v->OppCribLines[k], out + offsetof(_CribbageMpVars, OppCribLines) + 128 * k);
    }
    out[offsetof(_CribbageMpVars, NumOppCribLines)] = v->NumOppCribLines;
    out[offsetof(_CribbageMpVars, OppDone)] = v->OppDone[0];
    out[offsetof(_CribbageMpVars, OppDone) + 1] = v->OppDone[1];
    out[offsetof(_CribbageMpVars, OppGameOver)] = v->OppGameOver;
}

// No size is passed, so the caller must have CRIB_MP_VARS_SIZE bytes ready at in.
void CribbageMpVarsRead(const EngUInt8* in, _CribbageMpVars* out)
{
    memset(out, 0, sizeof(*out));
    memcpy(out->OppNamePossessive, in, sizeof(out->OppNamePossessive));
    out->OppNamePossessive[sizeof(out->OppNamePossessive) - 1] = 0;
    for (int i = 0; i < mp_vars_num_bytes; i++)
        *MpVarsBytes(out, i) = in[mp_vars_first_byte + i];
    for (int k = 0; k < COUNT_MAX_LINES; k++)
    {
        CountLineRead(in + offsetof(_CribbageMpVars, OppHandLines) + 128 * k, &out->OppHandLines[k]);
        CountLineRead(in + offsetof(_CribbageMpVars, OppCribLines) + 128 * k, &out->OppCribLines[k]);
    }
    out->NumOppCribLines = in[offsetof(_CribbageMpVars, NumOppCribLines)];
    out->OppDone[0] = in[offsetof(_CribbageMpVars, OppDone)];
    out->OppDone[1] = in[offsetof(_CribbageMpVars, OppDone) + 1];
    out->OppGameOver = in[offsetof(_CribbageMpVars, OppGameOver)];
}

void MpGameVarsStore(const _MpGameVars* vars, EngUInt8* out)
{
    // Byte 43, the reserved one before the tallies, gets no value of its own below and stays zero
    // from this call.
    memset(out, 0, MP_GAME_VARS_SIZE);
    out[0] = vars->Set;
    memcpy(out + offsetof(_MpGameVars, ServerName), vars->ServerName, MP_GAME_VARS_NAME_SIZE);
    memcpy(out + offsetof(_MpGameVars, ClientName), vars->ClientName, MP_GAME_VARS_NAME_SIZE);
    out[offsetof(_MpGameVars, FirstCutter)] = vars->FirstCutter;
    out[offsetof(_MpGameVars, LastLoser)] = vars->LastLoser;
    for (int i = 0; i < CRIB_MP_MAX_PLAYERS; i++)
    {
        // Two bytes per player: the wins start at 44 and the skunks at 66, so player 3's go to
        // bytes 50 and 72.
        EngBytesPutInt16(out, offsetof(_MpGameVars, GamesWon) + 2 * i, vars->GamesWon[i]);
        EngBytesPutInt16(out, offsetof(_MpGameVars, Skunks) + 2 * i, vars->Skunks[i]);
    }
}

void MpGameVarsLoad(const EngUInt8* in, _MpGameVars* out)
{
    memset(out, 0, sizeof(*out));
    out->Set = in[0];
    memcpy(out->ServerName, in + offsetof(_MpGameVars, ServerName), MP_GAME_VARS_NAME_SIZE);
    memcpy(out->ClientName, in + offsetof(_MpGameVars, ClientName), MP_GAME_VARS_NAME_SIZE);
    // A name that arrives without a terminator is cut to 19 characters.
    out->ServerName[MP_GAME_VARS_NAME_SIZE - 1] = 0;
    out->ClientName[MP_GAME_VARS_NAME_SIZE - 1] = 0;
    out->FirstCutter = in[offsetof(_MpGameVars, FirstCutter)];
    out->LastLoser = in[offsetof(_MpGameVars, LastLoser)];
    for (int i = 0; i < CRIB_MP_MAX_PLAYERS; i++)
    {
        out->GamesWon[i] = EngBytesGetInt16(in, offsetof(_MpGameVars, GamesWon) + 2 * i);
        out->Skunks[i] = EngBytesGetInt16(in, offsetof(_MpGameVars, Skunks) + 2 * i);
    }
}

// Applying it twice restores the record. A first cutter of 0, a last loser of 254 and wins of 3
// and 5 become 1, 254, 5 and 3; the tallies of players 2 and up stay where they are.
void MpGameVarsSwapPlayers(_MpGameVars* vars)
{
    char name[MP_GAME_VARS_NAME_SIZE];
    memcpy(name, vars->ServerName, sizeof(name));
    memcpy(vars->ServerName, vars->ClientName, sizeof(name));
    memcpy(vars->ClientName, name, sizeof(name));
    ToggleSeat(&vars->FirstCutter);
    ToggleSeat(&vars->LastLoser);
    EngInt16 t = vars->GamesWon[0];
    vars->GamesWon[0] = vars->GamesWon[1];
    vars->GamesWon[1] = t;
    t = vars->Skunks[0];
    vars->Skunks[0] = vars->Skunks[1];
    vars->Skunks[1] = t;
}

namespace
{
// Picks the byte-order routine in ConvertField. FIELD_FLOAT4 turns a whole rectangle in one call,
// so such a field counts once, not four times.
enum _FieldKind
{
    FIELD_16,
    FIELD_32,
    FIELD_FLOAT,
    FIELD_FLOAT4,
};
// A run of equal fields: the first lies at byte "at", each further one "stride" bytes on. A single
// field has count 1 and stride 0.
struct _Field
{
    int at; // in the game record
    _FieldKind kind;
    int count;
    int stride;
};

// Both macros give byte offsets from the start of the game record, not from the struct that holds
// the field; G_CRIB goes one level deeper, into the crib vars nested in the game vars.
#define G_VARS(field) ((int)(offsetof(_GenHeader, Vars) + offsetof(_GameVars, field)))
#define G_CRIB(field) (G_VARS(Crib) + (int)offsetof(_CribVars, field))

// The multi-byte fields of the game record's shared header and game vars.
const _Field gen_fields[] = {
    {(int)offsetof(_GenHeader, Version), FIELD_FLOAT, 1, 0},
    {(int)offsetof(_GenHeader, Seed), FIELD_32, 1, 0},
    {10, FIELD_16, 2, 2},
    {(int)offsetof(_GenHeader, GameType), FIELD_32, 1, 0},
    {G_VARS(GameState), FIELD_32, 1, 0},
    {G_VARS(CardScales), FIELD_FLOAT, 18, 4},
    {G_VARS(DiscardStep), FIELD_32, 1, 0},
    {G_VARS(PlayStep), FIELD_32, 1, 0},
    {G_VARS(NextPlayStep), FIELD_32, 1, 0},
    {G_VARS(PendingCall), FIELD_32, 1, 0},
    {G_VARS(CountState), FIELD_32, 1, 0},
    {G_VARS(CountReturnState), FIELD_32, 1, 0},
    {G_VARS(CountLines) + (int)offsetof(_CountLine, Kind), FIELD_32, COUNT_MAX_LINES, 128},
    {G_VARS(FullLines) + (int)offsetof(_CountLine, Kind), FIELD_32, COUNT_MAX_LINES, 128},
    {G_VARS(CountListAlpha), FIELD_FLOAT, 1, 0},
    {G_VARS(Scores), FIELD_16, 4, 2}, // the scores, then the previous scores
    {G_VARS(ScoreQueue), FIELD_32, GEN_SCORE_QUEUE_SIZE, 8},
    {G_VARS(PegProgress), FIELD_FLOAT, 1, 0},
    {G_VARS(ScoreType), FIELD_32, 1, 0},
    {G_VARS(PegSpeed), FIELD_FLOAT, 1, 0},
    {G_VARS(ScoreTextBox), FIELD_FLOAT, 4, 4},
    {G_VARS(ScoreTextAlpha), FIELD_FLOAT, 1, 0},
    {G_CRIB(ComputerPoints), FIELD_16, 2, 2},
    {G_CRIB(RunningCount), FIELD_16, 1, 0},
    {G_VARS(TurnIndicator), FIELD_FLOAT, 1, 0},
    {G_VARS(SceneButtons), FIELD_FLOAT4, SCENE_BUTTON_MAX, 72}, // each button's rectangle
    {G_VARS(SceneButtons) + (int)offsetof(_SceneButton, label_offset), FIELD_FLOAT, SCENE_BUTTON_MAX, 72},
    {G_VARS(SceneButtons) + (int)offsetof(_SceneButton, alpha), FIELD_FLOAT, SCENE_BUTTON_MAX, 72},
    {G_VARS(SceneButtons) + (int)offsetof(_SceneButton, action), FIELD_32, SCENE_BUTTON_MAX, 72},
    // Past the game vars the compact record is zero; these travel all the same.
    {GEN_SHARED_HEADER_SIZE, FIELD_16, 52, 2},
    {14704, FIELD_FLOAT, 1, 0},
};

// Works in place on the field's first byte. A new _FieldKind needs a case here, or its fields
// would pass through unturned.
void ConvertField(EngUInt8* at, _FieldKind kind, bool to_network)
{
    switch (kind)
    {
    case FIELD_16:
        MpSystemNetworkOrderShort(at, to_network);
        break;
    case FIELD_32:
        MpSystemNetworkOrderLong(at, to_network);
        break;
    case FIELD_FLOAT:
        MpSystemNetworkOrderFloat(at, to_network);
        break;
    case FIELD_FLOAT4:
        MpSystemNetworkOrderFloat4(at, to_network);
        break;
    }
}

// The run pile as seen from the other side of the table: the cards' places
// mirrored across its width.
void MirrorRunPile(EngUInt8* group)
{
    // The count comes out of the record itself, so it is held to 0 to CARDGROUP_MAX_CARDS before
    // it is used to step through the card bytes.
    int n = CardGroupCompactNumCards((const _CardGroupCompact*)group);
    if (n < 0) n = 0;
    if (n > CARDGROUP_MAX_CARDS) n = CARDGROUP_MAX_CARDS;
    for (int i = 0; i < n; i++)
    {
        EngUInt8* card = group + CARDGROUP_COMPACT_HEADER_SIZE + CARD_COMPACT_SIZE * i;
        // The coordinate four bytes into each position, its second float, changes sign. Resting
        // and current position are both turned; with just one of them a card would be left with
        // two places on opposite sides.
        for (int at : {CARD_COMPACT_BASE_POSITION + 4, CARD_COMPACT_POSITION + 4})
            EngBytesPutFloat(card, at, -EngBytesGetFloat(card, at));
    }
}
} // namespace

bool CribMpSavedGameConvert(EngUInt8* record, EngUInt32 size, bool to_network)
{
    // The test comes before the first change, so a refused record is left as it was.
    if (!record || size != CRIB_MP_SAVED_GAME_SIZE) return false;
    MpSystemNetworkOrderLong(record + CRIB_MP_SAVED_GAME_RECORD_VERSION, to_network);
    EngUInt8* gen = record + CRIB_MP_SAVED_GAME_GEN;
    // Each listed field is turned once. For a stride of 72, k = 2 lands 144 bytes after the first.
    // A field listed twice would be swapped back again, and a multi-byte field left out would keep
    // the sender's order.
    for (const _Field& f : gen_fields)
        for (int k = 0; k < f.count; k++)
            ConvertField(gen + f.at + f.stride * k, f.kind, to_network);
    for (int g = 0; g < GEN_NUM_GROUPS; g++)
        MpSystemNetworkOrderCompactCardGroup(gen + offsetof(_GenCompact, Groups) + sizeof(_CardGroupCompact) * g,
                                             to_network);
    // Of the network vars just the 32-bit kind of each count line needs turning; the other fields
    // are single bytes or text.
    EngUInt8* mp = record + CRIB_MP_SAVED_GAME_MP_VARS;
    for (int k = 0; k < COUNT_MAX_LINES; k++)
    {
        MpSystemNetworkOrderLong(mp + offsetof(_CribbageMpVars, OppHandLines) + 128 * k + offsetof(_CountLine, Kind),
                                 to_network);
        MpSystemNetworkOrderLong(mp + offsetof(_CribbageMpVars, OppCribLines) + 128 * k + offsetof(_CountLine, Kind),
                                 to_network);
    }
    EngUInt8* match = record + CRIB_MP_SAVED_GAME_MATCH;
    for (int at : {0, 2})
    {
        MpSystemNetworkOrderShort(match + offsetof(_MpGameVars, GamesWon) + at, to_network);
        MpSystemNetworkOrderShort(match + offsetof(_MpGameVars, Skunks) + at, to_network);
    }
    // Mirroring reads the positions as machine-order floats, so it has to follow the conversion.
    // It also means that a trip to network order and back does not give the same record: the run
    // pile returns with its sign changed.
    if (!to_network)
        MirrorRunPile(gen + offsetof(_GenCompact, Groups) + sizeof(_CardGroupCompact) * GEN_GROUP_RUN_PILE);
    return true;
}
