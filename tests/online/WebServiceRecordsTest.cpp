// What the web service keeps of the game's forms: the game's Windows-1252
// texts stored and given back as they were sent, and record files that a
// damaged file does not wipe.
#include <gtest/gtest.h>
#include <httplib.h>

#include <unistd.h>
#include <zlib.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "Account.h"
#include "EngJson.h"
#include "EngMemory.h"
#include "ServiceRecords.h"
#include "ToolServer.h"
#include "WebServiceCodec.h"

namespace
{
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

nlohmann::json ReadJson(const std::string& path)
{
    return nlohmann::json::parse(ReadFile(path), nullptr, false);
}

std::string Coded(const std::string& text)
{
    return webcodec::Base64UrlEncode(text);
}

// An envelope as the game makes it: the text and its terminating zero.
std::string Sealed(const char* key, const std::string& text)
{
    std::string envelope;
    EXPECT_TRUE(webcodec::Seal(key, text + std::string(1, '\0'), &envelope));
    return envelope;
}

class WebServiceRecordsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/cribbage-webrecords-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        ASSERT_TRUE(server.Start("cribbage-webservice", {"--data", folder, "--seconds", "300"})) << server.Error();
    }
    void TearDown() override
    {
        server.Stop();
        EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
    }
    std::string Get(const std::string& target)
    {
        httplib::Client client("127.0.0.1", server.Port());
        client.set_read_timeout(30);
        auto result = client.Get(target.c_str());
        return result ? result->body : "<no answer>";
    }
    std::string Post(const std::string& path, const std::string& body)
    {
        httplib::Client client("127.0.0.1", server.Port());
        client.set_read_timeout(30);
        auto result = client.Post(path.c_str(), body, "application/octet-stream");
        return result ? result->body : "<no answer>";
    }
    // The hash the game keeps in its account record for a password.
    static std::string Hash(const char* password)
    {
        char* hash = Account_GetPasswordHashFromPassword(password);
        std::string out = hash ? hash : "";
        if (hash) EngFree(hash, 0, "test");
        return out;
    }
    std::string Register(const std::string& name, const std::string& email, const std::string& password)
    {
        return Get("/cgi-bin/network/AccountsLogin.cgi?ac=1&un=" + Coded(name) + "&ph=" + Hash(password.c_str()) +
                   "&em=" + Coded(email) + "&cc=GB");
    }
    std::string Details(const std::string& text, const std::string& credential)
    {
        std::string buffer = text;
        buffer.resize(text.size() + 20, '\0');
        std::string envelope;
        EXPECT_TRUE(webcodec::Seal("KTX_WORLF_58", buffer, &envelope));
        return Get("/cgi-bin/network/UpdateDetailsIG.cgi?b=" + envelope + Member(credential));
    }
    std::string SubmitGame(nlohmann::json game, const std::string& credential)
    {
        if (!credential.empty()) game["ph"] = credential;
        return Post("/cgi-bin/network/SubmitGameIG.cgi", Sealed("KPV_RM_736", game.dump()));
    }
    std::string SubmitChat(const std::string& record, const std::string& credential)
    {
        return Get("/cgi-bin/network/SubmitChatTexts.cgi?c=" + Sealed("HQT_WLD_58", record) + Member(credential));
    }
    static std::string Member(const std::string& credential) { return credential.empty() ? "" : "&ph=" + credential; }
    // The deck designer's three steps for one deck packet.
    std::string PublishDeck(const std::string& packet)
    {
        const std::string who = "game=Cribbage&un=65-110-110&uid=7&v=430";
        const std::string check = Get("/cgi-bin/common/decks/CheckOrSendEmail.cgi?check=1&" + who);
        if (check != "\nY") return "check: " + check;
        std::string packed(compressBound((uLong)packet.size()), '\0');
        uLongf size = packed.size();
        compress2((Bytef*)&packed[0], &size, (const Bytef*)packet.data(), (uLong)packet.size(), 6);
        packed.resize(size);
        const std::string upload = Post("/cgi-bin/common/decks/UploadDeck.cgi", packed);
        if (upload.compare(0, 2, "Y ") != 0) return "upload: " + upload;
        return Get("/cgi-bin/common/decks/CheckOrSendEmail.cgi?" + who);
    }
    // A deck packet of a header and eleven empty parts.
    static std::string DeckPacket(const std::string& deck)
    {
        std::string packet(576 + 11 * 4, '\0');
        packet.replace(0, 3, "Ann");
        packet.replace(272, deck.size(), deck);
        return packet;
    }

    ToolServer server;
    std::string folder;

  public:
    std::string PostForm(const std::string& path, const std::string& body) { return Post(path, body); }
};

