#include <cstring>

#include "DataQuery.h"
#include "EngMemory.h"
#include "EngZlib.h"
#include "FuzzCampaign.h"
#include "FuzzScratch.h"

namespace
{
const char k_key[] = "FuzzKey-42";

// A table's cells are its counts' worth of texts or gaps, nothing else.
void CheckTable(const _DataQueryResult* result)
{
    if (result->num_rows == 0 || result->num_cols == 0)
    {
        EXPECT_EQ(result->table, nullptr);
        return;
    }
    ASSERT_NE(result->table, nullptr);
    EXPECT_LE(result->num_cols, (EngUInt32)DATA_QUERY_MAX_COLUMNS);
    for (EngInt32 i = 0; i < result->num_rows; i++)
        for (EngUInt32 j = 0; j < result->num_cols; j++)
            if (result->table[i][j]) (void)strlen(result->table[i][j]);
}
} // namespace

// The JSON inside a "Y " answer, packed as a server packs it; now and then the
// mutant goes through as the raw answer instead, for the answer's own grammar.
TEST(Fuzz, QueryAnswers)
{
    FuzzScratch scratch;
    std::vector<FuzzBytes> seeds = {
        FuzzText(R"({"rc":7,"num_cols":2,"rows":[{"_0":"Ann","_1":"121"},{"_0":"Bob"},{"_1":"60","_0":"Cy"}]})"),
        FuzzText(R"({"rc":0,"num_cols":3,"rows":[{},{},{"_2":"z"}]})"),
        FuzzText(R"({"rc":1})"),
        FuzzText("X Not signed in"),
    };
    size_t count = 0;
    RunFuzzCampaign("query answers", seeds, 3000, 2048,
                    [&count](const FuzzBytes& input)
                    {
                        std::string text(input.begin(), input.end());
                        std::string answer;
                        if (count++ % 8 == 0)
                            answer = text;
                        else
                        {
                            char* packed = EngZlibEncryptCompressAndEncodeToBase64Data(
                                k_key, text.c_str(), (EngUInt32)text.size() + 1, 0, 2, "Y ");
                            if (!packed) return false;
                            answer = packed;
                            EngFree(packed, 0, nullptr);
                        }
                        _DataQueryResult* result = DataReadQueryAnswer(answer.c_str(), k_key);
                        if (!result) return false;
                        CheckTable(result);
                        DataFreeQueryResult(result);
                        return true;
                    });
}
