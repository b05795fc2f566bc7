// What the web service keeps of the game's forms: the game's Windows-1252
// texts stored and given back as they were sent, and record files that a
// damaged file does not wipe.
#include <gtest/gtest.h>
#include <httplib.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <tuple>
#include <vector>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <string>

#include "Account.h"
#include "EngJson.h"
#include "EngMemory.h"
#include "LoopbackConnect.h"
#include "ScopedEnv.h"
#include "ServiceRecords.h"
#include "ToolServer.h"
#include "WebServiceCodec.h"
#include "WebServiceRecords.h"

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

// A game's start as the program writes it, seconds from now.
std::string Start(long long from_now)
{
    const time_t at = time(nullptr) + (time_t)from_now;
    struct tm day;
    gmtime_r(&at, &day);
    char text[32];
    strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &day);
    return text;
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
    // A social sign-in's new account: the site's identifier in place of a password.
    std::string RegisterSocial(const std::string& name, const std::string& email, const std::string& id)
    {
        return Get("/cgi-bin/network/AccountsLogin.cgi?ac=1&un=" + Coded(name) + "&fb=" + Coded(id) +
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
    // A request from another loopback address: the answer's body.
    std::string GetFrom(const std::string& from, const std::string& target)
    {
        const std::string answer = LoopbackAsk(server.Port(), from.c_str(), target);
        const size_t body = answer.find("\r\n\r\n");
        return body == std::string::npos ? "<no answer>" : answer.substr(body + 4);
    }
    // A sign-in from an address, as the game sends it.
    std::string SignInFrom(const std::string& from, const std::string& name, const std::string& password)
    {
        return GetFrom(from,
                       "/cgi-bin/network/AccountsLogin.cgi?ac=2&un=" + Coded(name) + Member(Hash(password.c_str())));
    }
    std::string RegisterFrom(const std::string& from, const std::string& name, const std::string& password)
    {
        return GetFrom(from, "/cgi-bin/network/AccountsLogin.cgi?ac=1&un=" + Coded(name) +
                                 "&ph=" + Hash(password.c_str()) + "&em=" + Coded(name + "@example.org") + "&cc=GB");
    }
    // The service started again on its records: nothing it remembered in
    // memory is left.
    void Restart(std::vector<std::string> more = {})
    {
        server.Stop();
        std::vector<std::string> arguments = {"--data", folder, "--seconds", "300"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        ASSERT_TRUE(server.Start("cribbage-webservice", arguments)) << server.Error();
    }
    // The same, its clock some minutes ahead (0: none).
    void RestartAhead(const std::string& minutes, std::vector<std::string> more = {})
    {
        if (minutes != "0") more.insert(more.end(), {"--minutes-ahead", minutes});
        Restart(more);
    }
    // The deck designer's three steps for one deck packet.
    std::string PublishDeck(const std::string& packet)
    {
        const std::string who = "game=Cribbage&un=65-110-110&uid=7&v=430";
        const std::string check = Get("/cgi-bin/common/decks/CheckOrSendEmail.cgi?check=1&" + who);
        if (check != "\nY") return "check: " + check;
        const std::string upload = Post("/cgi-bin/common/decks/UploadDeck.cgi", Compressed(packet));
        if (upload.compare(0, 2, "Y ") != 0) return "upload: " + upload;
        return Get("/cgi-bin/common/decks/CheckOrSendEmail.cgi?" + who);
    }
    static std::string Compressed(const std::string& packet)
    {
        std::string packed(compressBound((uLong)packet.size()), '\0');
        uLongf size = packed.size();
        compress2((Bytef*)&packed[0], &size, (const Bytef*)packet.data(), (uLong)packet.size(), 6);
        packed.resize(size);
        return packed;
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
    nlohmann::json users = ServiceDocument(folder + "/users.json");
    EXPECT_EQ(users["users"]["ann"]["cc"], "\xc3\xa9\xc3\xa9");
    const std::string info = Get("/cgi-bin/network/AccountsLogin.cgi?ac=5&un=" + Coded("Ann") + Member(ann));
    ASSERT_EQ(info.compare(0, 2, "Y "), 0) << info;
    json::Object object;
    ASSERT_TRUE(EngJsonReadObjectFromString(&object, info.c_str() + 2));
    EXPECT_EQ(object["cc"].get<std::string>(), "\xe9\xe9");

    // A program name with an accent, as the game sends it uncoded.
    EXPECT_EQ(Get("/cgi-bin/network/AccountsLogin.cgi?ac=7&pr=Caf%E9&em=" + Coded("ann@example.org") + Member(ann)),
              "Y");
    users = ServiceDocument(folder + "/users.json");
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
    const nlohmann::json index = ServiceDocument(folder + "/decks/index.json");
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
    EXPECT_EQ(ServiceDocument(folder + "/decks/index.json")["decks"][0]["file"], "decks/2.deck");
}

// A deck upload is read as it inflates, never past what its packet says it
// holds nor past the cap: a few kilobytes that would inflate to tens of
// megabytes are refused at the first byte too many.
TEST_F(WebServiceRecordsTest, ADeckIsCheckedAsItInflates)
{
    auto with_part = [](std::string packet, int part, uint32_t length)
    {
        for (int i = 0; i < 4; i++)
            packet[576 + 4 * (size_t)part + (size_t)i] = (char)(length >> (8 * i));
        return packet;
    };
    const std::string zeros(40u << 20, '\0');
    std::string picture = with_part(DeckPacket("Shown"), 0, 1000);
    picture.insert(576 + 4, "tga" + std::string(997, 'p'));
    const struct
    {
        const char* what;
        std::string packet;
        const char* answer;
    } uploads[] = {
        {"a part past the cap", with_part(DeckPacket("Big"), 0, 40u << 20), "N The deck is too large."},
        {"zeros past the last part", DeckPacket("Tail") + zeros, "N The deck's pictures are damaged."},
        {"zeros in place of a part", with_part(DeckPacket("Zero"), 10, 40u << 20) + zeros, "N The deck is too large."},
        {"a damaged part length", with_part(DeckPacket("Two"), 3, 2), "N The deck's pictures are damaged."},
        {"a part cut off", with_part(DeckPacket("Cut"), 10, 100), "N The deck's pictures are damaged."},
        {"a header cut off", DeckPacket("Short").substr(0, 600), "N The deck is incomplete."},
        {"no name", DeckPacket(""), "N The deck has no name."},
        {"not deflated", "", "N The deck is damaged."},
    };
    for (const auto& upload : uploads)
    {
        const std::string body = upload.packet.empty() ? std::string("not deflated") : Compressed(upload.packet);
        ASSERT_LT(body.size(), 64u * 1024u) << upload.what;
        EXPECT_EQ(Post("/cgi-bin/common/decks/UploadDeck.cgi", body), upload.answer) << upload.what;
    }
    EXPECT_EQ(PublishDeck(picture), "\nY");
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
        // Mailed at her registration a moment ago: not again yet.
        {"activation mail", "ac=3&un=" + Coded("Ann"), "X MLTM"},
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
    nlohmann::json users = ServiceDocument(folder + "/users.json");
    EXPECT_EQ(users["users"]["anna"]["un"], "Anna");
    EXPECT_FALSE(users["users"].contains("ann"));
    EXPECT_EQ(users["users"]["anna"]["programs"], nlohmann::json::array({"Cribbage"}));
    // Neither the status of her unconfirmed account nor the re-send mailed her
    // again so soon after her registration.
    EXPECT_EQ(system(("test $(ls '" + folder + "/mail' | wc -l) -eq 3").c_str()), 0);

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
    users = ServiceDocument(folder + "/users.json");
    EXPECT_EQ(users["users"]["anna"]["cc"], "DE");
    EXPECT_FALSE(users["users"]["anna"].contains("social_id"));
    EXPECT_FALSE(ServiceDocument(folder + "/details.json").contains("email:ann@example.org"));

    // A result or a chat is taken only from one of the game's own players.
    const nlohmann::json game = {{"vr", 1.1},   {"pr", "Cribbage"}, {"rn", ""},  {"gt", 2},
                                 {"ru", "00"},  {"u1", "Anna"},     {"s1", 121}, {"c1", 1},
                                 {"u2", "Ben"}, {"s2", 90},         {"c2", 1}};
    const std::string chat = "#VER:1.000#PR:Cribbage#RO:Snug#GT:2#UN1:Anna#UN2:Ben_#P_0_#T_hello##";
    // Taken first: the wrong credentials below, sent from her own address as
    // all of the above, spend the last of her budget there, and past it her
    // own is refused too.
    EXPECT_EQ(SubmitChat(chat, ann), "Y");
    for (const std::string& credential : {std::string(), cy, Coded("not a hash")})
    {
        EXPECT_EQ(SubmitGame(game, credential), "X PWBD");
        EXPECT_EQ(SubmitChat(chat, credential), "X PWBD");
    }
    EXPECT_TRUE(ServiceRecords(folder + "/submitted_games.json").empty());
    EXPECT_EQ(SubmitGame(game, ben), "Y");
    EXPECT_EQ(SubmitChat(chat, ann), "X PWTM");
    const nlohmann::json games = ServiceRecords(folder + "/submitted_games.json");
    ASSERT_EQ(games.size(), 1u);
    EXPECT_FALSE(games[0].contains("ph")) << "a credential is never kept";
    EXPECT_EQ(ServiceRecords(folder + "/chat_texts.json").size(), 1u);
}
// A data query as the game sends it, and the JSON inside its "Y " answer.
nlohmann::json Query(WebServiceRecordsTest* test, const char* form, const char* key, const nlohmann::json& query);

// Numbers anyone may put in a form, past every type's range or of another
// kind, read as no number: each form refuses them as it refuses a wrong one,
// and takes the same request with the number it expects.
TEST_F(WebServiceRecordsTest, NumbersPastTheirRangeInAFormAreNoNumbers)
{
    ASSERT_EQ(Register("Ann", "ann@example.org", "secret1"), "Y");
    const std::string ann = Hash("secret1");
    const struct
    {
        const char* form;
        const char* key;
        nlohmann::json request;
        const char* field;
        const char* refused;
        const char* taken;
    } forms[] = {
        {"/cgi-bin/network/ChangeEmail.cgi",
         "VRQ_J_PLOVU_73",
         {{"un", "Ann"}, {"oe", "ann@example.org"}, {"ne", "anna@example.org"}, {"ph", ann}},
         "v",
         "N ",
         "Y "},
        {"/cgi-bin/network/UpdateStatsIG.cgi",
         "TWD_HAK_SM_64",
         {{"quitter", "Ann"},
          {"program", "Cribbage"},
          {"room_short", "L"},
          {"game_type", 1},
          {"reporter", ""},
          {"ph", ann}},
         "version",
         "N ",
         "Y "},
    };
    const nlohmann::json hostile[] = {nlohmann::json::parse("1e300"),
                                      nlohmann::json::parse("-1e300"),
                                      nlohmann::json::parse("18446744073709551615"),
                                      nlohmann::json::parse("1e19"),
                                      nlohmann::json::parse("4294967297"),
                                      "1",
                                      nlohmann::json::array({1})};
    for (const auto& form : forms)
    {
        for (const nlohmann::json& number : hostile)
        {
            nlohmann::json request = form.request;
            request[form.field] = number;
            EXPECT_EQ(Post(form.form, Sealed(form.key, request.dump())), form.refused)
                << form.form << " " << form.field << " " << number.dump();
        }
        nlohmann::json request = form.request;
        request[form.field] = 1;
        EXPECT_EQ(Post(form.form, Sealed(form.key, request.dump())), form.taken) << form.form;
    }
    // A data query's game type, set against a game of Ann's: none of hers.
    ASSERT_EQ(Register("Ben", "ben@example.org", "secret2"), "Y");
    // A game report's numbers, each field in turn, of 19, 20 and 30 digits
    // and either sign: each report is no game, and the service stays up for
    // the next (the usual report's scan never adds up a number that long).
    const char* const report_fields[] = {"vr", "gt", "s1", "c1", "s2", "c2"};
    auto report = [&](const char* field, const std::string& value)
    {
        std::map<std::string, std::string> values = {{"vr", "1.1"}, {"gt", "2"},  {"s1", "121"},
                                                     {"c1", "1"},   {"s2", "90"}, {"c2", "1"}};
        values[field] = value;
        const std::string text = "{\"vr\":" + values["vr"] + ",\"pr\":\"Cribbage\",\"rn\":\"\",\"gt\":" + values["gt"] +
                                 ",\"ru\":\"00\",\"u1\":\"Ann\",\"s1\":" + values["s1"] + ",\"c1\":" + values["c1"] +
                                 ",\"u2\":\"Ben\",\"s2\":" + values["s2"] + ",\"c2\":" + values["c2"] +
                                 ",\"sn\":\"Ann\",\"ph\":\"" + ann + "\"}";
        return Post("/cgi-bin/network/SubmitGameIG.cgi", Sealed("KPV_RM_736", text)) + " " + text;
    };
    for (const std::string& digits :
         {std::string("9223372036854775807"), std::string(19, '9'), std::string(20, '9'), "1" + std::string(29, '0')})
        for (const char* sign : {"", "-"})
            for (const char* field : report_fields)
                EXPECT_EQ(report(field, sign + digits).substr(0, 11), "N Bad game ") << report(field, sign + digits);
    // Every number field holds a whole number in decimal digits (the
    // version a decimal, as the game writes it, but without an exponent):
    // decimals, exponents, objects, null or any other form are no game.
    for (const char* field : report_fields)
        for (const char* value :
             {"32767.99999", "1.0", "1e0", "10E-1", "0.1e1", "{}", "{\"n\":1}", "null", "[1]", "\"1\"", "true"})
        {
            if (std::string(field) == "vr" && (std::string(value) == "32767.99999" || std::string(value) == "1.0"))
                continue;
            EXPECT_EQ(report(field, value).substr(0, 11), "N Bad game ") << report(field, value);
        }
    // A chat's numbers past an int's range are kept as no number, 0.
    const std::string nines(20, '9');
    EXPECT_EQ(SubmitChat("#VER:1.000#PR:Cribbage#RO:Snug#GT:" + nines + "#UN1:Ann#UN2:Ben_#P_" + nines +
                             "_#T_hi_#P_-1_#T_ok##",
                         ann),
              "Y");
    const nlohmann::json chats = ServiceRecords(folder + "/chat_texts.json");
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_EQ(chats[0]["game_type"], 0);
    EXPECT_EQ(chats[0]["lines"][0]["player"], 0);
    EXPECT_EQ(chats[0]["lines"][1]["player"], -1);
    const nlohmann::json game = {{"vr", 1.1},   {"pr", "Cribbage"}, {"rn", ""},  {"gt", 2},
                                 {"ru", "00"},  {"u1", "Ann"},      {"s1", 121}, {"c1", 1},
                                 {"u2", "Ben"}, {"s2", 90},         {"c2", 1}};
    ASSERT_EQ(SubmitGame(game, ann), "Y");
    ASSERT_EQ(SubmitGame(game, Hash("secret2")), "Y 1516 1484");
    for (const nlohmann::json& number : hostile)
    {
        const nlohmann::json games =
            Query(this, "/cgi-bin/network/GetGames.cgi", "QZT_HOLVER_82",
                  {{"program", "Cribbage"}, {"room_name", ""}, {"game_type", number}, {"user_name", "Ann"}});
        EXPECT_EQ(games["rows"], nlohmann::json::array()) << number.dump() << " " << games.dump();
    }
    const nlohmann::json games =
        Query(this, "/cgi-bin/network/GetGames.cgi", "QZT_HOLVER_82",
              {{"program", "Cribbage"}, {"room_name", ""}, {"game_type", 2}, {"user_name", "Ann"}});
    EXPECT_EQ(games["rows"].size(), 1u) << games.dump();
}

TEST_F(WebServiceRecordsTest, WrongCredentialsAreLimitedPerAccountAndPerAddressAndAProvenOneIsRemembered)
{
    const char* const names[] = {"Ann", "Ben", "Cy", "Dot", "Eve", "Fay"};
    // Registered elsewhere: the address below is no place of theirs.
    for (const char* name : names)
        ASSERT_EQ(RegisterFrom("127.0.9.1", name, std::string("secret-") + name), "Y") << name;
    // A service that has proven none of them yet.
    server.Stop();
    ASSERT_TRUE(server.Start("cribbage-webservice", {"--data", folder, "--seconds", "300"})) << server.Error();
    auto info = [&](const char* name, const std::string& password)
    {
        return Get("/cgi-bin/network/AccountsLogin.cgi?ac=5&un=" + Coded(name) + Member(Hash(password.c_str())))
            .substr(0, 3);
    };
    auto own = [&](const char* name) { return info(name, std::string("secret-") + name); };
    EXPECT_EQ(own("Ben"), "Y {");
    // Ten wrong credentials for an account: then not even its own is checked.
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(info("Ann", "wrong" + std::to_string(i)), "X P") << i;
    EXPECT_EQ(own("Ann"), "X P");
    EXPECT_EQ(own("Cy"), "Y {") << "another account is checked";
    // Thirty from one address: then only credentials proven before pass.
    for (const char* name : {"Dot", "Eve"})
        for (int i = 0; i < 10; i++)
            EXPECT_EQ(info(name, "wrong" + std::to_string(i)), "X P") << name << i;
    EXPECT_EQ(own("Fay"), "X P");
    EXPECT_EQ(own("Ben"), "Y {");
    EXPECT_EQ(own("Cy"), "Y {");
}

// Eight addresses keep 256 connections busy with wrong credentials spread
// over 64 accounts, each of which would cost a password's stretching;
// meanwhile a player's details, a sign-in and a form that writes, from
// another address, are answered as ever and at once: the failed checks past
// the limits cost no stretching. Each address's budget bounds the stretches,
// far below the accounts' budgets together.
TEST_F(WebServiceRecordsTest, AWrongCredentialFloodHoldsUpNoOtherPlayer)
{
    // Its 65 accounts are made within a minute: past the service's pace.
    Restart({"--registrations-per-minute", "0"});
    ASSERT_EQ(Register("Ann", "ann@example.org", "secret1"), "Y");
    const int victims = 64;
    for (int i = 0; i < victims; i++)
        ASSERT_EQ(RegisterFrom("127.0.8." + std::to_string(1 + i), "Victim" + std::to_string(i), "secret"), "Y");
    const std::string ann = Hash("secret1");
    const std::string details = "/cgi-bin/network/AccountsLogin.cgi?ac=5&un=" + Coded("Ann") + Member(ann);
    // Proven before the flood, as a player signed in already.
    ASSERT_EQ(Get(details).substr(0, 3), "Y {");
    std::vector<std::string> guesses;
    for (int i = 0; i < 64; i++)
        guesses.push_back(Hash(("guess" + std::to_string(i)).c_str()));
    std::atomic<bool> stop{false};
    std::atomic<long> refused{0}, stretched{0};
    std::vector<std::thread> flood;
    for (int a = 0; a < 8; a++)
        for (int c = 0; c < 32; c++)
            flood.emplace_back(
                [&, a, c]
                {
                    const std::string from = "127.0.0." + std::to_string(11 + a);
                    for (int i = 0; !stop; i++)
                    {
                        const std::string victim = "Victim" + std::to_string((a * 32 + c + i) % victims);
                        const std::string& wrong = guesses[(size_t)(c + i) % guesses.size()];
                        const std::string answer =
                            LoopbackAsk(server.Port(), from.c_str(),
                                        "/cgi-bin/network/AccountsLogin.cgi?ac=5&un=" + Coded(victim) + "&ph=" + wrong);
                        if (answer.find("X PWTM") != std::string::npos) refused++;
                        if (answer.find("X PWBD") != std::string::npos) stretched++;
                    }
                });
    // The flood under way: its wrong credentials are being refused.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (refused < 600 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(refused, 600);
    std::vector<double> seconds;
    for (int i = 0; i < 9; i++)
    {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Get(details).substr(0, 3), "Y {") << i;
        EXPECT_EQ(Details("_UN_:Ann_CC_:DE_#_", ann), "Y ") << i;
        EXPECT_EQ(Get("/cgi-bin/network/AccountsLogin.cgi?ac=2&un=" + Coded("Ann") + Member(ann)), "Y 0") << i;
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 3);
    }
    stop = true;
    for (std::thread& thread : flood)
        thread.join();
    std::sort(seconds.begin(), seconds.end());
    EXPECT_LT(seconds[seconds.size() / 2], 1.0) << "the median form took " << seconds[seconds.size() / 2] << " s";
    // Thirty an address, of the accounts' 640 together.
    EXPECT_LE(stretched, 8 * 30);
}

// An account under wrong guesses from anywhere else still takes its owner's
// password from an address she proved it from, after a restart too, and a
// shared address whose failures on other accounts have spent its budget
// still checks an account proven there. Elsewhere the account is paused with
// a refusal of its own, never answered as a wrong password.
TEST_F(WebServiceRecordsTest, WrongGuessesElsewhereNeverShutAnOwnerOutWhereSheProvedHerPassword)
{
    for (const char* name : {"Ann", "Ben", "Cy", "Dot", "Eve", "Fay"})
        ASSERT_EQ(Register(name, std::string(name) + "@example.org", std::string("secret-") + name), "Y") << name;
    const std::string home = "127.0.0.2", shared = "127.0.0.3", registered = "127.0.0.4";
    ASSERT_EQ(SignInFrom(home, "Ann", "secret-Ann"), "Y 0");
    ASSERT_EQ(SignInFrom(shared, "Ben", "secret-Ben"), "Y 0");
    // Gus has never signed in: where he registered is his place.
    ASSERT_EQ(RegisterFrom(registered, "Gus", "secret-Gus"), "Y");
    // Nothing remembered in memory from here on: each check is the records'.
    Restart();
    for (const char* name : {"Ann", "Gus"})
    {
        std::string answers;
        for (int i = 0; i < 12; i++)
            answers += SignInFrom("127.0.1." + std::to_string(10 + i), name, "wrong" + std::to_string(i)) + "|";
        EXPECT_EQ(answers, "X PWBD|X PWBD|X PWBD|X PWBD|X PWBD|X PWBD|X PWBD|X PWBD|X PWBD|X PWBD|X PWTM|X PWTM|")
            << name;
    }
    // Shared: wrong guesses at three accounts past the address's budget.
    for (const char* name : {"Cy", "Dot", "Eve"})
        for (int i = 0; i < 10; i++)
            SignInFrom(shared, name, "wrong" + std::to_string(i));
    const struct
    {
        const char* what;
        std::string from;
        const char* name;
        bool restart;
        const char* answer;
    } rows[] = {
        {"the owner, from a new address", "127.0.2.1", "Ann", false, "X PWTM"},
        {"the owner, from home", home, "Ann", false, "Y 0"},
        {"an owner never signed in, from a new address", "127.0.2.3", "Gus", false, "X PWTM"},
        {"the same, from where he registered", registered, "Gus", false, "Y 0"},
        {"an account proven at the shared address", shared, "Ben", false, "Y 0"},
        {"one never proven there", shared, "Fay", false, "X PWTM"},
        {"the same from another address", "127.0.2.2", "Fay", false, "Y 0"},
        {"the owner, from home after a restart", home, "Ann", true, "Y 0"},
    };
    for (const auto& row : rows)
    {
        if (row.restart) Restart();
        EXPECT_EQ(SignInFrom(row.from, row.name, std::string("secret-") + row.name), row.answer) << row.what;
    }
}

// Registrations that a check refuses, or that cannot be made, take no place
// of any bound: sixty from six addresses, each a network of its own, leave a
// newcomer elsewhere her place at once and each of the six its own ten. Those six then fill the
// minute with accounts made: a network with none of them still makes one,
// while another address of a network that made its share waits.
TEST_F(WebServiceRecordsTest, RefusedRegistrationsTakeNoPlaceAndAFewNetworksNeverFillTheMinuteForOthers)
{
    ASSERT_EQ(Register("Taken", "taken@example.org", "secret"), "Y");
    auto sign_up =
        [&](const std::string& from, const std::string& name, const std::string& credential, const std::string& email)
    {
        return GetFrom(from, "/cgi-bin/network/AccountsLogin.cgi?ac=1&un=" + Coded(name) + credential +
                                 "&em=" + Coded(email) + "&cc=GB");
    };
    const std::string hash = "&ph=" + Hash("secret");
    const struct
    {
        const char* what;
        const char* name;
        std::string credential;
        const char* email;
        const char* answer;
    } refused[] = {
        {"a password field that is no hash", "NoHash", "&ph=" + Coded("not a hash"), "nohash@example.org",
         "X bad_data"},
        {"a name taken", "Taken", hash, "other@example.org", "X uname"},
        {"an address that is none", "BadMail", hash, "not an address", "X bad_email"},
    };
    const int networks = 6;
    auto from = [](int network, int host)
    { return "127.0." + std::to_string(20 + network) + "." + std::to_string(host); };
    // Accounts that pass every check but cannot be made (their mail cannot
    // be written) give their places back.
    ASSERT_EQ(rename((folder + "/mail").c_str(), (folder + "/mail.away").c_str()), 0);
    std::ofstream(folder + "/mail") << "not a folder";
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(RegisterFrom(from(0, 1), "Unmade" + std::to_string(i), "secret"), "X NODB") << i;
    ASSERT_EQ(remove((folder + "/mail").c_str()), 0);
    ASSERT_EQ(rename((folder + "/mail.away").c_str(), (folder + "/mail").c_str()), 0);
    for (int n = 0; n < networks; n++)
        for (int i = 0; i < 10; i++)
        {
            const auto& row = refused[i % 3];
            EXPECT_EQ(sign_up(from(n, 1), row.name, row.credential, row.email), row.answer) << row.what << " " << n;
        }
    EXPECT_EQ(RegisterFrom(from(networks, 1), "Newcomer", "secret"), "Y");
    // The six fill the minute's sixty places beside Taken's and the
    // newcomer's, each address up to its own ten (social accounts: nothing to
    // stretch, so the minute is hardly begun). Network 0, its share of ten
    // made, takes no more at another address while the minute has room.
    const auto filled = std::chrono::steady_clock::now();
    std::string past_share;
    int all = 0;
    for (int n = 0; n < networks; n++)
    {
        int made = 0;
        for (int i = 0; i < 10; i++)
        {
            const std::string name = "N" + std::to_string(n) + "x" + std::to_string(i);
            made += sign_up(from(n, 1), name, "&fb=" + Coded("G_" + std::to_string(1000 + 10 * n + i)),
                            name + "@example.org") == "Y";
        }
        if (n == 0) past_share = RegisterFrom(from(0, 2), "PastShare", "secret");
        EXPECT_GE(made, 8) << "network " << n;
        all += made;
    }
    // A network with no place in the minute still makes one.
    EXPECT_EQ(RegisterFrom(from(networks + 1, 1), "Later", "secret"), "Y");
    EXPECT_GE(all, 58);
    // Within the minute (unless a slow machine let it pass), the rest of it
    // was refused: a network's share, and the minute whole.
    if (std::chrono::steady_clock::now() - filled < std::chrono::seconds(50))
    {
        EXPECT_EQ(past_share, "X too_many");
        EXPECT_EQ(all, 58);
        EXPECT_EQ(RegisterFrom(from(5, 2), "Waits", "secret"), "X too_many");
    }
}

// An account keeps a bounded number of places. Signed in from forty
// addresses within the day it keeps the one it registered from and the first
// thirty-one: none proven within the day is forgotten. Once some are two days
// old, new addresses forget those proven longest ago first.
TEST_F(WebServiceRecordsTest, AnAccountKeepsABoundedNumberOfPlacesAndEveryOneProvenWithinTheDay)
{
    ASSERT_EQ(RegisterFrom("127.0.3.1", "Ann", "secret1"), "Y");
    auto at = [](int network, int host) { return "127.0." + std::to_string(network) + "." + std::to_string(host); };
    for (int i = 1; i <= 40; i++)
        ASSERT_EQ(SignInFrom(at(9, i), "Ann", "secret1"), "Y 0") << i;
    auto places = [&]
    {
        std::vector<std::string> addresses;
        service_records::Db db(folder);
        for (const nlohmann::json& row : db.Rows("SELECT address FROM sign_ins WHERE address <> '' ORDER BY proven"))
            addresses.push_back(row[0].get<std::string>());
        return addresses;
    };
    std::vector<std::string> expected = {at(3, 1)};
    for (int i = 1; i <= 31; i++)
        expected.push_back(at(9, i));
    EXPECT_EQ(places(), expected);
    // Ten of them proven two days ago, the first longest ago.
    server.Stop();
    {
        service_records::Db db(folder);
        for (int i = 1; i <= 10; i++)
            ASSERT_TRUE(db.Run(("UPDATE sign_ins SET proven = proven - 172800 - " + std::to_string(100 - i) +
                                " WHERE address = '" + at(9, i) + "'")
                                   .c_str()));
    }
    Restart();
    for (int i = 1; i <= 5; i++)
        ASSERT_EQ(SignInFrom(at(10, i), "Ann", "secret1"), "Y 0") << i;
    expected = {};
    for (int i = 6; i <= 10; i++)
        expected.push_back(at(9, i));
    expected.push_back(at(3, 1));
    for (int i = 11; i <= 31; i++)
        expected.push_back(at(9, i));
    for (int i = 1; i <= 5; i++)
        expected.push_back(at(10, i));
    EXPECT_EQ(places(), expected);
}

// An older program's report or chat names no sender, so its credential is
// tried on each player it names; the player it fits sends as often as she
// plays, and that spends nothing of the other player's budget: he still
// signs in from an address he has never used.
TEST_F(WebServiceRecordsTest, FormsThatNameNoSenderSpendNoOtherPlayersBudget)
{
    const struct
    {
        const char* what;
        const char* sender;
        const char* other;
    } rows[] = {{"reports", "Ann", "Ben"}, {"chats", "Cy", "Dot"}};
    int row_number = 0;
    for (const auto& row : rows)
    {
        const std::string sender = row.sender, other = row.other;
        ASSERT_EQ(Register(sender, sender + "@example.org", "secret-" + sender), "Y");
        // He signs up elsewhere: where the forms come from is no place of his.
        ASSERT_EQ(RegisterFrom("127.0.4." + std::to_string(1 + row_number), other, "secret-" + other), "Y");
        // Nothing remembered in memory: his sign-in below is checked.
        Restart();
        const std::string credential = Hash(("secret-" + sender).c_str());
        for (int i = 0; i < 12; i++)
        {
            // The other player named first: his account is tried first.
            if (row_number == 0)
            {
                const nlohmann::json game = {{"vr", 1.1}, {"pr", "Cribbage"}, {"rn", "R" + std::to_string(i)},
                                             {"gt", 2},   {"ru", "00"},       {"u1", other},
                                             {"s1", 121}, {"c1", 1},          {"u2", sender},
                                             {"s2", 90},  {"c2", 1}};
                ASSERT_EQ(SubmitGame(game, credential), "Y") << i;
            }
            else
                ASSERT_EQ(SubmitChat("#VER:1.000#PR:Cribbage#RO:Snug#GT:2#UN1:" + other + "#UN2:" + sender +
                                         "_#P_0_#T_hello##",
                                     credential),
                          "Y")
                    << i;
        }
        EXPECT_EQ(SignInFrom("127.0.3." + std::to_string(1 + row_number), other, "secret-" + other), "Y 0") << row.what;
        row_number++;
    }
}

// A paused account takes its owner's password again, from an address it has
// never seen, once it has been left alone a while: no failure lasts.
// Twenty guesses at once take no more than the budget's stretches.
TEST_F(WebServiceRecordsTest, APausedAccountLeftAloneTakesItsPasswordAgainFromANewAddress)
{
    ASSERT_EQ(Register("Ann", "ann@example.org", "secret1"), "Y");
    Restart({"--sign-in-drain-seconds", "5"});
    std::vector<std::string> answers(20);
    std::vector<std::thread> guesses;
    for (size_t i = 0; i < answers.size(); i++)
        guesses.emplace_back([&, i] { answers[i] = SignInFrom("127.0.1." + std::to_string(10 + i), "Ann", "wrong"); });
    for (std::thread& guess : guesses)
        guess.join();
    EXPECT_LE(std::count(answers.begin(), answers.end(), "X PWBD"), 10);
    EXPECT_GE(std::count(answers.begin(), answers.end(), "X PWTM"), 1);
    EXPECT_EQ(std::count(answers.begin(), answers.end(), "X PWBD") +
                  std::count(answers.begin(), answers.end(), "X PWTM"),
              20);
    // Asked again and again from new addresses: paused, until a failure has
    // drained.
    std::string answer;
    for (int i = 0; i < 600 && answer != "Y 0"; i++)
    {
        answer = SignInFrom("127.0.2." + std::to_string(1 + i % 250), "Ann", "secret1");
        ASSERT_TRUE(answer == "Y 0" || answer == "X PWTM") << answer;
        if (answer != "Y 0") usleep(100 * 1000);
    }
    EXPECT_EQ(answer, "Y 0");
}

// The mails in the service's mail folder to an address, by file name.
std::map<std::string, std::string> MailsTo(const std::string& folder, const std::string& address)
{
    std::map<std::string, std::string> mails;
    DIR* dir = opendir((folder + "/mail").c_str());
    if (!dir) return mails;
    while (dirent* entry = readdir(dir))
    {
        if (entry->d_name[0] == '.') continue;
        const std::string mail = ReadFile(folder + "/mail/" + entry->d_name);
        if (mail.compare(0, 4 + address.size(), "To: " + address) == 0) mails[entry->d_name] = mail;
    }
    closedir(dir);
    return mails;
}

// A mail's link, as a path on the service.
std::string LinkIn(const std::string& mail)
{
    const size_t at = mail.find("/cgi-bin/network/Confirm.cgi?t=");
    return at == std::string::npos ? "" : mail.substr(at, mail.find('\n', at) - at);
}

// One account's re-sent activation mails, thousands at once with the status
// that mails it too: one mail every five minutes at most and five a day, each
// replacing the one before, file and link; none once it is activated.
TEST_F(WebServiceRecordsTest, ActivationMailsAreBoundedAndEachReplacesTheOneBefore)
{
    ASSERT_EQ(Register("Ann", "ann@example.org", "secret1"), "Y");
    const std::string first = LinkIn(MailsTo(folder, "ann@example.org").begin()->second);
    const std::string login = "/cgi-bin/network/AccountsLogin.cgi?un=" + Coded("Ann") + Member(Hash("secret1"));
    auto pending = [&]
    {
        service_records::Db db(folder);
        return db.Rows("SELECT COUNT(*) FROM confirmations WHERE kind = 'activate'")[0][0].get<int>();
    };
    std::atomic<int> refused{0}, other{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < 8; t++)
        senders.emplace_back(
            [&]
            {
                for (int i = 0; i < 625; i++)
                {
                    const std::string answer = Get(login + (i % 2 ? "&ac=3" : "&ac=6"));
                    if (answer == (i % 2 ? "X MLTM" : "Y 0"))
                        refused++;
                    else
                        other++;
                }
            });
    for (std::thread& sender : senders)
        sender.join();
    EXPECT_EQ(refused, 5000);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(MailsTo(folder, "ann@example.org").size(), 1u);
    EXPECT_EQ(pending(), 1);

    // The clock moved on, minutes past the registration's mail: a re-send
    // each time the bounds allow, the first of the next day once five were
    // sent, each mail replacing the one before.
    const struct
    {
        const char* minutes;
        const char* action;
        const char* answer;
        bool mailed;
    } steps[] = {
        {"4", "&ac=3", "X MLTM", false}, {"6", "&ac=3", "Y", true},        {"7", "&ac=3", "X MLTM", false},
        {"12", "&ac=6", "Y 0", true},    {"13", "&ac=3", "X MLTM", false}, {"18", "&ac=3", "Y", true},
        {"24", "&ac=3", "Y", true},      {"30", "&ac=3", "X MLTM", false}, {"1000", "&ac=3", "X MLTM", false},
        {"1441", "&ac=3", "Y", true},    {"1442", "&ac=6", "Y 0", false},
    };
    std::string link = first;
    for (const auto& step : steps)
    {
        Restart({"--minutes-ahead", step.minutes});
        EXPECT_EQ(Get(login + step.action), step.answer) << step.minutes;
        const auto mails = MailsTo(folder, "ann@example.org");
        ASSERT_EQ(mails.size(), 1u) << step.minutes;
        EXPECT_EQ(pending(), 1) << step.minutes;
        EXPECT_EQ(LinkIn(mails.begin()->second) != link, step.mailed) << step.minutes;
        link = LinkIn(mails.begin()->second);
    }
    // Only the latest link activates; then nothing is mailed, and no mail is left.
    EXPECT_NE(Get(first).find("not valid any more"), std::string::npos);
    EXPECT_NE(Get(link).find("Your account is active."), std::string::npos);
    Restart({"--minutes-ahead", "3000"});
    EXPECT_EQ(Get(login + "&ac=3"), "Y");
    EXPECT_EQ(Get(login + "&ac=6"), "Y 1");
    EXPECT_TRUE(MailsTo(folder, "ann@example.org").empty());
    EXPECT_EQ(pending(), 0);
}

// The service's checks of paused accounts' refused credentials so far (its
// standard error captured), read until there are at least `least` or a minute
// has passed.
int PausedChecksIn(const std::string& output)
{
    const std::string line = "checked for its owner";
    int found = 0;
    for (size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1))
        found++;
    return found;
}

