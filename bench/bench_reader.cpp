// Reading definition files of about 1 MB and 10 MB (thousands of areas and
// targets). Both sizes run in one go and are printed side by side: equal
// MB/s means reading time grows linearly with the file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "lang/model_program.h"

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
  a += "   USERTARGET FOLDER \"/home/user/.app" + std::to_string(n) + "/Cache Data\"\n";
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

void BM_ReadDefinitionFile(benchmark::State& state) {
  const Fixture& f = fixture(static_cast<int>(state.range(0)));
  size_t targets = 0;
  for (auto _ : state) {
    vp::Program p;
    if (p.load(f.path) != 0) {
      state.SkipWithError(p.error_text.c_str());
      return;
    }
    targets = 0;
    for (const vp::t_area& a : p.areas) targets += a.targets.size();
    benchmark::DoNotOptimize(p.lines.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.bytes));
  state.counters["areas"] = f.areas;
  state.counters["targets"] = static_cast<double>(targets);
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
      if (it != r.counters.end()) rates_[r.run_name.args] = it->second.value / 1e6;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    double one = rates_["1"];
    double ten = rates_["10"];
    std::printf("\nreading speed: 1 MB file %.1f MB/s | 10 MB file %.1f MB/s | ratio 10MB/1MB %.2f\n", one, ten,
                one > 0 ? ten / one : 0.0);
  }

 private:
  std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  SideBySide reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const auto& [mb, f] : made) std::remove(f.path.c_str());
  return 0;
}
