// The whole program on OpenGL started and ended as the table's frame
// benchmark does, in a process of its own: the player loaded by the start
// screen, the main menu and the dealt table drawn, the program closed, and
// the process ended through its exit handlers (the driver's among them)
// with nothing corrupted on the way.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "OpenGLProgramSession.h"

TEST(OpenGLSessionEndTest, TheProgramOnOpenGLStartsAndEndsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            OpenGLProgramSession session;
            if (!session.Start(640, 400))
            {
                fprintf(stderr, "no start: %s\n", session.failure.c_str());
                exit(2);
            }
            session.Frames(8);
            if (!session.DealTable())
            {
                fprintf(stderr, "no dealt table\n");
                exit(3);
            }
            session.Frames(8);
            session.Close();
            exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
