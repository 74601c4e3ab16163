// SPDX-License-Identifier: GPL-3.0-or-later
// Reading definition files of about 1 MB and 10 MB (thousands of areas and
// targets). Both sizes run in one go and are printed side by side: equal
// MB/s means reading time grows linearly with the file. A timed run reads the
// file and drops the model, as a real run does; the two halves are also
// timed apart, and the heap the model holds is printed per byte of text.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "lang/model_program.h"

// Heap accounting for the model size: on only while one untimed load is
// measured, so the timed loop runs on the plain allocator path.
namespace {
std::atomic<bool> g_counting{false};
std::atomic<int64_t> g_live{0};

void* counted_alloc(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  if (g_counting.load(std::memory_order_relaxed)) {
    g_live.fetch_add(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  }
  return p;
}

void counted_free(void* p) noexcept {
  if (p == nullptr) return;
  if (g_counting.load(std::memory_order_relaxed)) {
    g_live.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  }
  std::free(p);
}
}  // namespace

void* operator new(std::size_t n) { return counted_alloc(n); }
void* operator new[](std::size_t n) { return counted_alloc(n); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }

namespace {

std::string area_text(int n) {
  std::string a = "AREA App" + std::to_string(n) + "(Profile = \"default\", Depth)\n";
  a += "   CHECKED\n";
  a += "   FULLNAME \"Application " + std::to_string(n) + " traces\"\n";
  a += "   DESCRIPTION \"History, cookies and caches; recent files\"\n";
  a += "   FILTER  app" + std::to_string(n) + "\n";
  a += "   DEFVAR Cache = \"\\\\EXEDIR\\\\/cache/app" + std::to_string(n) + "\"\n";
  a += "   DEFVAR Result\n";
  for (int t = 0; t < 3; ++t) {
    a += "   TARGET Clean" + std::to_string(t) + "(Mask = \"*.tmp\")\n";
    a += "      TARGETNAME \"Clean part " + std::to_string(t) + "\"\n";
    a += "      EXPORT\n";
    a += "      DEFVAR Tmp = \"x\"\n";
    a += "      RUNDLL PurgoDLL.GetFolder(\"Software\\\\App\", Profile)\n";
    a += "      GETRES Tmp\n";
    a += "      SWITCH (Tmp)\n";
    a += "      CASE (\"\", \"none\")\n";
    a += "      ENDCASE\n";
    a += "      ELSECASE\n";
    a += "         ERASE SUBFILES(Mask, Tmp)   ; the profile's files\n";
    a += "      ENDSWITCH\n";
    a += "   ENDTARGET\n";
  }
  a += "   TARGET Helper\n      SETRES \"done\"\n   ENDTARGET\n";
  a += "   USERTARGET FOLDER \"/srv/data/.app" + std::to_string(n) + "/Cache Data\"\n";
  a += "   USERTARGET FILES \"*.log\" \"/var/log/app" + std::to_string(n) + "\"\n";
  a += "   AREAMAIN\n      EXECTARGET Helper\n      GETRES Result\n   ENDMAIN\n";
  a += "ENDAREA\n";
  if (n % 4 == 0) {
    a += "DESCRIPTOR App" + std::to_string(n) + "\n   TITLE \"Options\"\n   WIDTH 300\n";
    a += "   CHECKBOX\n      VARIABLE Cache\n      TITLE \"Keep\"\n   END\n";
    a += "   DESCRIPTORMAIN\n   EXECEXPORTED\nENDDESCRIPTOR\n";
  }
  return a;
}

struct Fixture {
  std::string path;
  size_t bytes = 0;
  int areas = 0;
};

std::map<int, Fixture> made;

const Fixture& fixture(int megabytes) {
  auto it = made.find(megabytes);
  if (it != made.end()) return it->second;
  Fixture f;
  f.path = (std::filesystem::temp_directory_path() / ("vp_bench_" + std::to_string(megabytes) + "mb.def")).string();
  std::ofstream out(f.path, std::ios::binary | std::ios::trunc);
  out << "FILEVERSION 3\n";
  const size_t want = static_cast<size_t>(megabytes) << 20;
  f.bytes = 14;
  while (f.bytes < want) {
    std::string a = area_text(f.areas++);
    f.bytes += a.size();
    out << a;
  }
  return made.emplace(megabytes, f).first->second;
}

// Heap bytes a loaded model holds (freed blocks not counted; the allocator's
// own headers not counted either).
double model_bytes(const std::string& path) {
  g_live.store(0);
  g_counting.store(true);
  double bytes = 0;
  {
    vp::Program p;
    p.load(path);
    bytes = static_cast<double>(g_live.load());
  }
  g_counting.store(false);
  return bytes;
}

void BM_ReadDefinitionFile(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const Fixture& f = fixture(static_cast<int>(state.range(0)));
  const double held = model_bytes(f.path);
  size_t targets = 0;
  double load_s = 0;
  double free_s = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    auto p = std::make_unique<vp::Program>();
    if (p->load(f.path) != 0) {
      state.SkipWithError(p->error_text.c_str());
      return;
    }
    auto t1 = Clock::now();
    targets = 0;
    for (const vp::t_area& a : p->areas) targets += a.targets.size();
    benchmark::DoNotOptimize(p->lines.data());
    auto t2 = Clock::now();
    p.reset();
    auto t3 = Clock::now();
    load_s += std::chrono::duration<double>(t1 - t0).count();
    free_s += std::chrono::duration<double>(t3 - t2).count();
  }
  const auto n = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.bytes));
  state.counters["areas"] = f.areas;
  state.counters["targets"] = static_cast<double>(targets);
  state.counters["load_ms"] = load_s / n * 1e3;
  state.counters["free_ms"] = free_s / n * 1e3;
  state.counters["model_per_byte"] = held / static_cast<double>(f.bytes);
}
BENCHMARK(BM_ReadDefinitionFile)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// Collects MB/s per file size and prints them on one line at the end.
class SideBySide : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // Plain runs, or the mean when repetitions are asked for.
      if (!r.aggregate_name.empty() && r.aggregate_name != "mean") continue;
      auto it = r.counters.find("bytes_per_second");
      if (it == r.counters.end()) continue;
      Figures& f = figures_[r.run_name.args];
      f.rate = it->second.value / 1e6;
      f.load_ms = r.counters.at("load_ms").value;
      f.free_ms = r.counters.at("free_ms").value;
      f.model = r.counters.at("model_per_byte").value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const Figures one = figures_["1"];
    const Figures ten = figures_["10"];
    std::printf("\nreading speed: 1 MB file %.1f MB/s | 10 MB file %.1f MB/s | ratio 10MB/1MB %.2f\n", one.rate,
                ten.rate, one.rate > 0 ? ten.rate / one.rate : 0.0);
    std::printf("read / drop model: 1 MB file %.1f / %.1f ms | 10 MB file %.1f / %.1f ms (x%.1f / x%.1f)\n",
                one.load_ms, one.free_ms, ten.load_ms, ten.free_ms, one.load_ms > 0 ? ten.load_ms / one.load_ms : 0.0,
                one.free_ms > 0 ? ten.free_ms / one.free_ms : 0.0);
    std::printf("model heap per byte of text: 1 MB file %.2f | 10 MB file %.2f\n", one.model, ten.model);
  }

 private:
  struct Figures {
    double rate = 0;
    double load_ms = 0;
    double free_ms = 0;
    double model = 0;
  };
  std::map<std::string, Figures> figures_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // glibc raises its mmap threshold after the first large free (up to 32 MB):
  // a loop of 1 MB reads then reuses warm heap, while the 10 MB model's line
  // array, above that cap, gets fresh pages on every read. The small file
  // would be timed warm and the large one cold. A fixed threshold gives both
  // what a real run gets, one script read into a fresh process: fresh pages.
  // --warm-heap keeps glibc's own adjustment.
  bool warm_heap = false;
  for (int i = 1; i < argc; ++i) warm_heap = warm_heap || std::string_view(argv[i]) == "--warm-heap";
  if (!warm_heap) mallopt(M_MMAP_THRESHOLD, 128 << 10);
  std::printf("heap: %s\n", warm_heap ? "glibc's adjusting mmap threshold (--warm-heap)" : "fixed mmap threshold 128 KiB");
  SideBySide reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const auto& [mb, f] : made) std::remove(f.path.c_str());
  return 0;
}
