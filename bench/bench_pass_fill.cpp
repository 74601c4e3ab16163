// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of generating one 512 KiB write block: a full-range ISAAC pass, the
// same pass from the standard generator, fixed patterns, and memset as the
// floor a fixed pattern should come close to.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "wipe/isaac.h"
#include "wipe/pass_data.h"
#include "wipe/random.h"

namespace {

constexpr std::size_t kBlock = 512 * 1024;

vp::method parse(const char* text) {
  vp::method m;
  if (vp::parse_method_text(text, "bench.met", m)) std::abort();
  return m;
}

void run_fill(benchmark::State& state, const char* text, bool use_isaac, bool refill_each_block) {
  vp::method m = parse(text);
  m.begin_run(use_isaac);
  vp::PassBuffer buf(kBlock);
  for (auto _ : state) {
    // A fixed pattern is generated once per pass and file; forcing a refill
    // measures that generation itself.
    if (refill_each_block) m.force_refill();
    m.fill_buffer(buf.data(), kBlock);
    benchmark::DoNotOptimize(buf.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlock));
}

void BM_RandomPassIsaac(benchmark::State& s) { run_fill(s, "RAND=$00$FF\n", true, false); }
void BM_RandomPassStandard(benchmark::State& s) { run_fill(s, "RAND=$00$FF\n", false, false); }
void BM_BoundedRandomIsaac(benchmark::State& s) { run_fill(s, "RAND=$41$5A\n", true, false); }
void BM_PatternOneByte(benchmark::State& s) { run_fill(s, "HEXA=$55\n", true, true); }
void BM_PatternThreeBytes(benchmark::State& s) { run_fill(s, "HEXA=$92$49$24\n", true, true); }

// The same ISAAC stream taken one word per call, for comparison with the
// bulk fill above.
void BM_IsaacWordByWord(benchmark::State& state) {
  vp::Isaac g;
  g.seed(vp::standard_generator());
  vp::PassBuffer buf(kBlock);
  for (auto _ : state) {
    auto* p = buf.data();
    for (std::size_t k = 0; k < kBlock; k += 4) {
      const uint32_t w = g.next();
      std::memcpy(p + k, &w, 4);
    }
    benchmark::DoNotOptimize(buf.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlock));
}

void BM_Memset(benchmark::State& state) {
  vp::PassBuffer buf(kBlock);
  for (auto _ : state) {
    std::memset(buf.data(), 0x55, kBlock);
    benchmark::DoNotOptimize(buf.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlock));
}

}  // namespace

BENCHMARK(BM_RandomPassIsaac);
BENCHMARK(BM_IsaacWordByWord);
BENCHMARK(BM_RandomPassStandard);
BENCHMARK(BM_BoundedRandomIsaac);
BENCHMARK(BM_PatternOneByte);
BENCHMARK(BM_PatternThreeBytes);
BENCHMARK(BM_Memset);

BENCHMARK_MAIN();