int PausedChecks(ToolServer& server, int least)
{
    for (int waited = 0; PausedChecksIn(server.Output()) < least && waited < 600 && server.IsRunning(); waited++)
        server.WaitForOutput("\x01 never written", 100);
    return PausedChecksIn(server.Output());
}

// The secrets a service run with --verbose stretched so far, as it logs each
// where the stretch runs, whatever path led to it; read until there are at
// least `least` or a minute has passed. What it has written is read first,
// so that its log never fills the pipe.
int StretchesIn(const std::string& output)
{
    const std::string line = "a secret stretched";
    int found = 0;
    for (size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1))
        found++;
    return found;
}

int Stretches(ToolServer& server, int least)
{
    server.WaitForOutput("\x01 never written", 100);
    for (int waited = 0; StretchesIn(server.Output()) < least && waited < 600 && server.IsRunning(); waited++)
        server.WaitForOutput("\x01 never written", 100);
    return StretchesIn(server.Output());
}

// The mails of a new place to an address, waited for a minute at most until
// there are `least`.
std::map<std::string, std::string> PlaceMails(const std::string& folder, const std::string& address, size_t least = 0)
{
    std::map<std::string, std::string> mails;
    for (int waited = 0; waited < 600; waited++)
    {
        mails.clear();
        for (const auto& mail : MailsTo(folder, address))
            if (mail.second.find("sign in") != std::string::npos) mails.insert(mail);
        if (mails.size() >= least) break;
        usleep(100 * 1000);
    }
    return mails;
}

