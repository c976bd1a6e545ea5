#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/host_error.h"

namespace quorvane::platform {

// Whether the standard handles are the console (a terminal), as the PC's
// device information of handles 0 and 1 tells.
class ConsoleCheck {
 public:
  virtual ~ConsoleCheck() = default;
  virtual bool InputIsConsole() = 0;
  virtual bool OutputIsConsole() = 0;
};

// The keyboard as the error stop uses it.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Throws away every key typed so far, except that Ctrl-C or Ctrl-\ (typed
  // since BeginKeyWait) is kept as the key the wait is for.
  virtual void DiscardTypedKeys() = 0;
  // Called before the key wait's prompt is shown: from here on Ctrl-C and
  // Ctrl-\ are keys, not the end of the process. WaitForKey gives the
  // terminal back as it was before.
  virtual void BeginKeyWait() {}
  // Waits for one key press, without echo; Ctrl-C and Ctrl-\ are keys then.
  // The terminal is as before afterwards. True too when a signal sent to end
  // the process (kill, a CI cancel) ended the wait: the run ends as after a
  // key, and the signal waits for TerminationSignals::EndByHeldSignal. False
  // when the wait ended without a key, woken by a signal (the run was
  // stopped and continued): the caller brings the screen up to date and
  // waits again.
  virtual bool WaitForKey() = 0;
};

// Where the error report goes: standard output, or the screen when that is the console.
class ReportOutput {
 public:
  virtual ~ReportOutput() = default;
  virtual void Write(std::string_view text) = 0;
  virtual void EndLine() = 0;
  // Shows what was written once more, on a screen that others may have
  // written over meanwhile; plain lines need nothing.
  virtual void Refresh() {}
};

// Standard error: one line of plain words for the user after a stop, written
// once the screen has been given back. On a terminal that takes cursor codes
// the rest of the row it ends on is cleared, so nothing of the last screen
// runs on after it; a dumb terminal gets the plain line.
class DiagnosticOutput {
 public:
  virtual ~DiagnosticOutput() = default;
  virtual void WriteLine(std::string_view text) = 0;
};

// Standard input and output as bytes, for the filter and the language
// server: no line rules, no character set, nothing added.
class ByteStreams {
 public:
  virtual ~ByteStreams() = default;
  // Everything standard input holds, up to its end.
  virtual HostError ReadAllInput(std::string& bytes) = 0;
  // What standard input holds now, at most `capacity` bytes into `buffer`,
  // waiting until at least one byte comes; `got` 0 at its end. The bytes
  // as they come, never translated (a language server's stream).
  virtual HostError ReadSomeInput(char* buffer, std::size_t capacity, std::size_t& got) = 0;
  // Whether standard input has bytes (or its end) to read within
  // `milliseconds`, waiting no longer; false where the host does not tell.
  virtual bool InputWithin(int milliseconds) {
    static_cast<void>(milliseconds);
    return false;
  }
  virtual HostError WriteOutput(std::string_view bytes) = 0;
};

}  // namespace quorvane::platform
