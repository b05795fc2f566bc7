/*
 * Gives each mutated text to the Facebook reader, the GPlus reader and the Unicode copy in turn,
 * whichever of them its seed was written for. Both account objects are built anew for every
 * mutant, so details from one reply cannot hide a failure in the next.
 */
#include <cstring>

#include "Facebook.h"
#include "FuzzCampaign.h"
#include "FuzzScratch.h"
#include "GPlus.h"

// The social sites' replies and escaped texts: whatever arrives, the details
// read stay terminated within their fields.
TEST(Fuzz, SocialSiteReplies)
{
    FuzzScratch scratch;
    std::vector<FuzzBytes> seeds = {
        FuzzText(R"({"friends":{"data":[{"id":"5"}]},"id":"1000234","name":"Jos\u00e9 \"J\"","email":"j@e.org"})"),
        FuzzText(R"({"error":{"type":"OAuthException","message":"expired"}})"),
        FuzzText(R"({"id":"118822","displayName":"Bo","emails":[{"value":"x"},{"value":"b@e.org"}],)"
                 R"("name":{"familyName":"Q","givenName":"B"},"image":{"url":"https://h/p.jpg?sz=50"}})"),
        FuzzText("Ren\\u00e9e \\ud83d\\ude00 \\u20ac\\u0007\\u00"),
    };
    RunFuzzCampaign("social", seeds, 6000, 1024,
                    [](const FuzzBytes& input)
                    {
                        // The readers get a pointer without a length, so a zero byte inside a
                        // mutant ends the text for them.
                        const std::string text(input.begin(), input.end());
                        Facebook facebook("Accounts", nullptr, 0);
                        const int result = facebook.ProcessUpdatingHtml(text.c_str());
                        // The name and email are measured only once there is a user id.
                        if (facebook.GetUserId())
                        {
                            EXPECT_LT(strlen(facebook.GetUserId()), (size_t)FACEBOOK_USER_ID_SIZE);
                            EXPECT_LT(strlen(facebook.GetUserNameA(0)), (size_t)FACEBOOK_USER_NAME_SIZE);
                            EXPECT_LT(strlen(facebook.GetUserEmail(0)), (size_t)FACEBOOK_EMAIL_SIZE);
                        }
                        GPlus gplus("Accounts", nullptr, 0);
                        const bool read = gplus.ReadDetails(text.c_str());
                        if (const char* picture = gplus.GetUserImageUrl(0))
                        {
                            EXPECT_LT(strlen(picture), (size_t)GPLUS_IMAGE_URL_SIZE);
                            // The picture address must come out without its query, such as the
                            // "?sz=50" in the third seed.
                            EXPECT_EQ(strchr(picture, '?'), nullptr);
                        }
                        // Much shorter than the fourth seed, which is 40 characters with its
                        // escapes and ends in one cut off after two digits.
                        char copied[16];
                        Facebook::CopyUnicodeString(copied, text.c_str(), sizeof(copied));
                        EXPECT_LT(strlen(copied), sizeof(copied));
                        return result == FB_TICK_DETAILS || read;
                    });
}
