// The web service's envelope codec set against the game's, the service's
// account details form with its data folder, and the limits the service puts
// on what a request may carry.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "Account.h"
#include "EngMemory.h"
#include "EngZlib.h"
#include "ScopedEnv.h"
#include "ToolServer.h"
#include "WebServiceCodec.h"
#include "ServiceRecords.h"

namespace
{
const char* const k_details_key = "KTX_WORLF_58";
const char* const k_details_form = "/cgi-bin/network/UpdateDetailsIG.cgi";

std::string Bytes(size_t n)
{
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; i++)
        bytes[i] = (char)((i * 131 + 7) ^ (i >> 3));
    return bytes;
}

std::string EngineSeal(const std::string& plain)
{
    char* text = EngZlibEncryptCompressAndEncodeToBase64Data(k_details_key, plain.data(), (EngUInt32)plain.size(), 0, 0,
                                                             nullptr);
    std::string out = text ? text : "";
    if (text) EngFree(text, 0, "test");
    return out;
}

bool EngineOpen(const std::string& envelope, std::string* plain)
{
    EngUInt32 size = 0;
    void* bytes = EngZlibDecodeDataFromBase64UncompressItAndDecrpytIt(k_details_key, envelope.c_str(), &size);
    if (!bytes) return false;
    plain->assign((const char*)bytes, size);
    EngFree(bytes, 0, "test");
    return true;
}

TEST(WebServiceCodec, TheServiceAndTheGameReadEachOthersEnvelopes)
{
    for (size_t n : {1u, 7u, 8u, 9u, 5000u})
    {
        const std::string plain = Bytes(n);
        std::string opened;
        ASSERT_TRUE(webcodec::Open(k_details_key, EngineSeal(plain), &opened)) << n;
        EXPECT_EQ(opened, plain) << n;
        std::string sealed;
        ASSERT_TRUE(webcodec::Seal(k_details_key, plain, &sealed));
        ASSERT_TRUE(EngineOpen(sealed, &opened)) << n;
        EXPECT_EQ(opened, plain) << n;

        // The packed form, without Base64.
        EngUInt32 size = 0;
        void* packed = EngZlibEncryptAndCompressData(k_details_key, plain.data(), (EngUInt32)n, &size, 0);
        ASSERT_NE(packed, nullptr);
        ASSERT_TRUE(webcodec::Unpack(k_details_key, std::string((const char*)packed, size), &opened)) << n;
        EXPECT_EQ(opened, plain) << n;
        EngFree(packed, 0, "test");
        std::string own;
        ASSERT_TRUE(webcodec::Pack(k_details_key, plain, &own));
        void* unpacked = EngZlibUncompressDataAndDecrpytIt(k_details_key, own.data(), (EngUInt32)own.size(), &size);
        ASSERT_NE(unpacked, nullptr) << n;
        EXPECT_EQ(std::string((const char*)unpacked, size), plain) << n;
        EngFree(unpacked, 0, "test");
    }
}

TEST(WebServiceCodec, AStoredAnswerUnderTheDetailsKeyAndAnyDeflateLevel)
{
    // The details update of "Ben" in Germany as the game sends it: the text
    // and the zeros of its buffer.
    std::string plain = "_UN_:Ben_CC_:DE_#_";
    plain.resize(3 + 2 + 20, '\0');
    std::ifstream in(std::string(getenv("CRIBBAGE_FIXTURES")) + "/online/details_ben_de.txt");
    std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!stored.empty() && (stored.back() == '\n' || stored.back() == '\r'))
        stored.pop_back();
    ASSERT_FALSE(stored.empty());
    std::string opened;
    ASSERT_TRUE(webcodec::Open(k_details_key, stored, &opened));
    EXPECT_EQ(opened, plain);
    ASSERT_TRUE(EngineOpen(stored, &opened));
    EXPECT_EQ(opened, plain);
    std::string sealed;
    ASSERT_TRUE(webcodec::Seal(k_details_key, plain, &sealed));
    EXPECT_EQ(sealed, stored);

    // Other senders may deflate harder or faster.
    std::string enciphered = Bytes(300);
    const std::string original = enciphered;
    ASSERT_TRUE(webcodec::Blowfish(k_details_key, &enciphered, true));
    for (int level : {0, 1, 9})
    {
        uLongf size = compressBound((uLong)enciphered.size());
        std::string packed(size, '\0');
        ASSERT_EQ(
            compress2((Bytef*)&packed[0], &size, (const Bytef*)enciphered.data(), (uLong)enciphered.size(), level),
            Z_OK);
        packed.resize(size);
        ASSERT_TRUE(webcodec::Unpack(k_details_key, packed, &opened)) << level;
        EXPECT_EQ(opened, original) << level;
    }
    // The cap on unpacking.
    std::string packed;
    ASSERT_TRUE(webcodec::Pack(k_details_key, Bytes(1000), &packed));
    bool too_large = false;
    EXPECT_FALSE(webcodec::Unpack(k_details_key, packed, &opened, 999, &too_large));
    EXPECT_TRUE(too_large);
    EXPECT_TRUE(webcodec::Unpack(k_details_key, packed, &opened, 1000, &too_large));
    EXPECT_FALSE(too_large);
    // Damaged text or data, and a key the cipher cannot take.
    EXPECT_FALSE(webcodec::Open(k_details_key, stored.substr(1), &opened));
    EXPECT_FALSE(webcodec::Open(k_details_key, "@@@@", &opened));
    EXPECT_FALSE(webcodec::Unpack(k_details_key, "not deflated", &opened));
    EXPECT_FALSE(webcodec::Seal("short", plain, &sealed));
}

