#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "rules/dbase_rules.h"

namespace quorvane::session {

// What the dBASE rules carry from one program of a directory to the next
// (CaseOpenFlag: a program may end between a DO CASE and its first CASE),
// as a program's reading takes it and hands it on. A read that fails hands
// on what it was given.
class DepthCarry {
 public:
  virtual ~DepthCarry() = default;
  // What to read the program with.
  virtual rules::IndentState Start() = 0;
  // After a whole read from `start` that ended at `end`: whether the read
  // stands. When it does not, the program is read again from Start().
  virtual bool Settle(const rules::IndentState& start, const rules::IndentState& end) = 0;
};

// One job: the programs are read in turn, each from where the one before ended.
class CarriedInTurn final : public DepthCarry {
 public:
  explicit CarriedInTurn(rules::IndentState& state) : state_(state) {}
  rules::IndentState Start() override { return state_; }
  bool Settle(const rules::IndentState&, const rules::IndentState& end) override {
    state_ = end;
    return true;
  }

 private:
  rules::IndentState& state_;
};

inline bool SameState(const rules::IndentState& a, const rules::IndentState& b) {
  return a.CaseOpenFlag == b.CaseOpenFlag;
}

// Several jobs: the programs of a directory, read at once, each on the guess
// that the one before left the state as a directory starts, which nearly
// every program does; a program whose guess was wrong is read again once
// the one before has ended. Every program hands on its state (Link::Settle,
// or Link::HandOn where its read did not stand or never ran), so the one
// after never waits for ever: a program only waits for those before it.
class DepthChain {
 public:
  explicit DepthChain(std::size_t programs) : ends_(programs) {}

  class Link final : public DepthCarry {
   public:
    Link(DepthChain& chain, std::size_t index) : chain_(chain), index_(index) {}
    rules::IndentState Start() override { return chain_.KnownBefore(index_).value_or(rules::IndentState{}); }
    bool Settle(const rules::IndentState& start, const rules::IndentState& end) override {
      if (!SameState(chain_.WaitBefore(index_), start)) return false;
      chain_.Publish(index_, end);
      return true;
    }
    // Hands on the state it was given, unless a read has settled already.
    void HandOn() {
      if (!chain_.Known(index_)) chain_.Publish(index_, chain_.WaitBefore(index_));
    }

   private:
    DepthChain& chain_;
    std::size_t index_;
  };

 private:
  std::optional<rules::IndentState> KnownBefore(std::size_t index) {
    if (index == 0) return rules::IndentState{};
    const std::lock_guard lock(mutex_);
    return ends_[index - 1];
  }
  bool Known(std::size_t index) {
    const std::lock_guard lock(mutex_);
    return ends_[index].has_value();
  }
  rules::IndentState WaitBefore(std::size_t index) {
    if (index == 0) return {};
    std::unique_lock lock(mutex_);
    known_.wait(lock, [&] { return ends_[index - 1].has_value(); });
    return *ends_[index - 1];
  }
  void Publish(std::size_t index, const rules::IndentState& end) {
    {
      const std::lock_guard lock(mutex_);
      ends_[index] = end;
    }
    known_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable known_;
  std::vector<std::optional<rules::IndentState>> ends_;
};

}  // namespace quorvane::session
