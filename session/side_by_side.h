#pragma once

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace quorvane::session {

// Calls `work(i)` for every i below `count` on up to `jobs` threads, the
// calling thread among them, and returns once every call has returned. The
// calls take the indices in turn, so that the first ones finish first;
// `work` must not throw.
template <typename Work>
void RunSideBySide(std::size_t count, unsigned jobs, const Work& work) {
  std::atomic<std::size_t> next{0};
  const auto take_turns = [&] {
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) work(i);
  };
  std::vector<std::jthread> helpers;
  const std::size_t wanted = jobs > 1 ? std::min<std::size_t>(jobs - 1, count > 0 ? count - 1 : 0) : 0;
  helpers.reserve(wanted);
  for (std::size_t helper = 0; helper < wanted; ++helper) helpers.emplace_back(take_turns);
  take_turns();
}  // the helpers are joined as they go out of scope

}  // namespace quorvane::session
