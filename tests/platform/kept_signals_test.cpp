// A library that changes how the process answers the signals that end it
// (for the whole process, from a thread of its own, or in the calling
// thread's mask) leaves them as they were when its session began: a change
// through the C library never takes effect in this process, and whatever
// else changed them is put back after each call and at the session's end;
// in a child it forks the library's change is its own. SIGPIPE, which the
// print system ignores for its own sockets, stays as the library set it,
// unless that is its default, which would let a write to a connection whose
// other end has gone end the program.
#include "platform/kept_signals.h"

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>

// The C library's own name of sigaction, which it exports without declaring.
extern "C" int __sigaction(int signal, const struct sigaction* action, struct sigaction* old) noexcept;

namespace pg {
namespace {

void ours(int) {}

// A signal's disposition and whether this thread blocks it, as text.
std::string stateOf(int signal) {
  struct sigaction a {};
  sigset_t mask;
  if (::sigaction(signal, nullptr, &a) != 0 || ::pthread_sigmask(SIG_BLOCK, nullptr, &mask) != 0) return "unknown";
  const std::string how = a.sa_handler == SIG_DFL ? "default" : a.sa_handler == SIG_IGN ? "ignored" : a.sa_handler == ours ? "ours" : "another";
  return how + (sigismember(&mask, signal) == 1 ? ", blocked" : "");
}

void setHandler(int signal, void (*handler)(int)) {
  struct sigaction a {};
  a.sa_handler = handler;
  sigemptyset(&a.sa_mask);
  ASSERT_EQ(::sigaction(signal, &a, nullptr), 0);
}

void setBlocked(int signal, bool blocked) {
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  ASSERT_EQ(::pthread_sigmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &one, nullptr), 0);
}

void another(int) {}

// A setter of a disposition by the name a library links to (as its calls
// find it: the first definition in the process).
using SetterFn = sighandler_t (*)(int, sighandler_t);
SetterFn setterNamed(const char* name) {
  auto f = reinterpret_cast<SetterFn>(::dlsym(RTLD_DEFAULT, name));
  EXPECT_NE(f, nullptr) << name;
  return f != nullptr ? f : [](int, sighandler_t) { return SIG_ERR; };
}

// Each test puts back what the process had.
class KeptSignals : public ::testing::Test {
 protected:
  void SetUp() override {
    for (size_t i = 0; i < CKeptSignals::kSignals.size(); ++i) ::sigaction(CKeptSignals::kSignals[i], nullptr, &before_[i]);
    ::sigaction(SIGPIPE, nullptr, &pipe_);
    ::pthread_sigmask(SIG_BLOCK, nullptr, &mask_);
  }
  void TearDown() override {
    for (size_t i = 0; i < CKeptSignals::kSignals.size(); ++i) ::sigaction(CKeptSignals::kSignals[i], &before_[i], nullptr);
    ::sigaction(SIGPIPE, &pipe_, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
  }

 private:
  struct sigaction before_[CKeptSignals::kSignals.size()] {};
  struct sigaction pipe_ {};
  sigset_t mask_{};
};

TEST_F(KeptSignals, WhatALibraryChangesIsPutBackAfterItsCall) {
  struct Case {
    const char* what;
    bool blockedBefore;
    std::function<void(int)> library;
  };
  const Case cases[] = {
      {"set back to the default", false, [](int s) { setHandler(s, SIG_DFL); }},
      {"ignored", false, [](int s) { setHandler(s, SIG_IGN); }},
      {"answered by a handler of its own", false, [](int s) { setHandler(s, another); }},
      {"set back to the default by a thread of its own, ended before the call returns", false,
       [](int s) { std::thread([s] { setHandler(s, SIG_DFL); }).join(); }},
      {"blocked in the calling thread", false, [](int s) { setBlocked(s, true); }},
      {"let through where the caller blocked it", true, [](int s) { setBlocked(s, false); }},
  };
  for (const int signal : CKeptSignals::kSignals)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(strsignal(signal)) + ": " + c.what);
      setHandler(signal, ours);
      setBlocked(signal, c.blockedBefore);
      const std::string before = stateOf(signal);
      {
        const CKeptSignals session;
        c.library(signal);
        session.putBack();
        EXPECT_EQ(stateOf(signal), before) << "after the call";
        c.library(signal);
      }
      EXPECT_EQ(stateOf(signal), before) << "at the session's end";
    }
}

