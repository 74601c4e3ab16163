// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and running a definition file of 1 MB and of 10 MB: thousands of
// areas with variables, targets, SWITCH blocks, calls and user targets. The
// two throughput figures print side by side; equal figures mean time grows
// linearly with the file.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include "lang/interp.h"
#include "lang/reader_errors.h"

namespace {

// Builds the text of one AREA block numbered i. MODE is "full" for odd i and "lite" for even i, so
// the SWITCH takes the CASE("full") branch in half the areas and the ELSECASE in the other half.
// Each "\\\\" in these literals becomes two backslashes in the file text.
std::string area_text(int i) {
  std::string n = std::to_string(i);
  std::string s;
  s += "AREA APP" + n + "(ROOT=\"/srv/data/.app" + n + "\")\n   CHECKED\n";
  s += "   FULLNAME \"Application number " + n + "\"\n";
  s += "   DESCRIPTION \"Traces left behind by application " + n + "; caches and lists\"\n";
  s += "   DEFVAR CACHE=\"cache\"\n   DEFVAR MODE=\"" + std::string(i % 2 ? "full" : "lite") + "\"\n";
  s += "   TARGET CLEAN(SUB=\"tmp\")\n";
  s += "      TARGETNAME \"Temporary files\"\n";
  s += "      SWITCH(MODE)\n";
  s += "      CASE(\"full\")\n";
  s += "         ERASE FOLDER(\"\\\\ROOT\\\\/\\\\SUB\\\\\")\n";
  s += "         ERASE SUBFILES(\"*.log\",\"\\\\ROOT\\\\/logs\")\n";
  s += "      ENDCASE\n";
  s += "      ELSECASE\n";
  s += "         FORCE\n";
  s += "         ERASE FILES(\"*.tmp\",\"\\\\ROOT\\\\/\\\\CACHE\\\\\")\n";
  s += "      ENDSWITCH\n";
  s += "   ENDTARGET\n";
  s += "   USERTARGET SINGLEFILE \"\\\\ROOT\\\\/history.db\"\n";
  s += "   USERTARGET REGKEY \"HKEY_CURRENT_USER\\Software\\App" + n + "\\Recent\"\n";
  s += "   AREAMAIN\n";
  s += "      EXECTARGET CLEAN(\"cache-a\")\n";
  s += "      MOVE CACHE,\"cache-b\"\n";
  s += "      EXECTARGET CLEAN\n";
  s += "      ERASE REGVALUE(\"HKEY_CURRENT_USER\\Software\\App" + n + "\",\"LastFile\")\n";
  s += "   ENDMAIN\n";
  s += "ENDAREA\n\n";
  return s;
}

// Appends whole areas until the text reaches the requested size, so the file overshoots by less
// than one area. The trailing METHOD lines come after the size check and add to the final length.
// The number of areas written is returned through areas.
std::string make_file(size_t bytes, int* areas) {
  std::string text = "FILEVERSION 7\n\n";
  int i = 0;
  while (text.size() < bytes) text += area_text(i++);
  text += "METHOD DOD.MET\nWIPE_FILES 1\n";
  *areas = i;
  return text;
}

void BM_ReadAndRun(benchmark::State& state) {
  const size_t mb = static_cast<size_t>(state.range(0));
  int areas = 0;
  // mb << 20 turns megabytes into bytes; Arg(10) asks for 10485760 bytes.
  std::string text = make_file(mb << 20, &areas);
  // The process id and the size keep concurrent runs and different sizes from writing to the same
  // file.
  std::string path = "/tmp/vp_bench_interp_" + std::to_string(getpid()) + "_" +
                     std::to_string(mb) + ".def";
  {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  size_t entries = 0;
  for (auto _ : state) {
    // A fresh Interpreter is built inside the loop, so each timed iteration covers both reading
    // the file and running it.
    vp::Interpreter in(path);
    if (in.error_code() != vp::kErrNone) {
      state.SkipWithError(("read error " + std::to_string(in.error_code()) + " at line " +
                           std::to_string(in.error_line()))
                              .c_str());
      break;
    }
    in.set_library_loader(nullptr);
    if (in.run(nullptr) != vp::kErrTerminatedNormally) {
      state.SkipWithError("run did not end normally");
      break;
    }
    // Only the last iteration's count survives. DoNotOptimize keeps it observable so the work is
    // not dropped.
    entries = in.targets().entries().size();
    benchmark::DoNotOptimize(entries);
  }
  // Also reached after either break, so the temporary file is removed even when an iteration
  // fails.
  std::remove(path.c_str());
  // Throughput is counted in bytes of definition text per second. Equal figures across the Arg
  // sizes mean time grows linearly with the file.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
  state.counters["areas"] = areas;
  state.counters["entries"] = static_cast<double>(entries);
}

// The two halves apart, to tell which one departs from linear growth.
void BM_RunOnly(benchmark::State& state) {
  const size_t mb = static_cast<size_t>(state.range(0));
  int areas = 0;
  std::string text = make_file(mb << 20, &areas);
  // The size is not part of this name; each size writes, reads and deletes the file before the
  // next one starts.
  std::string path = "/tmp/vp_bench_interp_run_" + std::to_string(getpid()) + ".def";
  {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  vp::Interpreter in(path);
  // The file can be removed right away because construction has already read it; from here on only
  // the in-memory interpreter is used.
  std::remove(path.c_str());
  if (in.error_code() != vp::kErrNone) {
    state.SkipWithError("read error");
    return;
  }
  in.set_library_loader(nullptr);
  // Reading happens once, outside the loop; only repeated calls to run on the same interpreter are
  // timed.
  for (auto _ : state) {
    if (in.run(nullptr) != vp::kErrTerminatedNormally) {
      state.SkipWithError("run did not end normally");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

// Arg values are file sizes in MB. MinTime(1.0) keeps each size running for at least one second.
BENCHMARK(BM_ReadAndRun)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RunOnly)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Prints the 1 MB and 10 MB throughput of each benchmark on one line.
class SideBySide : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // Keeps plain runs and the "mean" aggregate only, so median and stddev rows do not overwrite
      // the rate.
      if (!r.aggregate_name.empty() && r.aggregate_name != "mean") continue;
      auto it = r.counters.find("bytes_per_second");
      // Rates are grouped by benchmark, then by the argument as text ("1", "10"), and stored in
      // units of 1e6 bytes per second.
      if (it != r.counters.end()) rates_[r.run_name.function_name][r.run_name.args] = it->second.value / 1e6;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (auto& [name, by_size] : rates_) {
      // operator[] yields 0 for a size that did not run; the guard below then prints a ratio of 0
      // instead of dividing by zero.
      double one = by_size["1"];
      double ten = by_size["10"];
      std::printf("%s: 1 MB file %.1f MB/s | 10 MB file %.1f MB/s | ratio 10MB/1MB %.2f\n", name.c_str(), one, ten,
                  one > 0 ? ten / one : 0.0);
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // A fixed mmap threshold, as in bench_reader: glibc's adjusting one would
  // time the small files on warm heap and the large ones on fresh pages.
  bool warm_heap = false;
  // Initialize has already removed the library's own flags, so only leftover arguments are
  // scanned.
  for (int i = 1; i < argc; ++i) warm_heap = warm_heap || std::string_view(argv[i]) == "--warm-heap";
  // 128 << 10 is 131072 bytes.
  if (!warm_heap) mallopt(M_MMAP_THRESHOLD, 128 << 10);
  SideBySide reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
