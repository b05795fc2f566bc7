// The lobby's records against hand-written golden bytes, their readers'
// checks on what arrives, and the byte order of game records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ByteFixture.h"
#include "CardGroup.h"
#include "Cards.h"
#include "EngBytes.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "MpSystemMsgs.h"

namespace
{
typedef std::vector<unsigned char> Bytes;

// The field size comes from the array type, so the helper cannot be called with a plain pointer. A
// text too long for its field is cut to N - 1 characters.
template <size_t N> void Set(char (&field)[N], const char* text)
{
    // strncpy fills the rest of the field with zeros, so what follows a short text is the same on
    // each run and can be compared byte by byte.
    strncpy(field, text, N - 1);
    field[N - 1] = 0;
}

// Writes into a buffer larger than needed, so a writer that runs long shows.
template <class Write> Bytes Written(Write write)
{
    // The largest sample written through here is the list response, 8 + 2 * 386 = 780 bytes, so
    // 1200 leaves room. The 0xEE filler shows up in the comparison if a writer reports bytes that
    // it did not set.
    Bytes out(1200, 0xEE);
    const unsigned n = write(out.data(), (unsigned)out.size());
    // The length is the writer's own return value, so a wrong count fails the comparison as surely
    // as a wrong byte. A refused write gives an empty vector.
    out.resize(n);
    return out;
}

// A heap copy of exactly the given length, so a reader that looks past the
// end is caught by the address checker.
std::unique_ptr<EngUInt8[]> Exact(const Bytes& bytes, size_t length)
{
    // At least one byte is allocated, because the cut copy of a record whose shortest length is 1
    // has length 0. The caller must not ask for more than `bytes` holds.
    std::unique_ptr<EngUInt8[]> copy(new EngUInt8[length ? length : 1]);
    memcpy(copy.get(), bytes.data(), length);
    return copy;
}

// In hex these are 0x0102 and 0x1234. The two bytes of each differ, and so do the values, so a
// swapped byte order or a swapped pair of ids changes the record.
const EngUInt16 kTable = 258, kUser = 4660;

// A login with its fields filled, also used as the base for the version and text tests, which
// change one field each.
BWsLoginMsg SampleLogin()
{
    // Value-initialised, so fields left unset are zero and the written record is the same each
    // time.
    BWsLoginMsg m{};
    m.gameType = 2;
    Set(m.loginProgramName, "Cribbage");
    Set(m.netProgramName, "CribbageNet");
    m.platform = 'W';
    // Goes through the real conversion: 1.85 becomes 1850.
    m.version = MpSystemMsgVersionToThousandths(1.85f);
    m.userId = kUser;
    Set(m.userName, "Mabel Brindle");
    m.rated = 1;
    Set(m.extraInfo, "Back Room");
    Set(m.country, "GB");
    m.loginPort = 3000;
    Set(m.externalIp, "81.2.69.160");
    Set(m.localPublicIp, "81.2.69.161");
    Set(m.lanIp, "192.168.1.20");
    Set(m.stunIp, "81.2.69.162");
    m.stunPort = 3478;
    Set(m.gameExtra, "deck=4;len=121");
    m.extraFlag = 1;
    Set(m.guidText, "12345678901234567890");
    Set(m.ownAddress, "192.168.1.20");
    m.ownPort = 3000;
    m.loadCount = 42;
    return m;
}

// A full player record, shared by the player_joined record and the first entry of the list
// response, so both fixtures hold the same player.
BWsPlayerMsg SamplePlayer()
{
    BWsPlayerMsg p{};
    p.tableId = 7;
    p.userId = 12345;
    Set(p.userName, "Ada Pegg");
    Set(p.country, "IE");
    Set(p.extraInfo, "Back Room");
    p.platform = 'W';
    Set(p.seenIp, "10.0.0.9");
    p.seenPort = 3001;
    Set(p.externalIp, "81.2.69.170");
    Set(p.localPublicIp, "81.2.69.171");
    Set(p.lanIp, "10.0.0.9");
    p.loginPort = 3002;
    Set(p.stunIp, "81.2.69.172");
    p.stunPort = 3478;
    p.loadCount = 5;
    p.extraFlag = 1;
    Set(p.extraText, "x");
    Set(p.guidText, "98765432109876543210");
    Set(p.systemAddress, "10.0.0.9");
    p.systemPort = 3003;
    return p;
}

// A table with two seats, used both inside a games list and alone in the update message. Each seat
// is table id, user id and status.
BWsLobbyGameEntry Evening()
{
    BWsLobbyGameEntry e{};
    Set(e.name, "Evening");
    e.type = 'C';
    e.numPlayers = 2;
    e.players[0] = {7, 12345, 1};
    e.players[1] = {8, 2, 8};
    return e;
}

// One record: its fixture, how to write the sample, how to read and write
// back, and the shortest length a reader takes.
struct RecordCase
{
    const char* fixture;
    // Returns the number of bytes written, or 0 when the buffer is too small.
    std::function<unsigned(EngUInt8*, unsigned)> write;
    // Returns false when the reader refuses the bytes, and leaves the output vector alone in that
    // case.
    std::function<bool(const EngUInt8*, unsigned, Bytes*)> readAndRewrite;
    // Not always the length of the fixture: a list response is accepted from its 8-byte head on,
    // though the sample holds two players.
    size_t shortest;
};

// Checks a reader without naming its fields: what was read is written again, and the caller
// compares that with the golden bytes. A field the reader lost would come back as zero and show as
// a difference.
template <class Msg> std::function<bool(const EngUInt8*, unsigned, Bytes*)> RoundTrip()
{
    return [](const EngUInt8* data, unsigned length, Bytes* again)
    {
        // Fresh for each call, so nothing from an earlier read can hide a field that was not
        // filled.
        Msg back{};
        if (!MpSystemMsgRead(data, length, &back)) return false;
        *again = Written([&](EngUInt8* out, unsigned size) { return MpSystemMsgWrite(back, out, size); });
        return true;
    };
}

// The lambda keeps its own copy of the message, so the case outlives the local it was made from.
// That copy is shallow: data that a message points to must live on by itself.
template <class Msg> RecordCase Case(const char* fixture, Msg msg, size_t shortest)
{
    return {fixture, [msg](EngUInt8* out, unsigned size) { return MpSystemMsgWrite(msg, out, size); }, RoundTrip<Msg>(),
            shortest};
}

// Lists each record with its sample values, so a new record is covered by adding one case and its
// fixture.
std::vector<RecordCase> AllRecords()
{
    std::vector<RecordCase> cases;
    // Written out by hand because this writer takes the message id as an argument; the same
    // structure is also read from an INIT_RESPONSE.
    cases.push_back({"lobby/init_request.bytes",
                     [](EngUInt8* out, unsigned size)
                     { return MpSystemMsgWrite(MPS_MSG_INIT_REQUEST, BWsInitMsg{kUser}, out, size); },
                     [](const EngUInt8* data, unsigned length, Bytes* again)
                     {
                         BWsInitMsg back{};
                         if (!MpSystemMsgRead(data, length, &back)) return false;
                         *again = Written([&](EngUInt8* out, unsigned size)
                                          { return MpSystemMsgWrite(MPS_MSG_INIT_REQUEST, back, out, size); });
                         return true;
                     },
                     4});
    cases.push_back(Case("lobby/login_v6.bytes", SampleLogin(), 434));

    // Static, because the accepted message holds pointers to these texts and the cases are used
    // after this function has returned.
    static const char news[] = "Welcome", one[] = "Tonight", two[] = "at nine";
    BWsLoginAcceptedMsg accepted{};
    accepted.tableId = kTable;
    accepted.userId = kUser;
    // sizeof counts the terminator, so "Welcome" is sent as 8 bytes.
    accepted.newsLength = sizeof(news);
    accepted.customKind = 2;
    accepted.customLength[0] = sizeof(one);
    accepted.customLength[1] = sizeof(two);
    accepted.news = (const EngUInt8*)news;
    accepted.custom[0] = (const EngUInt8*)one;
    accepted.custom[1] = (const EngUInt8*)two;
    // 104 is the head of 80 bytes plus three texts of 8 bytes each, terminators included. The
    // lengths must add up exactly, so no shorter packet is taken.
    cases.push_back(Case("lobby/login_accepted.bytes", accepted, 104));

    BWsLoginRejectedMsg rejected{};
    rejected.userId = kUser;
    rejected.reason = MPS_REJECT_SERVER_TEXT;
    Set(rejected.text, "Closed for the night.");
    cases.push_back(Case("lobby/login_rejected.bytes", rejected, 142));

    BWsListRequestMsg list{};
    Set(list.loginProgramName, "Cribbage");
    Set(list.extraInfo, "Back Room");
    list.gameType = 3;
    cases.push_back(Case("lobby/list_request.bytes", list, 98));

    cases.push_back(Case("lobby/player_joined.bytes", SamplePlayer(), 386));

    BWsListResponseMsg response;
    // The count is a field of its own and is not derived from the vector, so the two have to be
    // set alike.
    response.count = 2;
    response.players.push_back(SamplePlayer());
    // The second player leaves most fields empty, so the list also covers a record of blank texts
    // and zero ports.
    BWsPlayerMsg bo{};
    bo.tableId = 8;
    bo.userId = 2;
    Set(bo.userName, "Bo Nobbs");
    Set(bo.country, "CA");
    bo.platform = 'W';
    Set(bo.systemAddress, "UNASSIGNED_SYSTEM_ADDRESS");
    response.players.push_back(bo);
    // One byte short still holds one whole record; the head alone is the least.
    cases.push_back(Case("lobby/list_response.bytes", response, 8));

    cases.push_back(Case("lobby/player_left.bytes", BWsPlayerLeftMsg{7, 12345}, 6));
    cases.push_back(Case("lobby/logout.bytes", BWsLogoutMsg{kTable, kUser}, 6));
    cases.push_back(Case("lobby/keep_alive.bytes", BWsKeepAliveMsg{kTable, kUser}, 6));

    BWsChatTextMsg chat{};
    chat.tableId = 7;
    // This chat line comes under the system's user id instead of a player's.
    chat.userId = MPS_SYSTEM_USER_ID;
    Set(chat.text, "Tables close at midnight.");
    cases.push_back(Case("lobby/chat_text.bytes", chat, 134));

    cases.push_back(Case("lobby/get_player_details.bytes", BWsGetPlayerDetailsMsg{kTable, kUser, 7, 12345}, 10));
    // Sent with one zero byte after the payload: the record proper is 14 bytes.
    cases.push_back(Case("lobby/player_details.bytes", BWsPlayerDetailsMsg{kTable, kUser, kTable, kUser, {2, 1}}, 14));
    cases.push_back(Case("lobby/lobby_get_games_list.bytes", BWsLobbyGetGamesListMsg{kTable, kUser}, 6));

    BWsLobbyGamesListMsg games;
    games.count = 2;
    BWsLobbyGameEntry standard{};
    Set(standard.name, "Standard");
    standard.type = 'S';
    standard.numPlayers = 1;
    standard.players[0] = {kTable, kUser, 1};
    games.games.push_back(standard);
    games.games.push_back(Evening());
    // 94 bytes: the head of 4, then 36 + 6 for the table with one player and 36 + 12 for the one
    // with two.
    cases.push_back(Case("lobby/lobby_games_list.bytes", games, 94));

    // The user id stands before the table id here, the reverse of the logout and keep-alive
    // records.
    BWsLobbyCreateGameMsg create{kUser, kTable, {}};
    Set(create.name, "Standard");
    cases.push_back(Case("lobby/lobby_create_game.bytes", create, 38));
    cases.push_back(Case("lobby/lobby_create_game_result.bytes", BwsLobbyCreateGameResultMsg{1}, 2));
    cases.push_back(Case("lobby/lobby_update_game.bytes", BWsLobbyUpdateGameMsg{Evening()}, 48));
    cases.push_back(Case("lobby/lobby_games_updated.bytes", BWsLobbyGamesUpdatedMsg{}, 1));
    BWsLobbyEndGameMsg end{kUser, kTable, {}};
    Set(end.name, "Evening");
    cases.push_back(Case("lobby/lobby_end_game.bytes", end, 38));

    // Inside a request each user id stands before its table id; the forwarded record below has the
    // table id first.
    const BWsLobbyJoinRequestMsg request{1, kUser, kTable, 12345, 7};
    cases.push_back(Case("lobby/lobby_join_request.bytes", request, 10));
    // The result carries the whole request again and adds two bytes to it, 12 against 10.
    cases.push_back(Case("lobby/lobby_join_result.bytes", BWsLobbyJoinResultMsg{request, 4}, 12));
    cases.push_back(Case("lobby/lobby_join_forward.bytes", BWsLobbyJoinForwardMsg{kTable, kUser, 7, 12345}, 10));

    BWsPeerJoinMsg peer{};
    peer.tableId = 7;
    peer.userId = 12345;
    Set(peer.netIp, "81.2.69.170");
    peer.netPort = 3001;
    Set(peer.externalIp, "81.2.69.171");
    Set(peer.localPublicIp, "81.2.69.172");
    Set(peer.lanIp, "10.0.0.9");
    peer.lanPort = 3002;
    Set(peer.stunIp, "81.2.69.173");
    peer.stunPort = 3478;
    cases.push_back(Case("lobby/peer_join.bytes", peer, 96));
    cases.push_back(Case("lobby/external_head.bytes", BWsExternalMsg{6, kTable, kUser}, 6));

    _MpSystemLobbyGameCompact details{};
    Set(details.name, "Evening");
    details.type = 'C';
    details.numPlayers = 2;
    // Each compact seat has a fourth field, the join result, after table id, user id and status.
    details.players[0] = {kTable, kUser, 1, 1};
    details.players[1] = {7, 12345, 8, 1};
    // The details have a reader and writer of their own that take the external head as a separate
    // argument, so the generic helper does not fit.
    cases.push_back({"lobby/game_details.bytes",
                     [details](EngUInt8* out, unsigned size) {
                         return MpSystemMsgWriteGameDetails(BWsExternalMsg{0, kTable, kUser}, details, out, size);
                     },
                     [](const EngUInt8* data, unsigned length, Bytes* again)
                     {
                         BWsExternalMsg head{};
                         _MpSystemLobbyGameCompact game{};
                         if (!MpSystemMsgReadGameDetails(data, length, &head, &game)) return false;
                         *again = Written([&](EngUInt8* out, unsigned size)
                                          { return MpSystemMsgWriteGameDetails(head, game, out, size); });
                         return true;
                     },
                     108});
    return cases;
}
} // namespace

