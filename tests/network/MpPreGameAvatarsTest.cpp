// The players' avatar pictures before a game: each session reads its own
// picture, the host collects the others' in parts and hands them on, and a
// picture already on disk with the same digest is not sent again. Two
// sessions on the in-memory network and its fake clock, in a temporary home.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include <lodepng.h>

#include "EngFile.h"
#include "PrefFolder.h"
#include "ScopedEnv.h"
#include "UserClass.h"

#include "PreGameSessions.h"

namespace
{
// Each session's own picture, by session.
std::map<const MpPreGameControl*, std::string> g_own;

// Installed with SetOwnAvatarHook, this answers from g_own by session pointer, so two sessions in
// one process can own different pictures. False means the session has no picture. The blend value
// 2 set here comes back as blendType in the own-picture test.
bool OwnAvatar(MpPreGameControl* session, char* path, int size, EngUInt8* blend)
{
    auto it = g_own.find(session);
    if (it == g_own.end()) return false;
    // A path longer than the buffer is cut and still terminated.
    snprintf(path, size, "%s", it->second.c_str());
    *blend = 2;
    return true;
}

// Each byte depends on its position and on the seed, so two seeds give different pictures of one
// size, and a part stored at the wrong offset shows up. The i >> 8 term breaks the 256-byte repeat
// of i * 131: with seed 2, byte 0 is 34 and byte 256 is 35.
std::vector<EngUInt8> Picture(size_t size, unsigned seed)
{
    std::vector<EngUInt8> bytes(size);
    for (size_t i = 0; i < size; i++)
        bytes[i] = (EngUInt8)((i * 131 + seed * 17 + (i >> 8)) & 0xFF);
    return bytes;
}

// The program's paths take "\\" as "/".
std::string SystemPath(std::string path)
{
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::vector<EngUInt8> ReadAll(const std::string& path)
{
    // A file that cannot be opened gives an empty vector, so a comparison with a non-empty picture
    // fails there and reports it.
    std::ifstream in(SystemPath(path), std::ios::binary);
    return std::vector<EngUInt8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts messages that hold the text, not occurrences within a message. The log is shared by both
// sessions, so the callers put the owner's number or the direction into the text to tell whose
// line it is.
int CountLog(const std::string& text)
{
    int n = 0;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) n++;
    return n;
}

// Adds to the two-session fixture a temporary home, a user, the folder for received pictures and
// the hook for own pictures. Tests write files with WriteOwn, register them in g_own, then call
// RestartExchange and Exchange.
class MpPreGameAvatarsTest : public MpPreGameControlTest
{
  protected:
    void SetUp() override
    {
        MpPreGameControlTest::SetUp();
        char pattern[] = "/tmp/cribbage-avatars-XXXXXX";
        // mkdtemp writes the chosen letters over the six X's, so the pattern has to be a writable
        // array and not a string literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        // The variable must name the temporary home before the preference folder is reset and set
        // up below, otherwise the pictures would go to the folder of whoever runs the test.
        data_env = std::make_unique<ScopedEnv>("XDG_DATA_HOME", home.c_str());
        PrefFolderResetForTests();
        PrefFolderSetup("Cribbage Test", 0, nullptr);
        // RandomNumber(), which ReceivedPath needs for the file names, reads this game's user
        // info, so a user is created before any picture arrives.
        ASSERT_TRUE(game.GetUser()->CreateNewUser("Anna", "GB", 0));
        MpPreGameControl::SetOwnAvatarHook(OwnAvatar);
        folder = PrefFolderGetSubSubFolder("Avatars", "Online", 1);
    }
    void TearDown() override
    {
        // The hook is static and outlasts the sessions, so it goes first. The g_own keys are raw
        // session pointers: left behind, one could match a new session at the same address in a
        // later test.
        MpPreGameControl::SetOwnAvatarHook(nullptr);
        g_own.clear();
        MpPreGameControlTest::TearDown();
        PrefFolderResetForTests();
        // The folder is removed last, once the sessions that may still use files in it have been
        // torn down.
        EXPECT_EQ(system(("rm -rf '" + home + "'").c_str()), 0);
    }
    std::string WriteOwn(const std::string& name, const std::vector<EngUInt8>& bytes)
    {
        std::string path = home + "/" + name;
        // The temporary stream closes at the end of this statement, so the bytes are on disk when
        // the path is returned. Writing to a name already used replaces the old content, which is
        // how a changed picture is made.
        std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
        return path;
    }
    // Both sessions at the start, then the exchange again from the beginning
    // with the given players holding an account (and so maybe a picture).
    void RestartExchange(std::vector<int> withAccount)
    {
        for (auto& side : sides)
        {
            for (int p = 0; p < side->session->GetNumPlayers(); p++)
                side->session->GetPlayerDetails(p)->accountFlag = 0;
            for (int p : withAccount)
                side->session->GetPlayerDetails(p)->accountFlag = 2;
            // Forgets the pictures in memory but leaves the files in the folder, so a repeated
            // exchange can find them again by digest.
            side->session->ResetAvatars();
            // The checks count log lines, so the flags are set before the first avatar message of
            // the new exchange.
            side->session->SetLogFlags(1, 0, 0, 1);
            side->session->AvatarsFillOurAvatarDetailsIfNeeded();
        }
    }
    // The exchange runs as the pre-game passes run it, every half second.
    bool Exchange(double timeout = 60.0)
    {
        double end = PlatClockNowSeconds() + timeout;
        while (PlatClockNowSeconds() < end)
        {
            bool done = true;
            // There is no early way out of this loop: the second session must be ticked even when
            // the first is not done, since each waits for the other's messages.
            for (auto& side : sides)
                if (!side->session->AvatarsTick()) done = false;
            if (done) return true;
            // Ten steps of 0.05 s make up the half second between two passes.
            for (int i = 0; i < 10; i++)
                Pump(0.05);
        }
        return false;
    }
    // The name a received picture gets in a private game: the local user's number, then the
    // owner's player number. A competitive game uses the player's name in its place.
    std::string ReceivedPath(int owner)
    {
        return folder + "\\Avatar_" + std::to_string(RandomNumber()) + "_" + std::to_string(owner) + ".png";
    }
    int RandomNumber() { return (int)game.GetUserInfo()->RandomNumber; }
    // Details and a part of a picture as the host forwards them.
    static std::vector<EngUInt8> Details(int owner, int requester, EngUInt32 size, int parts, const char* extension)
    {
        std::vector<EngUInt8> d(MPPG_AVATAR_DETAILS_V1_SIZE, 0);
        d[0] = (EngUInt8)owner;
        d[1] = (EngUInt8)requester;
        EngBytesPutUInt32BE(d.data(), 4, size);
        d[8] = (EngUInt8)parts;
        // At most four characters are copied, and an extension of exactly four gets no terminator
        // of its own.
        memcpy(&d[10], extension, strnlen(extension, 4));
        return d;
    }
    // The part number in byte 2 counts from 0. Bytes 4 to 7 hold the length of this part alone,
    // not of the whole picture, and the picture's bytes follow the header.
    static std::vector<EngUInt8> Part(int owner, int requester, int part, const std::vector<EngUInt8>& bytes)
    {
        std::vector<EngUInt8> m(MPPG_AVATAR_PART_HEADER_SIZE, 0);
        m[0] = (EngUInt8)owner;
        m[1] = (EngUInt8)requester;
        m[2] = (EngUInt8)part;
        EngBytesPutUInt32BE(m.data(), 4, (EngUInt32)bytes.size());
        m.insert(m.end(), bytes.begin(), bytes.end());
        return m;
    }
    // A lone host of the given game type.
    MpPreGameControl& LoneHost(EngUInt8 type = MPS_GAME_TYPE_PRIVATE)
    {
        Side& host = AddSide();
        FillRecord(host, true, 0, 1, &host, {&host});
        EXPECT_TRUE(Setup(host, type));
        host.session->SetLogFlags(1, 0, 0, 1);
        return *host.session;
    }

    std::string home, folder;
    std::unique_ptr<ScopedEnv> data_env;
};
} // namespace

// The lengths cover the padding of MD5's 64-byte blocks: 62 characters leave no room for the
// length field and need a second block, and 80 characters fill one block and run on into the next.
TEST_F(MpPreGameAvatarsTest, TheDigestIsMd5)
{
    const struct
    {
        const char* text;
        const char* digest;
    } vectors[] = {
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"}};
    for (const auto& v : vectors)
    {
        EngUInt8 digest[16];
        MpPreGameControl_GetMd5HashOfData(v.text, (EngUInt32)strlen(v.text), digest);
        char hex[33];
        // Each call writes two digits and a terminator, which the next call overwrites. The 33
        // bytes hold 32 digits and the last terminator.
        for (int i = 0; i < 16; i++)
            snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        EXPECT_STREQ(hex, v.digest) << v.text;
    }
    // Starts as a non-zero byte, so the zero found afterwards shows that a refused call clears the
    // result instead of leaving old bytes in it.
    EngUInt8 digest[16] = {0xAA};
    MpPreGameControl_GetMd5HashOfData(nullptr, 0, digest);
    EXPECT_EQ(digest[0], 0);
    EXPECT_TRUE(EngLogHasError("Bad parameters."));
}

// The number of parts is the size divided by 10000, rounded up. It travels in one byte, so 255
// parts, or 2550000 bytes, is the most; one byte more would need a 256th part. An empty file
// counts as no picture.
TEST_F(MpPreGameAvatarsTest, AnOwnPictureIsReadWholeInPartsOfTenThousandUpToTwoHundredFiftyFive)
{
    UseMemoryNetwork();
    MpPreGameControl& host = LoneHost();
    const struct
    {
        size_t size;
        int presence, parts;
    } cases[] = {{2550000, MPPG_AVATAR_PRESENT, 255}, {2550001, MPPG_AVATAR_NONE, 0}, {20000, MPPG_AVATAR_PRESENT, 2},
                 {20001, MPPG_AVATAR_PRESENT, 3},     {1, MPPG_AVATAR_PRESENT, 1},    {0, MPPG_AVATAR_NONE, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        // The log is emptied for each case, so the error looked for below must come from this size
        // and not from an earlier one.
        DebugResetForTests();
        g_own[&host] = WriteOwn("own.png", Picture(c.size, 1));
        host.ResetAvatars();
        host.AvatarsFillOurAvatarDetailsIfNeeded();
        const _MpPgAvatar* own = host.GetAvatar(0);
        EXPECT_EQ(own->presence, c.presence);
        EXPECT_EQ(own->parts, c.parts);
        if (c.presence == MPPG_AVATAR_PRESENT)
        {
            EXPECT_EQ(own->size, c.size);
            EXPECT_STREQ(own->extension, "png");
            EXPECT_EQ(own->blendType, 2);
        }
        else
            EXPECT_EQ(own->data, nullptr);
        if (c.size == 2550001)
        {
            EXPECT_TRUE(EngLogHasError("Avatar data too large (2550001).")) << EngLogErrorRecords();
        }
    }
    // No picture at all, or one whose name has no plain extension.
    for (const char* name : {"missing.png", "own.toolong"})
    {
        g_own[&host] = home + "/" + name;
        // This file does exist, so its refusal comes from the seven-letter extension and not from
        // a failed read.
        if (strcmp(name, "own.toolong") == 0) WriteOwn(name, Picture(10, 1));
        host.ResetAvatars();
        host.AvatarsFillOurAvatarDetailsIfNeeded();
        EXPECT_EQ(host.GetAvatar(0)->presence, MPPG_AVATAR_NONE) << name;
    }
}

TEST_F(MpPreGameAvatarsTest, PicturesTravelInPartsThroughTheHostAndAreReusedByDigest)
{
    UseMemoryNetwork();
    StartTwo();
    ASSERT_TRUE(Ready());
    Side& host = *sides[0];
    Side& player = *sides[1];
    // The sizes lie on both sides of a part's end: 20000 bytes fill two parts exactly, while 20001
    // need a third for one byte.
    const std::vector<EngUInt8> hostPicture = Picture(20000, 2), playerPicture = Picture(20001, 3);
    g_own[host.session.get()] = WriteOwn("host.png", hostPicture);
    g_own[player.session.get()] = WriteOwn("player.png", playerPicture);
    DebugResetForTests();
    RestartExchange({0, 1});
    ASSERT_TRUE(Exchange()) << EngLogErrorRecords();

    // The host has the player's picture in three parts, the last of one byte.
    const _MpPgAvatar* atHost = host.session->GetAvatar(1);
    EXPECT_EQ(atHost->parts, 3);
    EXPECT_EQ(atHost->size, 20001u);
    EXPECT_TRUE(atHost->complete);
    EXPECT_EQ(ReadAll(atHost->path), playerPicture);
    EXPECT_EQ(CountLog("Sent avatar 1 part_num"), 3);
    // Part numbers count from 0, so part_num 2 is the third part, the one that carries the single
    // last byte.
    EXPECT_EQ(CountLog("Sent avatar 1 part_num 2 to server"), 1);
    // The player has the host's in two.
    const _MpPgAvatar* atPlayer = player.session->GetAvatar(0);
    EXPECT_EQ(atPlayer->parts, 2);
    EXPECT_EQ(ReadAll(atPlayer->path), hostPicture);
    EXPECT_EQ(CountLog("Sent avatar 0 part_num"), 2);
    EXPECT_EQ(std::string(atPlayer->path), ReceivedPath(0));
    for (auto& side : sides)
    {
        EXPECT_TRUE(side->session->AvatarsAreDone());
        // The flag must still be 2 at both sessions; a lost flag would mean that the exchange
        // ended by dropping a picture.
        EXPECT_EQ(side->session->GetPlayerDetails(0)->accountFlag, 2) << "nobody's picture was given up";
    }

    // The next game's exchange finds the same pictures on disk: no part travels.
    DebugResetForTests();
    RestartExchange({0, 1});
    ASSERT_TRUE(Exchange()) << EngLogErrorRecords();
    EXPECT_EQ(CountLog("part_num"), 0);
    EXPECT_EQ(CountLog("Have avatar for player 0 from before."), 1);
    EXPECT_EQ(ReadAll(player.session->GetAvatar(0)->path), hostPicture);
    EXPECT_TRUE(player.session->GetAvatar(0)->complete);

    // A changed picture of the same size is fetched again.
    const std::vector<EngUInt8> changed = Picture(20000, 9);
    // Same file name and same length but another seed, so the digest is what tells the new picture
    // from the one on disk.
    g_own[host.session.get()] = WriteOwn("host.png", changed);
    DebugResetForTests();
    RestartExchange({0, 1});
    ASSERT_TRUE(Exchange()) << EngLogErrorRecords();
    EXPECT_EQ(CountLog("Deleting older avatar picture for pl 0."), 1);
    EXPECT_EQ(CountLog("Sent avatar 0 part_num"), 2);
    EXPECT_EQ(ReadAll(player.session->GetAvatar(0)->path), changed);
}

TEST_F(MpPreGameAvatarsTest, APlayerWithoutAnAccountIsNeverAskedAndTheHostAnswersOnlyFromWhatItHas)
{
    UseMemoryNetwork();
    StartTwo();
    ASSERT_TRUE(Ready());
    Side& host = *sides[0];
    Side& player = *sides[1];
    g_own[host.session.get()] = WriteOwn("host.png", Picture(15000, 4));
    g_own[player.session.get()] = WriteOwn("player.png", Picture(15000, 5));
    DebugResetForTests();
    // Both pictures exist on disk, but just player 0 has an account. The lack of a request for
    // player 1's picture therefore comes from the flag and not from a missing file.
    RestartExchange({0});
    // Before the host has its own picture's record done, it refuses a want for it.
    const EngUInt8 want[MPPG_WANT_AVATAR_V2_SIZE] = {1, 0, 1, 0, 255};
    // Handed to the host as coming from player 1, before any AvatarsTick has run. The call still
    // returns true: a want that comes too early is a proper message that gets no picture.
    EXPECT_TRUE(host.session->IncomingMessageForServer(nullptr, 1, WANT_AVATAR_S, want, sizeof(want)));
    EXPECT_EQ(CountLog("Server does not have avatar for player 0 yet (pr:1)."), 1);
    ASSERT_TRUE(Exchange()) << EngLogErrorRecords();
    EXPECT_EQ(CountLog("avatar [V2] of player 1"), 0) << "the host never asked for the player's picture";
    EXPECT_EQ(host.session->GetAvatar(1)->presence, MPPG_AVATAR_NOT_READ);
    // The picture was not read, yet its transfer counts as done. Without that the exchange would
    // wait for a picture nobody is going to send.
    EXPECT_EQ(host.session->GetAvatar(1)->transferState, MPPG_AVATAR_DONE);
    EXPECT_EQ(ReadAll(player.session->GetAvatar(0)->path), Picture(15000, 4));
}

TEST_F(MpPreGameAvatarsTest, APartOutOfOrderIsIgnoredAndTheMissingOneAskedAgainAfterFiveSeconds)
{
    UseMemoryNetwork();
    StartTwo();
    ASSERT_TRUE(Ready());
    Side& host = *sides[0];
    Side& player = *sides[1];
    const std::vector<EngUInt8> hostPicture = Picture(20000, 6);
    g_own[host.session.get()] = WriteOwn("host.png", hostPicture);
    DebugResetForTests();
    RestartExchange({0});
    // Up to the player's want of the first part.
    auto wantsFirstPart = [&]
    {
        const _MpPgAvatar* a = player.session->GetAvatar(0);
        return a->presence == MPPG_AVATAR_PRESENT && a->transferState == MPPG_AVATAR_REQUESTED && a->partsReceived == 0;
    };
    for (int i = 0; i < 400 && !wantsFirstPart(); i++)
    {
        for (auto& side : sides)
            side->session->AvatarsTick();
        // The state is looked at again before the network moves on, so that the loop stops with
        // the want just sent and its answer not yet delivered.
        if (!wantsFirstPart()) Pump(0.05);
    }
    ASSERT_TRUE(wantsFirstPart());
    const double asked = PlatClockNowSeconds();
    // The second part comes first: it is passed over.
    const std::vector<EngUInt8> early = Part(0, 1, 1, std::vector<EngUInt8>(10000, 0xEE));
    EXPECT_TRUE(
        player.session->IncomingMessageForClient(nullptr, 0, AVATAR_PART_C, early.data(), (EngUInt32)early.size()));
    EXPECT_EQ(player.session->GetAvatar(0)->partsReceived, 0);
    // The first part does not reach the player for a while: after 5 s it is asked again.
    while (CountLog("No avatar received for player 0.") == 0 && PlatClockNowSeconds() < asked + 10)
    {
        // The player ticks but does not read its messages, while the host reads and may answer.
        // Any answer stays undelivered, so the player's 5 s run out. The limit of 10 s ends the
        // loop if the note never comes.
        player.session->AvatarsTick();
        memory->Advance(0.5);
        eng_main_time = PlatClockNowSeconds();
        host.session->MessagesGetMessages();
    }
    EXPECT_EQ(CountLog("No avatar received for player 0."), 1);
    EXPECT_GE(PlatClockNowSeconds() - asked, 5.0);
    // Taken before the exchange goes on, so the one further sending of part 0 is the answer to the
    // second request.
    const int wantsBefore = CountLog("Sent avatar 0 part_num 0");
    ASSERT_TRUE(Exchange()) << EngLogErrorRecords();
    EXPECT_EQ(CountLog("Sent avatar 0 part_num 0"), wantsBefore + 1) << "the first part was asked again";
    EXPECT_EQ(ReadAll(player.session->GetAvatar(0)->path), hostPicture);
}

TEST_F(MpPreGameAvatarsTest, AReceivedPictureStaysInTheFolderUnderAPlainName)
{
    UseMemoryNetwork();
    MpPreGameControl& host = LoneHost(MPS_GAME_TYPE_COMPETITIVE);
    ASSERT_TRUE(host.IsCompetitiveOrCasualGame());
    // In a competitive game the file is named after the player. Each slash becomes an underscore
    // and the dots stay, so "../../x" turns into ".._.._x" and the path keeps to the folder.
    strcpy(host.GetPlayerDetails(0)->name, "../../x");
    const std::vector<EngUInt8> bytes = Picture(10, 7);
    std::vector<EngUInt8> details = Details(0, 0, 10, 1, "png");
    ASSERT_TRUE(host.AvatarsDoIncomingAvatarDetailsMessage(details.data(), (EngUInt32)details.size()));
    std::vector<EngUInt8> part = Part(0, 0, 0, bytes);
    ASSERT_TRUE(host.AvatarsIncomingAvatarPartMessage(part.data(), (EngUInt32)part.size()));
    ASSERT_NE(host.GetAvatar(0)->path, nullptr);
    EXPECT_EQ(std::string(host.GetAvatar(0)->path), folder + "\\.._.._x.png");
    EXPECT_EQ(ReadAll(folder + "\\.._.._x.png"), bytes);
    EXPECT_FALSE(EngFileExists((folder + "\\..\\..\\x.png").c_str(), 0));

    // An extension that is no plain one: no picture.
    for (const char* extension : {"e/x", "", "a.b"})
    {
        SCOPED_TRACE(extension);
        host.ResetAvatars();
        details = Details(0, 0, 10, 1, extension);
        EXPECT_TRUE(host.AvatarsDoIncomingAvatarDetailsMessage(details.data(), (EngUInt32)details.size()));
        EXPECT_EQ(host.GetAvatar(0)->presence, MPPG_AVATAR_NONE);
        EXPECT_FALSE(host.AvatarsIncomingAvatarPartMessage(part.data(), (EngUInt32)part.size()));
    }
    // Details beyond what a picture may hold, or whose parts do not add up.
    for (auto bad : {Details(0, 0, 2550001, 255, "png"), Details(0, 0, 20000, 3, "png")})
    {
        host.ResetAvatars();
        EXPECT_TRUE(host.AvatarsDoIncomingAvatarDetailsMessage(bad.data(), (EngUInt32)bad.size()));
        EXPECT_EQ(host.GetAvatar(0)->presence, MPPG_AVATAR_NONE);
        EXPECT_EQ(host.GetAvatar(0)->data, nullptr);
    }
}

TEST_F(MpPreGameAvatarsTest, APictureIsMadeATextureOnlyWithinItsSideLimit)
{
    UseMemoryNetwork();
    MpPreGameControl& host = LoneHost();
    // A PNG header stating its sides, the rest of the file left out.
    auto png = [](EngUInt32 width, EngUInt32 height)
    {
        std::vector<EngUInt8> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
        b.resize(33, 0);
        EngBytesPutUInt32BE(b.data(), 16, width);
        EngBytesPutUInt32BE(b.data(), 20, height);
        return b;
    };
    // Each case breaks the rule with one side and keeps the other small, so width and height must
    // both be checked, and a zero side as well.
    const struct
    {
        EngUInt32 width, height;
        bool refused;
    } cases[] = {{4097, 10, true}, {10, 5000, true}, {0, 10, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width * 10000 + c.height);
        host.ResetAvatars();
        const std::vector<EngUInt8> bytes = png(c.width, c.height);
        std::vector<EngUInt8> details = Details(0, 0, (EngUInt32)bytes.size(), 1, "png");
        ASSERT_TRUE(host.AvatarsDoIncomingAvatarDetailsMessage(details.data(), (EngUInt32)details.size()));
        std::vector<EngUInt8> part = Part(0, 0, 0, bytes);
        ASSERT_TRUE(host.AvatarsIncomingAvatarPartMessage(part.data(), (EngUInt32)part.size()));
        ASSERT_NE(host.GetAvatar(0)->path, nullptr);
        // Emptied after the picture was received, so the missing loader error below speaks for
        // AvatarsCreateGraphics alone.
        DebugResetForTests();
        EXPECT_FALSE(host.AvatarsCreateGraphics(0));
        EXPECT_EQ(host.GetAvatar(0)->texture, nullptr);
        EXPECT_EQ(host.GetAvatar(0)->path, nullptr) << "the picture is given up";
        EXPECT_FALSE(EngLogHasError("Could not load texture.")) << "nothing was decoded";
    }
    // A small picture goes on to the picture loader (which, without a device here, makes no texture).
    unsigned char* encoded = nullptr;
    size_t encodedSize = 0;
    const std::vector<unsigned char> pixels(4 * 4 * 4, 0x80);
    ASSERT_EQ(lodepng_encode32(&encoded, &encodedSize, pixels.data(), 4, 4), 0u);
    const std::vector<EngUInt8> small(encoded, encoded + encodedSize);
    // lodepng allocated the buffer with malloc, so it goes back with free once the bytes have been
    // copied.
    free(encoded);
    host.ResetAvatars();
    std::vector<EngUInt8> details = Details(0, 0, (EngUInt32)small.size(), 1, "png");
    ASSERT_TRUE(host.AvatarsDoIncomingAvatarDetailsMessage(details.data(), (EngUInt32)details.size()));
    std::vector<EngUInt8> part = Part(0, 0, 0, small);
    ASSERT_TRUE(host.AvatarsIncomingAvatarPartMessage(part.data(), (EngUInt32)part.size()));
    DebugResetForTests();
    // The result is not looked at, since no texture can come without a device. The logged error
    // shows that the picture passed the side check and reached the loader.
    host.AvatarsCreateGraphics(0);
    EXPECT_TRUE(EngLogHasError("Could not load texture.")) << EngLogErrorRecords();
}

TEST_F(MpPreGameAvatarsTest, TheStatusLineTellsWhoIsStillGettingPictures)
{
    UseMemoryNetwork();
    StartTwo();
    ASSERT_TRUE(Ready());
    Side& host = *sides[0];
    Side& player = *sides[1];
    g_own[player.session.get()] = WriteOwn("player.png", Picture(12000, 8));
    // Just the player has a picture to give, so the host has to fetch while the player waits, and
    // the two status lines differ.
    RestartExchange({1});
    EXPECT_STREQ(host.session->GetStatusLineText(), "Getting players' avatars...");
    EXPECT_STREQ(player.session->GetStatusLineText(), "Waiting for host to get avatars...");
    // The host has the player's picture; the player has not heard so yet.
    for (int i = 0; i < 400 && !host.session->GetAvatarState().allAvatarsDone; i++)
    {
        host.session->AvatarsTick();
        memory->Advance(0.05);
        eng_main_time = PlatClockNowSeconds();
        host.session->MessagesGetMessages();
        // The player reads its messages in every tenth round and does not tick, so it answers the
        // host's requests but stays behind in its own exchange.
        if (i % 10 == 0) player.session->MessagesGetMessages();
    }
    ASSERT_TRUE(host.session->GetAvatarState().allAvatarsDone);
    // Having every picture and having said so are two separate states; the status line changes
    // with the second, which needs the network to run on.
    ASSERT_TRUE(PumpUntil([&] { return host.session->GetAvatarState().serverGotAllAvatars != 0; }));
    EXPECT_STREQ(host.session->GetStatusLineText(), "Waiting for players to get details...");
    ASSERT_TRUE(Exchange());
    EXPECT_STREQ(host.session->GetStatusLineText(), "Please agree on the game settings.");
}

TEST_F(MpPreGameAvatarsTest, AnAvatarDetailsFrameWithoutItsPayloadIsRefusedAtTheHost)
{
    // The bare four-byte frame arrives over the network: the host refuses it
    // by its size before reading a byte of a payload it does not have.
    UseMemoryNetwork();
    StartTwo();
    ASSERT_TRUE(Ready());
    Side& host = *sides[0];
    Side& player = *sides[1];
    DebugResetForTests();
    // A null payload of length 0 leaves just the frame's header to travel.
    ASSERT_TRUE(player.session->MessagesSendMessageToServer(AVATAR_DETAILS_S, nullptr, 0, 0));
    ASSERT_TRUE(TickUntil([&] { return EngLogHasError("Bad size in message (ad)."); }));
    EXPECT_EQ(CountLog("Forwarding AVATAR_DETAILS"), 0);
    EXPECT_NE(host.session, nullptr);
}