// One account's e-mail changes, thousands at once: one pending change and
// one mail, the rest refused in words of the service's own. As the clock moves
// on, one mail every five minutes at most and five a day, each replacing the
// one before, file and link. A link is good for a day: after it, it changes
// nothing, and the clean-up removes its mail and the account's count.
TEST_F(WebServiceRecordsTest, EmailChangeMailsAreBoundedAndEachReplacesTheOneBefore)
{
    ASSERT_EQ(Register("Ann", "ann@example.org", "secret1"), "Y");
    const std::string to = "new@example.org";
    // Hashed here, once: the game hashes on its main thread, with the game's
    // own random numbers, which the senders' threads below must not share.
    const std::string hash = Hash("secret1");
    auto change = [&]
    {
        const nlohmann::json body = {{"v", 1}, {"un", "Ann"}, {"oe", "ann@example.org"}, {"ne", to}, {"ph", hash}};
        return Post("/cgi-bin/network/ChangeEmail.cgi", Sealed("VRQ_J_PLOVU_73", body.dump()));
    };
    auto count = [&](const char* sql)
    {
        service_records::Db db(folder);
        return db.Rows(sql)[0][0].get<int>();
    };
    auto pending = [&] { return count("SELECT COUNT(*) FROM confirmations WHERE kind = 'email'"); };
    std::atomic<int> mailed{0}, refused{0}, other{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < 8; t++)
        senders.emplace_back(
            [&]
            {
                for (int i = 0; i < 625; i++)
                {
                    const std::string answer = change();
                    (answer == "Y " ? mailed : answer == "X MLTM" ? refused : other)++;
                }
            });
    for (std::thread& sender : senders)
        sender.join();
    EXPECT_EQ(mailed, 1);
    EXPECT_EQ(refused, 4999);
    EXPECT_EQ(other, 0);
    ASSERT_EQ(MailsTo(folder, to).size(), 1u);
    EXPECT_EQ(pending(), 1);

    const struct
    {
        const char* minutes;
        const char* answer;
        bool mailed;
    } steps[] = {
        {"4", "X MLTM", false},  {"6", "Y ", true},         {"7", "X MLTM", false},
        {"12", "Y ", true},      {"18", "Y ", true},        {"24", "Y ", true},
        {"30", "X MLTM", false}, {"1000", "X MLTM", false}, {"1441", "Y ", true},
    };
    std::string link = LinkIn(MailsTo(folder, to).begin()->second);
    for (const auto& step : steps)
    {
        Restart({"--minutes-ahead", step.minutes});
        EXPECT_EQ(change(), step.answer) << step.minutes;
        const auto mails = MailsTo(folder, to);
        ASSERT_EQ(mails.size(), 1u) << step.minutes;
        EXPECT_EQ(pending(), 1) << step.minutes;
        EXPECT_EQ(LinkIn(mails.begin()->second) != link, step.mailed) << step.minutes;
        link = LinkIn(mails.begin()->second);
    }

    // A day and a minute after the last mail its link changes nothing, and
    // nothing of the change is left.
    Restart({"--minutes-ahead", "2882"});
    ASSERT_TRUE(server.WaitForOutput("clean-up removed")) << server.Output();
    EXPECT_NE(Get(link).find("not valid any more"), std::string::npos);
    EXPECT_TRUE(MailsTo(folder, to).empty());
    EXPECT_EQ(pending(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM email_changes"), 0);
    EXPECT_EQ(ServiceDocument(folder + "/users.json")["users"]["ann"]["em"], "ann@example.org");
    // A change mailed then is taken within its day.
    EXPECT_EQ(change(), "Y ");
    const auto mails = MailsTo(folder, to);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(Get(LinkIn(mails.begin()->second)).find("Your new e-mail address is confirmed."), std::string::npos);
    EXPECT_EQ(ServiceDocument(folder + "/users.json")["users"]["ann"]["em"], to);
    EXPECT_TRUE(MailsTo(folder, to).empty());
}

// The mails the service wrote to addresses whose local part starts with
// "victim" (any case, any "+" part) at any domain, by their files' names: those
// written so far and still there added to `seen`; how many are new.
size_t NewMailsToVictim(const std::string& folder, std::set<std::string>* seen)
{
    size_t added = 0;
    for (const char* written : {"victim", "Victim", "VICTIM"})
        for (const auto& mail : MailsTo(folder, written))
            added += seen->insert(mail.first).second;
    return added;
}

// The account form and the e-mail change from a loopback address: what the
// game sends, with a social account's identifier as its credential.
struct MailRoutes
{
    ToolServer& server;
    std::string Ask(const std::string& from, const std::string& target, const std::string* body = nullptr) const
    {
        const std::string answer = LoopbackAsk(server.Port(), from.c_str(), target, body);
        const size_t at = answer.find("\r\n\r\n");
        return at == std::string::npos ? "<no answer>" : answer.substr(at + 4);
    }
    std::string SignUp(const std::string& from, const std::string& name, const std::string& email,
                       const std::string& id) const
    {
        return Ask(from, "/cgi-bin/network/AccountsLogin.cgi?ac=1&un=" + Coded(name) + "&fb=" + Coded(id) +
                             "&em=" + Coded(email) + "&cc=GB");
    }
    std::string Resend(const std::string& from, const std::string& name, const std::string& id) const
    {
        return Ask(from, "/cgi-bin/network/AccountsLogin.cgi?ac=3&un=" + Coded(name) + "&ph=" + id);
    }
    std::string Change(const std::string& from, const std::string& name, const std::string& old_email,
                       const std::string& to, const std::string& id) const
    {
        const nlohmann::json change = {{"v", 1}, {"un", name}, {"oe", old_email}, {"ne", to}, {"ph", id}};
        const std::string body = Sealed("VRQ_J_PLOVU_73", change.dump());
        return Ask(from, "/cgi-bin/network/ChangeEmail.cgi", &body);
    }
};

bool Exec(const std::string& file, const std::string& sql);

// An address is taken only in its plain form, at a registration and at a
// change: any other may name another mailbox, or several, to a mailer that
// reads it, and is refused as no address.
TEST_F(WebServiceRecordsTest, AddressesAreTakenOnlyInTheirPlainForm)
{
    const MailRoutes routes{server};
    ASSERT_EQ(routes.SignUp("127.0.9.1", "Changer", "changer@example.org", "G_changer"), "Y");
    const struct
    {
        std::string address;
        bool taken;
    } addresses[] = {
        {"victim@example.net", true},
        {"Victim.Lee+cards@Mail.Example.co.uk", true},
        {"o'neil@example.net", true},
        {"a_b-c@sub-1.example.net", true},
        {"x#y$z&w*v/u=t?s^r`q{p|o}n~m@example.net", true},
        {"7@7a.example.net", true},
        {"victim@xn--bcher-kva.example", true},
        {std::string(64, 'a') + "@example.net", true},
        // A comment, a group, a list, a trailing ";", a domain literal, a
        // route, a "+" before the local name.
        {"victim(c1)@example.net", false},
        {"victim@(c4)example.net", false},
        {"g5:victim@example.net;", false},
        {"x6,victim@example.net", false},
        {"victim@example.net;", false},
        {"victim@[127.0.0.1]", false},
        {"victim%example.net@example.net", false},
        {"+victim@example.net", false},
        // Quotes, a display name, routes of other kinds, and what is no
        // plain name.
        {"\"victim\"@example.net", false},
        {"\"a b\"@example.net", false},
        {"Victim <victim@example.net>", false},
        {"victim!x@example.net", false},
        {"a@b@example.net", false},
        {"victim@example.net\nBcc: x@example.net", false},
        {"vic tim@example.net", false},
        {"victim@example.net.", false},
        {".victim@example.net", false},
        {"victim.@example.net", false},
        {"vic..tim@example.net", false},
        {"victim@example", false},
        {"victim@127.0.0.1", false},
        {"victim@-x.example.net", false},
        {"victim@x-.example.net", false},
        {"victim@exa_mple.net", false},
        {"victim@example..net", false},
        {"victim@", false},
        {"@example.net", false},
        {std::string(65, 'a') + "@example.net", false},
        {"v@" + std::string(64, 'a') + ".example.net", false},
        {"vict\xc3\xadm@example.net", false},
    };
    int i = 0;
    for (const auto& row : addresses)
    {
        const std::string name = "Taker" + std::to_string(i++);
        EXPECT_EQ(routes.SignUp("127.1." + std::to_string(i) + ".1", name, row.address, "G_" + name),
                  row.taken ? "Y" : "X bad_email")
            << row.address;
        if (!row.taken)
        {
            EXPECT_EQ(routes.Change("127.0.9.1", "Changer", "changer@example.org", row.address, "G_changer"), "N ")
                << row.address;
        }
    }
    EXPECT_EQ(service_records::Db(folder).Rows("SELECT COUNT(*) FROM accounts WHERE name LIKE 'Taker%'")[0][0], 8);
    // An address kept from before that is no plain one is never mailed: its
    // activation sent again is refused, and the log says so.
    ASSERT_TRUE(Exec(folder + "/records.db", "UPDATE accounts SET email = 'x6,victim@example.net' WHERE id = "
                                             "(SELECT id FROM accounts WHERE name = 'Changer')"));
    server.CaptureErrors(true);
    RestartAhead("6");
    EXPECT_EQ(routes.Resend("127.0.9.1", "Changer", "G_changer"), "X bad_email");
    EXPECT_TRUE(server.WaitForOutput("not mailed")) << server.Output();
    EXPECT_TRUE(MailsTo(folder, "x6").empty());
}

// A stranger on one network holds a mailbox's day as far as his network's
// share goes and no further: an account under a "+" address of it, four
// re-sends, and his next account refused, day after day. Its owner, on her
// own network, registers with it and changes an account to it at once, that
// day and the next, and is mailed each time.
TEST_F(WebServiceRecordsTest, AStrangersNetworkNeverKeepsAnOwnerFromHerMailbox)
{
    const MailRoutes routes{server};
    const std::string stranger = "127.0.7.1", owner = "127.0.8.1";
    ASSERT_EQ(routes.SignUp(owner, "Ann", "ann@home.example.org", "G_1"), "Y");
    const struct
    {
        const char* minutes;
        char who; // 's' the stranger, 'o' the owner
        const char* route;
        const char* name;
        const char* email;  // a registration's or a change's address
        const char* answer; // "X MBTM" followed by the seconds to wait, as the clock
                            // stood (the real one moves on a little from step to step)
    } steps[] = {
        {"0", 's', "sign up", "Mallory", "victim+s1@example.net", "Y"},
        {"6", 's', "re-send", "Mallory", nullptr, "Y"},
        {"12", 's', "re-send", "Mallory", nullptr, "Y"},
        {"18", 's', "re-send", "Mallory", nullptr, "Y"},
        {"24", 's', "re-send", "Mallory", nullptr, "Y"},
        {"30", 's', "sign up", "Mallory2", "victim+s2@example.net", "X MBTM 84600"},
        {"30", 'o', "sign up", "Victim", "victim@example.net", "Y"},
        {"36", 'o', "change", "Ann", "Victim+ann@Example.net", "Y "},
        // The next day he spends his share again, and she is mailed all the same.
        {"1441", 's', "re-send", "Mallory", nullptr, "Y"},
        {"1447", 's', "re-send", "Mallory", nullptr, "Y"},
        {"1453", 's', "re-send", "Mallory", nullptr, "Y"},
        {"1459", 's', "re-send", "Mallory", nullptr, "Y"},
        {"1465", 's', "sign up", "Mallory3", "victim+s3@example.net", "Y"},
        {"1466", 's', "sign up", "Mallory4", "victim+s4@example.net", "X MBTM 84900"},
        {"1466", 'o', "sign up", "Victim2", "victim+2@example.net", "Y"},
        {"1472", 'o', "change", "Ann", "victim+home@example.net", "Y "},
    };
    int made = 0;
    for (const auto& step : steps)
    {
        SCOPED_TRACE(std::string(step.minutes) + " " + step.route + " " + step.name);
        RestartAhead(step.minutes);
        const std::string from = step.who == 's' ? stranger : owner;
        const std::string id = std::string("G_") + step.name;
        const std::string answer = std::string(step.route) == "sign up" ? routes.SignUp(from, step.name, step.email, id)
                                   : std::string(step.route) == "re-send"
                                       ? routes.Resend(from, step.name, id)
                                       : routes.Change(from, step.name, "ann@home.example.org", step.email, "G_1");
        if (strncmp(step.answer, "X MBTM ", 7) == 0)
        {
            EXPECT_EQ(answer.compare(0, 7, "X MBTM "), 0) << answer;
            const long long wait = atoll(answer.c_str() + 7), most = atoll(step.answer + 7);
            EXPECT_LE(wait, most);
            EXPECT_GE(wait, most - 600);
        }
        else
            EXPECT_EQ(answer, step.answer);
        if (step.who == 'o')
        {
            EXPECT_EQ(MailsTo(folder, step.email).size(), 1u) << "the owner is mailed";
        }
        made += answer == "Y" && std::string(step.route) == "sign up";
    }
    EXPECT_EQ(service_records::Db(folder).Rows("SELECT COUNT(*) FROM accounts")[0][0], 1 + made);
    // Once their day is over, the clean-up forgets every count of them.
    RestartAhead("2960");
    ASSERT_TRUE(server.WaitForOutput("clean-up removed")) << server.Output();
    EXPECT_EQ(service_records::Db(folder).Rows("SELECT COUNT(*) FROM mailbox_mails")[0][0], 0);
}

// Many accounts of one network and of several, every route at once (a new
// account, the re-sends of those made, and changes of accounts of their own
// to it), each time under another way of writing one mailbox: one network
// alone is mailed five times in its day and no more, and then four more
// networks together bring the mailbox's day to twenty and no further, none
// of them past five.
TEST_F(WebServiceRecordsTest, ManyAccountsOfManyNetworksMailOneMailboxWithinItsBounds)
{
    const MailRoutes routes{server};
    const int networks = 5, changers = 2;
    auto from = [](int network, int host)
    { return "127.0." + std::to_string(40 + network) + "." + std::to_string(host); };
    auto changer = [](int network, int j) { return "C" + std::to_string(network) + "x" + std::to_string(j); };
    for (int n = 0; n < networks; n++)
        for (int j = 0; j < changers; j++)
            ASSERT_EQ(routes.SignUp(from(n, 1), changer(n, j), changer(n, j) + "@example.org", "G_" + changer(n, j)),
                      "Y");
    std::vector<std::vector<std::string>> made(networks); // accounts under the mailbox, by network
    std::vector<int> mailed(networks, 0);
    std::set<std::string> seen;
    NewMailsToVictim(folder, &seen);
    int rounds = 0;
    auto round = [&](int first, int last)
    {
        SCOPED_TRACE("round " + std::to_string(rounds));
        RestartAhead(std::to_string(6 * rounds++));
        std::mutex lock;
        std::vector<std::thread> askers;
        std::vector<std::string> odd;
        auto count = [&](int n, const std::string& answer, const char* yes, const std::string& account)
        {
            std::lock_guard<std::mutex> guard(lock);
            if (answer == yes)
            {
                mailed[n]++;
                if (!account.empty()) made[n].push_back(account);
            }
            else if (answer.compare(0, 7, "X MBTM ") != 0 && answer != "X MLTM")
                odd.push_back(answer);
        };
        for (int n = first; n <= last; n++)
        {
            const std::string name = "V" + std::to_string(n) + "r" + std::to_string(rounds);
            askers.emplace_back(
                [&, n, name] {
                    count(n, routes.SignUp(from(n, 2), name, "Victim+" + name + "@Example.net", "G_" + name), "Y",
                          name);
                });
            for (const std::string& account : made[n])
                askers.emplace_back([&, n, account]
                                    { count(n, routes.Resend(from(n, 3), account, "G_" + account), "Y", ""); });
            for (int j = 0; j < changers; j++)
                askers.emplace_back(
                    [&, n, j, name]
                    {
                        count(n,
                              routes.Change(from(n, 4 + j), changer(n, j), changer(n, j) + "@example.org",
                                            "victim+" + name + std::to_string(j) + "@example.net",
                                            "G_" + changer(n, j)),
                              "Y ", "");
                    });
        }
        for (std::thread& asker : askers)
            asker.join();
        EXPECT_TRUE(odd.empty()) << odd.front();
        NewMailsToVictim(folder, &seen);
    };
    // One network alone, six times five minutes apart: five mails.
    for (int i = 0; i < 6; i++)
        round(0, 0);
    EXPECT_EQ(mailed[0], 5);
    // Four more together, five times: fifteen more, and the day is full.
    for (int i = 0; i < 5; i++)
        round(1, networks - 1);
    int all = 0;
    for (int n = 0; n < networks; n++)
    {
        EXPECT_LE(mailed[n], 5) << "network " << n;
        all += mailed[n];
    }
    EXPECT_EQ(all, 20);
    EXPECT_EQ(seen.size(), 20u) << "every mail answered was written";
}

// Strangers' guesses pause an owner at every address she has not proven (the
// budget drains by one a day here, so the pause holds throughout). Her
// sign-in from a new address mails her, once its answer has gone and once an
// hour at most, a link that makes that address hers when opened from there
// within the hour; she then signs in there at once.
TEST_F(WebServiceRecordsTest, APausedOwnerSignsInFromANewAddressThroughTheLinkMailedToHer)
{
    ASSERT_EQ(Register("Ann", "ann@example.org", "secret1"), "Y");
    server.CaptureErrors(true);
    Restart({"--sign-in-drain-seconds", "86400"});
    for (int i = 0; i < 10; i++)
        ASSERT_EQ(SignInFrom("127.0.1." + std::to_string(10 + i), "Ann", "wrong" + std::to_string(i)), "X PWBD");
    const std::string cafe = "127.0.2.1", phone = "127.0.2.2";
    EXPECT_EQ(SignInFrom(cafe, "Ann", "secret1"), "X PWTM");
    auto mails = PlaceMails(folder, "ann@example.org", 1);
    ASSERT_EQ(mails.size(), 1u);
    const std::string mail = mails.begin()->second, link = LinkIn(mail);
    EXPECT_NE(mail.find(cafe), std::string::npos) << mail;
    EXPECT_NE(mail.find(Start(0).substr(0, 10)), std::string::npos) << mail;
    // Within the hour no other mail, wherever she is refused. The check
    // that found her password right keeps its mark: later ones stretch nothing.
    EXPECT_EQ(SignInFrom(phone, "Ann", "secret1"), "X PWTM");
    EXPECT_EQ(PausedChecks(server, 1), 1);
    EXPECT_EQ(PlaceMails(folder, "ann@example.org").size(), 1u);

    const struct
    {
        const char* what;
        std::string opened_from, link_answer, from, answer;
    } steps[] = {
        {"the link opened elsewhere", "127.0.2.9", "Open this link from the device that tried to sign in", cafe,
         "X PWTM"},
        {"the link opened from the cafe", cafe, "one of your account's own", cafe, "Y 0"},
        {"the link opened again", cafe, "not valid", cafe, "Y 0"},
    };
    for (const auto& step : steps)
    {
        EXPECT_NE(GetFrom(step.opened_from, link).find(step.link_answer), std::string::npos) << step.what;
        EXPECT_EQ(SignInFrom(step.from, "Ann", "secret1"), step.answer) << step.what;
    }
    EXPECT_TRUE(PlaceMails(folder, "ann@example.org").empty()) << "a used link's mail is removed";
    // Within its hour that mail was the account's one.
    Restart({"--sign-in-drain-seconds", "86400"});
    EXPECT_EQ(SignInFrom(phone, "Ann", "secret1"), "X PWTM");
    EXPECT_EQ(PausedChecks(server, 1), 1);
    EXPECT_TRUE(PlaceMails(folder, "ann@example.org").empty());

    // An hour on she is mailed again, for the phone; that link lasts an hour.
    Restart({"--sign-in-drain-seconds", "86400", "--minutes-ahead", "61"});
    EXPECT_EQ(SignInFrom(phone, "Ann", "secret1"), "X PWTM");
    mails = PlaceMails(folder, "ann@example.org", 1);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(mails.begin()->second.find(phone), std::string::npos);
    Restart({"--sign-in-drain-seconds", "86400", "--minutes-ahead", "122"});
    EXPECT_NE(GetFrom(phone, LinkIn(mails.begin()->second)).find("not valid"), std::string::npos);
    EXPECT_EQ(SignInFrom(cafe, "Ann", "secret1"), "Y 0");
}

// The mails of a new place count against their mailbox as every mail does:
// six accounts under one mailbox, paused by strangers' guesses, signed in to
// by their owner from a cafe every six minutes, mail it once a time and five
// times in all from the cafe's network; her phone on another network is then
// mailed for the one account left.
TEST_F(WebServiceRecordsTest, NewPlaceMailsOfManyAccountsKeepTheirMailboxsBound)
{
    const int accounts = 6;
    auto name = [](int i) { return "Ann" + std::string(1, (char)('a' + i)); };
    for (int i = 0; i < accounts; i++)
        ASSERT_EQ(GetFrom("127.0.6" + std::to_string(i) + ".1",
                          "/cgi-bin/network/AccountsLogin.cgi?ac=1&un=" + Coded(name(i)) + "&ph=" + Hash("secret1") +
                              "&em=" + Coded("victim+" + name(i) + "@example.org") + "&cc=GB"),
                  "Y");
    server.CaptureErrors(true);
    Restart({"--sign-in-drain-seconds", "86400"});
    for (int i = 0; i < accounts; i++)
        for (int j = 0; j < 10; j++)
            ASSERT_EQ(SignInFrom("127.0.1" + std::to_string(i) + "." + std::to_string(10 + j), name(i),
                                 "wrong" + std::to_string(j)),
                      "X PWBD");
    std::set<std::string> seen;
    auto place_mails = [&]
    {
        size_t added = 0;
        for (const auto& mail : MailsTo(folder, "victim+"))
            if (mail.second.find("sign in") != std::string::npos) added += seen.insert(mail.first).second;
        return added;
    };
    // Each step's mails are counted once the service that wrote them has stopped.
    const struct
    {
        const char* minutes;
        const char* network;
        size_t mailed_before;
    } steps[] = {{"0", "127.0.2.", 0},  {"6", "127.0.2.", 1},  {"12", "127.0.2.", 1}, {"18", "127.0.2.", 1},
                 {"24", "127.0.2.", 1}, {"30", "127.0.2.", 1}, {"31", "127.0.3.", 0}, {nullptr, nullptr, 1}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.minutes ? step.minutes : "end");
        if (!step.minutes)
            server.Stop();
        else
            RestartAhead(step.minutes, {"--sign-in-drain-seconds", "86400"});
        EXPECT_EQ(place_mails(), step.mailed_before);
        if (!step.minutes) break;
        for (int i = 0; i < accounts; i++)
            EXPECT_EQ(SignInFrom(step.network + std::to_string(1 + i), name(i), "secret1"), "X PWTM");
        EXPECT_EQ(PausedChecks(server, accounts), accounts);
    }
    EXPECT_EQ(seen.size(), 6u);
}

// A paused account's refused credentials are checked for its owner only once
// the answer has gone, so that a guesser learns nothing: two hundred guesses
// from as many fresh addresses, the password the hundredth, are all refused
// alike, and the answers after it are as quick as those before. An account
// proven since the service started (its owner signed in at home) holds every
// refused credential against the mark of her password, stretching none: the
// hundredth, after ninety-nine strangers' guesses, mails her within a minute.
// One not proven since is stretched only for the first few of the hour (the
// password is not among them, so nobody is mailed); once strangers spend none
// of them, the owner's refused sign-in mails her. Each guess is timed against
// a form that never stretches, asked next from the same address, so that the
// machine's load as it changes from one half to the other does not count.
// The stretches are counted where they run (the service's log of each): none
// for the guesses at the account with a mark, three for the other.
TEST_F(WebServiceRecordsTest, APausedAccountIsCheckedForItsOwnerAndTellsAGuesserNothing)
{
    ASSERT_EQ(Register("Ann", "ann@example.org", "secret1"), "Y");
    ASSERT_EQ(Register("Ben", "ben@example.org", "secret1"), "Y");
    server.CaptureErrors(true);
    const struct
    {
        const char *name, *email;
        bool proven_since_start;
        int stretched;
    } accounts[] = {{"Ann", "ann@example.org", true, 0}, {"Ben", "ben@example.org", false, 3}};
    for (const auto& account : accounts)
    {
        SCOPED_TRACE(account.name);
        const std::string email = account.email;
        Restart({"--sign-in-drain-seconds", "86400", "--verbose"});
        if (account.proven_since_start)
        {
            ASSERT_EQ(SignInFrom("127.0.0.1", account.name, "secret1"), "Y 0");
        }
        for (int i = 0; i < 10; i++)
            ASSERT_EQ(SignInFrom("127.0.1." + std::to_string(10 + i), account.name, "wrong" + std::to_string(i)),
                      "X PWBD");
        // Each of those stretched once, before its answer.
        const int stretched_before = account.proven_since_start ? 11 : 10;
        ASSERT_EQ(Stretches(server, stretched_before), stretched_before);
        auto seconds = [](const std::function<std::string()>& ask, std::string* answer)
        {
            const auto start = std::chrono::steady_clock::now();
            *answer = ask();
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        std::vector<double> before, after;
        for (int i = 0; i < 199; i++)
        {
            const std::string from = "127.0.2." + std::to_string(1 + i);
            std::string answer, plain;
            const double guess = seconds(
                [&] { return SignInFrom(from, account.name, i == 99 ? "secret1" : "guess" + std::to_string(i)); },
                &answer);
            const double control = seconds([&] { return SignInFrom(from, "Nobody", "guess"); }, &plain);
            EXPECT_EQ(answer, "X PWTM") << i;
            EXPECT_EQ(plain, "X UNUN") << i;
            if (i != 99) (i < 99 ? before : after).push_back(guess / control);
            // The log read as it grows (a line a request).
            server.WaitForOutput("\x01 never written", 1);
        }
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        const double median_before = before[before.size() / 2], median_after = after[after.size() / 2];
        EXPECT_LT(median_before, 2 * median_after) << median_before << " before, " << median_after << " after";
        EXPECT_LT(median_after, 2 * median_before) << median_before << " before, " << median_after << " after";
        if (account.proven_since_start)
        {
            const auto mails = PlaceMails(folder, email, 1);
            ASSERT_EQ(mails.size(), 1u);
            EXPECT_NE(mails.begin()->second.find("127.0.2.100 "), std::string::npos) << mails.begin()->second;
        }
        else
            EXPECT_GE(PausedChecks(server, account.stretched), account.stretched);
        server.Stop();
        EXPECT_EQ(PausedChecksIn(server.Output()), account.stretched);
        EXPECT_EQ(StretchesIn(server.Output()) - stretched_before, account.stretched);
        if (account.proven_since_start) continue;
        Restart({"--sign-in-drain-seconds", "86400"});
        EXPECT_TRUE(PlaceMails(folder, email).empty());
        EXPECT_EQ(SignInFrom("127.0.3.1", account.name, "secret1"), "X PWTM");
        EXPECT_EQ(PlaceMails(folder, email, 1).size(), 1u);
    }
}

// A paused account's check of a refused credential counts no failure, a
// wrong one neither: a pause that longer would tell a guesser which of his
// guesses were wrong. Ten failures pause each account for a day (one drains
// a day here), and strangers' further guesses are checked (each against the
// mark of Ann's password; Ben's first three of the hour stretched); a day
// on, each takes its password again from a new address.
TEST_F(WebServiceRecordsTest, APausedChecksWrongGuessCountsNoFailure)
{
    ASSERT_EQ(Register("Ann", "ann@example.org", "secret1"), "Y");
    ASSERT_EQ(Register("Ben", "ben@example.org", "secret1"), "Y");
    server.CaptureErrors(true);
    Restart({"--sign-in-drain-seconds", "86400"});
    ASSERT_EQ(SignInFrom("127.0.0.1", "Ann", "secret1"), "Y 0");
    const struct
    {
        const char* name;
        int first;
    } accounts[] = {{"Ann", 0}, {"Ben", 100}};
    for (const auto& account : accounts)
        for (int i = 0; i < 16; i++)
            ASSERT_EQ(
                SignInFrom("127.0.1." + std::to_string(account.first + i), account.name, "wrong" + std::to_string(i)),
                i < 10 ? "X PWBD" : "X PWTM")
                << account.name << i;
    // Every check ran: Ben's three stretched ones are logged, and Ann's
    // password, checked after the guesses, mails her.
    EXPECT_EQ(SignInFrom("127.0.2.1", "Ann", "secret1"), "X PWTM");
    EXPECT_EQ(PlaceMails(folder, "ann@example.org", 1).size(), 1u);
    EXPECT_EQ(PausedChecks(server, 3), 3);
    Restart({"--sign-in-drain-seconds", "86400", "--minutes-ahead", "1441"});
    for (const auto& account : accounts)
        EXPECT_EQ(SignInFrom("127.0.3." + std::to_string(account.first), account.name, "secret1"), "Y 0")
            << account.name;
}

// The clean-up of accounts never activated, a week after their latest
// activation mail, on the service's own clock (a pass when it starts, then
// every hour): it removes, in one pass and with their mails, the ten that
// were never used (one signed in on the day it was made), wherever they stand
// among three thousand accounts in use whose mails it keeps; and it keeps an
// account that played and was renamed since, and one proven days later. An
// account in use is never looked at again: a pass a week later keeps them all.
// Mail files no link names are removed too, and the pass's line counts every
// mail file it removed.
TEST_F(WebServiceRecordsTest, TheCleanUpRemovesEveryDueAccountAndKeepsThoseInUse)
{
    Restart({"--registrations-per-address", "0", "--registrations-per-minute", "0"});
    auto social = [&](const std::string& name) { return "G_" + name; };
    auto register_social = [&](const std::string& name)
    {
        return Get("/cgi-bin/network/AccountsLogin.cgi?ac=1&un=" + Coded(name) + "&fb=" + Coded(social(name)) +
                   "&em=" + Coded(name + "@example.org") + "&cc=GB");
    };
    auto in_parallel = [&](int count, const std::function<std::string(int)>& each, const char* expected)
    {
        std::atomic<int> next{0}, wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; t++)
            threads.emplace_back(
                [&]
                {
                    for (int i = next++; i < count; i = next++)
                        if (each(i).compare(0, strlen(expected), expected) != 0) wrong++;
                });
        for (std::thread& thread : threads)
            thread.join();
        return wrong.load();
    };
    const int fillers = 3000;
    auto filler = [](int i) { return "Filler" + std::to_string(i); };
    auto due = [](int i) { return "Due" + std::to_string(i); };
    // The due accounts among the others, in the order they were made.
    ASSERT_EQ(in_parallel(
                  fillers / 2, [&](int i) { return register_social(filler(i)); }, "Y"),
              0);
    for (int i = 0; i < 5; i++)
        ASSERT_EQ(register_social(due(i)), "Y");
    ASSERT_EQ(Register("Ann", "ann@example.org", "secret1"), "Y");
    ASSERT_EQ(Register("Ben", "ben@example.org", "secret2"), "Y");
    ASSERT_EQ(Register("Dot", "dot@example.org", "secret4"), "Y");
    ASSERT_EQ(Register("Due5", "due5@example.org", "secret5"), "Y");
    EXPECT_EQ(SignInFrom("127.0.3.1", "Due5", "secret5"), "Y 0");
    ASSERT_EQ(in_parallel(
                  fillers / 2, [&](int i) { return register_social(filler(fillers / 2 + i)); }, "Y"),
              0);
    for (int i = 6; i < 10; i++)
        ASSERT_EQ(register_social(due(i)), "Y");
    // Ann and Ben play a counted game; Ann takes another name.
    const nlohmann::json game = {{"vr", 1.1},   {"pr", "Cribbage"}, {"rn", ""},  {"gt", 2},
                                 {"ru", "00"},  {"u1", "Ann"},      {"s1", 121}, {"c1", 1},
                                 {"u2", "Ben"}, {"s2", 90},         {"c2", 1}};
    ASSERT_EQ(SubmitGame(game, Hash("secret1")), "Y");
    ASSERT_EQ(SubmitGame(game, Hash("secret2")), "Y 1516 1484");
    ASSERT_EQ(Get("/cgi-bin/network/AccountsLogin.cgi?ac=8&un=" + Coded("Ann") + "&nun=" + Coded("Anna") +
                  Member(Hash("secret1"))),
              "Y");

    // Two days on, Dot and the others sign in; the day's pass removes nothing.
    Restart({"--minutes-ahead", "2880"});
    EXPECT_EQ(SignInFrom("127.0.3.2", "Dot", "secret4"), "Y 0");
    ASSERT_EQ(in_parallel(
                  fillers,
                  [&](int i) {
                      return Get("/cgi-bin/network/AccountsLogin.cgi?ac=5&un=" + Coded(filler(i)) +
                                 Member(social(filler(i))));
                  },
                  "Y {"),
              0);
    ASSERT_TRUE(server.WaitForOutput("clean-up removed 0 accounts never activated")) << server.Output();
    EXPECT_EQ(MailsTo(folder, "").size(), (size_t)fillers + 13);
    // Mail files no link names, from long ago, and one that is no mail.
    for (const char* name :
         {"1000-0123456789abcdef0123456789abcdef.txt", "1000-fedcba9876543210fedcba9876543210.txt", "notes.txt"})
        ASSERT_TRUE(std::ofstream(folder + "/mail/" + name) << "To: nobody@example.org\n");

    // Eight days on, the service's clock sets the clean-up off: no form does.
    Restart({"--minutes-ahead", "11520"});
    ASSERT_TRUE(server.WaitForOutput("clean-up removed 10 accounts never activated, 0 links and 12 mail files\n"))
        << server.Output();
    std::string removed, kept;
    for (int i = 0; i < 10; i++)
        removed += Get("/cgi-bin/network/AccountsLogin.cgi?ac=0&un=" + Coded(due(i)));
    EXPECT_EQ(removed, "YYYYYYYYYY");
    const std::vector<const char*> in_use = {"Anna", "Ben", "Dot", "Filler0", "Filler1499", "Filler1500", "Filler2999"};
    for (const char* name : in_use)
        kept += Get("/cgi-bin/network/AccountsLogin.cgi?ac=0&un=" + Coded(name));
    EXPECT_EQ(kept, "NNNNNNN");
    for (int i = 0; i < 10; i++)
        EXPECT_TRUE(MailsTo(folder, due(i) + "@").empty()) << due(i);
    // The fillers', Anna's, Ben's and Dot's mails, and the file that is no mail.
    EXPECT_EQ(MailsTo(folder, "").size(), (size_t)fillers + 4) << "one pass";
    EXPECT_TRUE(std::ifstream(folder + "/mail/notes.txt").good());
    {
        service_records::Db db(folder);
        EXPECT_EQ(db.Rows("SELECT COUNT(*) FROM accounts")[0][0], fillers + 3);
    }

    // A week later still, the accounts in use are never looked at again.
    Restart({"--minutes-ahead", "21600"});
    ASSERT_TRUE(server.WaitForOutput("clean-up removed 0 accounts never activated")) << server.Output();
    kept.clear();
    for (const char* name : in_use)
        kept += Get("/cgi-bin/network/AccountsLogin.cgi?ac=0&un=" + Coded(name));
    EXPECT_EQ(kept, "NNNNNNN");
    EXPECT_EQ(MailsTo(folder, "").size(), (size_t)fillers + 4);
}

// Twenty thousand accounts due at once: the clean-up removes them all in
// one pass of short transactions of its own, and a registration meanwhile is
// answered at its usual pace, long before the pass ends: no form carries it.
TEST_F(WebServiceRecordsTest, ACleanUpOfThousandsOfAccountsHoldsUpNoRegistration)
{
    const int count = 20000;
    auto time_registration = [&](const std::string& name)
    {
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(Register(name, name + "@example.org", "secret1"), "Y");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    };
    // A registration's usual pace, with nothing due.
    const double usual = time_registration("Earlier");
    server.Stop();
    {
        service_records::Db db(folder);
        ASSERT_TRUE(db.IsOpen());
        ASSERT_TRUE(db.Run("BEGIN IMMEDIATE"));
        ASSERT_TRUE(db.Run(
            ("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
             ") INSERT INTO accounts(name, name_key, email, email_key, country, avatar, status, renamed, "
             "salt, hash, iterations, social_id, social_key) SELECT 'Due' || i, 'due' || i, 'due' || i "
             "|| '@example.org', 'due' || i || '@example.org', 'GB', '', 0, 0, '', '', 20000, 'G_Due' "
             "|| i, 'g_due' || i FROM n")
                .c_str()));
        // Made nine days ago, their mails eight days ago.
        ASSERT_TRUE(
            db.Run("INSERT INTO activations(account, registered, sent, day_start, day_sends, in_use) SELECT id, "
                   "CAST(strftime('%s', 'now') AS INTEGER) - 9 * 86400, CAST(strftime('%s', 'now') AS "
                   "INTEGER) - 8 * 86400, CAST(strftime('%s', 'now') AS INTEGER) - 8 * 86400, 1, 0 FROM "
                   "accounts WHERE name_key LIKE 'due%'"));
        ASSERT_TRUE(db.Run("INSERT INTO confirmations(token, account, kind, email, sent) SELECT lower(hex(randomblob("
                           "16))), id, 'activate', '', CAST(strftime('%s', 'now') AS INTEGER) - 8 * 86400 FROM "
                           "accounts WHERE name_key LIKE 'due%'"));
        ASSERT_TRUE(db.Run("COMMIT"));
    }
    auto left = [&]
    {
        service_records::Db db(folder);
        return db.Rows("SELECT COUNT(*) FROM accounts WHERE name_key LIKE 'due%'")[0][0].get<int>();
    };
    ASSERT_EQ(left(), count);
    Restart();
    // The pass begins by itself, with no form asked.
    for (int waited = 0; left() == count && waited < 120000; waited += 20)
        usleep(20000);
    ASSERT_LT(left(), count) << "no clean-up began";
    const double during = time_registration("Newcomer");
    EXPECT_GT(left(), 0) << "the registration waited for the whole clean-up";
    ASSERT_TRUE(server.WaitForOutput("clean-up removed " + std::to_string(count) + " accounts never activated", 600000))
        << server.Output();
    EXPECT_EQ(left(), 0);
    EXPECT_EQ(Get("/cgi-bin/network/AccountsLogin.cgi?ac=0&un=" + Coded("Newcomer")), "N");
    printf("[ measured ] a registration answered in %.3f s with nothing due, in %.3f s during the clean-up\n", usual,
           during);
}

// A sign-in to an account never activated that the clean-up has found due,
// the batch that found it held: before its removal, the sign-in marks the
// account in use and the batch keeps it; with the batch's turn to write taken,
// the sign-in, its check done, waits for the removal and is refused as an
// unknown account. Whichever comes first, no account answered as signed in is
// removed: a password account and one made by a social sign-in alike. The
// pass's line counts the mail files it removed.
TEST_F(WebServiceRecordsTest, ASignInRacingTheCleanUpIsKeptOrRefusedNeverAnsweredAndRemoved)
{
    const std::string hold = folder + "/clean-up-hold";
    const struct
    {
        const char* point;
        bool social;
        const char* answer;
        const char* removed;
    } orders[] = {
        {"read", false, "Y 0", "0"},
        {"turn", false, "X UNUN", "1"},
        {"read", true, "Y 0 ", "0"},
        {"turn", true, "X UNUN", "1"},
    };
    int made = 0;
    for (const auto& order : orders)
    {
        const std::string name = "Due" + std::to_string(made++);
        SCOPED_TRACE(name + (order.social ? " (social), held at its " : ", held at its ") + order.point);
        // Made on the real clock, due on one eight days ahead.
        Restart();
        ASSERT_EQ(order.social ? RegisterSocial(name, name + "@example.org", "G_" + name)
                               : Register(name, name + "@example.org", "secret1"),
                  "Y");
        ASSERT_TRUE(std::ofstream(hold) << order.point);
        Restart({"--minutes-ahead", "11520", "--clean-up-hold", hold});
        ASSERT_TRUE(server.WaitForOutput(std::string("clean-up holding 1 due accounts at its ") + order.point))
            << server.Output();
        const std::string credential = order.social ? "G_" + name : Hash("secret1");
        EXPECT_EQ(Get("/cgi-bin/network/AccountsLogin.cgi?ac=2&un=" + Coded(name) + Member(credential)), order.answer);
        unlink(hold.c_str());
        ASSERT_TRUE(server.WaitForOutput(std::string("clean-up removed ") + order.removed +
                                         " accounts never activated, 0 links and " + order.removed + " mail files\n"))
            << server.Output();
        EXPECT_EQ(Get("/cgi-bin/network/AccountsLogin.cgi?ac=0&un=" + Coded(name)),
                  std::string(order.removed) == "0" ? "N" : "Y");
        EXPECT_EQ(MailsTo(folder, name + "@").size(), std::string(order.removed) == "0" ? 1u : 0u);
    }
}

// Three thousand password accounts never activated, all due, and eight
// players signing in to them one after another while the pass removes them.
// The pass is held after its first read until forty have signed in, and from
// then on each batch, its turn to write taken, waits for a sign-in to come
// to its write: every batch meets sign-ins that checked an account it
// removes. Every account answered as signed in is still there (the first
// batch's too, found due before they signed in), and every other is gone.
TEST_F(WebServiceRecordsTest, SignInsRacingTheCleanUpOfThousandsLeaveEveryAnsweredAccount)
{
    const int count = 3000;
    ASSERT_EQ(Register("Seed", "seed@example.org", "secret1"), "Y");
    server.Stop();
    {
        // Each with the seed's password, its mail written eight days ago, the
        // accounts in order (the pass takes the oldest first).
        service_records::Db db(folder);
        ASSERT_TRUE(db.IsOpen());
        ASSERT_TRUE(db.Run("BEGIN IMMEDIATE"));
        ASSERT_TRUE(db.Run(
            ("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count - 1) +
             ") INSERT INTO accounts(name, name_key, email, email_key, country, avatar, status, renamed, salt, hash, "
             "iterations, social_id, social_key) SELECT 'Due' || i, 'due' || i, 'due' || i || '@example.org', 'due' "
             "|| i || '@example.org', 'GB', '', 0, 0, s.salt, s.hash, s.iterations, '', NULL FROM n, (SELECT salt, "
             "hash, iterations FROM accounts WHERE name_key = 'seed') s ORDER BY i")
                .c_str()));
        ASSERT_TRUE(
            db.Run("INSERT INTO activations(account, registered, sent, day_start, day_sends, in_use) SELECT id, "
                   "CAST(strftime('%s', 'now') AS INTEGER) - 9 * 86400, CAST(strftime('%s', 'now') AS INTEGER) - 8 * "
                   "86400 + id, CAST(strftime('%s', 'now') AS INTEGER) - 8 * 86400, 1, 0 FROM accounts WHERE "
                   "name_key LIKE 'due%'"));
        ASSERT_TRUE(db.Run("COMMIT"));
    }
    const std::string hold = folder + "/clean-up-hold";
    ASSERT_TRUE(std::ofstream(hold) << "read");
    Restart({"--clean-up-hold", hold});
    ASSERT_TRUE(server.WaitForOutput("clean-up holding 20 due accounts at its read")) << server.Output();
    const std::string password = Hash("secret1");
    std::vector<std::string> answers(count);
    std::atomic<int> next{0}, answered{0};
    std::vector<std::thread> players;
    for (int t = 0; t < 8; t++)
        players.emplace_back(
            [&]
            {
                for (int i = next++; i < count; i = next++)
                {
                    answers[i] = Get("/cgi-bin/network/AccountsLogin.cgi?ac=2&un=" + Coded("Due" + std::to_string(i)) +
                                     "&ph=" + password);
                    answered++;
                }
            });
    while (answered < 40)
        usleep(10000);
    EXPECT_TRUE(std::ofstream(hold) << "turn");
    for (std::thread& player : players)
        player.join();
    unlink(hold.c_str());
    ASSERT_TRUE(server.WaitForOutput("clean-up removed ")) << server.Output();
    service_records::Db db(folder);
    std::set<std::string> left;
    for (const nlohmann::json& row : db.Rows("SELECT name FROM accounts WHERE name_key LIKE 'due%'"))
        left.insert(row[0].get<std::string>());
    int signed_in = 0, refused = 0, lost = 0;
    for (int i = 0; i < count; i++)
    {
        const std::string name = "Due" + std::to_string(i);
        if (answers[i] == "Y 0")
        {
            signed_in++;
            lost += !left.count(name);
        }
        else
        {
            EXPECT_EQ(answers[i], "X UNUN") << name;
            refused++;
            EXPECT_FALSE(left.count(name)) << name;
        }
    }
    EXPECT_EQ(lost, 0) << "of " << signed_in << " answered as signed in";
    EXPECT_GE(signed_in, 40);
    EXPECT_GT(refused, 0);
    EXPECT_NE(server.Output().find("clean-up removed " + std::to_string(refused) + " accounts never activated"),
              std::string::npos)
        << server.Output();
    printf("[ measured ] %d of %d sign-ins answered as signed in, %d of those removed; %d refused\n", signed_in, count,
           lost, refused);
}

// With the failed addresses and the remembered proofs full, an account
// still takes no more than its budget of stretched wrong guesses, and a
// player's recent proof is still remembered: the tables forget the entries
// used longest ago, one at a time.
TEST_F(WebServiceRecordsTest, FullTablesNeitherLiftABudgetNorForgetARecentProof)
{
    // Its 27 accounts are made from one network within a minute: past its share.
    Restart({"--failed-addresses", "8", "--remembered-proofs", "8", "--registrations-per-minute", "0"});
    ASSERT_EQ(RegisterFrom("127.0.3.1", "Ann", "secret1"), "Y");
    ASSERT_EQ(RegisterFrom("127.0.3.2", "Vic", "secret2"), "Y");
    auto social = [&](int i)
    {
        const std::string name = "Soc" + std::to_string(i);
        return GetFrom("127.0.4." + std::to_string(i), "/cgi-bin/network/AccountsLogin.cgi?ac=1&un=" + Coded(name) +
                                                           "&fb=" + Coded("G_" + std::to_string(1000 + i)) +
                                                           "&em=" + Coded(name + "@example.org") + "&cc=GB");
    };
    // Twenty social accounts, each proven on sign-up, then a wrong guess at
    // each from an address of its own.
    for (int i = 1; i <= 20; i++)
        ASSERT_EQ(social(i), "Y") << i;
    for (int i = 1; i <= 20; i++)
        EXPECT_EQ(SignInFrom("127.0.5." + std::to_string(i), "Soc" + std::to_string(i), "wrong"), "X PWBD") << i;
    // Ann proves her password, then five more sign up after her.
    ASSERT_EQ(SignInFrom("127.0.3.1", "Ann", "secret1"), "Y 0");
    for (int i = 21; i <= 25; i++)
        ASSERT_EQ(social(i), "Y") << i;
    // Twenty-five wrong guesses at Vic from as many addresses.
    std::map<std::string, int> answers;
    for (int i = 1; i <= 25; i++)
        answers[SignInFrom("127.0.6." + std::to_string(i), "Vic", "wrong" + std::to_string(i))]++;
    EXPECT_EQ(answers["X PWBD"], 10);
    EXPECT_EQ(answers["X PWTM"], 15);
    // Ann's budget elsewhere spent: her proof, still remembered, passes
    // where she proved it, and only there.
    for (int i = 1; i <= 12; i++)
        SignInFrom("127.0.7." + std::to_string(i), "Ann", "wrong" + std::to_string(i));
    EXPECT_EQ(SignInFrom("127.0.7.100", "Ann", "wrong"), "X PWTM");
    EXPECT_EQ(SignInFrom("127.0.7.101", "Ann", "secret1"), "X PWTM");
    EXPECT_EQ(SignInFrom("127.0.3.1", "Ann", "secret1"), "Y 0");
}

// A remembered proof only spares the stretch. The owner signs in at home and
// on her phone a moment before strangers spend the budget of every address
// she has not proven, and her phone's, and guess on (two thousand at once,
// each refused without a stretch): her password is refused wherever a budget
// is spent, proven a moment ago or not, and makes no such address hers; at
// home it is taken at once.
TEST_F(WebServiceRecordsTest, ARememberedProofNeverAnswersWhereABudgetIsSpent)
{
    const std::string home = "127.0.0.1", phone = "127.0.0.2", stranger = "127.0.0.9";
    ASSERT_EQ(RegisterFrom(home, "Ann", "secret1"), "Y");
    // The budgets drain by one a day: the pause holds throughout.
    Restart({"--sign-in-drain-seconds", "86400"});
    ASSERT_EQ(SignInFrom(home, "Ann", "secret1"), "Y 0");
    ASSERT_EQ(SignInFrom(phone, "Ann", "secret1"), "Y 0");
    for (int i = 0; i < 10; i++)
    {
        ASSERT_EQ(SignInFrom(phone, "Ann", "wrong" + std::to_string(i)), "X PWBD") << i;
        ASSERT_EQ(SignInFrom("127.0.1." + std::to_string(10 + i), "Ann", "wrong" + std::to_string(i)), "X PWBD") << i;
    }
    std::atomic<int> refused{0};
    std::vector<std::thread> guessers;
    for (int t = 0; t < 8; t++)
        guessers.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 250; i++)
                    refused += SignInFrom(stranger, "Ann", "guess" + std::to_string(t * 250 + i)) == "X PWTM";
            });
    for (std::thread& guesser : guessers)
        guesser.join();
    EXPECT_EQ(refused, 2000);
    const struct
    {
        const char* what;
        std::string from;
        const char* answer;
    } rows[] = {
        {"the guesser's address", stranger, "X PWTM"},
        {"an address never used", "127.0.0.77", "X PWTM"},
        {"her phone, its own budget spent", phone, "X PWTM"},
        {"home", home, "Y 0"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SignInFrom(row.from, "Ann", "secret1"), row.answer) << row.what;
    service_records::Db db(folder);
    std::vector<std::string> places;
    for (const nlohmann::json& row : db.Rows("SELECT address FROM sign_ins WHERE address <> '' ORDER BY address"))
        places.push_back(row[0].get<std::string>());
    EXPECT_EQ(places, (std::vector<std::string>{home, phone}));
}