// The log is shared by the whole program, so it is emptied on both sides of a test: no test sees
// another's errors, and none are left behind.
class MpSystemMsgsTest : public testing::Test
{
  protected:
    void SetUp() override { DebugResetForTests(); }
    void TearDown() override { DebugResetForTests(); }
};

// Runs four checks on each record: it is written as the golden bytes, it reads back without loss,
// a packet one byte under the shortest is refused, and a buffer one byte too small is left alone.
TEST_F(MpSystemMsgsTest, EveryRecordIsWrittenAsItsGoldenBytesAndReadsBack)
{
    for (const RecordCase& c : AllRecords())
    {
        SCOPED_TRACE(c.fixture);
        const Bytes golden = LoadByteFixture(c.fixture);
        EXPECT_EQ(Written(c.write), golden);

        Bytes again;
        // An exact copy on the heap, so that a read past the end of even a good packet is caught.
        auto exact = Exact(golden, golden.size());
        // An ASSERT, because after a refused read there would be nothing in `again` to compare.
        ASSERT_TRUE(c.readAndRewrite(exact.get(), (unsigned)golden.size(), &again));
        EXPECT_EQ(again, golden);

        // One byte short of what a reader takes is refused, without reading past it.
        auto cut = Exact(golden, c.shortest - 1);
        EXPECT_FALSE(c.readAndRewrite(cut.get(), (unsigned)c.shortest - 1, &again));
        // A buffer too small for the record gets nothing.
        Bytes small(golden.size() - 1, 0xEE);
        EXPECT_EQ(0u, c.write(small.data(), (unsigned)small.size()));
        // The filler must be untouched, which rules out a partly written record as well as a wrong
        // return value.
        EXPECT_EQ(Bytes(golden.size() - 1, 0xEE), small);
    }
}

