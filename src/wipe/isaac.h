// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ISAAC, Bob Jenkins' generator, 32-bit variant, as published. The data of
// random passes comes from here when the job option ISACC is on. The state
// is reseeded from the standard generator at the start of every method run,
// so no two files ever receive the same random stream.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vp {

class StandardGenerator;

class Isaac {
 public:
  static constexpr std::size_t kWords = 256;

  // An unseeded state; call seed() before use.
  Isaac() = default;

  // Fills the seed words with 256 full-range draws of `g`, runs the
  // seed-mixing initialisation and generates the first batch.
  void seed(StandardGenerator& g);

  // Known-answer checks only: initialise from the given seed words. The
  // product always seeds through seed(StandardGenerator&).
  void seed_words_for_test(std::span<const uint32_t, kWords> words);

  // Words are handed out in increasing index order; the batch after the one
  // whose last word was just handed out is generated at once.
  uint32_t next() {
    const uint32_t w = results_[position_];
    if (position_ == kWords - 1) {
      generate();
    } else {
      ++position_;
    }
    return w;
  }

  // Upper 32 bits of next() * n: a value in 0 .. n-1 (n >= 1).
  uint32_t below(uint32_t n) { return static_cast<uint32_t>((uint64_t{next()} * n) >> 32); }

  // Fills `n` bytes with consecutive words, least significant byte first;
  // a tail of 1 to 3 bytes takes the low bytes of one further word. Same
  // output as calling next() word by word, without the per-word calls.
  void fill_bytes(uint8_t* out, std::size_t n);

  // Publishes ISAAC's next batch into the result words; position := 0.
  void generate();

 private:
  void init_from_results();
  // The batch step, publishing the batch's words at `r`.
  void generate_into(uint32_t* r);

  std::array<uint32_t, kWords> results_{};
  std::array<uint32_t, kWords> memory_{};
  // memory_[i] << 14 for every i, kept in step by generate_into.
  std::array<uint32_t, kWords> shifted_{};
  uint32_t a_ = 0, b_ = 0, c_ = 0;
  uint8_t position_ = 0;
};

// The process-wide ISAAC state used by random passes.
Isaac& isaac_generator();

}  // namespace vp
