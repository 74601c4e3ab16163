// Reading and running a definition file of 1 MB and of 10 MB: thousands of
// areas with variables, targets, SWITCH blocks, calls and user targets. The
// two throughput figures print side by side; equal figures mean time grows
// linearly with the file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "lang/interp.h"
#include "lang/reader_errors.h"

namespace {

std::string area_text(int i) {
  std::string n = std::to_string(i);
  std::string s;
  s += "AREA APP" + n + "(ROOT=\"/home/user/.app" + n + "\")\n   CHECKED\n";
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
  std::string text = make_file(mb << 20, &areas);
  std::string path = "/tmp/vp_bench_interp_" + std::to_string(getpid()) + "_" +
                     std::to_string(mb) + ".def";
  {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  size_t entries = 0;
  for (auto _ : state) {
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
    entries = in.targets().entries().size();
    benchmark::DoNotOptimize(entries);
  }
  std::remove(path.c_str());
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
  std::string path = "/tmp/vp_bench_interp_run_" + std::to_string(getpid()) + ".def";
  {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  vp::Interpreter in(path);
  std::remove(path.c_str());
  if (in.error_code() != vp::kErrNone) {
    state.SkipWithError("read error");
    return;
  }
  in.set_library_loader(nullptr);
  for (auto _ : state) {
    if (in.run(nullptr) != vp::kErrTerminatedNormally) {
      state.SkipWithError("run did not end normally");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

BENCHMARK(BM_ReadAndRun)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RunOnly)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
