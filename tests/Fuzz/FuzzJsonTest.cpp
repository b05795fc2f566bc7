#include "EngJson.h"
#include "EngMemory.h"
#include "FuzzCampaign.h"
#include "FuzzScratch.h"

// Any document the reader takes is written back and reads again as the same
// document: the 8-bit recoding, the repeated keys and the depth limit must
// agree between the two directions.
TEST(Fuzz, JsonDocuments)
{
    FuzzScratch scratch;
    std::vector<FuzzBytes> seeds = {
        FuzzText(R"({"Sets":[1,2,3],"Name":"Card","Rect":[0,0,64,96],"Alpha":0.5,"On":true,"Off":null})"),
        FuzzText(R"({"rc":0,"num_cols":2,"rows":[{"_0":"Ann","_1":"121"},{"_1":"9"}]})"),
        FuzzText("{\"n\":\"Jos\\u00e9 \\u20ac \\ud83d\\ude00\",\"raw\":\"\xe9\x80\",\"k\":1,\"k\":2}"),
        FuzzText(R"({"a":{"b":[[{"c":[-1,1e5,-2.5e-3,18446744073709551615]}]]}})"),
    };
    RunFuzzCampaign("json", seeds, 8000, 2048,
                    [](const FuzzBytes& input)
                    {
                        std::string text(input.begin(), input.end());
                        json::Object document;
                        if (!EngJsonReadObjectFromString(&document, text.c_str())) return false;
                        char* written = EngJsonWriteObjectToString(&document);
                        EXPECT_NE(written, nullptr) << text;
                        if (!written) return true;
                        json::Object back;
                        EXPECT_TRUE(EngJsonReadObjectFromString(&back, written)) << written;
                        EXPECT_EQ(back, document) << text << "\n" << written;
                        EngFree(written, 0, nullptr);
                        return true;
                    });
}
