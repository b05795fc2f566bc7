#include "FuzzCampaign.h"
#include "WebServiceGameReport.h"

// The web service reads the usual game report with a small scan and any
// other with the JSON parser. Every report the scan reads, the parser reads
// too and to the same fields: the same kinds, texts and numbers, the same
// players and the same kept text. Reports the scan leaves go to the parser
// whole, so the two agree on every report. The seeds are the game's report
// and the same with a number of 18, 19, 20 and 30 digits in each of its
// number fields, either sign, decimals, and numbers JSON does not write.
TEST(Fuzz, GameReportsScannedAsParsed)
{
    const std::string head = R"({"vr":1.1,"pr":"Cribbage","rn":"Cafe 1","gt":2,"ru":"00",)";
    const std::string tail = R"(,"sn":"Ann","gs":"2026-12-18 07:00:00","ph":"0f1e2d"})";
    auto report = [&](const std::string& vr, const std::string& gt, const std::string& s1, const std::string& c1,
                      const std::string& s2, const std::string& c2)
    {
        return R"({"vr":)" + vr + R"(,"pr":"Cribbage","rn":"Cafe 1","gt":)" + gt + R"(,"ru":"00","u1":"Ann","s1":)" +
               s1 + R"(,"c1":)" + c1 + R"(,"u2":"Ben","s2":)" + s2 + R"(,"c2":)" + c2 + tail;
    };
    std::vector<FuzzBytes> seeds = {
        FuzzText(report("1.1", "2", "121", "1", "95", "1")),
        FuzzText(head + R"("u1" : "Ann", "s1" : -0, "c1" : 0, "u2" : "Ben", "s2" : 1.5e1, "c2" : "1"})"),
        FuzzText(head + R"("u1":"Jos\u00e9","s1":121,"c1":1,"u2":"Ben","s2":95,"c2":1,"xx":[1,{"a":null}]})"),
        FuzzText(R"({"vr":-0.5,"gt":2,"u1":"Ann","s1":121.0,"u2":"Ben","s2":95,"c1":true})"),
    };
    const std::string digits[] = {std::string(18, '9'),   "9223372036854775807", std::string(19, '9'),
                                  "18446744073709551616", std::string(20, '9'),  "1" + std::string(29, '0')};
    for (const std::string& number : digits)
        for (const char* sign : {"", "-"})
            for (int field = 0; field < 6; field++)
            {
                std::string values[6] = {"1.1", "2", "121", "1", "95", "1"};
                values[field] = sign + number;
                seeds.push_back(FuzzText(report(values[0], values[1], values[2], values[3], values[4], values[5])));
            }
    seeds.push_back(FuzzText(report("1" + std::string(17, '0') + ".5", "2", "121", "1", "95", "1")));
    seeds.push_back(FuzzText(report("1.1", "2", "121", "1", "95", std::string(19, '1') + ".25")));
    // Numbers JSON does not write, which neither reads.
    for (const char* number : {"+121", "0121", "-0121", "121.", ".5", "1.5e1", "1E2", "-", "--1", "0x10", "1_000"})
        seeds.push_back(FuzzText(report("1.1", "2", number, "1", "95", "1")));
    RunFuzzCampaign("game reports", seeds, 20000, 1024,
                    [](const FuzzBytes& input)
                    {
                        const std::string text(input.begin(), input.end());
                        WebServiceSentGame scanned, parsed;
                        if (!WebServiceScanReport(text, &scanned)) return false;
                        EXPECT_TRUE(WebServiceParseReport(text, &parsed))
                            << "the scan read what the parser refuses: " << text;
                        for (int i = 0; i < sent_fields; i++)
                        {
                            const WebServiceSentValue &scan = scanned.fields[i], &parse = parsed.fields[i];
                            EXPECT_EQ(scan.kind, parse.kind) << i << " in " << text;
                            EXPECT_EQ(scan.value, parse.value) << i << " in " << text;
                            EXPECT_EQ(scan.has_number, parse.has_number) << i << " in " << text;
                            EXPECT_EQ(scan.number, parse.number) << i << " in " << text;
                        }
                        EXPECT_EQ(scanned.players, parsed.players) << text;
                        EXPECT_EQ(scanned.longest_player, parsed.longest_player) << text;
                        EXPECT_EQ(WebServiceKeptReport(scanned), WebServiceKeptReport(parsed)) << text;
                        return true;
                    });
}
