/*
 * Pins down the layout rules on a desktop: a request of -1 yields the desktop layout in
 * orientations 0 to 3, while kinds 0 to 4 are taken as given and sorted into phones, tablets and
 * the rest.
 */
#include <gtest/gtest.h>

#include "EngMain.h"
#include "EngWhichDevice.h"

namespace
{
TEST(WhichDeviceTest, DesktopLayoutWhateverTheOrientation)
{
    int saved = EngMainGetScreenOrientation();
    for (int orientation : {0, 1, 2, 3})
    {
        EngMainSetScreenOrientation(orientation);
        EXPECT_EQ(EngLayoutGetKind(-1), ENG_LAYOUT_DESKTOP);
        EXPECT_EQ(EngWhichDeviceGetDeviceOrientation(), ENG_LAYOUT_DESKTOP);
        EXPECT_FALSE(EngLayoutIsMobile(-1));
    }
    // The orientation is shared by the whole program, so later tests need the old value back.
    EngMainSetScreenOrientation(saved);
    EXPECT_TRUE(EngWhichDeviceIsDesktop());
    EXPECT_EQ(EngWhichDeviceGetKind(), 0);
    EXPECT_FALSE(EngWhichDeviceIsTabletKind2());
}

TEST(WhichDeviceTest, RequestedKindsAreTakenAsGiven)
{
    // Kinds 1 and 2 are phones, 3 and 4 tablets; the first of each pair also counts as portrait.
    struct Case
    {
        int requested;
        bool mobile, phone, tablet, desktop_or_portrait;
    } cases[] = {
        {0, false, false, false, true}, {1, true, true, false, true},  {2, true, true, false, false},
        {3, true, false, true, true},   {4, true, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.requested);
        EXPECT_EQ(EngLayoutGetKind(c.requested), (_EngLayout)c.requested);
        EXPECT_EQ(EngLayoutIsMobile(c.requested), c.mobile);
        EXPECT_EQ(EngLayoutIsPhone(c.requested), c.phone);
        EXPECT_EQ(EngLayoutIsTablet(c.requested), c.tablet);
        EXPECT_EQ(EngLayoutIsDesktopOrPortrait(c.requested), c.desktop_or_portrait);
    }
}
} // namespace