TEST_F(WebServiceRecordsTest, ASocialSignInNeverTakesAnAccountItDidNotMake)
{
    ASSERT_EQ(Register("Ann", "ann@example.org", "secret1"), "Y");
    ASSERT_EQ(RegisterSocial("Gus", "gus@example.org", "G_1111"), "Y");
    ASSERT_EQ(Register("Ben", "ben@example.org", "secret2"), "Y");
    const std::string login = "/cgi-bin/network/AccountsLogin.cgi?";
    const std::string evil = "G_evil";
    // The e-mail address alone and a made-up identifier: every step of the
    // takeover is refused, the first one already.
    for (const char* victim : {"Ann", "Gus"})
    {
        const std::string email = std::string(victim == std::string("Ann") ? "ann" : "gus") + "@example.org";
        EXPECT_EQ(Details("_EM_:" + email + "_FB_:" + evil + "_#_", evil), "X PWBD") << victim;
        EXPECT_EQ(Details("_UN_:" + std::string(victim) + "_FB_:" + evil + "_#_", evil), "X PWBD") << victim;
        EXPECT_EQ(Get(login + "ac=5&un=" + Coded(victim) + Member(evil)), "X PWBD") << victim;
        // The sign-in tells nothing of the account, not even that it has no password.
        for (const std::string& credential : {std::string(), evil, Hash("anything")})
            EXPECT_EQ(Get(login + "ac=2&un=" + Coded(victim) + Member(credential)), "X PWBD") << victim;
        EXPECT_EQ(Get(login + "ac=8&un=" + Coded(victim) + "&nun=" + Coded("Mallory") + Member(evil)), "X PWBD")
            << victim;
        const nlohmann::json change = {
            {"v", 1}, {"un", victim}, {"oe", email}, {"ne", "mallory@example.org"}, {"ph", evil}};
        EXPECT_EQ(Post("/cgi-bin/network/ChangeEmail.cgi", Sealed("VRQ_J_PLOVU_73", change.dump())), "N ") << victim;
        const nlohmann::json game = {{"vr", 1.1},    {"pr", "Cribbage"}, {"rn", ""},  {"gt", 2},
                                     {"ru", "00"},   {"u1", "Ben"},      {"s1", 121}, {"c1", 1},
                                     {"u2", victim}, {"s2", 90},         {"c2", 1}};
        EXPECT_EQ(SubmitGame(game, evil), "X PWBD") << victim;
    }
    // Not even with the account's own password does a social identifier join
    // an account, nor does any form change the one an account was made with.
    EXPECT_EQ(Details("_UN_:Ann_FB_:G_2222_#_", Hash("secret1")), "X PWBD");
    EXPECT_EQ(Details("_UN_:Gus_FB_:G_2222_#_", "G_1111"), "X PWBD");
    EXPECT_EQ(Details("_EM_:gus@example.org_FB_:G_2222_#_", "G_2222"), "X PWBD");
    const nlohmann::json users = ServiceDocument(folder + "/users.json")["users"];
    EXPECT_FALSE(users["ann"].contains("social_id"));
    EXPECT_EQ(users["gus"]["social_id"], "G_1111");
    EXPECT_EQ(users["gus"]["em"], "gus@example.org");
    EXPECT_FALSE(users.contains("mallory"));
    EXPECT_TRUE(ServiceRecords(folder + "/submitted_games.json").empty());
    // The owners still sign in with their own credentials.
    EXPECT_EQ(Get(login + "ac=2&un=" + Coded("Ann") + Member(Hash("secret1"))), "Y 0");
    EXPECT_EQ(Details("_EM_:gus@example.org_FB_:G_1111_#_", "G_1111"), "Y ");
    EXPECT_EQ(Get(login + "ac=5&un=" + Coded("Gus") + Member("G_1111")).substr(0, 3), "Y {");
    EXPECT_EQ(Get(login + "ac=2&un=" + Coded("Gus") + Member("G_1111")), "Y 0 ");
}

TEST_F(WebServiceRecordsTest, AFreshSocialSignInMakesAnAccountAndSignsInAgainWithItsIdentifier)
{
    const std::string login = "/cgi-bin/network/AccountsLogin.cgi?";
    // The game asks whether the site's address is known, makes the account,
    // and signs in to it with the site's identifier from then on.
    EXPECT_EQ(Get(login + "ac=0&em=" + Coded("flo@example.org")), "Y");
    EXPECT_EQ(RegisterSocial("Flo", "flo@example.org", "F_31337"), "Y");
    EXPECT_EQ(Get(login + "ac=0&em=" + Coded("flo@example.org")), "N");
    EXPECT_EQ(Details("_EM_:flo@example.org_FB_:F_31337_#_", "F_31337"), "Y ");
    const std::string info = Get(login + "ac=5&em=" + Coded("flo@example.org") + Member("F_31337"));
    ASSERT_EQ(info.substr(0, 2), "Y ") << info;
    EXPECT_EQ(nlohmann::json::parse(info.substr(2))["un"], "Flo");
    EXPECT_EQ(Details("_UN_:Flo_CC_:DE_#_", "F_31337"), "Y ");
    // Another identifier for the same address signs in to nothing.
    EXPECT_EQ(Details("_EM_:flo@example.org_FB_:F_99_#_", "F_99"), "X PWBD");
    EXPECT_EQ(RegisterSocial("Flora", "flo@example.org", "F_99"), "X email");
}

TEST_F(WebServiceRecordsTest, QuitterAndPlayerReportsNeedTheSendersCredentialAndComeAFewAMinute)
{
    ASSERT_EQ(Register("Ann", "ann@example.org", "secret1"), "Y");
    ASSERT_EQ(Register("Ben", "ben@example.org", "secret2"), "Y");
    const std::string ann = Hash("secret1"), ben = Hash("secret2");
    auto quitter = [&](const std::string& credential)
    {
        nlohmann::json report = {{"version", 1},      {"quitter", "Ann"}, {"program", "Cribbage"},
                                 {"room_short", "L"}, {"game_type", 1},   {"reporter", ""}};
        if (!credential.empty()) report["ph"] = credential;
        return Post("/cgi-bin/network/UpdateStatsIG.cgi", Sealed("TWD_HAK_SM_64", report.dump()));
    };
    auto player = [&](const std::string& credential)
    {
        nlohmann::json report = {{"v", 1},       {"un", "Ben"}, {"pn", "Cribbage"},
                                 {"rn", "Snug"}, {"gt", 2},     {"np", 2},
                                 {"rp", "Ann"},  {"br", 2},     {"PNames", {"Ben", "Ann"}}};
        if (!credential.empty()) report["ph"] = credential;
        return Post("/cgi-bin/network/UpdateStats2IG.cgi", Sealed("ZMK_TV_QOS_47", report.dump()));
    };
    for (const std::string& credential : {std::string(), Coded("not a hash")})
    {
        EXPECT_EQ(quitter(credential), "X PWBD");
        EXPECT_EQ(player(credential), "X PWBD");
    }
    EXPECT_EQ(quitter(ben), "X PWBD") << "Ben is neither the quitter nor the reporter";
    EXPECT_EQ(player(ann), "X PWBD") << "Ann is not the reporter";
    for (int i = 0; i < 5; i++)
    {
        EXPECT_EQ(quitter(ann), "Y ") << i;
        EXPECT_EQ(player(ben), "Y") << i;
    }
    EXPECT_EQ(quitter(ann), "N ");
    EXPECT_EQ(player(ben), "M You cannot make another report at this time.");
    // Each kind has its own budget: Ann has filed no player report yet.
    const nlohmann::json from_ann = {
        {"v", 1},  {"un", "Ann"}, {"pn", "Cribbage"}, {"rn", "Snug"}, {"gt", 2},
        {"np", 2}, {"rp", "Ben"}, {"br", 2},          {"ph", ann},    {"PNames", {"Ann", "Ben"}}};
    EXPECT_EQ(Post("/cgi-bin/network/UpdateStats2IG.cgi", Sealed("ZMK_TV_QOS_47", from_ann.dump())), "Y");
    const nlohmann::json quitters = ServiceRecords(folder + "/quitters.json");
    ASSERT_EQ(quitters.size(), 5u);
    EXPECT_FALSE(quitters[0].contains("ph")) << "a credential is never kept";
    EXPECT_EQ(ServiceRecords(folder + "/reported_players.json").size(), 6u);
}

