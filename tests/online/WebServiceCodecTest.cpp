// The web service's text coding of the game's envelopes: every byte comes
// back as it was sent, and a text holding any byte outside the alphabet, or
// a pad anywhere but in the last two places, is refused.
#include <gtest/gtest.h>

#include <string>

#include "WebServiceCodec.h"

TEST(WebServiceCodecTest, EveryByteComesBackAndEveryStrangerIsRefused)
{
    std::string all;
    for (int i = 0; i < 256; i++)
        all += (char)i;
    // Each length modulo three: no pad, two pads, one pad.
    for (size_t length : {all.size(), all.size() - 1, all.size() - 2})
    {
        const std::string bytes = all.substr(0, length);
        std::string back = "left over";
        ASSERT_TRUE(webcodec::Base64UrlDecode(webcodec::Base64UrlEncode(bytes), &back)) << length;
        EXPECT_EQ(back, bytes) << length;
    }

    const std::string sound = webcodec::Base64UrlEncode("cribbage!");
    ASSERT_EQ(sound.size() % 4, 0u);
    for (char stranger : {'\0', '+', '/', '=', ' ', '\xc3', '\x80', '\xff', '_'})
        for (size_t at = 0; at < sound.size(); at++)
        {
            std::string text = sound;
            text[at] = stranger;
            // A pad in either of the last two places is a pad.
            if (stranger == '_' && at + 2 >= text.size()) continue;
            std::string bytes;
            EXPECT_FALSE(webcodec::Base64UrlDecode(text, &bytes)) << (int)stranger << " at " << at;
        }
    std::string bytes;
    EXPECT_FALSE(webcodec::Base64UrlDecode(sound.substr(1), &bytes)) << "a length that is no multiple of four";
}
