// A library that changes how the process answers the signals that end it
// (for the whole process, from a thread of its own, or in the calling
// thread's mask) leaves them as they were when its session began, after
// each call and at the session's end; SIGPIPE, which the print system
// ignores for its own sockets, stays as the library set it.
#include "platform/kept_signals.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>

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

TEST_F(KeptSignals, AThreadLeftRunningIsPutRightAfterTheNextCall) {
  setHandler(SIGTERM, ours);
  const CKeptSignals session;
  // The library's reader thread resets the signal after the call that
  // started it has returned; the next call puts it back.
  session.putBack();  // the call that started it has returned
  std::thread([] { setHandler(SIGTERM, SIG_DFL); }).join();
  ASSERT_EQ(stateOf(SIGTERM), "default") << "the thread ran after that call";
  session.putBack();  // the next call
  EXPECT_EQ(stateOf(SIGTERM), "ours");
}

TEST_F(KeptSignals, SigpipeStaysAsTheLibrarySetIt) {
  setHandler(SIGPIPE, SIG_DFL);
  {
    const CKeptSignals session;
    setHandler(SIGPIPE, SIG_IGN);
  }
  EXPECT_EQ(stateOf(SIGPIPE), "ignored");
}

}  // namespace
}  // namespace pg