TEST_F(WebServiceRecordsTest, AnAccountKeepsABoundedNumberOfChatsAndPendingReportsAndOnlyTheGamesFields)
{
    ASSERT_EQ(Register("Ann", "ann@example.org", "secret1"), "Y");
    ASSERT_EQ(Register("Ben", "ben@example.org", "secret2"), "Y");
    const std::string ann = Hash("secret1"), ben = Hash("secret2");
    const std::string junk(20000, 'J');
    auto game = [&](int room)
    {
        return nlohmann::json{{"vr", 1.1},    {"pr", "Cribbage"}, {"rn", "R" + std::to_string(room)},
                              {"gt", 2},      {"ru", "00"},       {"u1", "Ann"},
                              {"s1", 121},    {"c1", 1},          {"u2", "Ben"},
                              {"s2", 95},     {"c2", 1},          {"sn", "Ann"},
                              {"junk", junk}, {"s3", 7},          {"c01", 1},
                              {"u2x", "Cy"}};
    };
    // Games whose other side never reports: twenty wait, and the next takes
    // the place of the one that waited longest.
    for (int room = 0; room < 21; room++)
        ASSERT_EQ(SubmitGame(game(room), ann), "Y") << room;
    EXPECT_EQ(service_records::Db(folder).Rows("SELECT COUNT(*) FROM pending_reports"),
              nlohmann::json::parse("[[20]]"));
    nlohmann::json other = game(0);
    other["sn"] = "Ben";
    EXPECT_EQ(SubmitGame(other, ben), "Y") << "the oldest report was forgotten: Ben's waits";
    other = game(20);
    other["sn"] = "Ben";
    EXPECT_EQ(SubmitGame(other, ben), "Y 1516 1484");
    const std::string chat =
        "#VER:1.000#PR:Cribbage#RO:Snug#GT:2#UN1:Ann#UN2:Ben_#P_0_#T_" + std::string(1000, 'c') + "##";
    for (int i = 0; i < 60; i++)
        ASSERT_EQ(SubmitChat(chat, ann), "Y") << i;
    EXPECT_EQ(SubmitChat(chat, ann), "N Too many chats");
    EXPECT_EQ(SubmitChat(chat, ben), "Y") << "another account's own bound";

    // Fields the game never sends are not kept.
    const nlohmann::json quitter = {{"version", 1},   {"quitter", "Ann"}, {"program", "Cribbage"}, {"room_short", "L"},
                                    {"game_type", 1}, {"reporter", ""},   {"junk", junk},          {"ph", ann}};
    EXPECT_EQ(Post("/cgi-bin/network/UpdateStatsIG.cgi", Sealed("TWD_HAK_SM_64", quitter.dump())), "Y ");
    const nlohmann::json report = {{"v", 1},
                                   {"un", "Ben"},
                                   {"pn", "Cribbage"},
                                   {"rn", "Snug"},
                                   {"gt", 2},
                                   {"np", 2},
                                   {"rp", "Ann"},
                                   {"br", 2},
                                   {"junk", junk},
                                   {"ph", ben},
                                   {"PNames", {"Ben", "Ann"}}};
    EXPECT_EQ(Post("/cgi-bin/network/UpdateStats2IG.cgi", Sealed("ZMK_TV_QOS_47", report.dump())), "Y");
    // A report of the game's own fields only is kept whole.
    nlohmann::json plain = game(99);
    for (const char* field : {"junk", "s3", "c01", "u2x"})
        plain.erase(field);
    EXPECT_EQ(SubmitGame(plain, ann), "Y");
    bool plain_kept = false;
    for (const char* kind : {"submitted_games", "quitters", "reported_players"})
    {
        const nlohmann::json kept = ServiceRecords(folder + "/" + kind + ".json");
        ASSERT_FALSE(kept.empty()) << kind;
        for (const nlohmann::json& record : kept)
        {
            for (const char* field : {"junk", "ph", "s3", "c01", "u2x"})
                EXPECT_FALSE(record.contains(field)) << kind << " " << field;
            if (std::string(kind) != "submitted_games") continue;
            // The game's fields stay, whatever else came beside them.
            nlohmann::json sent = game(0);
            for (const char* field : {"junk", "s3", "c01", "u2x", "rn", "sn"})
                sent.erase(field);
            for (const auto& field : sent.items())
                EXPECT_EQ(record.value(field.key(), nlohmann::json()), field.value()) << field.key();
            plain_kept = plain_kept || record == plain;
        }
    }
    EXPECT_TRUE(plain_kept);
}

// A report is kept as the JSON writer writes its game's fields, however the
// program wrote them: in any order, with spaces, escapes, numbers written
// otherwise (its version a decimal or a whole number), its texts in the game's
// code page, fields twice or beside others.
TEST_F(WebServiceRecordsTest, AReportIsKeptAsTheSameTextHoweverItsJsonIsWritten)
{
    ASSERT_EQ(Register("Ann", "ann@example.org", "secret1"), "Y");
    ASSERT_EQ(Register("Ben", "ben@example.org", "secret2"), "Y");
    const std::string ann = Hash("secret1");
    const struct
    {
        const char* vr;
        const char* pr;
        const char* c1;
        const char* more;
        const char* space;
        const char* answer;
    } cases[] = {
        {"1.1", "\"Cribbage\"", "1", "", "", "Y"},
        {"1.100000023841858", "\"Cribbage\"", "1", "", "", "Y"},
        {"1.10", "\"Cribbage\"", "-0", "", " \n\t", "Y"},
        {"2", "\"Cribb\\u0061ge\"", "1", "", "", "Y"},
        {"-0.5", "\"Cribbage\"", "2", ",\"xx\":[1,{\"a\":null}]", "", "Y"},
        {"1.1", "\"Cribbage\"", "1", ",\"pr\":\"Other\"", "  ", "Y"},
        // A number field of another form than the game writes.
        {"1e1", "\"Cribbage\"", "1", ",\"rn\":5", "", "N Bad game"},
        {"1.1", "\"Cribbage\"", "1.5", "", "", "N Bad game"},
        {"true", "\"Cribbage\"", "1", ",\"gs\":\"\"", "", "N Bad game"},
        {"1.1", "\"Cribbage\"", "\"1\"", "", "", "N Bad game"},
        {"1.1", "\"Cribbage\"", "1", ",\"s1\":121.0", "", "N Bad game"},
    };
    int room = 0;
    for (const auto& sent : cases)
    {
        // The game's own order; one room's name in the game's code page.
        const std::string s = sent.space;
        const std::string rn = (room == 3 ? "\"Caf\xe9 " : "\"Cafe ") + std::to_string(room) + "\"";
        room++;
        std::string text = "{" + s + "\"vr\"" + s + ":" + s + sent.vr;
        for (const auto& field : std::vector<std::pair<const char*, std::string>>{{"pr", sent.pr},
                                                                                  {"rn", rn},
                                                                                  {"gt", "2"},
                                                                                  {"ru", "\"00\""},
                                                                                  {"u1", "\"Ann\""},
                                                                                  {"s1", "121"},
                                                                                  {"c1", sent.c1},
                                                                                  {"u2", "\"Ben\""},
                                                                                  {"s2", "95"},
                                                                                  {"c2", "1"},
                                                                                  {"sn", "\"Ann\""},
                                                                                  {"ph", "\"" + ann + "\""}})
            text += s + "," + s + "\"" + field.first + "\"" + s + ":" + s + field.second;
        text += std::string(sent.more) + s + "}" + s;
        EXPECT_EQ(Post("/cgi-bin/network/SubmitGameIG.cgi", Sealed("KPV_RM_736", text)), sent.answer) << text;
    }
    const nlohmann::json kept =
        service_records::Db(folder).Rows("SELECT record FROM entries WHERE kind = 'submitted_games' ORDER BY id");
    ASSERT_EQ(kept.size(), (size_t)std::count_if(std::begin(cases), std::end(cases),
                                                 [](const auto& sent) { return std::string(sent.answer) == "Y"; }));
    size_t row = 0;
    for (room = 0; room < (int)std::size(cases); room++)
    {
        const auto& sent = cases[room];
        if (std::string(sent.answer) != "Y") continue;
        // What the writer makes of the same fields read by the parser, in UTF-8.
        std::string text = std::string("{\"vr\":") + sent.vr + ",\"pr\":" + sent.pr + ",\"rn\":\"" +
                           (room == 3 ? "Caf\xc3\xa9 " : "Cafe ") + std::to_string(room) +
                           "\",\"gt\":2,\"ru\":\"00\",\"u1\":\"Ann\",\"s1\":121,\"c1\":" + sent.c1 +
                           ",\"u2\":\"Ben\",\"s2\":95,\"c2\":1,\"sn\":\"Ann\"" + sent.more + "}";
        nlohmann::json fields = nlohmann::json::parse(text);
        fields.erase("xx");
        const std::string want = fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        ASSERT_LT(row, kept.size());
        EXPECT_EQ(kept[row++][0], want) << room;
    }
}

// While the service runs, the records' shared WAL index stays built, so a
// thread's first read never rebuilds it and never waits behind a rebuild. A
// child process holds the rebuild's lock in the index file (SQLite's
// recovery lock, byte 122) while a new thread reads its first record; the
// service's back-off, which says so on the error stream, is never entered.
TEST(WebServiceRecordsStartTest, AThreadsFirstReadNeedsNoRebuildOfTheSharedIndex)
{
    char pattern[] = "/tmp/cribbage-webindex-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern, index = folder + "/records.db-shm";
    const std::string said = folder + "/stderr";
    ASSERT_TRUE(WebServiceRecords::Open(folder));
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const int fd = open(index.c_str(), O_RDWR | O_CREAT, 0600);
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 122;
        lock.l_len = 1;
        const char held = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0 ? 1 : 0;
        if (write(ready[1], &held, 1) != 1) _exit(1);
        char end = 0;
        if (read(done[0], &end, 1) < 0) _exit(1);
        _exit(0);
    }
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    EXPECT_EQ(held, 1);

    fflush(stderr);
    const int kept_stderr = dup(2);
    const int file = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, 2);
    close(file);
    bool read_ok = false;
    std::thread(
        [&]
        {
            WebServiceRecords* records = WebServiceRecords::Here(folder);
            WebServiceAccount account;
            read_ok =
                records && !records->AccountById(1, &account) && records->FindAccount("Nobody", &account) == false;
        })
        .join();
    fflush(stderr);
    dup2(kept_stderr, 2);
    close(kept_stderr);

    const char end = 1;
    EXPECT_EQ(write(done[1], &end, 1), 1);
    waitpid(child, nullptr, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
    EXPECT_TRUE(read_ok);
    EXPECT_EQ(ReadFile(said).find("locked by another connection"), std::string::npos) << ReadFile(said);
    EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}

// The forms' writes keep the write-ahead log bounded: once it passes its
// bound a form copies it into the database after giving its turn back, and
// the next write starts the log over. Without those copies, 400 writes of
// eleven pages each would leave a log of some 4,400 frames.
TEST(WebServiceRecordsStartTest, TheFormsWritesKeepTheLogBounded)
{
    char pattern[] = "/tmp/cribbage-weblog-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    ASSERT_TRUE(WebServiceRecords::Open(folder));
    const nlohmann::json record = {{"text", std::string(40000, 'w')}};
    const size_t frame = 4096 + 24;
    size_t longest = 0;
    int kept = 0;
    std::thread(
        [&]
        {
            WebServiceRecords* records = WebServiceRecords::Here(folder);
            for (int i = 0; records && i < 400; i++)
            {
                WebServiceRecords::Transaction transaction(*records);
                if (!transaction.IsOpen() || !records->AddEntry("chat_texts", "ann", record) || !transaction.Commit())
                    return;
                kept++;
                struct stat log = {};
                if (stat((folder + "/records.db-wal").c_str(), &log) == 0)
                    longest = std::max(longest, (size_t)log.st_size);
            }
        })
        .join();
    EXPECT_EQ(kept, 400);
    EXPECT_GT(longest, 0u);
    EXPECT_LT(longest, 1100 * frame) << longest / frame << " frames";
    EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}

