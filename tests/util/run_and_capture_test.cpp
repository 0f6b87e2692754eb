// Running a command line and capturing its output.
#include "util/run_and_capture.h"

#include "support/test_support.h"

namespace tarvelo::util {
namespace {

TEST(RunAndCaptureTest, ReturnsStdoutAndStderrInOrder) {
    // The stderr line must land between the two from stdout; reading one stream to its end and
    // then the other would give one, three, two.
    EXPECT_EQ("one\ntwo\nthree\n",
              RunAndCapture("/bin/sh -c \"echo one; echo two >&2; echo three\""));
    EXPECT_EQ("", RunAndCapture("/bin/sh -c \"exit 7\"")) << "the exit code is not checked";
    EXPECT_EQ("a b\n", RunAndCapture("echo \"a b\""));
}

TEST(RunAndCaptureTest, AProgramThatCannotStartRaises) {
    for (const char* line : {"/no/such/program", "", "tarvelo-no-such-command --x"}) {
        // ADD_FAILURE does not leave the loop, so the remaining lines are still tried; an
        // exception of another type escapes the catch and fails the test.
        try {
            RunAndCapture(line);
            ADD_FAILURE() << "no exception for " << line;
        } catch (const ECommandLineError& error) {
            EXPECT_STREQ("Could not execute command line!", error.what());
        }
    }
}

}  // namespace
}  // namespace tarvelo::util