TEST_F(WebServiceRecordsTest, TheGamesWindowsTextsAreStoredAsUtf8AndComeBackAsSent)
{
    ASSERT_EQ(Register("Ann", "ann@example.org", "secret1"), "Y");
    const std::string ann = Hash("secret1");

    // A country of two accented letters, stored and read back by the game.
    EXPECT_EQ(Details("_UN_:Ann_CC_:\xe9\xe9_#_", ann), "Y ");
    nlohmann::json users = ReadJson(folder + "/users.json");
    EXPECT_EQ(users["users"]["ann"]["cc"], "\xc3\xa9\xc3\xa9");
    const std::string info = Get("/cgi-bin/network/AccountsLogin.cgi?ac=5&un=" + Coded("Ann") + Member(ann));
    ASSERT_EQ(info.compare(0, 2, "Y "), 0) << info;
    json::Object object;
    ASSERT_TRUE(EngJsonReadObjectFromString(&object, info.c_str() + 2));
    EXPECT_EQ(object["cc"].get<std::string>(), "\xe9\xe9");

    // A program name with an accent, as the game sends it uncoded.
    EXPECT_EQ(Get("/cgi-bin/network/AccountsLogin.cgi?ac=7&pr=Caf%E9&em=" + Coded("ann@example.org") + Member(ann)),
              "Y");
    users = ReadJson(folder + "/users.json");
    EXPECT_EQ(users["users"]["ann"]["programs"], nlohmann::json::array({"Caf\xc3\xa9"}));

    // A chat line with the euro sign, which Windows-1252 keeps at 0x80.
    EXPECT_EQ(
        SubmitChat("#VER:1.000#PR:Cribbage#RO:Snug#GT:2#UN1:Ann#UN2:Ben_#P_0_#T_Caf\xe9 \x80 2_#P_1_#T_ok##", ann),
        "Y");
    const nlohmann::json chats = ServiceRecords(folder + "/chat_texts.json");
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_EQ(chats[0]["lines"][0]["text"], "Caf\xc3\xa9 \xe2\x82\xac 2");
    EXPECT_EQ(chats[0]["lines"][1]["text"], "ok");

    // A deck's name: listed, its packet kept, and never overwritten by the next deck.
    const std::string first = DeckPacket("Reine B\xe9zier"), second = DeckPacket("Plain");
    EXPECT_EQ(PublishDeck(first), "\nY");
    EXPECT_EQ(PublishDeck(second), "\nY");
    EXPECT_EQ(PublishDeck(first), "\nX You have already sent a deck named \"Reine B\xe9zier\".");
    const nlohmann::json index = ReadJson(folder + "/decks/index.json");
    ASSERT_EQ(index["decks"].size(), 2u) << index.dump();
    EXPECT_EQ(index["decks"][0]["deck"], "Reine B\xc3\xa9zier");
    EXPECT_EQ(index["decks"][1]["deck"], "Plain");
    ASSERT_NE(index["decks"][0]["file"], index["decks"][1]["file"]);
    std::string kept;
    ASSERT_TRUE(webcodec::Inflate(ReadFile(folder + "/" + index["decks"][0]["file"].get<std::string>()), &kept));
    EXPECT_EQ(kept, first);
}

TEST_F(WebServiceRecordsTest, ANextDeckNeverTakesTheFileOfOneNotListed)
{
    // A packet left by a publication whose listing failed.
    ASSERT_EQ(mkdir((folder + "/decks").c_str(), 0700), 0);
    std::ofstream(folder + "/decks/1.deck") << "left behind";
    EXPECT_EQ(PublishDeck(DeckPacket("Plain")), "\nY");
    EXPECT_EQ(ReadFile(folder + "/decks/1.deck"), "left behind");
    EXPECT_EQ(ReadJson(folder + "/decks/index.json")["decks"][0]["file"], "decks/2.deck");
}