// 1.8125 is exact in a float and gives 1812.5, which goes down to 1812, while 1.8126 gives about
// 1812.6 and goes up to 1813. Values below zero become 0, and 99.0, which would be 99000, is held
// at 65535, the largest the field can carry.
TEST_F(MpSystemMsgsTest, LoginVersionIsThousandthsWithAnExactHalfTowardZero)
{
    const struct
    {
        float version;
        EngUInt16 wire;
    } cases[] = {{1.85f, 1850}, {4.21f, 4210}, {1.8125f, 1812}, {1.8126f, 1813}, {0.0f, 0}, {-1.0f, 0}, {99.0f, 65535}};
    for (const auto& c : cases)
        EXPECT_EQ(c.wire, MpSystemMsgVersionToThousandths(c.version)) << c.version;

    BWsLoginMsg login = SampleLogin();
    login.version = MpSystemMsgVersionToThousandths(4.21f);
    EngUInt8 out[MPS_LOGIN_MSG_SIZE];
    ASSERT_EQ(434u, MpSystemMsgWrite(login, out, sizeof(out)));
    // The version sits at bytes 68 and 69, high byte first: 4210 is 0x10 followed by 0x72.
    EXPECT_EQ(4210, (out[68] << 8) | out[69]);
}

TEST_F(MpSystemMsgsTest, TextsAreCutToTheirFieldsAndReadBackTerminated)
{
    // A name longer than its field keeps 63 characters and its terminator.
    BWsLoginMsg login = SampleLogin();
    memset(login.userName, 'n', sizeof(login.userName)); // no terminator at all
    EngUInt8 out[MPS_LOGIN_MSG_SIZE];
    ASSERT_EQ(434u, MpSystemMsgWrite(login, out, sizeof(out)));
    // The user name starts at byte 72 and takes 64 bytes, so its last byte, 135, must be the
    // terminator and the byte before it the last letter kept.
    EXPECT_EQ(0, out[72 + 63]);
    EXPECT_EQ('n', out[72 + 62]);

    // A field that arrives full, without a terminator, reads back bounded.
    Bytes rejected = LoadByteFixture("lobby/login_rejected.bytes");
    // The text runs from byte 5 to the end of the 142-byte record, so these 137 letters leave no
    // zero for the reader to stop at.
    memset(rejected.data() + 5, 'r', 137);
    BWsLoginRejectedMsg back{};
    ASSERT_TRUE(MpSystemMsgRead(rejected.data(), (unsigned)rejected.size(), &back));
    // 127 letters and a terminator are kept, although 137 arrived.
    EXPECT_EQ(std::string(127, 'r'), back.text);

    BWsChatTextMsg chat{};
    Bytes chatBytes = LoadByteFixture("lobby/chat_text.bytes");
    // The chat text fills bytes 6 to 133, the end of the record, again without a terminator.
    memset(chatBytes.data() + 6, 'c', 128);
    ASSERT_TRUE(MpSystemMsgRead(chatBytes.data(), (unsigned)chatBytes.size(), &chat));
    EXPECT_EQ(std::string(127, 'c'), chat.text);
}