// One thread keeps its keys' schedules and its zlib streams from one envelope
// to the next: under twelve keys in turn (more than it keeps), between
// damaged and capped inflates, every envelope it seals is byte for byte what
// one fresh zlib stream at the default level makes of the game's cipher text
// (the service's envelopes as they always were), and the game's envelopes
// open.
TEST(WebServiceCodec, EnvelopesInTurnUnderManyKeysKeepTheirBytes)
{
    std::string damaged;
    ASSERT_TRUE(webcodec::Pack(k_details_key, Bytes(4000), &damaged));
    damaged.resize(damaged.size() / 2);
    for (int round = 0; round < 3; round++)
        for (int k = 0; k < 12; k++)
        {
            const std::string key = "KEY_" + std::to_string(1000 + k * 7) + "_XY";
            const std::string plain = Bytes(100 + (size_t)(k * 37 + round));
            // The game's cipher text, out of its packed form.
            EngUInt32 size = 0;
            void* packed = EngZlibEncryptAndCompressData(key.c_str(), plain.data(), (EngUInt32)plain.size(), &size, 0);
            ASSERT_NE(packed, nullptr);
            std::string cipher(plain.size(), '\0');
            uLongf cipher_size = (uLongf)cipher.size();
            ASSERT_EQ(uncompress((Bytef*)&cipher[0], &cipher_size, (const Bytef*)packed, size), Z_OK);
            EngFree(packed, 0, "test");
            uLongf deflated_size = compressBound((uLong)cipher.size());
            std::string deflated(deflated_size, '\0');
            ASSERT_EQ(compress2((Bytef*)&deflated[0], &deflated_size, (const Bytef*)cipher.data(), (uLong)cipher.size(),
                                Z_DEFAULT_COMPRESSION),
                      Z_OK);
            deflated.resize(deflated_size);

            std::string sealed, opened;
            ASSERT_TRUE(webcodec::Seal(key, plain, &sealed));
            EXPECT_EQ(sealed, webcodec::Base64UrlEncode(deflated)) << key << " round " << round;
            EXPECT_FALSE(webcodec::Unpack(k_details_key, damaged, &opened)) << k;
            bool too_large = false;
            EXPECT_FALSE(webcodec::Open(key, sealed, &opened, plain.size() - 1, &too_large));
            EXPECT_TRUE(too_large);
            char* text = EngZlibEncryptCompressAndEncodeToBase64Data(key.c_str(), plain.data(), (EngUInt32)plain.size(),
                                                                     0, 0, nullptr);
            ASSERT_NE(text, nullptr);
            const std::string game = text;
            EngFree(text, 0, "test");
            ASSERT_TRUE(webcodec::Open(key, game, &opened)) << key;
            EXPECT_EQ(opened, plain) << key;
        }
}