// A data folder as the service kept it in JSON files: three accounts (two
// with passwords, one made by a social sign-in, one not yet confirmed),
// ratings and recent games, reported results, a chat, player and quitter
// reports, a country, two published decks, a tournament and a challenge
// period; its quitter reports end in a record cut off part-way.
TEST(WebServiceImportTest, AFolderOfJsonFilesComesThroughWithEveryRecordOnce)
{
    const char* fixtures = getenv("CRIBBAGE_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    const std::string source = std::string(fixtures) + "/webservice-json";
    char pattern[] = "/tmp/cribbage-webimport-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    ASSERT_EQ(system(("cp -R '" + source + "/.' '" + folder + "'").c_str()), 0);
    auto before = [&](const std::string& name) { return ReadJson(source + "/" + name); };
    // A record file's records: a line each, or one document from before.
    auto lines = [&](const std::string& name)
    {
        const nlohmann::json document = before(name);
        if (document.is_object() && document.contains("entries")) return document["entries"];
        nlohmann::json records = nlohmann::json::array();
        std::ifstream in(source + "/" + name);
        std::string line;
        while (std::getline(in, line))
        {
            const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
            if (!record.is_discarded()) records.push_back(record);
        }
        return records;
    };
    ASSERT_TRUE(before("users.json").is_object());
    ASSERT_EQ(before("users.json")["users"].size(), 4u);
    ASSERT_TRUE(before("quitters.json").is_discarded()) << "the fixture's damaged file";

    ToolServer server;
    for (int start = 0; start < 2; start++)
    {
        // The second start finds the records in the database and imports nothing again.
        ASSERT_TRUE(server.Start("cribbage-webservice", {"--data", folder, "--seconds", "300"})) << server.Error();
        const nlohmann::json users = ServiceDocument(folder + "/users.json");
        EXPECT_EQ(users["users"], before("users.json")["users"]) << start;
        EXPECT_EQ(users["confirmations"], before("users.json")["confirmations"]) << start;
        for (const char* name : {"ratings.json", "games.json", "details.json", "tours.json", "decks/index.json"})
            EXPECT_EQ(ServiceDocument(folder + "/" + name), before(name)) << name << " " << start;
        for (const char* name : {"submitted_games.json", "chat_texts.json", "reported_players.json"})
        {
            EXPECT_EQ(ServiceRecords(folder + "/" + name), lines(name)) << name << " " << start;
            EXPECT_FALSE(lines(name).empty()) << name;
            EXPECT_FALSE(lines(name).is_null()) << name;
        }
        // The damaged file's readable records are in, the file itself aside as it was.
        EXPECT_EQ(ServiceRecords(folder + "/quitters.json"), lines("quitters.json")) << start;
        EXPECT_EQ(lines("quitters.json").size(), 2u);
        EXPECT_EQ(ReadFile(folder + "/quitters.json.bad"), ReadFile(source + "/quitters.json"));
        EXPECT_NE(access((folder + "/quitters.json.bad2").c_str(), F_OK), 0);
        for (const char* name : {"users.json", "ratings.json", "games.json", "submitted_games.json", "decks/index.json",
                                 "challenges/2-20261201-standings.txt"})
        {
            EXPECT_NE(access((folder + "/" + name).c_str(), F_OK), 0) << name;
            EXPECT_EQ(ReadFile(folder + "/" + name + ".imported"), ReadFile(source + "/" + name)) << name;
        }

        // The forms read them: a password and a social sign-in, a level, the
        // recent games, a challenge period, a deck already sent.
        httplib::Client client("127.0.0.1", server.Port());
        client.set_read_timeout(30);
        auto get = [&](const std::string& target)
        {
            auto result = client.Get(target.c_str());
            return result ? result->body : "<no answer>";
        };
        auto post = [&](const char* form, const char* key, const nlohmann::json& query)
        {
            auto result = client.Post(form, Sealed(key, query.dump()), "application/octet-stream");
            std::string plain;
            if (!result || result->body.compare(0, 2, "Y ") != 0 ||
                !webcodec::Open(key, result->body.substr(2), &plain))
                return nlohmann::json();
            return nlohmann::json::parse(plain.substr(0, plain.find('\0')), nullptr, false);
        };
        char* hash = Account_GetPasswordHashFromPassword("secret1");
        const std::string ann = hash;
        EngFree(hash, 0, "test");
        EXPECT_EQ(get("/cgi-bin/network/AccountsLogin.cgi?ac=2&un=" + Coded("Ann") + "&ph=" + ann), "Y 1");
        EXPECT_EQ(get("/cgi-bin/network/AccountsLogin.cgi?ac=5&un=" + Coded("Gus") + "&ph=G_1111").substr(0, 3), "Y {");
        const nlohmann::json asked = {
            {"program", "Cribbage"}, {"room_name", ""}, {"game_type", 2}, {"user_name", "Ann"}};
        const nlohmann::json rating = post("/cgi-bin/network/GetRatings.cgi", "PLW_SOMBERLY_37", asked);
        ASSERT_EQ(rating["rows"].size(), 1u) << rating.dump();
        EXPECT_EQ(rating["rows"][0]["_1"], "1499");
        EXPECT_EQ(post("/cgi-bin/network/GetGames.cgi", "QZT_HOLVER_82", asked)["rows"].size(), 2u);
        EXPECT_FALSE(get("/cgi-bin/cribbage/challenges/GetStandings.cgi?range_type=2&date=20261201").empty());
        EXPECT_EQ(get("/cgi-bin/common/decks/CheckOrSendEmail.cgi?check=1&game=Cribbage&un=65-110-110&uid=7&v=430"),
                  "\nY");
        EXPECT_EQ(server.Stop(), 0);
    }
    EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}

// Folders from before made to hurt: a record nested 100,000 deep in each
// kind of file, a byte that is not UTF-8 in the first account. The service
// starts, and each costs only the record it is in: every other account signs in.
TEST(WebServiceImportTest, AHostileRecordCostsOnlyItself)
{
    const char* fixtures = getenv("CRIBBAGE_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    const std::string source = std::string(fixtures) + "/webservice-json";
    const std::string users = ReadFile(source + "/users.json");
    const std::string quitter =
        ReadFile(source + "/quitters.json").substr(0, ReadFile(source + "/quitters.json").find('\n') + 1);
    ASSERT_NE(users.find("\"cc\": \"DE\""), std::string::npos);
    ASSERT_NE(users.find("\"ann\": {"), std::string::npos);
    const size_t deep = 100000;
    const std::string objects = [&]
    {
        std::string text;
        for (size_t i = 0; i < deep; i++)
            text += "{\"a\":";
        return text + "1" + std::string(deep, '}');
    }();
    const std::string lists = std::string(deep, '[') + std::string(deep, ']');
    auto replaced = [](std::string text, const std::string& what, const std::string& with)
    { return text.replace(text.find(what), what.size(), with); };
    char* hash = Account_GetPasswordHashFromPassword("secret1");
    const std::string ann = hash;
    EngFree(hash, 0, "test");
    const struct
    {
        const char* what;
        const char* file;
        std::string text;
        bool ann_signs_in;
        bool gus_signs_in;
        int quitters; // the quitter reports imported
    } cases[] = {
        {"a byte that is not UTF-8 in the first account", "users.json",
         replaced(users, "\"cc\": \"DE\"", "\"cc\": \"D\xff\""), false, true, 2},
        {"an account nested 100,000 deep", "users.json",
         replaced(users, "\"ann\": {", "\"deep\": " + objects + ", \"ann\": {"), true, true, 2},
        {"a value nested 100,000 deep in the first account", "users.json",
         replaced(users, "\"cc\": \"DE\"", "\"cc\": " + lists), false, true, 2},
        {"a line nested 100,000 deep", "quitters.json", quitter + "{\"x\": " + lists + "}\n" + quitter, true, true, 2},
        {"a line of 100,000 opened objects", "quitters.json", quitter + std::string(deep, '{') + "\n", true, true, 1},
        {"a document nested 100,000 deep", "ratings.json", "{\"ratings\": [" + objects + "]}", true, true, 2},
        {"a document of 100,000 opened lists", "games.json", std::string(deep, '['), true, true, 2},
        {"a key that is not UTF-8", "users.json", replaced(users, "\"gus\"", "\"g\xc3\""), true, false, 2},
    };
    for (const auto& c : cases)
    {
        char pattern[] = "/tmp/cribbage-webhostile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const std::string folder = pattern;
        ASSERT_EQ(system(("cp -R '" + source + "/.' '" + folder + "'").c_str()), 0);
        if (std::string(c.file) != "quitters.json")
            std::ofstream(folder + "/quitters.json", std::ios::trunc) << quitter << quitter;
        std::ofstream(folder + "/" + c.file, std::ios::binary | std::ios::trunc) << c.text;
        ToolServer server;
        ASSERT_TRUE(server.Start("cribbage-webservice", {"--data", folder, "--seconds", "300"}))
            << c.what << ": " << server.Error();
        httplib::Client client("127.0.0.1", server.Port());
        client.set_read_timeout(60);
        auto info = [&](const char* name, const std::string& credential)
        {
            auto result =
                client.Get(("/cgi-bin/network/AccountsLogin.cgi?ac=5&un=" + Coded(name) + "&ph=" + credential).c_str());
            return result ? result->body.substr(0, 3) : "<no answer>";
        };
        EXPECT_EQ(info("Ann", ann), c.ann_signs_in ? "Y {" : "X U") << c.what;
        EXPECT_EQ(info("Gus", "G_1111"), c.gus_signs_in ? "Y {" : "X U") << c.what;
        const nlohmann::json kept = ServiceDocument(folder + "/users.json")["users"];
        for (const char* other : {"ben", "cy"})
            EXPECT_TRUE(kept.contains(other)) << c.what << ": " << other;
        EXPECT_EQ(ServiceRecords(folder + "/quitters.json").size(), (size_t)c.quitters) << c.what;
        // The file is kept aside as it was, as a damaged one.
        EXPECT_EQ(ReadFile(folder + "/" + c.file + ".bad"), c.text) << c.what;
        EXPECT_EQ(server.Stop(), 0) << c.what;
        EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
    }
}

// A service that cannot have its port leaves its data folder as it found
// it: no database made, nothing imported or moved aside.
TEST(WebServiceImportTest, AServiceWithoutItsPortLeavesTheFolderAlone)
{
    const char* fixtures = getenv("CRIBBAGE_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    const std::string source = std::string(fixtures) + "/webservice-json";
    char pattern[] = "/tmp/cribbage-webport-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    ASSERT_EQ(system(("cp -R '" + source + "/.' '" + folder + "'").c_str()), 0);
    ToolServer first;
    ASSERT_TRUE(first.Start("cribbage-webservice", {"--seconds", "300"})) << first.Error();
    ToolServer second;
    second.CaptureErrors(true);
    EXPECT_FALSE(second.Start("cribbage-webservice",
                              {"--port", std::to_string(first.Port()), "--data", folder, "--seconds", "300"}));
    EXPECT_EQ(second.FailedStatus(), 1) << second.Output();
    EXPECT_EQ(system(("diff -r '" + source + "' '" + folder + "' >&2").c_str()), 0) << "the folder was changed";
    EXPECT_EQ(first.Stop(), 0);
    EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}

TEST_F(WebServiceRecordsTest, ReportsWithHugeNamesAreRefusedAndStoreNothing)
{
    ScopedEnv quarantine("ASAN_OPTIONS", AsanOptionsWithoutQuarantine().c_str());
    ASSERT_TRUE(server.Start("cribbage-webservice", {"--data", folder, "--seconds", "300"})) << server.Error();
    ASSERT_EQ(Register("Ann", "ann@example.org", "secret1"), "Y");
    const std::string ann = Hash("secret1");
    const std::string huge(60000, 'Q');
    for (int i = 0; i < 400; i++)
    {
        const std::string name = huge + std::to_string(i);
        switch (i % 4)
        {
        case 0:
        {
            // A game against an invented opponent of that name.
            const nlohmann::json game = {{"vr", 1.1},  {"pr", "Cribbage"}, {"rn", ""},  {"gt", 2},
                                         {"ru", "00"}, {"u1", "Ann"},      {"s1", 121}, {"c1", 1},
                                         {"u2", name}, {"s2", 90},         {"c2", 1}};
            EXPECT_EQ(SubmitGame(game, ann), "N Bad game") << i;
            break;
        }
        case 1:
        {
            const nlohmann::json report = {{"version", 1},      {"quitter", name}, {"program", "Cribbage"},
                                           {"room_short", "L"}, {"game_type", 1},  {"reporter", "Ann"},
                                           {"ph", ann}};
            EXPECT_EQ(Post("/cgi-bin/network/UpdateStatsIG.cgi", Sealed("TWD_HAK_SM_64", report.dump())), "N ") << i;
            break;
        }
        case 2:
        {
            const nlohmann::json report = {
                {"v", 1},     {"un", "Ann"}, {"pn", "Cribbage"},        {"rn", "Snug"}, {"gt", 2}, {"np", 2},
                {"rp", name}, {"br", 2},     {"PNames", {"Ann", name}}, {"ph", ann}};
            EXPECT_EQ(Post("/cgi-bin/network/UpdateStats2IG.cgi", Sealed("ZMK_TV_QOS_47", report.dump())),
                      "N Bad report")
                << i;
            break;
        }
        default:
            // A room of that name.
            const nlohmann::json game = {{"vr", 1.1},   {"pr", "Cribbage"}, {"rn", name}, {"gt", 2},
                                         {"ru", "00"},  {"u1", "Ann"},      {"s1", 121},  {"c1", 1},
                                         {"u2", "Ann"}, {"s2", 90},         {"c2", 1}};
            EXPECT_EQ(SubmitGame(game, ann), "N Bad game") << i;
        }
    }
    for (const char* kind : {"submitted_games", "quitters", "reported_players"})
        EXPECT_TRUE(ServiceRecords(folder + "/" + kind + ".json").empty()) << kind;
    EXPECT_TRUE(ServiceDocument(folder + "/ratings.json")["ratings"].empty());
    const long peak = MemoryKb(server.Pid(), "VmHWM:"), present = MemoryKb(server.Pid(), "VmRSS:");
    // Also in the sanitizer build, whose shadow adds some 15 MB.
    const long limit = 64 * 1024;
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak, limit) << "peak " << peak << " kB";
    EXPECT_LT(present, limit) << "now " << present << " kB";
}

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
    // Each game counts once both players have reported it. Equal levels: the
    // winner takes half the step; then the loser of the first wins back more
    // than half of it against the higher level.
    EXPECT_EQ(SubmitGame(game("Ann", "Ben"), ann), "Y");
    EXPECT_EQ(SubmitGame(game("Ann", "Ben"), ben), "Y 1516 1484");
    EXPECT_EQ(SubmitGame(game("Ben", "Ann"), ann), "Y");
    EXPECT_EQ(SubmitGame(game("Ben", "Ann"), ben), "Y 1501 1499");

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

TEST_F(WebServiceRecordsTest, ARatingMovesOnlyOnBothPlayersAgreeingReportsAndOnlyOnce)
{
    ASSERT_EQ(Register("Ann", "ann@example.org", "secret1"), "Y");
    ASSERT_EQ(Register("Ben", "ben@example.org", "secret2"), "Y");
    ASSERT_EQ(Register("Cy", "cy@example.org", "secret3"), "Y");
    const std::string ann = Hash("secret1"), ben = Hash("secret2"), cy = Hash("secret3");
    // Each case plays in a room of its own, so that its levels start afresh.
    auto game = [](const std::string& room, const char* winner, const char* loser, int lost_with)
    {
        return nlohmann::json{{"vr", 1.1},   {"pr", "Cribbage"}, {"rn", room}, {"gt", 2},
                              {"ru", "00"},  {"u1", winner},     {"s1", 121},  {"c1", 1},
                              {"u2", loser}, {"s2", lost_with},  {"c2", 1}};
    };
    auto level = [&](const std::string& room, const char* player)
    {
        const nlohmann::json asked = {
            {"program", "Cribbage"}, {"room_name", room}, {"game_type", 2}, {"user_name", player}};
        const nlohmann::json rating = Query(this, "/cgi-bin/network/GetRatings.cgi", "PLW_SOMBERLY_37", asked);
        return rating["rows"].empty()
                   ? std::string("none")
                   : rating["rows"][0]["_1"].get<std::string>() + "/" + rating["rows"][0]["_2"].get<std::string>();
    };
    auto games = [&](const std::string& room, const char* player)
    {
        const nlohmann::json asked = {
            {"program", "Cribbage"}, {"room_name", room}, {"game_type", 2}, {"user_name", player}};
        return Query(this, "/cgi-bin/network/GetGames.cgi", "QZT_HOLVER_82", asked)["rows"].size();
    };
    const struct
    {
        const char* what;
        std::vector<std::pair<nlohmann::json, std::string>> reports; // the report, its sender
        std::vector<std::string> answers;
        const char* ann_level;
        const char* ben_level;
    } cases[] = {
        {"one side's report", {{game("A", "Ann", "Ben", 95), ann}}, {"Y"}, "none", "none"},
        {"the other side's alone", {{game("B", "Ann", "Ben", 95), ben}}, {"Y"}, "none", "none"},
        {"both agreeing",
         {{game("C", "Ann", "Ben", 95), ben}, {game("C", "Ann", "Ben", 95), ann}},
         {"Y", "Y 1516 1484"},
         "1516/1",
         "1484/1"},
        {"a disagreeing second report",
         {{game("D", "Ann", "Ben", 95), ann}, {game("D", "Ann", "Ben", 90), ben}},
         {"Y", "Y"},
         "none",
         "none"},
        {"another room in the second report",
         {{game("E", "Ann", "Ben", 95), ann}, {game("E2", "Ann", "Ben", 95), ben}},
         {"Y", "Y"},
         "none",
         "none"},
        {"the same side twice",
         {{game("F", "Ann", "Ben", 95), ann}, {game("F", "Ann", "Ben", 95), ann}},
         {"Y", "Y"},
         "none",
         "none"},
        {"a third player",
         {{[&]
           {
               nlohmann::json three = game("G", "Ann", "Ben", 95);
               three["u3"] = "Cy";
               three["s3"] = 80;
               three["c3"] = 1;
               return three;
           }(),
           ann}},
         {"N Bad game"},
         "none",
         "none"},
        {"an unknown opponent", {{game("H", "Ann", "Zed", 95), ann}}, {"X UNUN"}, "none", "none"},
        {"a name in another case",
         {{game("I", "Ann", "ben", 95), ann}, {game("I", "Ann", "ben", 95), ben}},
         {"X UNUN", "X UNUN"},
         "none",
         "none"},
        {"an e-mail address for a name",
         {{game("J", "Ann", "ben@example.org", 95), ann}, {game("J", "Ann", "ben@example.org", 95), ben}},
         {"X UNUN", "X UNUN"},
         "none",
         "none"},
        {"a sender who did not play",
         {{game("K", "Ann", "Ben", 95), cy}, {game("K", "Ann", "Ben", 95), ann}},
         {"X PWBD", "Y"},
         "none",
         "none"},
        {"one player on both sides", {{game("L", "Ann", "Ann", 95), ann}}, {"X UNUN"}, "none", "none"},
    };
    for (const auto& c : cases)
    {
        const std::string room = c.reports[0].first["rn"];
        for (size_t i = 0; i < c.reports.size(); i++)
            EXPECT_EQ(SubmitGame(c.reports[i].first, c.reports[i].second), c.answers[i]) << c.what << " " << i;
        EXPECT_EQ(level(room, "Ann"), c.ann_level) << c.what;
        EXPECT_EQ(level(room, "Ben"), c.ben_level) << c.what;
        EXPECT_EQ(level(room, "Zed") + level(room, "ben") + level(room, "Cy"), "nonenonenone") << c.what;
    }
    EXPECT_EQ(games("C", "Ann"), 1u);
    EXPECT_EQ(games("C", "Ben"), 1u);

    // The counted game resent 100 times by both sides, and the third report
    // of a game already counted, change nothing: they are answered with the
    // players' levels, in the report's order, as the first reporter asks again.
    for (int i = 0; i < 50; i++)
    {
        EXPECT_EQ(SubmitGame(game("C", "Ann", "Ben", 95), ann), "Y 1516 1484");
        EXPECT_EQ(SubmitGame(game("C", "Ann", "Ben", 95), ben), "Y 1516 1484");
    }
    EXPECT_EQ(level("C", "Ann"), "1516/1");
    EXPECT_EQ(level("C", "Ben"), "1484/1");
    EXPECT_EQ(games("C", "Ann"), 1u);
    EXPECT_EQ(games("C", "Ben"), 1u);
    // The pending one-sided reports still pair with their other side, which
    // may name the players in its own order: the scores say who won.
    nlohmann::json turned = game("A", "Ben", "Ann", 121);
    turned["s1"] = 95;
    EXPECT_EQ(SubmitGame(turned, ben), "Y 1484 1516");
    EXPECT_EQ(level("A", "Ann"), "1516/1");

    // Two players who chose the same password send the same credential. A
    // report names its sender, whose credential alone is checked: one
    // program's report, sent again, is a repeat and never the other side's.
    ASSERT_EQ(Register("Dot", "dot@example.org", "shared1"), "Y");
    ASSERT_EQ(Register("Eve", "eve@example.org", "shared1"), "Y");
    const std::string shared = Hash("shared1");
    auto from = [&](nlohmann::json report, const char* sender)
    {
        report["sn"] = sender;
        return report;
    };
    const struct
    {
        const char* what;
        nlohmann::json report;
        std::string credential;
        const char* answer;
        const char* dot_level;
    } shared_rows[] = {
        {"Dot's program's report", from(game("M", "Dot", "Eve", 95), "Dot"), shared, "Y", "none"},
        {"its resend", from(game("M", "Dot", "Eve", 95), "Dot"), shared, "Y", "none"},
        {"no sender, a credential of both", game("M", "Dot", "Eve", 95), shared, "X PWBD", "none"},
        {"a sender who is not a player", from(game("M", "Dot", "Eve", 95), "Ann"), ann, "N Bad game", "none"},
        {"a sender with another's credential", from(game("M", "Dot", "Eve", 95), "Eve"), ann, "X PWBD", "none"},
        {"Eve's program's report", from(game("M", "Dot", "Eve", 95), "Eve"), shared, "Y 1516 1484", "1516/1"},
        {"both resent", from(game("M", "Dot", "Eve", 95), "Dot"), shared, "Y 1516 1484", "1516/1"},
        {"both resent", from(game("M", "Dot", "Eve", 95), "Eve"), shared, "Y 1516 1484", "1516/1"},
    };
    for (const auto& row : shared_rows)
    {
        EXPECT_EQ(SubmitGame(row.report, row.credential), row.answer) << row.what;
        EXPECT_EQ(level("M", "Dot"), row.dot_level) << row.what;
    }
    EXPECT_EQ(level("M", "Eve"), "1484/1");
    EXPECT_EQ(games("M", "Dot"), 1u);
    // A report without a sender's name, from an older program, is taken when
    // its credential proves one player alone.
    EXPECT_EQ(SubmitGame(game("N", "Dot", "Ann", 95), shared), "Y");
    EXPECT_EQ(SubmitGame(game("N", "Dot", "Ann", 95), ann), "Y 1516 1484");
}

// A program whose report got no answer sends it again at its next start,
// hours later: it still pairs with the other side's report within a day, and
// not after.
TEST_F(WebServiceRecordsTest, AReportSentAgainHoursLaterStillPairsWithinADay)
{
    ASSERT_EQ(Register("Ann", "ann@example.org", "secret1"), "Y");
    ASSERT_EQ(Register("Ben", "ben@example.org", "secret2"), "Y");
    const std::string ann = Hash("secret1"), ben = Hash("secret2");
    auto report = [](const char* sender, int lost_with, const std::string& start)
    {
        return nlohmann::json{{"vr", 1.1},   {"pr", "Cribbage"}, {"rn", ""},   {"gt", 2},     {"ru", "00"},
                              {"u1", "Ann"}, {"s1", 121},        {"c1", 1},    {"u2", "Ben"}, {"s2", lost_with},
                              {"c2", 1},     {"sn", sender},     {"gs", start}};
    };
    const struct
    {
        long long waited;
        int lost_with;
        std::string answer;
    } cases[] = {{3 * 3600, 90, "Y 1516 1484"}, {2 * 86400, 80, "Y"}};
    for (const auto& c : cases)
    {
        const std::string start = Start(-4 * 3600 + c.lost_with);
        ASSERT_EQ(SubmitGame(report("Ann", c.lost_with, start), ann), "Y");
        // Ann's report has waited this long when Ben's comes.
        server.Stop();
        {
            service_records::Db db(folder);
            ASSERT_TRUE(db.Run(("UPDATE pending_reports SET time = time - " + std::to_string(c.waited)).c_str()));
        }
        Restart();
        EXPECT_EQ(SubmitGame(report("Ben", c.lost_with, start), ben), c.answer) << c.waited;
    }
}

TEST_F(WebServiceRecordsTest, ACountedGameNeverCountsAgainAfterItsPairingWindow)
{
    server.Stop();
    // Games as short as a second: a game without a start sent again past
    // that is known by its counted identity alone, not as one near it.
    ASSERT_TRUE(server.Start("cribbage-webservice",
                             {"--data", folder, "--seconds", "300", "--pair-seconds", "5", "--shortest-game", "1"}))
        << server.Error();
    ASSERT_EQ(Register("Ann", "ann@example.org", "secret1"), "Y");
    ASSERT_EQ(Register("Ben", "ben@example.org", "secret2"), "Y");
    const std::string ann = Hash("secret1"), ben = Hash("secret2");
    // Signed in first, as the players are before they play: the service
    // keeps where they proved their passwords then, not between a pair's
    // reports, whose window here is short.
    ASSERT_EQ(Get("/cgi-bin/network/AccountsLogin.cgi?ac=2&un=" + Coded("Ann") + Member(ann)), "Y 0");
    ASSERT_EQ(Get("/cgi-bin/network/AccountsLogin.cgi?ac=2&un=" + Coded("Ben") + Member(ben)), "Y 0");
    // Two games of other scores: the same players' game of the same scores
    // would be one game sent again.
    const std::string earlier = Start(-600), later = Start(-60);
    auto game = [](const std::string& start, int lost_with = 0)
    {
        nlohmann::json report = {
            {"vr", 1.1},   {"pr", "Cribbage"}, {"rn", ""}, {"gt", 2},     {"ru", "00"},
            {"u1", "Ann"}, {"s1", 121},        {"c1", 1},  {"u2", "Ben"}, {"s2", start.empty() ? 95 : 96 + lost_with},
            {"c2", 1}};
        if (!start.empty()) report["gs"] = start;
        return report;
    };
    const nlohmann::json asked = {{"program", "Cribbage"}, {"room_name", ""}, {"game_type", 2}, {"user_name", "Ann"}};
    // The window is long enough for a pair's two reports on a busy machine
    // (a second was not, under sanitizers on shared cores).
    auto past_the_window = [] { usleep(6 * 1000 * 1000); };
    for (const std::string& start : {std::string(), earlier})
    {
        const std::string what = !start.empty() ? start : "no start";
        const std::string before =
            Query(this, "/cgi-bin/network/GetRatings.cgi", "PLW_SOMBERLY_37", asked)["rows"].dump();
        ASSERT_EQ(SubmitGame(game(start), ann), "Y") << what;
        const std::string counted = SubmitGame(game(start), ben);
        ASSERT_EQ(counted.compare(0, 2, "Y "), 0) << what << ": " << counted;
        const std::string after =
            Query(this, "/cgi-bin/network/GetRatings.cgi", "PLW_SOMBERLY_37", asked)["rows"].dump();
        EXPECT_NE(after, before) << what;
        // The pair sent again, in either order, once its window has passed.
        past_the_window();
        EXPECT_EQ(SubmitGame(game(start), ann), counted) << what;
        EXPECT_EQ(SubmitGame(game(start), ben), counted) << what;
        past_the_window();
        EXPECT_EQ(SubmitGame(game(start), ben), counted) << what;
        EXPECT_EQ(SubmitGame(game(start), ann), counted) << what;
        EXPECT_EQ(Query(this, "/cgi-bin/network/GetRatings.cgi", "PLW_SOMBERLY_37", asked)["rows"].dump(), after)
            << what;
    }
    EXPECT_EQ(Query(this, "/cgi-bin/network/GetGames.cgi", "QZT_HOLVER_82", asked)["rows"].size(), 2u);
    // Another game of the same players has another start, and counts.
    ASSERT_EQ(SubmitGame(game(later, 1), ben), "Y");
    EXPECT_EQ(SubmitGame(game(later, 1), ann).compare(0, 2, "Y "), 0);
    EXPECT_EQ(Query(this, "/cgi-bin/network/GetGames.cgi", "QZT_HOLVER_82", asked)["rows"].size(), 3u);
}

// A game's start is taken only as the program writes it, a time from a day
// before the report to a few minutes after; and a pair of reports sent again
// at once with another start, or none, counts nothing: no game is that short.
TEST_F(WebServiceRecordsTest, AGamesStartIsATimeNearTheReportAndAGameSentAgainWithAnotherStartCountsNothing)
{
    ASSERT_EQ(Register("Ann", "ann@example.org", "secret1"), "Y");
    ASSERT_EQ(Register("Ben", "ben@example.org", "secret2"), "Y");
    const std::string ann = Hash("secret1"), ben = Hash("secret2");
    auto game = [](const std::string& room, const nlohmann::json& start)
    {
        nlohmann::json report = {{"vr", 1.1},   {"pr", "Cribbage"}, {"rn", room}, {"gt", 2},
                                 {"ru", "00"},  {"u1", "Ann"},      {"s1", 121},  {"c1", 1},
                                 {"u2", "Ben"}, {"s2", 95},         {"c2", 1},    {"sn", "Ann"}};
        if (!start.is_null()) report["gs"] = start;
        return report;
    };
    const struct
    {
        const char* what;
        nlohmann::json start;
        const char* answer;
    } starts[] = {
        {"a minute ago", Start(-60), "Y"},
        {"23 hours ago", Start(-23 * 3600), "Y"},
        {"a minute ahead", Start(60), "Y"},
        {"none known to the program", "", "Y"},
        {"no start, from an older program", nullptr, "Y"},
        {"not a time", "yesterday evening", "N Bad game"},
        {"another way of writing a time", "20261216T070000Z", "N Bad game"},
        {"a day the calendar lacks", "2026-02-30 10:00:00", "N Bad game"},
        {"a time with a blank too many", Start(-60) + " ", "N Bad game"},
        {"an hour ahead", Start(3600), "N Bad game"},
        {"two days old", Start(-2 * 86400), "N Bad game"},
        {"a number", 1765868400, "N Bad game"},
    };
    for (const auto& c : starts)
        EXPECT_EQ(SubmitGame(game(c.what, c.start), ann), c.answer) << c.what;

    auto level = [&](const char* player)
    {
        const nlohmann::json asked = {
            {"program", "Cribbage"}, {"room_name", "Snug"}, {"game_type", 2}, {"user_name", player}};
        return Query(this, "/cgi-bin/network/GetRatings.cgi", "PLW_SOMBERLY_37", asked)["rows"].dump();
    };
    auto pair = [&](const nlohmann::json& start)
    {
        nlohmann::json first = game("Snug", start), second = first;
        second["sn"] = "Ben";
        const std::string answer = SubmitGame(first, ann);
        return answer + "|" + SubmitGame(second, ben);
    };
    EXPECT_EQ(pair(Start(-900)), "Y|Y 1516 1484");
    const std::string counted = level("Ann") + level("Ben");
    // Sent again at once with a start near its own, or with none: the levels as they are.
    EXPECT_EQ(pair(Start(-800)), "Y 1516 1484|Y 1516 1484");
    EXPECT_EQ(pair(nullptr), "Y 1516 1484|Y 1516 1484");
    EXPECT_EQ(level("Ann") + level("Ben"), counted);
}

// A counted game is its players' game of its start: sent again with other
// rules it counts nothing (rules the game never writes are a bad game), nor
// does the same game whose start lies within three minutes of its start; a game of
// the same players and scores that started 25 minutes later is a game of its
// own, however soon after the first it is counted (as when the first pair was
// counted late).
TEST_F(WebServiceRecordsTest, AGameCountsOnceByItsStartAndGamesStartedApartCountEach)
{
    ASSERT_EQ(Register("Ann", "ann@example.org", "secret1"), "Y");
    ASSERT_EQ(Register("Ben", "ben@example.org", "secret2"), "Y");
    const std::string ann = Hash("secret1"), ben = Hash("secret2");
    const time_t now = time(nullptr);
    auto at = [&](long long seconds)
    {
        const time_t when = now + (time_t)seconds;
        struct tm day;
        gmtime_r(&when, &day);
        char text[32];
        strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &day);
        return std::string(text);
    };
    auto pair = [&](const nlohmann::json& start, const nlohmann::json& rules, int lost_with = 95)
    {
        nlohmann::json report = {{"vr", 1.1},   {"pr", "Cribbage"}, {"rn", ""},  {"gt", 2},
                                 {"ru", rules}, {"u1", "Ann"},      {"s1", 121}, {"c1", 1},
                                 {"u2", "Ben"}, {"s2", lost_with},  {"c2", 1},   {"sn", "Ann"}};
        if (!start.is_null()) report["gs"] = start;
        const std::string first = SubmitGame(report, ann);
        report["sn"] = "Ben";
        return first + "|" + SubmitGame(report, ben);
    };
    auto games = [&]
    {
        const nlohmann::json asked = {
            {"program", "Cribbage"}, {"room_name", ""}, {"game_type", 2}, {"user_name", "Ann"}};
        return Query(this, "/cgi-bin/network/GetGames.cgi", "QZT_HOLVER_82", asked)["rows"].size();
    };
    const std::string start = at(-1800);
    ASSERT_EQ(pair(start, "00"), "Y|Y 1516 1484");
    const std::string levels = "Y 1516 1484|Y 1516 1484", bad = "N Bad game|N Bad game";
    const struct
    {
        const char* what;
        nlohmann::json start, rules;
        int lost_with;
        std::string answer;
    } resent[] = {
        {"other rules", start, "11", 95, levels},
        {"the rules the other way", start, "01", 95, levels},
        {"a blank after the rules", start, "10 ", 95, bad},
        {"one digit", start, "1", 95, bad},
        {"no rules", start, "", 95, bad},
        {"a letter", start, "1x", 95, bad},
        {"rules as a number", start, 11, 95, bad},
        {"other rules and no start", nullptr, "11", 95, levels},
        {"started 179 s later", at(-1800 + 179), "00", 95, levels},
        {"other rules, started 179 s earlier", at(-1800 - 179), "11", 95, levels},
    };
    for (const auto& c : resent)
    {
        EXPECT_EQ(pair(c.start, c.rules, c.lost_with), c.answer) << c.what;
        EXPECT_EQ(games(), 1u) << c.what;
    }
    // Started 25 minutes later, the same scores: counted at once after the first.
    EXPECT_EQ(pair(at(-300), "00"), "Y|Y 1531 1469");
    EXPECT_EQ(games(), 2u);
    // Three minutes after the first's start is another game too.
    EXPECT_EQ(pair(at(-1800 + 180), "00", 90).compare(0, 4, "Y|Y "), 0);
    EXPECT_EQ(games(), 3u);
    // Other scores are another game, however near its start: a game sent
    // again keeps its scores.
    EXPECT_EQ(pair(at(-1800 + 60), "00", 80).compare(0, 4, "Y|Y "), 0);
    EXPECT_EQ(games(), 4u);
    // A service told that no game is shorter than 5 s (for games played many
    // times as fast as a player's): the same game started 20 s after the
    // first is another game, one started 4 s after it the first sent again.
    Restart({"--shortest-game", "5"});
    if (HasFatalFailure()) return;
    EXPECT_EQ(pair(at(-1800 + 20), "00").compare(0, 4, "Y|Y "), 0);
    EXPECT_EQ(games(), 5u);
    const std::string now_levels = pair(at(-1800 + 4), "00");
    EXPECT_EQ(now_levels.substr(0, 2), "Y ") << now_levels;
    EXPECT_EQ(games(), 5u);
}

// The rankings form's answer for a table of seeded players, worked out here
// from the whole table: the first ten and the eleven around the asking player
// once there are more than twenty, else the whole table.
nlohmann::json ExpectedRankings(const std::vector<std::tuple<long long, long long, std::string>>& ranked,
                                const std::string& asker)
{
    const long long count = (long long)ranked.size();
    long long own = -1;
    for (long long i = 0; i < count; i++)
        if (strcasecmp(std::get<2>(ranked[(size_t)i]).c_str(), asker.c_str()) == 0) own = i;
    const long long top_rows = count > 20 ? 10 : 0;
    long long first = 0, last = count - 1;
    if (top_rows)
    {
        first = std::max(top_rows, (own >= 0 ? own : top_rows) - 5);
        last = std::min(count - 1, first + 10);
        first = std::max(top_rows, last - 10);
    }
    auto row = [&](long long i)
    {
        const auto& entry = ranked[(size_t)i];
        return nlohmann::json::array({std::get<2>(entry), -std::get<0>(entry), -std::get<1>(entry), 0, 0});
    };
    nlohmann::json answer = {
        {"range", {first, last, own}}, {"values", nlohmann::json::array()}, {"top", nlohmann::json::array()}};
    for (long long i = 0; i < top_rows; i++)
        answer["top"].push_back(row(i));
    for (long long i = first; i <= last; i++)
        answer["values"].push_back(row(i));
    return answer;
}

TEST_F(WebServiceRecordsTest, RankingsAreRightAtTenAndAtAHundredThousandRatedPlayers)
{
    // Levels and games that repeat, so that players tie on both and their
    // names decide.
    auto level = [](long long i) { return 1000 + (i * 7919) % 1000; };
    auto played = [](long long i) { return i % 50; };
    for (const long long players : {10LL, 100000LL})
    {
        const std::string room = "Room" + std::to_string(players);
        {
            service_records::Db db(folder);
            ASSERT_TRUE(db.Run(("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                std::to_string(players) +
                                ") INSERT INTO ratings(program, room, game_type, user_name, level, played, won, lost) "
                                "SELECT 'Cribbage', ?, 2, printf('P%06d', i), 1000 + (i * 7919) % 1000, i % 50, 0, 0 "
                                "FROM n")
                                   .c_str(),
                               room));
        }
        std::vector<std::tuple<long long, long long, std::string>> ranked;
        for (long long i = 1; i <= players; i++)
        {
            char name[16];
            snprintf(name, sizeof(name), "P%06lld", i);
            ranked.emplace_back(-level(i), -played(i), name);
        }
        std::sort(ranked.begin(), ranked.end());
        std::vector<std::string> askers = {std::get<2>(ranked[0]), std::get<2>(ranked[3]),
                                           std::get<2>(ranked[(size_t)players - 1]), "Nobody"};
        if (players > 20)
            for (size_t at : {9u, 10u, 16u, 50000u, 99995u})
                askers.push_back(std::get<2>(ranked[at]));
        // A player's own name in another case.
        askers.push_back("p000007");
        for (const std::string& asker : askers)
        {
            const nlohmann::json asked = {
                {"program", "Cribbage"}, {"room_name", room}, {"game_type", 2}, {"user_name", asker}};
            EXPECT_EQ(Query(this, "/cgi-bin/network/GetRatingsIG.fcgi", "TOLM_VAN_473", asked),
                      ExpectedRankings(ranked, asker))
                << players << " players, " << asker;
        }
    }
}

// A player's place is the count of the players ahead (a better level, then
// more games, then the name) by hand, for every player of a table whose
// levels sit on both sides of the spans the places are summed over (0, 1023
// and 1024, 32767 and 32768, 65535) and tie, and again after each change the
// ratings see: levels moved a little and across the table, a tie made, a
// rating added, removed, moved to another table and left without a name.
TEST_F(WebServiceRecordsTest, APlaceOnTheRankingsIsTheCountOfThePlayersAheadAsRatingsChange)
{
    std::map<std::string, std::pair<long long, long long>> table; // name: level, games
    const long long levels[] = {0,     1,    1023, 1024,  1024,  1024,  1500,  1500,  1516,  1516,
                                1484,  2047, 2048, 32767, 32767, 32768, 32768, 40000, 65534, 65535,
                                65535, 1500, 1024, 0,     777,   1500,  1500,  2048,  1,     9};
    service_records::Db db(folder);
    for (size_t i = 0; i < sizeof(levels) / sizeof(levels[0]); i++)
    {
        char name[8];
        snprintf(name, sizeof(name), "P%02zu", i);
        const long long games = i % 3 == 0 ? 5 : 1;
        table[name] = {levels[i], games};
        ASSERT_TRUE(db.Run(("INSERT INTO ratings(program, room, game_type, user_name, level, played, won, lost) "
                            "VALUES('Cribbage', 'Moves', 2, ?, " +
                            std::to_string(levels[i]) + ", " + std::to_string(games) + ", 0, 0)")
                               .c_str(),
                           name));
    }
    auto places_agree = [&](const std::string& after)
    {
        for (const auto& player : table)
        {
            long long ahead = 0;
            for (const auto& other : table)
                ahead += other.second.first > player.second.first ||
                         (other.second.first == player.second.first &&
                          (other.second.second > player.second.second ||
                           (other.second.second == player.second.second && other.first < player.first)));
            const nlohmann::json asked = {
                {"program", "Cribbage"}, {"room_name", "Moves"}, {"game_type", 2}, {"user_name", player.first}};
            const nlohmann::json answer = Query(this, "/cgi-bin/network/GetRatingsIG.fcgi", "TOLM_VAN_473", asked);
            EXPECT_EQ(answer["range"][2], ahead) << player.first << " after " << after;
        }
    };
    places_agree("the start");
    const struct
    {
        const char* what;
        const char* sql;
        const char* name;
        long long level, games; // -1: no longer in the table
    } changes[] = {
        {"a level up a little", "UPDATE ratings SET level = 1531, played = 2 WHERE user_name = ?", "P07", 1531, 2},
        {"a level down across spans", "UPDATE ratings SET level = 1023 WHERE user_name = ?", "P15", 1023, 5},
        {"a level to the top", "UPDATE ratings SET level = 65535, played = 6 WHERE user_name = ?", "P23", 65535, 6},
        {"a tie made", "UPDATE ratings SET level = 1024, played = 5 WHERE user_name = ?", "P04", 1024, 5},
        {"a rating added",
         "INSERT INTO ratings(program, room, game_type, user_name, level, played, won, lost) "
         "VALUES('Cribbage', 'Moves', 2, ?, 32768, 1, 0, 0)",
         "P30", 32768, 1},
        {"a rating removed", "DELETE FROM ratings WHERE user_name = ?", "P19", -1, 0},
        {"a rating moved to another table", "UPDATE ratings SET room = 'Elsewhere' WHERE user_name = ?", "P13", -1, 0},
        {"a rating left without a name", "UPDATE ratings SET user_name = '' WHERE user_name = ?", "P20", -1, 0},
    };
    for (const auto& change : changes)
    {
        ASSERT_TRUE(db.Run(change.sql, change.name)) << change.what;
        if (change.level < 0)
            table.erase(change.name);
        else
            table[change.name] = {change.level, change.games};
        places_agree(change.what);
    }
}

// Every row of every table of the service's records.
std::string AllRecords(const std::string& folder)
{
    service_records::Db db(folder);
    std::string all;
    for (const nlohmann::json& table : db.Rows("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name"))
    {
        const std::string name = table[0].get<std::string>();
        all += name + ": " + db.Rows(("SELECT * FROM \"" + name + "\" ORDER BY 1").c_str()).dump() + "\n";
    }
    return all;
}

TEST_F(WebServiceRecordsTest, AFormThatFailsAfterItsFirstWriteLeavesTheRecordsAsTheyWere)
{
    ASSERT_EQ(Register("Ann", "ann@example.org", "secret1"), "Y");
    ASSERT_EQ(Register("Ben", "ben@example.org", "secret2"), "Y");
    const std::string ann = Hash("secret1"), ben = Hash("secret2");
    const nlohmann::json game = {{"vr", 1.1},   {"pr", "Cribbage"}, {"rn", ""},  {"gt", 2},
                                 {"ru", "00"},  {"u1", "Ann"},      {"s1", 121}, {"c1", 1},
                                 {"u2", "Ben"}, {"s2", 95},         {"c2", 1}};
    ASSERT_EQ(SubmitGame(game, ann), "Y");
    server.Stop();
    const std::string before = AllRecords(folder);
    ASSERT_NE(before.find("Ann"), std::string::npos);
    ASSERT_TRUE(server.Start("cribbage-webservice", {"--data", folder, "--seconds", "300", "--fail-after-writes", "1"}))
        << server.Error();
    const std::string login = "/cgi-bin/network/AccountsLogin.cgi?";
    const struct
    {
        const char* what;
        std::function<std::string()> form;
        const char* answer;
    } forms[] = {
        {"a new account", [&] { return Register("Cy", "cy@example.org", "secret3"); }, "X NODB"},
        {"a sign-in, its proof not kept", [&] { return Get(login + "ac=2&un=" + Coded("Ann") + Member(ann)); },
         "X NODB"},
        {"a game's second report", [&] { return SubmitGame(game, ben); }, "X NODB"},
        {"a rename", [&] { return Get(login + "ac=8&un=" + Coded("Ann") + "&nun=" + Coded("Anna") + Member(ann)); },
         "X NODB"},
        {"a program", [&] { return Get(login + "ac=7&pr=Cribbage&em=" + Coded("ann@example.org") + Member(ann)); },
         "X NODB"},
        {"a country", [&] { return Details("_UN_:Ann_CC_:DE_#_", ann); }, "X NODB"},
        {"a chat", [&] { return SubmitChat("#VER:1.000#PR:Cribbage#RO:Snug#GT:2#UN1:Ann#UN2:Ben_#P_0_#T_hi##", ann); },
         "X NODB"},
        {"a deck", [&] { return PublishDeck(DeckPacket("Plain")); }, "\nX 3"},
    };
    for (const auto& form : forms)
        EXPECT_EQ(form.form(), form.answer) << form.what;
    server.Stop();
    EXPECT_EQ(AllRecords(folder), before);
}

nlohmann::json Query(WebServiceRecordsTest* test, const char* form, const char* key, const nlohmann::json& query)
{
    const std::string answer = test->PostForm(form, Sealed(key, query.dump()));
    std::string plain;
    if (answer.compare(0, 2, "Y ") != 0 || !webcodec::Open(key, answer.substr(2), &plain)) return nlohmann::json();
    return nlohmann::json::parse(plain.substr(0, plain.find('\0')), nullptr, false);
}
} // namespace