TEST_F(KeptSignals, AThreadLeftRunningNeverLeavesThemChanged) {
  // The library's reader thread resets the signal while no call of the
  // library is under way: a signal that came then would find its default
  // and end the program. The change never takes effect, for each way a
  // library may make it, and the one asking is told what is in force.
  struct Case {
    const char* what;
    std::function<void(int)> change;
  };
  const Case cases[] = {
      {"sigaction", [](int s) { setHandler(s, SIG_DFL); }},
      {"signal", [](int s) { EXPECT_EQ(::signal(s, SIG_DFL), ours); }},
      {"sigset", [](int s) { EXPECT_EQ(setterNamed("sigset")(s, SIG_DFL), ours); }},
      {"sysv_signal, whose handler resets itself", [](int s) { EXPECT_EQ(setterNamed("sysv_signal")(s, another), ours); }},
      {"__sysv_signal", [](int s) { EXPECT_EQ(setterNamed("__sysv_signal")(s, SIG_DFL), ours); }},
      {"bsd_signal", [](int s) { EXPECT_EQ(setterNamed("bsd_signal")(s, SIG_DFL), ours); }},
      {"ssignal", [](int s) { EXPECT_EQ(setterNamed("ssignal")(s, SIG_DFL), ours); }},
      {"sigignore, which leaves a stop request unheard",
       [](int s) { EXPECT_EQ(reinterpret_cast<int (*)(int)>(::dlsym(RTLD_DEFAULT, "sigignore"))(s), 0); }},
      {"__sigaction, under its inner name",
       [](int s) {
         struct sigaction a {};
         a.sa_handler = SIG_DFL;
         ASSERT_EQ(::__sigaction(s, &a, nullptr), 0);
       }},
      {"sigaction, asking for the old one",
       [](int s) {
         struct sigaction a {}, old {};
         a.sa_handler = SIG_DFL;
         ASSERT_EQ(::sigaction(s, &a, &old), 0);
         EXPECT_EQ(old.sa_handler, ours);
       }},
  };
  for (const int signal : CKeptSignals::kSignals)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(strsignal(signal)) + ": " + c.what);
      setHandler(signal, ours);
      const CKeptSignals session;
      std::thread([&] { c.change(signal); }).join();
      EXPECT_EQ(stateOf(signal), "ours") << "before the next call into the library";
    }
  // Outside a session a change is made as asked, under each name.
  { const CKeptSignals session; }
  for (const char* name : {"signal", "sigset", "sysv_signal", "__sysv_signal", "bsd_signal", "ssignal"}) {
    SCOPED_TRACE(name);
    const SetterFn set = setterNamed(name);
    setHandler(SIGTERM, ours);
    EXPECT_EQ(set(SIGTERM, SIG_DFL), ours);
    EXPECT_EQ(stateOf(SIGTERM), "default");
  }
  setHandler(SIGTERM, ours);
  setHandler(SIGTERM, SIG_DFL);
  EXPECT_EQ(stateOf(SIGTERM), "default");
}

// The kernel's own record of a handler, for a library that goes around the C
// library: the handler, the flags, the restorer and the mask of 64 signals.
struct SKernelAction {
  void (*handler)(int);
  unsigned long flags;
  void (*restorer)();
  unsigned long mask;
};

TEST_F(KeptSignals, AChangeAroundTheCLibraryIsPutBackAfterTheCall) {
  setHandler(SIGTERM, ours);
  const CKeptSignals session;
  SKernelAction reset{SIG_DFL, 0, nullptr, 0};
  ASSERT_EQ(::syscall(SYS_rt_sigaction, SIGTERM, &reset, nullptr, sizeof reset.mask), 0);
  ASSERT_EQ(stateOf(SIGTERM), "default");
  session.putBack();  // the call returns
  EXPECT_EQ(stateOf(SIGTERM), "ours");
}