TEST_F(MpSystemMsgsTest, LengthChecksOfTheLoginAnswers)
{
    // LOGIN_ACCEPTED of the head alone with every length 0: no texts.
    Bytes head(80, 0);
    head[0] = MPS_MSG_LOGIN_ACCEPTED;
    // The table id is at byte 2 and the user id at byte 4, both high byte first.
    EngBytesPutUInt16BE(head.data(), 2, 9);
    EngBytesPutUInt16BE(head.data(), 4, kUser);
    BWsLoginAcceptedMsg accepted{};
    auto exact = Exact(head, 80);
    ASSERT_TRUE(MpSystemMsgRead(exact.get(), 80, &accepted));
    EXPECT_EQ(9, accepted.tableId);
    // A text of length 0 gives a null pointer and not an empty string, so users of the message
    // must check before reading it.
    EXPECT_EQ(nullptr, accepted.news);
    EXPECT_EQ(nullptr, accepted.custom[0]);

    // Lengths that do not add up to the packet are refused before any text is read.
    Bytes golden = LoadByteFixture("lobby/login_accepted.bytes");
    // Each offset holds a 16-bit length. One of them at 60000 is far beyond the 104 bytes of the
    // packet, so each has to be checked, not just the first.
    for (int field : {70, 74, 76, 78})
    {
        Bytes lying = golden;
        EngBytesPutUInt16BE(lying.data(), field, 60000);
        auto copy = Exact(lying, lying.size());
        EXPECT_FALSE(MpSystemMsgRead(copy.get(), (unsigned)lying.size(), &accepted)) << field;
    }
    // The sum must match exactly: one byte left over is refused just as a missing one is.
    golden.push_back(0);
    EXPECT_FALSE(MpSystemMsgRead(golden.data(), (unsigned)golden.size(), &accepted));

    // LOGIN_REJECTED is exactly 142 bytes.
    Bytes rejected = LoadByteFixture("lobby/login_rejected.bytes");
    BWsLoginRejectedMsg back{};
    // One byte too few and one too many. resize first cuts the record to 141 and then lengthens it
    // with zeros to 143.
    for (size_t length : {141u, 143u})
    {
        rejected.resize(length, 0);
        EXPECT_FALSE(MpSystemMsgRead(rejected.data(), (unsigned)length, &back)) << length;
    }
    // INIT_RESPONSE is exactly 4.
    BWsInitMsg init{};
    // The id and the user number, 0x1234, are good, so the fifth byte is the one thing wrong with
    // this packet.
    const EngUInt8 five[5] = {MPS_MSG_INIT_RESPONSE, 0, 0x12, 0x34, 0};
    EXPECT_FALSE(MpSystemMsgRead(five, 5, &init));
}