// The service with a data folder, its standard error stream kept in a file.
class WebServiceAccountTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/cribbage-webdata-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        log_path = folder + ".log";
        // The service inherits this process's standard error stream.
        fflush(stderr);
        saved_stderr = dup(2);
        const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(log, 0);
        dup2(log, 2);
        close(log);
        server = new ToolServer();
        const bool started = server->Start("cribbage-webservice", {"--data", folder, "--verbose", "--seconds", "120"});
        dup2(saved_stderr, 2);
        close(saved_stderr);
        ASSERT_TRUE(started) << server->Error();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
        EXPECT_EQ(system(("rm -rf '" + folder + "' '" + log_path + "'").c_str()), 0);
    }
    static int Get(const std::string& target, std::string* body = nullptr)
    {
        httplib::Client client("127.0.0.1", server->Port());
        client.set_connection_timeout(60);
        client.set_read_timeout(60);
        auto result = client.Get(target.c_str());
        if (body) *body = result ? result->body : "";
        return result ? result->status : -1;
    }
    static nlohmann::json Details()
    {
        const nlohmann::json details = ServiceDocument(folder + "/details.json");
        return details.is_object() ? details : nlohmann::json::object();
    }
    static std::string Log()
    {
        std::ifstream in(log_path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static std::string folder, log_path;
    static int saved_stderr;
    static ToolServer* server;
};
std::string WebServiceAccountTest::folder, WebServiceAccountTest::log_path;
int WebServiceAccountTest::saved_stderr = -1;
ToolServer* WebServiceAccountTest::server = nullptr;

TEST_F(WebServiceAccountTest, TheDetailsFormKeepsTheGamesUpdateInTheDataFolder)
{
    // Ben's account, and the update carrying its credential as the game sends it.
    char* hash = Account_GetPasswordHashFromPassword("p4ssword");
    const std::string credential = hash;
    EngFree(hash, 0, "test");
    std::string body;
    ASSERT_EQ(Get("/cgi-bin/network/AccountsLogin.cgi?ac=1&un=" + webcodec::Base64UrlEncode("Ben") +
                      "&ph=" + credential + "&em=" + webcodec::Base64UrlEncode("ben@example.org") + "&cc=GB",
                  &body),
              200);
    ASSERT_EQ(body, "Y");
    std::string text = "_UN_:Ben_CC_:DE_#_";
    text.resize(text.size() + 20, '\0');
    const std::string envelope = EngineSeal(text);
    ASSERT_EQ(Get(std::string(k_details_form) + "?b=" + envelope + "&ph=" + credential, &body), 200);
    EXPECT_EQ(body, "Y ");
    // A social sign-in never joins an account it did not make: the password
    // account of that e-mail address refuses it, and nothing is kept of it.
    std::string social = "_EM_:ben@example.org_FB_:G_123_#_";
    social.resize(social.size() + 20, '\0');
    ASSERT_EQ(Get(std::string(k_details_form) + "?b=" + EngineSeal(social) + "&ph=G_123", &body), 200);
    EXPECT_EQ(body, "X PWBD");
    const nlohmann::json details = Details();
    ASSERT_TRUE(details.is_object());
    EXPECT_EQ(details["user:Ben"]["country"], "DE");
    EXPECT_FALSE(details.contains("email:ben@example.org"));

    // Nothing readable: refused, nothing stored.
    EXPECT_EQ(Get(std::string(k_details_form) + "?b=" + EngineSeal("hello there"), &body), 400);
    EXPECT_EQ(Get(std::string(k_details_form) + "?b=" + envelope.substr(4)), 400);
    EXPECT_EQ(Details(), details);
    // The data folder holds no temporary file.
    EXPECT_EQ(system(("test -z \"$(ls -A '" + folder + "' | grep '\\.json\\.')\"").c_str()), 0);

    const std::string log = Log();
    EXPECT_NE(log.find(k_details_form), std::string::npos);
    EXPECT_EQ(log.find(envelope.substr(0, 16)), std::string::npos);
    EXPECT_EQ(log.find("b="), std::string::npos);
    EXPECT_EQ(log.find(credential), std::string::npos);
}

TEST_F(WebServiceAccountTest, OversizedQueriesBodiesAndInflatedDataAreRefused)
{
    const nlohmann::json before = Details();
    // A query of 3 KB.
    EXPECT_EQ(Get(std::string(k_details_form) + "?b=" + std::string(3000, 'A')), 414);
    // Half a megabyte of zeros packs into a query that fits, but the form's text
    // never unpacks that large.
    const std::string bomb = EngineSeal(std::string(1 << 19, '\0'));
    ASSERT_LT(bomb.size(), 2000u);
    EXPECT_EQ(Get(std::string(k_details_form) + "?b=" + bomb), 413);
    EXPECT_EQ(Details(), before);
    // A body over 6 MB, and forms the service does not have.
    httplib::Client client("127.0.0.1", server->Port());
    client.set_read_timeout(60);
    auto posted = client.Post(k_details_form, std::string(7 * 1024 * 1024, 'x'), "text/plain");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 413);
    EXPECT_EQ(Get("/cgi-bin/network/NoSuchForm.cgi"), 404);
    EXPECT_EQ(Get("/"), 404);
    EXPECT_EQ(Log().find(std::string(64, 'A')), std::string::npos);
}
} // namespace