namespace
{
// A records.db of the service's first layout, the one it kept before its
// layouts had numbers: made by that service from the JSON folder of the
// import test, then by forms: three accounts of its own (two with one
// password, one renamed; a social one), programs and a country, an e-mail
// change waiting for its link, a counted game and a pending report, a chat,
// player and quitter reports and a third deck. It comes through every record
// and its accounts sign in.
TEST(WebServiceMigrationTest, ARecordsFileOfTheFirstLayoutComesThroughWithEveryRecordAndItsAccountsSignIn)
{
    const char* fixtures = getenv("CRIBBAGE_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    char pattern[] = "/tmp/cribbage-webmigrate-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    ASSERT_EQ(system(("cp -R '" + std::string(fixtures) + "/webservice-records/.' '" + folder + "'").c_str()), 0);
    ToolServer server;
    ASSERT_TRUE(server.Start("cribbage-webservice", {"--data", folder, "--seconds", "300"})) << server.Error();
    {
        service_records::Db db(folder);
        EXPECT_EQ(db.Rows("PRAGMA user_version"), nlohmann::json::parse("[[10]]"));
        // Each table's count of rated players, which the rankings read, is
        // the sum of its levels' counts.
        EXPECT_EQ(db.Rows("SELECT program, room, game_type, players FROM rating_totals ORDER BY 1, 2, 3"),
                  db.Rows("SELECT program, room, game_type, SUM(players) FROM rating_levels GROUP BY 1, 2, 3 "
                          "ORDER BY 1, 2, 3"));
        EXPECT_FALSE(db.Rows("SELECT * FROM rating_totals").empty());
        // And each span of levels the places sum holds its rated players.
        EXPECT_EQ(db.Rows("SELECT program, room, game_type, span, players FROM rating_spans ORDER BY 1, 2, 3, 4"),
                  db.Rows("SELECT r.program, r.room, r.game_type, (65536 + r.level) >> d.depth, COUNT(*) FROM ratings "
                          "r, rating_depths d WHERE r.user_name <> '' GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4"));
        // The report waiting for its other side is still waiting.
        EXPECT_EQ(db.Rows("SELECT sender FROM pending_reports"), nlohmann::json::parse(R"([["ann"]])"));
    }
    httplib::Client client("127.0.0.1", server.Port());
    client.set_read_timeout(30);
    auto get = [&](const std::string& target)
    {
        auto result = client.Get(target.c_str());
        return result ? result->body : "<no answer>";
    };
    auto post = [&](const char* form, const char* key, const nlohmann::json& query)
    {
        auto result = client.Post(form, Sealed(key, query.dump()), "application/octet-stream");
        std::string plain;
        if (!result || result->body.compare(0, 2, "Y ") != 0 || !webcodec::Open(key, result->body.substr(2), &plain))
            return nlohmann::json();
        return nlohmann::json::parse(plain.substr(0, plain.find('\0')), nullptr, false);
    };
    auto hash = [](const char* password)
    {
        char* made = Account_GetPasswordHashFromPassword(password);
        const std::string kept = made ? made : "";
        if (made) EngFree(made, 0, "test");
        return kept;
    };
    const std::string login = "/cgi-bin/network/AccountsLogin.cgi?";

    // Every account, each signing in with its own credential.
    nlohmann::json users = ServiceDocument(folder + "/users.json")["users"];
    ASSERT_EQ(users.size(), 7u) << users.dump();
    EXPECT_EQ(users["ann"]["hash"], "dbb20b1352a449ef47be8e984c63b3399e4948e968939e1123cf544c46ad13b9");
    EXPECT_EQ(users["ann"]["programs"], nlohmann::json::array({"Cribbage"}));
    EXPECT_EQ(users["dot"]["programs"], nlohmann::json::array({"Cribbage", "Patience"}));
    EXPECT_EQ(users["dot"]["cc"], "FR");
    EXPECT_EQ(users["evelyn"]["un"], "Evelyn");
    EXPECT_EQ(users["evelyn"]["renamed"], true);
    EXPECT_EQ(users["gus"]["social_id"], "G_1111");
    const struct
    {
        const char* name;
        std::string query;
        const char* answer;
    } sign_ins[] = {
        {"Ann", "ac=2&un=" + Coded("Ann") + "&ph=" + hash("secret1"), "Y 1"},
        {"Ben", "ac=2&un=" + Coded("Ben") + "&ph=" + hash("secret2"), "Y 1"},
        {"Cy", "ac=2&un=" + Coded("Cy") + "&ph=" + hash("secret3"), "Y 0"},
        {"Dot", "ac=2&un=" + Coded("Dot") + "&ph=" + hash("shared1"), "Y 0"},
        {"Evelyn", "ac=2&em=" + Coded("eve@example.org") + "&ph=" + hash("shared1"), "Y 0"},
        {"Gus", "ac=5&un=" + Coded("Gus") + "&ph=G_1111", "Y {"},
        {"Flo", "ac=5&em=" + Coded("flo@example.org") + "&ph=F_31337", "Y {"},
    };
    for (const auto& sign_in : sign_ins)
    {
        const std::string answer = get(login + sign_in.query);
        EXPECT_EQ(answer.substr(0, strlen(sign_in.answer)), sign_in.answer) << sign_in.name << ": " << answer;
    }
    EXPECT_EQ(get(login + "ac=2&un=" + Coded("Dot") + "&ph=" + hash("secret1")), "X PWBD");
    // The links mailed before still open: an activation and an e-mail change.
    const nlohmann::json confirmations = ServiceDocument(folder + "/users.json")["confirmations"];
    ASSERT_EQ(confirmations.size(), 5u) << confirmations.dump();
    EXPECT_EQ(confirmations["b293cf2ae204de528b52835831097053"]["email"], "anna@example.org");
    for (const char* token : {"b293cf2ae204de528b52835831097053", "5f0c2b7a9d3e4f6a8b1c0d2e3f4a5b6c"})
    {
        auto opened = client.Get((std::string("/cgi-bin/network/Confirm.cgi?t=") + token).c_str());
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->status, 200) << token;
    }
    users = ServiceDocument(folder + "/users.json")["users"];
    EXPECT_EQ(users["ann"]["em"], "anna@example.org");
    EXPECT_EQ(users["cy"]["status"], 1);

    // The ratings, the recent games and the kept reports.
    const nlohmann::json ratings = ServiceDocument(folder + "/ratings.json")["ratings"];
    ASSERT_EQ(ratings.size(), 4u) << ratings.dump();
    EXPECT_EQ(ratings[2], nlohmann::json::parse(R"({"program": "Cribbage", "room_name": "C", "game_type": 2,
        "user_name": "Dot", "level": 1516, "played": 1, "won": 1, "lost": 0})"));
    const nlohmann::json games = ServiceDocument(folder + "/games.json")["games"];
    ASSERT_EQ(games.size(), 3u) << games.dump();
    EXPECT_EQ(games[1]["players"], nlohmann::json::array({"Ben", "Ann"}));
    EXPECT_EQ(games[1]["scores"], nlohmann::json::array({121, 110}));
    EXPECT_EQ(games[1]["date"], "2026-12-01");
    const nlohmann::json asked = {{"program", "Cribbage"}, {"room_name", ""}, {"game_type", 2}, {"user_name", "Ann"}};
    EXPECT_EQ(post("/cgi-bin/network/GetGames.cgi", "QZT_HOLVER_82", asked)["rows"].size(), 2u);
    EXPECT_EQ(post("/cgi-bin/network/GetRatingsIG.fcgi", "TOLM_VAN_473", asked)["values"].size(), 2u);
    const struct
    {
        const char* file;
        size_t count;
    } kept[] = {
        {"submitted_games.json", 5}, {"chat_texts.json", 2}, {"reported_players.json", 3}, {"quitters.json", 1}};
    for (const auto& kind : kept)
        EXPECT_EQ(ServiceRecords(folder + "/" + kind.file).size(), kind.count) << kind.file;
    EXPECT_EQ(ServiceRecords(folder + "/chat_texts.json")[0]["lines"][0]["text"], "Caf\xc3\xa9 \xe2\x82\xac 2");
    EXPECT_EQ(ServiceDocument(folder + "/details.json")["user:Dot"]["country"], "FR");
    // The game counted before counts never again.
    nlohmann::json counted = {
        {"vr", 1.1}, {"pr", "Cribbage"}, {"rn", "C"}, {"gt", 2}, {"ru", "00"},  {"u1", "Dot"},          {"s1", 121},
        {"c1", 1},   {"u2", "Ann"},      {"s2", 95},  {"c2", 1}, {"sn", "Dot"}, {"ph", hash("shared1")}};
    auto result = client.Post("/cgi-bin/network/SubmitGameIG.cgi", Sealed("KPV_RM_736", counted.dump()),
                              "application/octet-stream");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, "Y 1516 1484");
    EXPECT_EQ(ServiceDocument(folder + "/ratings.json")["ratings"], ratings);

    // The decks, the tournaments and the challenge periods.
    const nlohmann::json decks = ServiceDocument(folder + "/decks/index.json")["decks"];
    ASSERT_EQ(decks.size(), 3u);
    EXPECT_EQ(decks[2],
              nlohmann::json::parse(R"({"user": "65-110-110-7", "deck": "Fixture", "file": "decks/3.deck"})"));
    const nlohmann::json tours = ServiceDocument(folder + "/tours.json")["tours"];
    ASSERT_EQ(tours.size(), 2u);
    EXPECT_EQ(tours[0]["name"], "Sunday League");
    EXPECT_EQ(tours[0]["hash"], "745e8b330db6097d95ca654aef9a8d4134c8e93f4ceae9d1ad20e10379d0108c");
    EXPECT_EQ(tours[1]["settings"], "1001");
    EXPECT_FALSE(get("/cgi-bin/cribbage/challenges/GetStandings.cgi?range_type=2&date=20261201").empty());
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}
} // namespace

namespace
{
// A records folder made from a fixture, removed at the end.
struct Folder
{
    explicit Folder(const char* fixture = nullptr)
    {
        char pattern[] = "/tmp/cribbage-webstart-XXXXXX";
        if (mkdtemp(pattern)) path = pattern;
        const char* fixtures = getenv("CRIBBAGE_FIXTURES");
        if (fixture && fixtures)
            copied = system(("cp -R '" + std::string(fixtures) + "/" + fixture + "/.' '" + path + "'").c_str()) == 0;
    }
    ~Folder()
    {
        if (path.empty()) return;
        EXPECT_EQ(system(("chmod -R u+w '" + path + "'; rm -rf '" + path + "'").c_str()), 0);
    }
    std::string db() const { return path + "/records.db"; }
    std::string path;
    bool copied = false;
};

// Statements run on a records file as another program would.
bool Exec(const std::string& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    char* error = nullptr;
    const bool ok = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
    if (error) ADD_FAILURE() << sql << ": " << error;
    sqlite3_free(error);
    sqlite3_close(db);
    return ok;
}

// The old layout with more accounts and ratings, in one statement, so a
// migration runs long enough to be stopped part-way.
std::string MoreAccounts(int count)
{
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
           ") INSERT INTO users(key, email, record) SELECT 'player' || i, 'player' || i || '@example.org', "
           "json_object('un', 'Player' || i, 'em', 'player' || i || '@example.org', 'cc', 'GB', 'status', 1, "
           "'salt', hex(randomblob(16)), 'hash', hex(randomblob(32)), 'iterations', 20000, 'programs', "
           "json_array('Cribbage')) FROM n; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
           "i < " +
           std::to_string(count) +
           ") INSERT INTO ratings(program, room, game_type, user_name, level, "
           "played, won, lost) SELECT 'Cribbage', '', 2, 'Player' || i, 1200 + i % 600, i % 50, i % 25, 0 FROM n;";
}

// The service's start on a folder, read line by line as it goes: its
// standard error and output together.
class Starting
{
  public:
    explicit Starting(const std::string& folder)
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        std::string program = ToolServer::ProgramPath("cribbage-webservice");
        std::vector<std::string> args = {program, "--data", folder, "--seconds", "300"};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        m_out = fds[0];
    }
    ~Starting()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) close(m_out);
    }
    // Reads until a line holds the text (true) or the output ends (false).
    bool WaitFor(const std::string& text)
    {
        for (;;)
        {
            const size_t at = m_output.find(text, m_read);
            if (at != std::string::npos)
            {
                m_read = at + text.size();
                return true;
            }
            char buffer[4096];
            const ssize_t got = read(m_out, buffer, sizeof(buffer));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            m_output.append(buffer, (size_t)got);
        }
    }
    void Signal(int signal) { kill(m_pid, signal); }
    // The output to its end, then the exit status.
    int Ended()
    {
        while (WaitFor("\x01"))
        {
        }
        int raw = 0;
        while (waitpid(m_pid, &raw, 0) < 0 && errno == EINTR)
        {
        }
        m_pid = -1;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    const std::string& Output() const { return m_output; }

  private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_output;
    size_t m_read = 0;
};

// Every file of a folder (not its folders), by name, byte for byte.
std::map<std::string, std::string> Files(const std::string& folder)
{
    std::map<std::string, std::string> files;
    DIR* dir = opendir(folder.c_str());
    while (dir)
    {
        const dirent* entry = readdir(dir);
        if (!entry) break;
        const std::string path = folder + "/" + entry->d_name;
        struct stat status = {};
        if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) files[entry->d_name] = ReadFile(path);
    }
    if (dir) closedir(dir);
    return files;
}

// A new records file taken through the service's layouts up to the given one,
// then changed by the statements.
void MakeLayout(const std::string& file, int layout, const std::string& sql = "")
{
    unlink(file.c_str());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    for (int step = 1; step <= layout; step++)
        EXPECT_TRUE(WebServiceRecords::TakeLayout(db, step)) << step;
    sqlite3_close(db);
    if (!sql.empty())
    {
        EXPECT_TRUE(Exec(file, sql));
    }
}

