// A write to a pipe whose reader has gone fails with EPIPE instead of ending
// the process; a program this one starts begins with the default again, and
// a process started to ignore the signal keeps ignoring it.
#include "platform/broken_pipe.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace pg {
namespace {

class BrokenPipe : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &before_), 0); }
  void TearDown() override { ::sigaction(SIGPIPE, &before_, nullptr); }

  struct sigaction before_ {};
};

// A write into a pipe whose reading end is closed: its errno, 0 when it
// wrote (the process does not return from it when the signal ends it).
int writeToAGonePipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
  ::close(ends[0]);
  const ssize_t n = ::write(ends[1], "x", 1);
  const int error = n < 0 ? errno : 0;
  ::close(ends[1]);
  return error;
}

// Whether a program started by this process ignores SIGPIPE (from the
// shell's own view of its dispositions), or -1 when it could not be asked.
int startedProgramIgnoresIt() {
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl("/bin/sh", "sh", "-c", "grep -q '^SigIgn:.*[13579bdf][0-9a-f][0-9a-f][0-9a-f]$' /proc/self/status",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1) return -1;
  return WEXITSTATUS(status) == 0 ? 1 : 0;
}

TEST_F(BrokenPipe, AWriteNobodyReadsFailsAndAStartedProgramHasTheDefault) {
  for (const bool startedIgnoring : {false, true}) {
    SCOPED_TRACE(startedIgnoring ? "started ignoring it" : "started with the default");
    ::signal(SIGPIPE, startedIgnoring ? SIG_IGN : SIG_DFL);
    ASSERT_TRUE(answerBrokenPipesWithErrors());
    EXPECT_EQ(writeToAGonePipe(), EPIPE);
    EXPECT_EQ(startedProgramIgnoresIt(), startedIgnoring ? 1 : 0);
  }
}

}  // namespace
}  // namespace pg
