/*
 * Checks which control character a key code gives under two modifier flags, and which virtual key
 * an SDL key code maps to, with 0 expected where nothing applies.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "PlatInput.h"

namespace
{
TEST(PlatInput, ControlCharactersAsWindowsSendsThem)
{
    EXPECT_EQ(8, PlatControlCharacterForKey(0x08, false, false));
    EXPECT_EQ(127, PlatControlCharacterForKey(0x08, true, false));
    EXPECT_EQ(10, PlatControlCharacterForKey(0x0D, true, false));
    EXPECT_EQ(1, PlatControlCharacterForKey('A', true, false));
    EXPECT_EQ(0, PlatControlCharacterForKey('A', false, false));
    EXPECT_EQ(0, PlatControlCharacterForKey('A', true, true));
    EXPECT_EQ(0, PlatKeyToVirtualKey(SDLK_UNDO));
    EXPECT_EQ(0x2E, PlatKeyToVirtualKey(SDLK_KP_PERIOD, false));
}
} // namespace
