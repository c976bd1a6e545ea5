#pragma once

namespace quorvane::platform {

// Holds back Ctrl-C, Ctrl-\, SIGTERM and SIGHUP while a file is being
// rewritten, so that an interrupt takes effect only once the file is closed.
// Holds nest: only the Allow that matches the outermost Defer lets them
// through, and a signal held back takes effect then.
class TerminationSignals {
 public:
  virtual ~TerminationSignals() = default;
  virtual void Defer() = 0;
  virtual void Allow() = 0;
  // Whether a signal has arrived while held back: work that has cut nothing
  // yet (a backup copy) can stop early, so the signal need not wait for it.
  virtual bool InterruptPending() = 0;
  // A termination signal that ended the key wait (Keyboard::WaitForKey) was
  // held back while the terminal was given back and the stop line written:
  // it ends the process now, as that signal does. Returns when none did.
  virtual void EndByHeldSignal() {}
};

// Defers the signals for the life of one scope.
class DeferredTermination {
 public:
  explicit DeferredTermination(TerminationSignals& signals) : signals_(signals) { signals_.Defer(); }
  ~DeferredTermination() { signals_.Allow(); }
  DeferredTermination(const DeferredTermination&) = delete;
  DeferredTermination& operator=(const DeferredTermination&) = delete;

 private:
  TerminationSignals& signals_;
};

}  // namespace quorvane::platform
