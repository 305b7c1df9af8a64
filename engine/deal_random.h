// The random numbers of a dealing run: deal number j draws from a stream
// keyed by (seed, j) alone, so any deal is made without the ones before it
// and every machine and thread count gives the same deals.
#pragma once

#include <cstdint>

namespace engine {

// A strong 64-bit mix (a bijection whose every output bit depends on every
// input bit).
constexpr std::uint64_t mix64(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

class DealRandom {
 public:
  DealRandom(std::uint64_t seed, std::uint64_t number)
      : key_(mix64(mix64(seed ^ 0x6a09e667f3bcc909ULL) + mix64(number) * 0x9e3779b97f4a7c15ULL)) {}

  // The stream's next value: the mix of the key and a counter.
  std::uint64_t next() { return mix64(key_ + (++counter_) * 0xd1b54a32d192ed03ULL); }

  // A value 0..n-1, every one equally likely (n > 0): values of the top
  // partial block are drawn again.
  std::uint64_t below(std::uint64_t n) {
    const std::uint64_t limit = ~std::uint64_t(0) - ~std::uint64_t(0) % n;
    for (;;) {
      const std::uint64_t value = next();
      if (value < limit) return value % n;
    }
  }

 private:
  std::uint64_t key_;
  std::uint64_t counter_ = 0;
};

}  // namespace engine
