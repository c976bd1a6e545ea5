// The signal handling of the POSIX host, in this test process: which
// handlers the terminal modes install, which signals a deferral and a
// terminal write hold back. Every test puts the process's signal state back.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/posix/posix_console.h"
#include "platform/posix/posix_terminal.h"
#include "platform/posix/posix_terminal_modes.h"

namespace quorvane::platform::posix {
namespace {

// Written out here rather than taken from the code's own list, so that a
// signal missing from that list fails.
constexpr int kTermination[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kHandledWhileTaken[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT};

extern "C" void TestsOwnHandler(int) {}

class PlatformPosixSignals : public ::testing::Test {
 protected:
  PlatformPosixSignals() {
    sigprocmask(SIG_SETMASK, nullptr, &mask_);
    for (const int s : kHandledWhileTaken) sigaction(s, nullptr, &actions_[s]);
  }
  ~PlatformPosixSignals() override {
    for (const int s : kHandledWhileTaken) sigaction(s, &actions_[s], nullptr);
    sigprocmask(SIG_SETMASK, &mask_, nullptr);
  }

  static void SetAll(void (*disposition)(int)) {
    struct sigaction action {};
    action.sa_handler = disposition;
    sigemptyset(&action.sa_mask);
    for (const int s : kHandledWhileTaken) sigaction(s, &action, nullptr);
  }
  static void (*HandlerOf(int s))(int) {
    struct sigaction now {};
    sigaction(s, nullptr, &now);
    return now.sa_handler;
  }
  static bool Blocked(int s) {
    sigset_t now;
    sigprocmask(SIG_SETMASK, nullptr, &now);
    return sigismember(&now, s) == 1;
  }

 private:
  sigset_t mask_;
  struct sigaction actions_[NSIG] = {};
};

TEST_F(PlatformPosixSignals, TakeHandlesTheTerminalsSignalsAndReleasePutsBackWhatWasThere) {
  const struct {
    const char* what;
    void (*before)(int);
    bool handled;
  } cases[] = {
      {"default actions", SIG_DFL, true},
      {"handlers of its own", TestsOwnHandler, true},
      {"ignored, as under nohup: left ignored", SIG_IGN, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetAll(c.before);
    PosixTerminalModes modes;
    modes.Take();
    for (const int s : kHandledWhileTaken) {
      SCOPED_TRACE(strsignal(s));
      const auto handler = HandlerOf(s);
      if (c.handled) {
        EXPECT_NE(handler, SIG_DFL);
        EXPECT_NE(handler, SIG_IGN);
        EXPECT_NE(handler, TestsOwnHandler);
      } else {
        EXPECT_EQ(handler, SIG_IGN);
      }
    }
    modes.Release();
    for (const int s : kHandledWhileTaken) {
      SCOPED_TRACE(strsignal(s));
      EXPECT_EQ(HandlerOf(s), c.before);
    }
  }
}

TEST_F(PlatformPosixSignals, DeferBlocksEveryTerminationSignalAndAllowUnblocksThem) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  PosixTerminationSignals signals;
  signals.Defer();
  for (const int s : kTermination) EXPECT_TRUE(Blocked(s)) << strsignal(s);
  EXPECT_FALSE(Blocked(SIGTSTP)) << "a stop harms no file: Ctrl-Z still works";
  signals.Allow();
  for (const int s : kTermination) EXPECT_FALSE(Blocked(s)) << strsignal(s);
}

// The signal mask of one thread as the kernel shows it, from its status file.
std::uint64_t BlockedSignalsOfThread(pid_t thread) {
  std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("SigBlk:")) return std::stoull(line.substr(7), nullptr, 16);
  }
  ADD_FAILURE() << "no SigBlk line for thread " << thread;
  return 0;
}

constexpr std::uint64_t Bit(int s) { return std::uint64_t{1} << (s - 1); }

// A write larger than a pipe holds must wait for the reader: while it waits
// (the pipe has data, the write has not returned) the writing thread's mask
// is read from outside. No sleep: the pipe's own state says when.
TEST_F(PlatformPosixSignals, ATerminalWriteHoldsTheHandledSignalsBackAndThenPutsTheMaskBack) {
  for (const bool deferred : {false, true}) {
    SCOPED_TRACE(deferred ? "during a deferral" : "with nothing deferred");
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string bytes(1 << 20, 'x');  // far more than any pipe holds

    std::atomic<pid_t> writer_id{0};
    std::uint64_t mask_after = 0;
    std::thread writer([&] {
      sigset_t none;
      sigemptyset(&none);
      pthread_sigmask(SIG_SETMASK, &none, nullptr);
      PosixTerminationSignals signals;
      if (deferred) signals.Defer();
      writer_id = static_cast<pid_t>(syscall(SYS_gettid));
      PosixTerminalSink sink(ends[1]);
      sink.Write(bytes);
      mask_after = BlockedSignalsOfThread(static_cast<pid_t>(syscall(SYS_gettid)));
      if (deferred) signals.Allow();
    });

    int waiting = 0;
    while (waiting == 0 || writer_id == 0) {
      ioctl(ends[0], FIONREAD, &waiting);
      std::this_thread::yield();
    }
    const std::uint64_t mask_while_writing = BlockedSignalsOfThread(writer_id);
    for (const int s : kHandledWhileTaken) {
      EXPECT_NE(mask_while_writing & Bit(s), 0u) << strsignal(s) << " held back while writing";
    }

    std::string read_back;
    char buffer[65536];
    while (read_back.size() < bytes.size()) {
      const ssize_t got = read(ends[0], buffer, sizeof buffer);
      if (got <= 0) break;
      read_back.append(buffer, static_cast<std::size_t>(got));
    }
    writer.join();
    EXPECT_EQ(read_back, bytes);
    for (const int s : kTermination) {
      EXPECT_EQ((mask_after & Bit(s)) != 0, deferred) << strsignal(s) << " as before the write";
    }
    EXPECT_EQ(mask_after & (Bit(SIGTSTP) | Bit(SIGCONT)), 0u);
    close(ends[0]);
    close(ends[1]);
  }
}

// An inner hold's Allow must not end the outer hold in the middle of a
// rewrite; a signal that arrives meanwhile is pending, and goes through at
// the outermost Allow. Checked on a thread of its own, whose mask is its own.
TEST_F(PlatformPosixSignals, HoldsNestAndOnlyTheOutermostAllowLetsTheSignalsThrough) {
  std::thread worker([] {
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    const auto blocked = [] {
      sigset_t now;
      pthread_sigmask(SIG_SETMASK, nullptr, &now);
      return sigismember(&now, SIGINT) == 1 && sigismember(&now, SIGTERM) == 1;
    };
    PosixTerminationSignals signals;
    signals.Defer();
    signals.Defer();
    signals.Allow();
    EXPECT_TRUE(blocked()) << "the outer hold stands";
    EXPECT_FALSE(signals.InterruptPending());
    // A signal for this thread alone, held back: pending, not delivered.
    pthread_kill(pthread_self(), SIGTERM);
    EXPECT_TRUE(signals.InterruptPending());
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    int taken = 0;
    sigwait(&term, &taken);  // take it off again rather than die of it
    EXPECT_EQ(taken, SIGTERM);
    signals.Allow();
    EXPECT_FALSE(blocked()) << "the outermost Allow lets them through";
    signals.Allow();  // one too many does nothing
    EXPECT_FALSE(blocked());
  });
  worker.join();
}

}  // namespace
}  // namespace quorvane::platform::posix