TEST_F(WebServiceRecordsTest, ADamagedRecordFileIsKeptAsideAndTheFormRefused)
{
    ASSERT_EQ(Register("Ann", "ann@example.org", "secret1"), "Y");
    const std::string ann = Hash("secret1");
    const nlohmann::json game = {{"vr", 1.1},   {"pr", "Cribbage"}, {"rn", ""},  {"gt", 2},
                                 {"ru", "00"},  {"u1", "Ann"},      {"s1", 121}, {"c1", 1},
                                 {"u2", "Ben"}, {"s2", 99},         {"c2", 1}};
    const struct
    {
        const char* file;
        std::function<std::string()> send;
        const char* refused;
        const char* taken;
    } forms[] = {
        {"submitted_games.json", [&] { return SubmitGame(game, ann); }, "X NODB", "Y "},
        {"details.json", [&] { return Details("_UN_:Ann_CC_:DE_#_", ann); }, "X NODB", "Y "},
    };
    for (const auto& form : forms)
    {
        const std::string path = folder + "/" + form.file;
        const std::string damaged = "{\"entries\": [{\"u1\": \"Old\", \"s1\": 12";
        std::ofstream(path) << damaged;
        EXPECT_EQ(form.send(), form.refused) << form.file;
        // The damaged file and its records are aside; the next form starts afresh.
        EXPECT_EQ(ReadFile(path + ".bad"), damaged) << form.file;
        EXPECT_NE(access(path.c_str(), F_OK), 0) << form.file;
        EXPECT_EQ(form.send().substr(0, strlen(form.taken)), form.taken) << form.file;
        std::ofstream(path, std::ios::app) << "garbage";
        EXPECT_EQ(form.send(), form.refused) << form.file;
        EXPECT_EQ(ReadFile(path + ".bad"), damaged) << form.file;
        EXPECT_NE(ReadFile(path + ".bad2").find("garbage"), std::string::npos) << form.file;
    }
    // Record files are appended a line at a time, earlier records untouched.
    EXPECT_EQ(SubmitGame(game, ann).substr(0, 2), "Y ");
    EXPECT_EQ(SubmitGame(game, ann).substr(0, 2), "Y ");
    const nlohmann::json games = ServiceRecords(folder + "/submitted_games.json");
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[1]["u1"], "Ann");

    // A file from before, one document of its records, is carried over whole.
    std::ofstream(folder + "/chat_texts.json") << nlohmann::json{{"entries", {{{"head", "old"}}}}}.dump(1);
    EXPECT_EQ(SubmitChat("#VER:1.000#PR:Cribbage#RO:Snug#GT:2#UN1:Ann#UN2:Ben_#P_0_#T_hi##", ann), "Y");
    const nlohmann::json chats = ServiceRecords(folder + "/chat_texts.json");
    ASSERT_EQ(chats.size(), 2u);
    EXPECT_EQ(chats[0]["head"], "old");
}
TEST_F(WebServiceRecordsTest, AnAccountIsReadAndChangedOnlyWithItsOwnCredential)
{
    ASSERT_EQ(Register("Ann", "ann@example.org", "secret1"), "Y");
    ASSERT_EQ(Register("Ben", "ben@example.org", "secret2"), "Y");
    ASSERT_EQ(Register("Cy", "cy@example.org", "secret3"), "Y");
    const std::string ann = Hash("secret1"), ben = Hash("secret2"), cy = Hash("secret3");
    const std::string login = "/cgi-bin/network/AccountsLogin.cgi?";
    const int mails = system(("test $(ls '" + folder + "/mail' | wc -l) -eq 3").c_str());
    ASSERT_EQ(mails, 0) << "one activation mail each";

    // Each of the account script's reads and changes of Ann's account: with
    // no credential or another's refused, with hers done. The rename goes last.
    const struct
    {
        const char* what;
        std::string query;
        const char* done;
    } actions[] = {
        {"status", "ac=6&un=" + Coded("Ann"), "Y 0"},
        {"user info", "ac=5&em=" + Coded("ann@example.org"), "Y {"},
        {"activation mail", "ac=3&un=" + Coded("Ann"), "Y"},
        {"program record", "ac=7&pr=Cribbage&em=" + Coded("ann@example.org"), "Y"},
        {"rename", "ac=8&un=" + Coded("Ann") + "&nun=" + Coded("Anna"), "Y"},
    };
    for (const auto& action : actions)
    {
        EXPECT_EQ(Get(login + action.query), "X PWBD") << action.what;
        EXPECT_EQ(Get(login + action.query + Member(ben)), "X PWBD") << action.what;
        EXPECT_EQ(Get(login + action.query + "&ph=" + Coded("not a hash")), "X PWBD") << action.what;
        const std::string done = Get(login + action.query + Member(ann));
        EXPECT_EQ(done.compare(0, strlen(action.done), action.done), 0) << action.what << ": " << done;
    }
    nlohmann::json users = ReadJson(folder + "/users.json");
    EXPECT_EQ(users["users"]["anna"]["un"], "Anna");
    EXPECT_FALSE(users["users"].contains("ann"));
    EXPECT_EQ(users["users"]["anna"]["programs"], nlohmann::json::array({"Cribbage"}));
    // An unconfirmed account's status and the re-sent mail each mailed her once, nothing else.
    EXPECT_EQ(system(("test $(ls '" + folder + "/mail' | wc -l) -eq 5").c_str()), 0);

    // The details form and the e-mail change.
    for (const std::string& credential : {std::string(), ben})
    {
        EXPECT_EQ(Details("_UN_:Anna_CC_:DE_#_", credential), "X PWBD");
        EXPECT_EQ(Details("_EM_:ann@example.org_FB_:G_9_#_", credential), "X PWBD");
    }
    EXPECT_EQ(Details("_UN_:Nobody_CC_:DE_#_", ann), "X UNUN");
    EXPECT_EQ(Details("_UN_:Anna_CC_:DE_#_", ann), "Y ");
    nlohmann::json change = {{"v", 1}, {"un", "Anna"}, {"oe", "ann@example.org"}, {"ne", "anna@example.org"}};
    const std::string email_form = "/cgi-bin/network/ChangeEmail.cgi";
    EXPECT_EQ(Post(email_form, Sealed("VRQ_J_PLOVU_73", change.dump())), "N ");
    change["ph"] = ben;
    EXPECT_EQ(Post(email_form, Sealed("VRQ_J_PLOVU_73", change.dump())), "N ");
    change["ph"] = ann;
    EXPECT_EQ(Post(email_form, Sealed("VRQ_J_PLOVU_73", change.dump())), "Y ");
    users = ReadJson(folder + "/users.json");
    EXPECT_EQ(users["users"]["anna"]["cc"], "DE");
    EXPECT_FALSE(users["users"]["anna"].contains("social_id"));
    EXPECT_FALSE(ReadJson(folder + "/details.json").contains("email:ann@example.org"));

    // A result or a chat is taken only from one of the game's own players.
    const nlohmann::json game = {{"vr", 1.1},   {"pr", "Cribbage"}, {"rn", ""},  {"gt", 2},
                                 {"ru", "00"},  {"u1", "Anna"},     {"s1", 121}, {"c1", 1},
                                 {"u2", "Ben"}, {"s2", 90},         {"c2", 1}};
    const std::string chat = "#VER:1.000#PR:Cribbage#RO:Snug#GT:2#UN1:Anna#UN2:Ben_#P_0_#T_hello##";
    for (const std::string& credential : {std::string(), cy, Coded("not a hash")})
    {
        EXPECT_EQ(SubmitGame(game, credential), "X PWBD");
        EXPECT_EQ(SubmitChat(chat, credential), "X PWBD");
    }
    EXPECT_TRUE(ServiceRecords(folder + "/submitted_games.json").empty());
    EXPECT_EQ(SubmitGame(game, ben).substr(0, 2), "Y ");
    EXPECT_EQ(SubmitChat(chat, ann), "Y");
    const nlohmann::json games = ServiceRecords(folder + "/submitted_games.json");
    ASSERT_EQ(games.size(), 1u);
    EXPECT_FALSE(games[0].contains("ph")) << "a credential is never kept";
    EXPECT_EQ(ServiceRecords(folder + "/chat_texts.json").size(), 1u);
}
// A data query as the game sends it, and the JSON inside its "Y " answer.
nlohmann::json Query(WebServiceRecordsTest* test, const char* form, const char* key, const nlohmann::json& query);