// A reader the library runs as a child process is ended by SIGTERM: in the
// child the library's change applies.
TEST_F(KeptSignals, AForkedChildChangesItsOwn) {
  setHandler(SIGTERM, ours);
  const CKeptSignals session;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct sigaction a {};
    a.sa_handler = SIG_DFL;
    if (::sigaction(SIGTERM, &a, nullptr) != 0) ::_exit(2);
    struct sigaction now {};
    ::sigaction(SIGTERM, nullptr, &now);
    ::_exit(now.sa_handler == SIG_DFL ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's change was held";
  EXPECT_EQ(stateOf(SIGTERM), "ours") << "the child changed the parent";
}

// SIGPIPE as a library leaves it, by what the program had set and what the
// library sets, and whatever road it takes: a handler of the library's own
// or the signal ignored stay; its default never comes, neither set nor by a
// handler that resets itself as it is called, even by a road around the C
// library (put back after the call).
TEST_F(KeptSignals, SigpipeStaysAsTheLibrarySetItUnlessThatIsItsDefault) {
  struct Case {
    const char* what;
    void (*program)(int);  // set before the session
    std::function<void()> library;
    const char* after;
  };
  const auto setDefaultWithInfo = [] {
    struct sigaction a {};
    a.sa_sigaction = nullptr;  // the kernel reads a null handler as the default, SA_SIGINFO or not
    a.sa_flags = SA_SIGINFO;
    sigemptyset(&a.sa_mask);
    ASSERT_EQ(::sigaction(SIGPIPE, &a, nullptr), 0);
  };
  const auto setResettingHandler = [] {
    struct sigaction a {};
    a.sa_handler = another;
    a.sa_flags = SA_RESETHAND;
    sigemptyset(&a.sa_mask);
    ASSERT_EQ(::sigaction(SIGPIPE, &a, nullptr), 0);
  };
  const auto setDefaultAround = [] {
    SKernelAction reset{SIG_DFL, 0, nullptr, 0};
    ASSERT_EQ(::syscall(SYS_rt_sigaction, SIGPIPE, &reset, nullptr, sizeof reset.mask), 0);
  };
  const Case cases[] = {
      {"ignored", ours, [] { setHandler(SIGPIPE, SIG_IGN); }, "ignored"},
      {"ignored through sigignore", ours,
       [] { EXPECT_EQ(reinterpret_cast<int (*)(int)>(::dlsym(RTLD_DEFAULT, "sigignore"))(SIGPIPE), 0); }, "ignored"},
      {"answered by the library's own handler", ours, [] { setHandler(SIGPIPE, another); }, "another"},
      {"set back to its default", ours, [] { setHandler(SIGPIPE, SIG_DFL); }, "ours"},
      {"set back to its default through signal", ours, [] { EXPECT_EQ(::signal(SIGPIPE, SIG_DFL), ours); }, "ours"},
      {"set back to its default through sigset", ours,
       [] { EXPECT_EQ(setterNamed("sigset")(SIGPIPE, SIG_DFL), ours); }, "ours"},
      {"set back to its default with SA_SIGINFO", ours, setDefaultWithInfo, "ours"},
      {"set back to its default around the C library", ours, setDefaultAround, "ours"},
      {"answered by a handler that resets itself", ours, setResettingHandler, "ours"},
      {"answered by a handler that resets itself, through sysv_signal", ours,
       [] { EXPECT_EQ(setterNamed("sysv_signal")(SIGPIPE, another), ours); }, "ours"},
      {"answered by a handler that resets itself, around the C library", ours,
       [] {
         // Never delivered: put back before any signal could come.
         SKernelAction resetting{another, SA_RESETHAND, nullptr, 0};
         ASSERT_EQ(::syscall(SYS_rt_sigaction, SIGPIPE, &resetting, nullptr, sizeof resetting.mask), 0);
       },
       "ours"},
      {"ignored, then set back to its default around the C library", ours,
       [&] {
         setHandler(SIGPIPE, SIG_IGN);
         setDefaultAround();
       },
       "ours"},
      {"ignored, where the program had left the default", SIG_DFL, [] { setHandler(SIGPIPE, SIG_IGN); }, "ignored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setHandler(SIGPIPE, c.program);
    {
      const CKeptSignals session;
      std::thread(c.library).join();
      session.putBack();  // the call returns
      EXPECT_EQ(stateOf(SIGPIPE), c.after) << "after the call";
    }
    EXPECT_EQ(stateOf(SIGPIPE), c.after) << "at the session's end";
  }
  // Outside a session it is the library's to set.
  setHandler(SIGPIPE, ours);
  EXPECT_EQ(::signal(SIGPIPE, SIG_DFL), ours);
  EXPECT_EQ(stateOf(SIGPIPE), "default");
}

}  // namespace
}  // namespace pg