// A payload of the wrong size is refused with an error, an empty one without any. The last
// argument is the name that the error puts in brackets.
TEST_F(MpSystemMsgsTest, PlayerDetailsTakeOnlyATwoBytePayload)
{
    Bytes golden = LoadByteFixture("lobby/player_details.bytes");
    BWsPlayerDetailsMsg details{};
    ASSERT_TRUE(MpSystemMsgRead(golden.data(), (unsigned)golden.size(), &details, "Lobby"));
    EXPECT_EQ(2, details.payload[0]);
    EXPECT_EQ(1, details.payload[1]);

    Bytes three = golden;
    // Byte 11 is the low byte of the payload length. A byte is also added to the packet, so it is
    // not refused merely for being too short.
    three[11] = 3;
    three.push_back(0);
    EXPECT_FALSE(MpSystemMsgRead(three.data(), (unsigned)three.size(), &details, "Lobby"));
    EXPECT_TRUE(EngLogHasError("(Lobby) Invalid size in PLAYER_DETAILS message (3 not 2)"));

    // Emptied, so that the error count at the end belongs to the empty payload alone.
    DebugResetForTests();
    Bytes none = golden;
    none[11] = 0;
    EXPECT_FALSE(MpSystemMsgRead(none.data(), (unsigned)none.size(), &details, "Lobby"));
    EXPECT_EQ(0, EngLogErrorCount());
}

