// The web service's check of an uploaded deck packet, as it inflates: the
// inflating stops at the packet's first bad byte, whatever follows it. What
// the check answers does not show this (a packet inflated whole and then
// checked is refused alike); the bytes inflated do.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "WebServiceCodec.h"
#include "WebServiceDeckPacket.h"

namespace
{
// A header naming the deck and eleven empty parts.
std::string DeckPacket(const std::string& deck)
{
    std::string packet(576 + 11 * 4, '\0');
    packet.replace(0, 3, "Ann");
    packet.replace(272, deck.size(), deck);
    return packet;
}

std::string WithPart(std::string packet, int part, uint32_t length)
{
    for (int i = 0; i < 4; i++)
        packet[576 + 4 * (size_t)part + (size_t)i] = (char)(length >> (8 * i));
    return packet;
}
} // namespace

TEST(WebServiceDeckPacket, TheInflatingStopsAtThePacketsFirstBadByte)
{
    // Forty megabytes past each packet's bad byte: a few kilobytes deflated.
    const std::string zeros(40u << 20, '\0');
    const struct
    {
        const char* what;
        std::string packet;
        const char* reason;
    } cases[] = {
        {"zeros past the last part", DeckPacket("Tail") + zeros, "The deck's pictures are damaged."},
        {"a damaged part length", WithPart(DeckPacket("Two"), 3, 2) + zeros, "The deck's pictures are damaged."},
        {"a part past the cap", WithPart(DeckPacket("Big"), 0, 40u << 20) + zeros, "The deck is too large."},
        {"a last part past the cap", WithPart(DeckPacket("Zero"), 10, 40u << 20) + zeros, "The deck is too large."},
    };
    for (const auto& c : cases)
    {
        std::string packed;
        ASSERT_TRUE(webcodec::Deflate(c.packet, &packed)) << c.what;
        ASSERT_LT(packed.size(), 64u * 1024u) << c.what;
        std::string deck, reason;
        const unsigned long long before = webcodec::InflatedOnThisThread();
        EXPECT_FALSE(WebServiceReadDeckPacket(packed, &deck, &reason)) << c.what;
        const unsigned long long inflated = webcodec::InflatedOnThisThread() - before;
        EXPECT_EQ(reason, c.reason) << c.what;
        // The bad byte lies in the first piece the inflater hands over (16 KB).
        EXPECT_LE(inflated, 16u * 1024u) << c.what;
    }

    // A sound packet is inflated whole, and names its deck.
    std::string sound = WithPart(DeckPacket("Shown"), 0, 1000), packed, deck, reason;
    sound.insert(576 + 4, "tga" + std::string(997, 'p'));
    ASSERT_TRUE(webcodec::Deflate(sound, &packed));
    const unsigned long long before = webcodec::InflatedOnThisThread();
    EXPECT_TRUE(WebServiceReadDeckPacket(packed, &deck, &reason)) << reason;
    EXPECT_EQ(webcodec::InflatedOnThisThread() - before, sound.size());
    EXPECT_EQ(deck, "Shown");
}