// The fixture's records with chat entries committed after its last
// checkpoint: records.db and records.db-wal as a process killed then leaves
// them (copied while the writer's connection is open, before its close folds
// the log into the file).
void WithCommitsInItsLog(const Folder& folder, int entries)
{
    Folder writer("webservice-records");
    ASSERT_TRUE(writer.copied);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(writer.db().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const std::string add = "INSERT INTO entries(kind, record) VALUES('logged', '{}')";
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int i = 0; i < entries; i++)
        EXPECT_EQ(sqlite3_exec(db, add.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    for (const char* suffix : {"", "-wal"})
        std::ofstream(folder.db() + suffix, std::ios::binary | std::ios::trunc) << ReadFile(writer.db() + suffix);
    sqlite3_close(db);
}

// The log's bytes at an offset changed, as a damaged disk or another program
// would leave them.
void SpoilLog(const Folder& folder, long at, char mask)
{
    WithCommitsInItsLog(folder, 20);
    std::fstream file(folder.db() + "-wal", std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(at);
    char byte = 0;
    file.read(&byte, 1);
    byte ^= mask;
    file.seekp(at);
    file.write(&byte, 1);
}

// Records files the service must not start on: each is refused before it
// listens, with a message naming the file and what is wrong, a status other
// than 0, and every file of the folder left byte for byte as it was. Among
// them a write-ahead log whose header does not check, which SQLite would drop
// with the commits it holds, and another program's SQLite file at each layout
// number the service knows, which a migration or the forms would change.
TEST(WebServiceStartTest, ARecordsFileItCannotKeepIsRefusedBeforeListeningAndLeftAsItWas)
{
    struct Case
    {
        std::string what;
        std::function<void(const Folder&)> spoil;
        std::string message;
        const char* file;
    };
    std::vector<Case> cases = {
        {"random bytes in a page",
         [](const Folder& folder)
         {
             // Page 20 of the fixture's 27, whole: one of its tables' pages.
             std::string page(4096, '\0');
             unsigned seed = 152;
             for (char& c : page)
                 c = (char)(rand_r(&seed) & 0xff);
             std::fstream file(folder.db(), std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(19 * 4096);
             file.write(page.data(), (std::streamsize)page.size());
         },
         "is damaged", "records.db"},
        {"a read-only file", [](const Folder& folder) { chmod(folder.db().c_str(), 0444); }, "is read-only",
         "records.db"},
        {"a read-only folder", [](const Folder& folder) { chmod(folder.path.c_str(), 0555); },
         "cannot be kept: its folder", "records.db"},
        {"a file cut short", [](const Folder& folder) { ASSERT_EQ(truncate(folder.db().c_str(), 10 * 4096), 0); },
         "is damaged", "records.db"},
        {"a file that is no database",
         [](const Folder& folder) { std::ofstream(folder.db(), std::ios::trunc) << std::string(8192, 'x'); },
         "is not a records database", "records.db"},
        {"an empty file", [](const Folder& folder) { std::ofstream(folder.db(), std::ios::trunc); }, "is empty",
         "records.db"},
        {"a newer layout", [](const Folder& folder) { Exec(folder.db(), "PRAGMA user_version = 99"); },
         "is of layout 99, newer than this service's", "records.db"},
        {"another program's database",
         [](const Folder& folder) { Exec(folder.db(), "CREATE TABLE photos(id INTEGER PRIMARY KEY, data BLOB)"); },
         "is of no layout this service knows: it holds a table \"photos\"", "records.db"},
        {"a table of the first layout's name with other columns and no layout number",
         [](const Folder& folder)
         { Exec(folder.db(), "DROP TABLE users; CREATE TABLE users(id INTEGER PRIMARY KEY, photo BLOB)"); },
         "is of no layout this service knows: its table \"users\" has other columns than the first layout's",
         "records.db"},
        {"a layout lacking one of its tables",
         [](const Folder& folder) { MakeLayout(folder.db(), 3, "DROP TABLE rating_totals"); },
         "is of no layout this service knows: it lacks the table \"rating_totals\" of its layout 3", "records.db"},
        {"a layout with a table of other columns",
         [](const Folder& folder) { MakeLayout(folder.db(), 4, "ALTER TABLE recent_games ADD COLUMN note TEXT"); },
         "is of no layout this service knows: its table \"recent_games\" has other columns than its layout 4's",
         "records.db"},
        {"a log whose magic number is damaged", [](const Folder& folder) { SpoilLog(folder, 1, 0x10); },
         "has a damaged header: its magic number", "records.db-wal"},
        {"a log of another format", [](const Folder& folder) { SpoilLog(folder, 7, 0x01); },
         "has a damaged header: its format", "records.db-wal"},
        {"a log whose header's checksum does not match", [](const Folder& folder) { SpoilLog(folder, 16, 0x01); },
         "has a damaged header: its checksum", "records.db-wal"},
        {"a log cut inside its header",
         [](const Folder& folder)
         {
             WithCommitsInItsLog(folder, 20);
             ASSERT_EQ(truncate((folder.db() + "-wal").c_str(), 20), 0);
         },
         "is cut short", "records.db-wal"},
    };
    // Another program's file at each layout number the service knows.
    for (int layout = 1; layout <= WebServiceRecords::Layouts(); layout++)
        cases.push_back({"another program's database at layout " + std::to_string(layout),
                         [layout](const Folder& folder)
                         {
                             unlink(folder.db().c_str());
                             std::ofstream(folder.db(), std::ios::trunc);
                             Exec(folder.db(), "CREATE TABLE photos(id INTEGER PRIMARY KEY, data BLOB); "
                                               "PRAGMA user_version = " +
                                                   std::to_string(layout));
                         },
                         "is of no layout this service knows: it holds a table \"photos\" that its layout " +
                             std::to_string(layout) + " has not",
                         "records.db"});
    for (const auto& c : cases)
    {
        Folder folder("webservice-records");
        ASSERT_TRUE(folder.copied);
        c.spoil(folder);
        const std::map<std::string, std::string> before = Files(folder.path);
        ToolServer server;
        server.CaptureErrors(true);
        EXPECT_FALSE(server.Start("cribbage-webservice", {"--data", folder.path, "--seconds", "300"})) << c.what;
        EXPECT_NE(server.FailedStatus(), 0) << c.what;
        EXPECT_EQ(server.Output().find("listening"), std::string::npos) << c.what << ": " << server.Output();
        EXPECT_NE(server.Output().find(folder.path + "/" + c.file + " " + c.message), std::string::npos)
            << c.what << ": " << server.Output();
        const std::map<std::string, std::string> after = Files(folder.path);
        EXPECT_EQ(after.size(), before.size()) << c.what << ": files were added or removed";
        for (const auto& file : before)
            EXPECT_TRUE(after.count(file.first) && after.at(file.first) == file.second)
                << c.what << ": " << file.first << " was changed";
    }
}

// What the checks must not refuse: commits still in an intact log are
// served, and a file moved to a later layout by the first release of the
// move to layout 2 (which kept nothing aside, so has no set_aside) starts.
TEST(WebServiceStartTest, CommitsInAnIntactLogAndALayoutMovedBeforeRowsWereKeptAsideAreTaken)
{
    {
        Folder folder("webservice-records");
        ASSERT_TRUE(folder.copied);
        WithCommitsInItsLog(folder, 20);
        ASSERT_GT(ReadFile(folder.db() + "-wal").size(), 32u);
        ToolServer server;
        ASSERT_TRUE(server.Start("cribbage-webservice", {"--data", folder.path, "--seconds", "300"})) << server.Error();
        EXPECT_EQ(service_records::Db(folder.path).Rows("SELECT COUNT(*) FROM entries WHERE kind = 'logged'"),
                  nlohmann::json::parse("[[20]]"));
        EXPECT_EQ(server.Stop(), 0);
    }
    Folder folder;
    MakeLayout(folder.db(), WebServiceRecords::Layouts(), "DROP TABLE set_aside");
    ToolServer server;
    ASSERT_TRUE(server.Start("cribbage-webservice", {"--data", folder.path, "--seconds", "300"})) << server.Error();
    EXPECT_EQ(server.Stop(), 0);
}

// The schema of a records file: every entry of sqlite_master but its pages,
// a paragraph each, in a fixed order.
std::string Schema(sqlite3* db)
{
    std::string schema;
    sqlite3_stmt* rows = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name", -1,
                                 &rows, nullptr),
              SQLITE_OK);
    while (sqlite3_step(rows) == SQLITE_ROW)
    {
        for (int column = 0; column < 4; column++)
        {
            const unsigned char* text = sqlite3_column_text(rows, column);
            schema += text ? (const char*)text : "(none)";
            schema += column < 3 ? "\n" : "\n\n";
        }
    }
    sqlite3_finalize(rows);
    return schema;
}

// A layout once released is never edited: the schema each migration leaves,
// from a new file through every layout in turn, is the copy stored for that
// layout in tests/fixtures/webservice-layouts (layout-N.txt). A layout with no
// copy fails, named; CRIBBAGE_WRITE_LAYOUTS=1 writes the missing copies and
// never touches one that is there (that folder's README.md says when).
TEST(WebServiceMigrationTest, EachLayoutLeavesTheSchemaStoredForIt)
{
    const char* fixtures = getenv("CRIBBAGE_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    const std::string stored = std::string(fixtures) + "/webservice-layouts/layout-";
    const char* asked = getenv("CRIBBAGE_WRITE_LAYOUTS");
    const bool write_missing = asked && std::string(asked) == "1";
    Folder folder;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(folder.db().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    for (int layout = 1; layout <= WebServiceRecords::Layouts(); layout++)
    {
        ASSERT_TRUE(WebServiceRecords::TakeLayout(db, layout)) << "layout " << layout;
        const std::string schema = Schema(db);
        const std::string path = stored + std::to_string(layout) + ".txt";
        if (access(path.c_str(), F_OK) != 0 && write_missing)
        {
            // O_EXCL: a copy written meanwhile is never replaced.
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            ASSERT_GE(fd, 0) << path << ": " << strerror(errno);
            EXPECT_EQ(write(fd, schema.data(), schema.size()), (ssize_t)schema.size()) << path;
            close(fd);
            printf("wrote the stored schema of layout %d: %s\n", layout, path.c_str());
        }
        if (access(path.c_str(), F_OK) != 0)
        {
            ADD_FAILURE() << "layout " << layout << " has no stored schema (" << path
                          << "); once its migration is final, run this test with CRIBBAGE_WRITE_LAYOUTS=1 to "
                             "write the missing copies";
            continue;
        }
        EXPECT_EQ(schema, ReadFile(path)) << "layout " << layout << " leaves another schema than its stored copy "
                                          << path << ": a released layout is never edited, a change is a new layout";
    }
    sqlite3_close(db);
    // A copy past the last layout is one whose layout was renumbered or lost.
    const std::string next = stored + std::to_string(WebServiceRecords::Layouts() + 1) + ".txt";
    EXPECT_NE(access(next.c_str(), F_OK), 0) << next << " is the stored schema of a layout this service has not";
}

// A file of the first layout as doctored by hand or by an older service's
// faults: an account whose record is not JSON (with a confirmation), an
// account whose name and one whose e-mail address differ from older ones'
// only in case, one holding an older account's social identifier, a game
// that is not JSON and a second rating of one player. Every row comes
// through: moved, or kept aside and counted at start; the older account
// keeps its name, address and identifier.
// E-mail changes from before their bounds: each account keeps its latest
// pending change, good for a day from the move, and counts it, as does the
// address it mails; the mail files
// of the others, named by no link, go with the clean-up.
TEST(WebServiceMigrationTest, EmailChangesFromBeforeKeepEachAccountsLatestForADay)
{
    Folder folder;
    const std::string token[] = {std::string(32, 'a'), std::string(32, 'b'), std::string(32, 'c'),
                                 std::string(32, 'd')};
    MakeLayout(folder.db(), 6,
               "INSERT INTO accounts(id, name, name_key, email, email_key, country, avatar, status, renamed, salt, "
               "hash, iterations, social_id, social_key) VALUES(1, 'Ann', 'ann', 'ann@example.org', "
               "'ann@example.org', 'GB', '', 1, 0, '', '', 20000, 'G_1', 'g_1'), (2, 'Ben', 'ben', "
               "'ben@example.org', 'ben@example.org', 'GB', '', 1, 0, '', '', 20000, 'G_2', 'g_2');"
               "INSERT INTO confirmations(token, account, kind, email, sent, mail) VALUES"
               "('" +
                   token[0] + "', 1, 'email', 'a1@example.org', 1000, '1000-" + token[0] +
                   ".txt'),"
                   "('" +
                   token[1] + "', 1, 'email', 'a2@example.org', 1000, '1000-" + token[1] +
                   ".txt'),"
                   "('" +
                   token[2] + "', 1, 'email', 'a3@example.org', 1000, '1000-" + token[2] +
                   ".txt'),"
                   "('" +
                   token[3] + "', 2, 'email', 'b1@example.org', 1000, '1000-" + token[3] + ".txt');");
    ASSERT_EQ(mkdir((folder.path + "/mail").c_str(), 0700), 0);
    for (const std::string& each : token)
        ASSERT_TRUE(std::ofstream(folder.path + "/mail/1000-" + each + ".txt") << "To: someone@example.org\n");
    ToolServer server;
    ASSERT_TRUE(server.Start("cribbage-webservice", {"--data", folder.path, "--seconds", "300"})) << server.Error();
    ASSERT_TRUE(server.WaitForOutput("clean-up removed")) << server.Output();
    service_records::Db db(folder.path);
    const long long now = (long long)time(nullptr);
    EXPECT_EQ(db.Rows("SELECT token, email FROM confirmations ORDER BY token"),
              nlohmann::json::parse("[[\"" + token[2] + "\", \"a3@example.org\"], [\"" + token[3] +
                                    "\", \"b1@example.org\"]]"));
    for (const nlohmann::json& row : db.Rows("SELECT until FROM confirmations"))
    {
        EXPECT_GE(row[0].get<long long>(), now + 86400 - 600);
        EXPECT_LE(row[0].get<long long>(), now + 86400);
    }
    EXPECT_EQ(db.Rows("SELECT account, day_sends FROM email_changes ORDER BY account"),
              nlohmann::json::parse("[[1, 1], [2, 1]]"));
    // Each address a pending change mails counts it too.
    EXPECT_EQ(db.Rows("SELECT mailbox, COUNT(*) FROM mailbox_mails GROUP BY mailbox ORDER BY mailbox"),
              nlohmann::json::parse("[[\"a3@example.org\", 1], [\"b1@example.org\", 1]]"));
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(access((folder.path + "/mail/1000-" + token[i] + ".txt").c_str(), F_OK) == 0, i >= 2) << i;
    EXPECT_EQ(server.Stop(), 0);
}

// The counts of mails to addresses from before they were counted by mailbox
// come through joined by mailbox, every mail of the day still counted: the
// change mails to two ways of writing one mailbox and the pending
// activations of two accounts under it make one count of them all (of no
// network: they spend no network's share); another mailbox keeps its own.
TEST(WebServiceMigrationTest, MailCountsFromBeforeAreJoinedByMailbox)
{
    Folder folder;
    MakeLayout(folder.db(), 8,
               "INSERT INTO accounts(id, name, name_key, email, email_key, country, avatar, status, renamed, salt, "
               "hash, iterations, social_id, social_key) VALUES(1, 'Ann', 'ann', 'Victim+2@Example.org', "
               "'victim+2@example.org', 'GB', '', 0, 0, '', '', 20000, 'G_1', 'g_1'), (2, 'Ben', 'ben', "
               "'victim@example.org.', 'victim@example.org.', 'GB', '', 0, 0, '', '', 20000, 'G_2', 'g_2');"
               "INSERT INTO activations(account, registered, sent, day_start, day_sends, in_use) VALUES"
               "(1, strftime('%s', 'now'), strftime('%s', 'now'), strftime('%s', 'now'), 2, 0),"
               "(2, strftime('%s', 'now') - 60, strftime('%s', 'now') - 60, strftime('%s', 'now') - 60, 1, 0);"
               "INSERT INTO email_change_addresses(address, sent, day_start, day_sends) VALUES"
               "('victim+1@example.org', strftime('%s', 'now'), strftime('%s', 'now'), 2),"
               "('victim@example.org.', strftime('%s', 'now') - 60, strftime('%s', 'now') - 60, 3),"
               "('other@example.org', strftime('%s', 'now'), strftime('%s', 'now'), 1);");
    ToolServer server;
    ASSERT_TRUE(server.Start("cribbage-webservice", {"--data", folder.path, "--seconds", "300"})) << server.Error();
    ASSERT_TRUE(server.WaitForOutput("clean-up removed")) << server.Output();
    service_records::Db db(folder.path);
    EXPECT_EQ(db.Rows("SELECT mailbox, network, COUNT(*) FROM mailbox_mails GROUP BY 1, 2 ORDER BY 1"),
              nlohmann::json::parse(R"([["other@example.org", "", 1], ["victim@example.org", "", 8]])"));
    // The accounts' own addresses stay as they were written.
    EXPECT_EQ(db.Rows("SELECT email FROM accounts ORDER BY id"),
              nlohmann::json::parse(R"([["Victim+2@Example.org"], ["victim@example.org."]])"));
    EXPECT_EQ(server.Stop(), 0);
}

TEST(WebServiceMigrationTest, RowsTheMoveCannotCarryAreKeptAsideAndCounted)
{
    Folder folder("webservice-records");
    ASSERT_TRUE(folder.copied);
    ASSERT_TRUE(Exec(folder.db(),
                     "INSERT INTO users(key, email, record) VALUES('hal', 'hal@example.org', '{not json'), "
                     "('Ann', 'annie@example.org', '{\"un\": \"ANN\", \"em\": \"annie@example.org\"}'), "
                     "('ivy', 'BEN@Example.org', '{\"un\": \"Ivy\", \"em\": \"BEN@Example.org\"}'), "
                     "('jo', 'jo@example.org', '{\"un\": \"Jo\", \"em\": \"jo@example.org\", \"social_id\": "
                     "\"g_1111\"}');"
                     "INSERT INTO confirmations(token, user, record) VALUES('00ff', 'hal', '{\"kind\": \"activate\"}');"
                     "INSERT INTO games(record) VALUES('[1, 2');"
                     "INSERT INTO ratings(program, room, game_type, user_name, level, played, won, lost) "
                     "SELECT program, room, game_type, user_name, 1000, 1, 0, 1 FROM ratings WHERE id = 1;"));
    service_records::Db old(folder.path);
    const nlohmann::json before = old.Rows("SELECT (SELECT COUNT(*) FROM users), (SELECT COUNT(*) FROM "
                                           "confirmations), (SELECT COUNT(*) FROM games), (SELECT COUNT(*) FROM "
                                           "ratings)")[0];
    ToolServer server;
    server.CaptureErrors(true);
    ASSERT_TRUE(server.Start("cribbage-webservice", {"--data", folder.path, "--seconds", "300"})) << server.Error();
    const struct
    {
        const char* source;
        const char* reason;
        long long count;
    } aside[] = {
        {"users", "an account whose record is not a JSON object", 1},
        {"users", "an account whose name an older account has, in other case", 1},
        {"accounts", "an account whose e-mail address an older account has: moved, found by its name only", 1},
        {"accounts",
         "an account whose social identifier an older account has: moved, signs in with its password "
         "only",
         1},
        {"confirmations", "a confirmation of an account not moved", 1},
        {"ratings", "a second rating of one player in one table", 1},
        {"games", "a game whose record is not a JSON object", 1},
    };
    service_records::Db db(folder.path);
    for (const auto& row : aside)
    {
        EXPECT_EQ(db.Rows(("SELECT COUNT(*) FROM set_aside WHERE source = '" + std::string(row.source) +
                           "' AND reason = '" + row.reason + "'")
                              .c_str()),
                  nlohmann::json::array({nlohmann::json::array({row.count})}))
            << row.reason;
        EXPECT_NE(server.Output().find(std::string(": kept aside in its table set_aside: ") +
                                       std::to_string(row.count) + " x " + row.reason),
                  std::string::npos)
            << row.reason << ": " << server.Output();
    }
    // Nothing lost: each row before is moved or kept aside.
    const nlohmann::json after =
        db.Rows("SELECT (SELECT COUNT(*) FROM accounts) + (SELECT COUNT(*) FROM set_aside WHERE source = 'users'), "
                "(SELECT COUNT(*) FROM confirmations) + (SELECT COUNT(*) FROM set_aside WHERE source = "
                "'confirmations'), (SELECT COUNT(*) FROM games) + (SELECT COUNT(*) FROM set_aside WHERE source = "
                "'games'), (SELECT COUNT(*) FROM ratings) + (SELECT COUNT(*) FROM set_aside WHERE source = "
                "'ratings')")[0];
    EXPECT_EQ(after, before);
    EXPECT_NE(db.Rows("SELECT row FROM set_aside WHERE reason LIKE '%not a JSON object' AND source = 'users'")
                  .dump()
                  .find("{not json"),
              std::string::npos);
    // The older account keeps its name, its address and its identifier.
    const struct
    {
        const char* key;
        const char* name;
    } keys[] = {
        {"SELECT name FROM accounts WHERE name_key = 'ann'", "Ann"},
        {"SELECT name FROM accounts WHERE email_key = 'ben@example.org'", "Ben"},
        {"SELECT name FROM accounts WHERE social_key = 'g_1111'", "Gus"},
        {"SELECT name FROM accounts WHERE name_key = 'ivy'", "Ivy"},
        {"SELECT name FROM accounts WHERE name_key = 'jo'", "Jo"},
    };
    for (const auto& key : keys)
        EXPECT_EQ(db.Rows(key.key), nlohmann::json::array({nlohmann::json::array({key.name})})) << key.key;
    httplib::Client client("127.0.0.1", server.Port());
    client.set_read_timeout(30);
    auto signed_in = client.Get(("/cgi-bin/network/AccountsLogin.cgi?ac=5&un=" + Coded("Gus") + "&ph=G_1111").c_str());
    ASSERT_TRUE(signed_in);
    EXPECT_EQ(signed_in->body.substr(0, 3), "Y {");
    EXPECT_EQ(server.Stop(), 0);
}

// A stop signal while the records move: the move is rolled back, the
// service ends without listening, and the next start moves them whole.
TEST(WebServiceMigrationTest, AStopDuringAMigrationRollsItBackAndTheNextStartCompletesIt)
{
    Folder folder("webservice-records");
    ASSERT_TRUE(folder.copied);
    ASSERT_TRUE(Exec(folder.db(), MoreAccounts(20000)));
    {
        Starting start(folder.path);
        ASSERT_TRUE(start.WaitFor("moving the records to layout 2")) << start.Output();
        start.Signal(SIGTERM);
        EXPECT_NE(start.Ended(), 0) << start.Output();
        EXPECT_EQ(start.Output().find("listening"), std::string::npos) << start.Output();
        EXPECT_NE(start.Output().find("stopped while moving the records to layout 2; nothing of it was kept"),
                  std::string::npos)
            << start.Output();
    }
    {
        service_records::Db db(folder.path);
        EXPECT_EQ(db.Rows("PRAGMA user_version"), nlohmann::json::parse("[[1]]"));
        EXPECT_EQ(db.Rows("SELECT COUNT(*) FROM users"), nlohmann::json::parse("[[20007]]"));
    }
    ToolServer server;
    ASSERT_TRUE(server.Start("cribbage-webservice", {"--data", folder.path, "--seconds", "300"})) << server.Error();
    service_records::Db db(folder.path);
    EXPECT_EQ(db.Rows("SELECT COUNT(*) FROM accounts"), nlohmann::json::parse("[[20007]]"));
    EXPECT_EQ(db.Rows("SELECT COUNT(*) FROM set_aside"), nlohmann::json::parse("[[0]]"));
    EXPECT_EQ(server.Stop(), 0);
}

// The import keeps the names of the files it took, in the same transaction
// as their records: a file found again after it was taken (the service
// stopped before moving it aside) is only moved aside, never taken twice.
TEST(WebServiceImportTest, AFileTakenBeforeIsOnlyMovedAside)
{
    Folder folder("webservice-records");
    ASSERT_TRUE(folder.copied);
    const char* fixtures = getenv("CRIBBAGE_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    const std::string ratings = std::string(fixtures) + "/webservice-json/ratings.json";
    ASSERT_EQ(system(("cp '" + ratings + "' '" + folder.path + "/'").c_str()), 0);
    nlohmann::json rows;
    {
        service_records::Db old(folder.path);
        ASSERT_EQ(old.Rows("SELECT 1 FROM imported WHERE name = 'ratings.json'"), nlohmann::json::parse("[[1]]"));
        rows = old.Rows("SELECT program, room, game_type, user_name, level FROM ratings ORDER BY id");
    }
    ToolServer server;
    ASSERT_TRUE(server.Start("cribbage-webservice", {"--data", folder.path, "--seconds", "300"})) << server.Error();
    service_records::Db db(folder.path);
    EXPECT_EQ(db.Rows("SELECT program, room, game_type, user_name, level FROM ratings ORDER BY id"), rows);
    EXPECT_EQ(db.Rows("SELECT COUNT(*) FROM set_aside"), nlohmann::json::parse("[[0]]"));
    EXPECT_NE(access((folder.path + "/ratings.json").c_str(), F_OK), 0);
    EXPECT_EQ(ReadFile(folder.path + "/ratings.json.imported"), ReadFile(ratings));
    EXPECT_EQ(server.Stop(), 0);
}
} // namespace

namespace
{
// A form that checked a credential before its transaction reads the account
// again inside it: a password or a social identifier changed meanwhile, or
// the account gone, is no longer the secret it checked.
TEST(WebServiceRecordsGuardTest, AnAccountsSecretIsTheOneCheckedOnlyWhileNothingOfItChanged)
{
    Folder folder;
    ASSERT_TRUE(WebServiceRecords::Open(folder.path));
    WebServiceRecords* records = WebServiceRecords::Here(folder.path);
    ASSERT_NE(records, nullptr);
    WebServiceAccount password, social;
    password.name = "Ann";
    password.salt = "0a0b";
    password.hash = "c0ffee";
    password.iterations = 10;
    social.name = "Ben";
    social.social_id = "g:123";
    {
        WebServiceRecords::Transaction transaction(*records);
        ASSERT_TRUE(transaction.IsOpen());
        ASSERT_TRUE(records->AddAccount(&password));
        ASSERT_TRUE(records->AddAccount(&social));
        ASSERT_TRUE(transaction.Commit());
    }
    struct Case
    {
        const char* name;
        WebServiceAccount checked;
        bool same;
    };
    auto with = [](WebServiceAccount account, std::string WebServiceAccount::*field, const char* value)
    {
        account.*field = value;
        return account;
    };
    WebServiceAccount gone = password;
    gone.id = social.id + 1;
    const Case cases[] = {
        {"the password as checked", password, true},
        {"the social identifier as checked", social, true},
        {"another salt", with(password, &WebServiceAccount::salt, "0a0c"), false},
        {"another digest", with(password, &WebServiceAccount::hash, "c0ffef"), false},
        {"a password where there was none", with(social, &WebServiceAccount::hash, "c0ffee"), false},
        {"another social identifier", with(social, &WebServiceAccount::social_id, "g:124"), false},
        {"a social identifier where there was none", with(password, &WebServiceAccount::social_id, "g:123"), false},
        {"an account gone", gone, false},
    };
    for (const Case& c : cases)
    {
        bool same = !c.same;
        EXPECT_TRUE(records->SecretUnchanged(c.checked, &same)) << c.name;
        EXPECT_EQ(same, c.same) << c.name;
    }
}

// The records' guard: a write outside a form's transaction is refused (rolled
// back by the commit hook) and the refusal is logged; the same write in a
// form's transaction is kept.
TEST(WebServiceRecordsGuardTest, AWriteOutsideAFormsTransactionIsRefusedAndLogged)
{
    Folder folder;
    ASSERT_TRUE(WebServiceRecords::Open(folder.path));
    WebServiceRecords* records = WebServiceRecords::Here(folder.path);
    ASSERT_NE(records, nullptr);
    WebServiceAccount account, found;
    account.name = "Ann";
    account.email = "ann@example.org";
    testing::internal::CaptureStderr();
    const bool added = records->AddAccount(&account);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(added);
    EXPECT_NE(log.find("refused a write outside a form's transaction, last: INSERT INTO accounts"), std::string::npos)
        << log;
    EXPECT_FALSE(records->FindAccount("Ann", &found));
    {
        WebServiceRecords::Transaction transaction(*records);
        ASSERT_TRUE(transaction.IsOpen());
        EXPECT_TRUE(records->AddAccount(&account));
        EXPECT_TRUE(transaction.Commit());
    }
    EXPECT_TRUE(records->FindAccount("Ann", &found));
}
} // namespace