// The announced count is not trusted: the reader takes as many whole 386-byte records as the
// packet holds and logs the difference.
TEST_F(MpSystemMsgsTest, AListResponseReadsOnlyTheWholeRecordsItHolds)
{
    Bytes golden = LoadByteFixture("lobby/list_response.bytes");
    // Three announced, two present.
    golden[7] = 3;
    BWsListResponseMsg list;
    auto exact = Exact(golden, golden.size());
    ASSERT_TRUE(MpSystemMsgRead(exact.get(), (unsigned)golden.size(), &list));
    // `count` keeps the number announced, 3, while the vector has the 2 that were read. Code that
    // walks the players must go by the vector.
    EXPECT_EQ(3u, list.count);
    ASSERT_EQ(2u, list.players.size());
    EXPECT_STREQ("Bo Nobbs", list.players[1].userName);
    EXPECT_STREQ("UNASSIGNED_SYSTEM_ADDRESS", list.players[1].systemAddress);
    EXPECT_TRUE(EngLogHasError("List announces 3 players but holds 2."));

    // A huge count in a short packet reads the one whole record there.
    EngBytesPutUInt32BE(golden.data(), 4, 0xFFFFFFFFu);
    // The head, one whole record and 100 bytes of the second, 494 in all. The part record must be
    // left out, and the huge count must not lead the reader past the end.
    auto cut = Exact(golden, 8 + 386 + 100);
    ASSERT_TRUE(MpSystemMsgRead(cut.get(), 8 + 386 + 100, &list));
    ASSERT_EQ(1u, list.players.size());
    EXPECT_EQ(12345, list.players[0].userId);
    // One of the last fields set in the sample, so the record was read through to its later
    // fields.
    EXPECT_EQ(3003, list.players[0].systemPort);
}

// The reader accepts a games list only when its entries use up the packet exactly. Each case
// changes one thing in the golden list, whose first entry has its player count at byte 4 + 35.
TEST_F(MpSystemMsgsTest, AGamesListMustAddUpEntryByEntry)
{
    const Bytes golden = LoadByteFixture("lobby/lobby_games_list.bytes");
    BWsLobbyGamesListMsg list;
    ASSERT_TRUE(MpSystemMsgRead(golden.data(), (unsigned)golden.size(), &list));
    ASSERT_EQ(2u, list.games.size());
    EXPECT_EQ(8, list.games[1].players[1].status);

    // For 11 players, even ten seats of 6 bytes would end at 4 + 36 + 60 = 100, past the 94 bytes
    // there are. With 0 players, the second entry would be looked for at byte 40 instead of 46.
    struct
    {
        const char* what;
        std::function<void(Bytes&)> change;
        bool ok;
    } cases[] = {
        {"one table too many announced", [](Bytes& b) { b[3] = 3; }, false},
        {"a trailing byte", [](Bytes& b) { b.push_back(0); }, false},
        {"11 players in an entry", [](Bytes& b) { b[4 + 35] = 11; }, false},
        // An entry of 0 players steps over no players, so its player bytes are left over.
        {"0 players in an entry", [](Bytes& b) { b[4 + 35] = 0; }, false},
        {"0 players and nothing after the head",
         [](Bytes& b)
         {
             // The first entry's head ends at byte 40, and bytes 40 to 45 are its one player. With
             // those gone the second entry starts where a table of 0 players ends, and the list
             // adds up again.
             b[4 + 35] = 0;
             b.erase(b.begin() + 40, b.begin() + 46);
         },
         true},
    };
    for (const auto& c : cases)
    {
        Bytes changed = golden;
        c.change(changed);
        auto exact = Exact(changed, changed.size());
        EXPECT_EQ(c.ok, MpSystemMsgRead(exact.get(), (unsigned)changed.size(), &list)) << c.what;
    }
}