TEST_F(WebServiceRecordsTest, AReportedGameMovesBothPlayersLevelsRankingsAndRecentGames)
{
    ASSERT_EQ(Register("Ann", "ann@example.org", "secret1"), "Y");
    ASSERT_EQ(Register("Ben", "ben@example.org", "secret2"), "Y");
    const std::string ann = Hash("secret1"), ben = Hash("secret2");
    auto game = [](const char* winner, const char* loser)
    {
        return nlohmann::json{{"vr", 1.1}, {"pr", "Cribbage"}, {"rn", ""},    {"gt", 2},  {"ru", "00"}, {"u1", winner},
                              {"s1", 121}, {"c1", 1},          {"u2", loser}, {"s2", 95}, {"c2", 1}};
    };
    // Equal levels: the winner takes half the step; then the loser of the
    // first wins back more than half of it against the higher level.
    EXPECT_EQ(SubmitGame(game("Ann", "Ben"), ben), "Y 1516 1484");
    EXPECT_EQ(SubmitGame(game("Ben", "Ann"), ann), "Y 1501 1499");

    const nlohmann::json asked = {{"program", "Cribbage"}, {"room_name", ""}, {"game_type", 2}, {"user_name", "Ben"}};
    const nlohmann::json rankings = Query(this, "/cgi-bin/network/GetRatingsIG.fcgi", "TOLM_VAN_473", asked);
    EXPECT_EQ(rankings["range"], nlohmann::json::array({0, 1, 0})) << rankings.dump();
    EXPECT_EQ(rankings["values"], nlohmann::json::parse(R"([["Ben", 1501, 2, 1, 1], ["Ann", 1499, 2, 1, 1]])"));

    const nlohmann::json rating = Query(this, "/cgi-bin/network/GetRatings.cgi", "PLW_SOMBERLY_37", asked);
    ASSERT_EQ(rating["rows"].size(), 1u) << rating.dump();
    EXPECT_EQ(rating["rows"][0]["_1"], "1501");
    EXPECT_EQ(rating["rows"][0]["_2"], "2");

    for (const char* player : {"Ann", "Ben"})
    {
        nlohmann::json own = asked;
        own["user_name"] = player;
        const nlohmann::json games = Query(this, "/cgi-bin/network/GetGames.cgi", "QZT_HOLVER_82", own);
        ASSERT_EQ(games["rows"].size(), 2u) << player << games.dump();
        // The newest first.
        EXPECT_EQ(games["rows"][0]["_0"], "Ben") << player;
        EXPECT_EQ(games["rows"][0]["_1"], "Ann") << player;
        EXPECT_EQ(games["rows"][0]["_4"], "121") << player;
        EXPECT_EQ(games["rows"][0]["_5"], "95") << player;
        EXPECT_EQ(games["rows"][0]["_8"].get<std::string>().size(), 10u) << player;
        EXPECT_EQ(games["rows"][1]["_0"], "Ann") << player;
    }
    // Another program's or game type's tables stay empty.
    nlohmann::json other = asked;
    other["game_type"] = 3;
    EXPECT_TRUE(Query(this, "/cgi-bin/network/GetGames.cgi", "QZT_HOLVER_82", other)["rows"].empty());
}

nlohmann::json Query(WebServiceRecordsTest* test, const char* form, const char* key, const nlohmann::json& query)
{
    const std::string answer = test->PostForm(form, Sealed(key, query.dump()));
    std::string plain;
    if (answer.compare(0, 2, "Y ") != 0 || !webcodec::Open(key, answer.substr(2), &plain)) return nlohmann::json();
    return nlohmann::json::parse(plain.substr(0, plain.find('\0')), nullptr, false);
}
} // namespace
