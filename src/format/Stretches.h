// Work over many items that are each done alone (one line read, one line
// retimed), split into a few consecutive stretches that run side by side.
// Each stretch writes only its own places or its own part of the result, so
// the result is the same as one pass in order gives, whatever the timing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace corvilen {

// Items per stretch below which splitting costs more than it saves (a
// thread's start is some tens of microseconds).
inline constexpr std::size_t kItemsPerStretch = 16384;
// At most this many stretches at once: the window's thread and the
// program's other work keep the rest of the machine.
inline constexpr int kMostStretches = 4;

// How many stretches count items are split into: 1 below two stretches'
// worth, never more than the cores.
inline int stretchCount(std::size_t count) {
  if (count < 2 * kItemsPerStretch) return 1;
  static const auto cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const auto wanted = static_cast<int>(std::min<std::size_t>(count / kItemsPerStretch, 64));
  return std::clamp(wanted, 1, std::min(kMostStretches, cores));
}

// Calls work(part, from, to) for parts stretches [from, to) that together
// cover [0, count) in order, part 0 on the caller's thread and each other on
// a thread of its own; returns when all have ended, rethrowing the first
// part's failure.
template <typename Work>
void inStretches(std::size_t count, int parts, Work work) {
  parts = std::max(parts, 1);
  const auto bound = [&](int part) {
    return count * static_cast<std::size_t>(part) / static_cast<std::size_t>(parts);
  };
  if (parts == 1) {
    work(0, std::size_t{0}, count);
    return;
  }
  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(parts));
  const auto run = [&](int part) {
    try {
      work(part, bound(part), bound(part + 1));
    } catch (...) {
      failures[static_cast<std::size_t>(part)] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(parts - 1));
  int started = 1;
  for (; started < parts; ++started) {
    try {
      threads.emplace_back(run, started);
    } catch (const std::system_error&) {
      break;  // no thread to be had: the rest run here
    }
  }
  for (int part = started; part < parts; ++part) run(part);
  run(0);
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace corvilen