// The size function, the writer and the reader must agree on how many seats an entry takes when
// its count is out of range. If they differed, the entry that follows would be read from the wrong
// place.
TEST_F(MpSystemMsgsTest, AGamesListEntryReadsBackAsWrittenWhateverItsCount)
{
    // Every count the writer can be given: the entry after it still reads.
    for (int count : {0, 1, 2, 10, 11, 12, 65535})
    {
        SCOPED_TRACE(count);
        BWsLobbyGamesListMsg list;
        BWsLobbyGameEntry odd{}, next{};
        snprintf(odd.name, sizeof(odd.name), "Odd");
        odd.type = 'S';
        odd.numPlayers = (EngUInt16)count;
        // Fills the whole seat array with different ids, whatever the count says, so the last seat
        // sent can be recognised.
        for (int k = 0; k < MPS_LOBBY_MAX_GAME_PLAYERS; k++)
            odd.players[k] = BWsLobbyGamePlayer{(EngUInt16)(100 + k), (EngUInt16)(200 + k), 1};
        snprintf(next.name, sizeof(next.name), "Next");
        next.type = 'S';
        next.numPlayers = 1;
        next.players[0] = BWsLobbyGamePlayer{7, 8, 1};
        list.games = {odd, next};
        list.count = 2;
        // Sized by MpSystemMsgSize alone. If the writer needed another length, the check on its
        // return value below would fail.
        Bytes out(4 + MpSystemMsgSize(odd) + MpSystemMsgSize(next));
        ASSERT_EQ(out.size(), MpSystemMsgWrite(list, out.data(), (unsigned)out.size()));
        auto exact = Exact(out, out.size());
        BWsLobbyGamesListMsg back;
        ASSERT_TRUE(MpSystemMsgRead(exact.get(), (unsigned)out.size(), &back));
        ASSERT_EQ(2u, back.games.size());
        // The count travels as given, even 65535, so it cannot be used as a limit for the seat
        // array without a check.
        EXPECT_EQ(count, back.games[0].numPlayers);
        // A count of 2 means 2 seats and a last user id of 201; a count above the maximum means as
        // many seats as the array has.
        const int held = std::min(count, MPS_LOBBY_MAX_GAME_PLAYERS);
        // With a count of 0 there is no last seat, and the index would be -1.
        if (held)
        {
            EXPECT_EQ(200 + held - 1, back.games[0].players[held - 1].userId);
        }
        EXPECT_STREQ("Next", back.games[1].name);
        EXPECT_EQ(8, back.games[1].players[0].userId);
    }
}

TEST_F(MpSystemMsgsTest, MessageNames)
{
    const struct
    {
        int id;
        const char* name;
    } cases[] = {{71, "LOGOUT_V3_TO_V6"},
                 {73, "LIST_RESPONSE_V3to6"},
                 {91, "LOGIN_V6"},
                 {98, "EXTERNAL_MESSAGE"},
                 {99, "DEBUG"},
                 {105, "LOGIN_REJECTED"},
                 {116, "KEEP_ALIVE"},
                 {126, "JOIN_COMPLETE"},
                 {72, "???"},
                 {118, "???"},
                 {0, "???"},
                 {255, "???"}};
    for (const auto& c : cases)
        EXPECT_STREQ(c.name, MpSystem_GetMessageName(c.id)) << c.id;
}

