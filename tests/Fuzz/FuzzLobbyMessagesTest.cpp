// The lobby's message readers against damaged and hostile packets: every
// reader sees every mutant, whatever its id, as a dispatcher fooled by the
// first byte would hand it on.
#include <cstring>
#include <dirent.h>
#include <string>

#include "ByteFixture.h"
#include "FuzzCampaign.h"
#include "FuzzScratch.h"
#include "MpSystemMsgs.h"

namespace
{
// Every text a reader gives back ends within its field.
template <size_t N> void CheckText(const char (&text)[N])
{
    EXPECT_LT(strnlen(text, N), N);
}

// Runs every reader; true when any took the packet whole.
bool ReadAll(const EngUInt8* d, unsigned n)
{
    bool any = false;
    BWsInitMsg init;
    any |= MpSystemMsgRead(d, n, &init);
    BWsLoginMsg login;
    if (MpSystemMsgRead(d, n, &login))
    {
        any = true;
        CheckText(login.userName), CheckText(login.guidText), CheckText(login.ownAddress);
    }
    BWsLoginAcceptedMsg accepted;
    if (MpSystemMsgRead(d, n, &accepted))
    {
        any = true;
        EXPECT_EQ(n, MpSystemMsgSize(accepted));
        // The texts lie inside the packet.
        if (accepted.news)
        {
            EXPECT_LE(accepted.news + accepted.newsLength, d + n);
        }
        for (int i = 0; i < 3; i++)
        {
            if (accepted.custom[i])
            {
                EXPECT_LE(accepted.custom[i] + accepted.customLength[i], d + n);
            }
        }
    }
    BWsLoginRejectedMsg rejected;
    if (MpSystemMsgRead(d, n, &rejected)) any = true, CheckText(rejected.text);
    BWsListRequestMsg list;
    any |= MpSystemMsgRead(d, n, &list);
    BWsListResponseMsg response;
    if (MpSystemMsgRead(d, n, &response))
    {
        any = true;
        EXPECT_LE(8 + 386 * response.players.size(), n);
        for (const BWsPlayerMsg& p : response.players)
            CheckText(p.userName), CheckText(p.systemAddress);
    }
    BWsPlayerMsg player;
    any |= MpSystemMsgRead(d, n, &player);
    BWsPlayerLeftMsg left;
    any |= MpSystemMsgRead(d, n, &left);
    BWsChatTextMsg chat;
    if (MpSystemMsgRead(d, n, &chat)) any = true, CheckText(chat.text);
    BWsGetPlayerDetailsMsg get;
    any |= MpSystemMsgRead(d, n, &get);
    BWsPlayerDetailsMsg details;
    any |= MpSystemMsgRead(d, n, &details, "Fuzz");
    BWsLobbyGamesListMsg games;
    if (MpSystemMsgRead(d, n, &games))
    {
        any = true;
        EXPECT_EQ(games.count, games.games.size());
    }
    BWsLobbyUpdateGameMsg update;
    any |= MpSystemMsgRead(d, n, &update);
    BWsLobbyCreateGameMsg create;
    if (MpSystemMsgRead(d, n, &create)) any = true, CheckText(create.name);
    BWsLobbyJoinResultMsg result;
    any |= MpSystemMsgRead(d, n, &result);
    BWsPeerJoinMsg peer;
    if (MpSystemMsgRead(d, n, &peer)) any = true, CheckText(peer.stunIp);
    BWsExternalMsg head;
    _MpSystemLobbyGameCompact game;
    if (MpSystemMsgReadGameDetails(d, n, &head, &game)) any = true, CheckText(game.name);
    return any;
}
} // namespace

TEST(Fuzz, LobbyMessages)
{
    FuzzScratch scratch;
    std::vector<FuzzBytes> seeds;
    const char* root = getenv("CRIBBAGE_FIXTURES");
    const std::string folder = std::string(root ? root : "tests/fixtures") + "/lobby";
    DIR* dir = opendir(folder.c_str());
    ASSERT_NE(nullptr, dir);
    while (dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        // Game records are not lobby messages.
        if (name.size() > 6 && name.compare(name.size() - 6, 6, ".bytes") == 0 && name != "card_group_network.bytes")
            seeds.push_back(LoadByteFixture("lobby/" + name));
    }
    closedir(dir);
    RunFuzzCampaign("lobby messages", seeds, 4000, 1024,
                    [](const FuzzBytes& input)
                    {
                        // An exact copy on the heap, so that a read past the end is caught.
                        std::vector<EngUInt8> exact(input.begin(), input.end());
                        exact.shrink_to_fit();
                        return ReadAll(exact.empty() ? nullptr : exact.data(), (unsigned)exact.size());
                    });
}
