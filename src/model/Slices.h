#pragma once

#include <algorithm>
#include <cstddef>

// Many documents added or taken out a slice at a time, so that a window can
// say how far it has come between slices. Each slice is twice the one before
// it: a batch call passes over the whole library once, so k documents cost
// O(log k) passes, where slices of one size would cost k / size of them.
inline constexpr std::size_t FirstSlice = 4096;

// Calls work(begin, end) for consecutive ranges that cover [0, count).
template <class Work>
void inDoublingSlices(std::size_t count, Work work) {
  std::size_t size = FirstSlice;
  for (std::size_t begin = 0; begin < count; begin += size, size *= 2)
    work(begin, std::min(count, begin + size));
}