// Thousandths are cut toward zero and not rounded: -0.0015 is -1.5 thousandths, travels as -1 and
// comes back as -0.001. 3e9 would need more than 32 bits, so it is held at 2147483647.
TEST_F(MpSystemMsgsTest, FloatsTravelAsTruncatedThousandths)
{
    const struct
    {
        float value;
        EngInt32 wire;
        float back;
    } cases[] = {{-0.0015f, -1, -0.001f},
                 {0.0015f, 1, 0.001f},
                 {2.5f, 2500, 2.5f},
                 {-7.9999f, -7999, -7.999f},
                 {3e9f, 2147483647, 2147483.647f}};
    for (const auto& c : cases)
    {
        EngUInt8 b[4];
        EngBytesPutFloat(b, 0, c.value);
        // The conversion is done in place: the four bytes hold a float before the call and a whole
        // number, high byte first, after it. The second argument gives the direction, true toward
        // the network.
        MpSystemNetworkOrderFloat(b, true);
        EXPECT_EQ(c.wire, EngBytesGetInt32BE(b, 0)) << c.value;
        MpSystemNetworkOrderFloat(b, false);
        EXPECT_FLOAT_EQ(c.back, EngBytesGetFloat(b, 0)) << c.value;
    }

    // These are 0x1234 as a little-endian machine stores it; after the call the high byte comes
    // first.
    EngUInt8 s[2] = {0x34, 0x12};
    MpSystemNetworkOrderShort(s, true);
    EXPECT_EQ(0x12, s[0]);
    EngUInt8 l[4] = {0x78, 0x56, 0x34, 0x12};
    MpSystemNetworkOrderLong(l, true);
    EXPECT_EQ(0x12345678u, EngBytesGetUInt32BE(l, 0));
    // A null pointer is ignored by every helper.
    MpSystemNetworkOrderShort(nullptr, true);
    MpSystemNetworkOrderLong(nullptr, false);
    MpSystemNetworkOrderFloat(nullptr, true);
    MpSystemNetworkOrderVector(nullptr, true);
    MpSystemNetworkOrderFloat4(nullptr, false);
    MpSystemNetworkOrderCompactCard(nullptr, true);
    MpSystemNetworkOrderCompactCardGroup(nullptr, true);
}

// Converts a whole card group in place, compares it with the golden bytes, converts it back and
// expects each byte as it was before.
TEST_F(MpSystemMsgsTest, ACardGroupInNetworkOrderMatchesItsGoldenBytesAndComesBack)
{
    // There is no CardsRegistry in this test. The pointer is the test object's own address, which
    // holds as long as the calls made here do not reach through it for registry members.
    CardsRegistry* game = reinterpret_cast<CardsRegistry*>(this);
    Cards engine(game);
    engine.SetCardDimensions(2.0f, 3.0f, 0.125f, 0, 0, 0);
    CardGroup group(&engine, "Crib");
    ASSERT_TRUE(group.Setup(&engine, "Crib", 6, 0, 1, 1, 0, 0, 0, 1, CARDS_ALIGN_HORZ_CENTRED, 0, 0, 0.5f, 0, 0.75f, 0,
                            -1, -1));
    ASSERT_TRUE(group.AddCard(1, CARDS_SUIT_HEARTS, (_CardsRank)7, 1, 0));
    // Values a thousandth can carry exactly, so the way back restores every byte.
    Card& c = group.cards[0];
    // As thousandths these are 1500, -2250 and 125, with nothing cut off, so the way back gives
    // the same floats.
    c.base_position = {1.5f, -2.25f, 0.125f};
    c.position = {4, 5, -6};
    c.rotations = {0.5f, 0.25f, -0.75f};
    c.horz_gap_factor = 1.25f;
    c.vert_gap_factor = -0.5f;
    c.horz_jitter = 0.3f; // left in the sender's order, so any value comes back
    c.game_value_1 = -2;
    // Four different bytes, so any wrong order of them shows.
    c.game_value_2 = 0x01020304;
    group.position = {-1, -2, -3.5f};
    group.angle = 0.5f;
    group.game_values[0] = 77;
    group.horz_limit = 12.5f;
    group.vert_limit = -7.5f;
    // Spare slots as a fresh card, so the golden file gives one and repeats it.
    for (int i = 1; i < CARDGROUP_MAX_CARDS; i++)
        group.cards[i].Clear();

    std::unique_ptr<_CardGroupCompact> compact = std::make_unique<_CardGroupCompact>();
    ASSERT_TRUE(group.FillCompactCardGroup(compact.get(), 1));
    // Copied before the conversion, which overwrites the record. The comparisons take the
    // structure byte by byte, over its whole size.
    Bytes original((const unsigned char*)compact.get(), (const unsigned char*)compact.get() + sizeof(*compact));

    MpSystemNetworkOrderCompactCardGroup(compact.get(), true);
    Bytes network((const unsigned char*)compact.get(), (const unsigned char*)compact.get() + sizeof(*compact));
    EXPECT_EQ(LoadByteFixture("lobby/card_group_network.bytes"), network);
    // The maximum card count keeps the sender's bytes.
    EXPECT_EQ(original[42], network[42]);
    EXPECT_EQ(original[43], network[43]);

    MpSystemNetworkOrderCompactCardGroup(compact.get(), false);
    Bytes back((const unsigned char*)compact.get(), (const unsigned char*)compact.get() + sizeof(*compact));
    // Holds only if both directions treat the same fields, including those that are left in the
    // sender's order.
    EXPECT_EQ(original, back);
}
