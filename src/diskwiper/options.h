// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The wiper's options between runs (in the registry store under
// "Software\Velmar Technologies\Velmar Purgo 2006\Diskora", every value a
// string) and the command line that presets them for one run.
#include <optional>
#include <string>
#include <vector>

namespace vp {
class Registry;
}

namespace vp::disk {

inline constexpr const char* kOptionsKey = "Software\\Velmar Technologies\\Velmar Purgo 2006\\Diskora";
// The overwrite buffer choices in KB; OverwriteBuffer is an index into them.
inline constexpr int kBufferSizesKb[] = {1, 2, 4, 6, 8, 16, 32, 64, 128, 256, 512};
inline constexpr int kBufferSizeCount = 11;

struct TFSOptions {
  bool GenerateReportFile = false;
  bool UseDoDLogStyle = false;
  bool AppendLog = false;
  std::string LogFileName;
  bool AllowUserAbort = true;
  bool WipeWithoutIntervention = false;
  bool UseIsaac = false;
  bool NoBuffering = true;
  int OverwriteBuffer = 10;
  bool QuickEraseCDDVD = false;
  bool FormatPartitions = true;
  bool SHowAskDialog = false;
  int Xposition = 50;
  int Yposition = 50;

  void reset() { *this = TFSOptions{}; }
  int buffer_bytes() const { return kBufferSizesKb[OverwriteBuffer] * 1024; }
  // Reads the values in order; the first missing or unreadable one stops
  // the load (the rest keep their defaults) and is logged, never shown.
  // False when the load stopped early.
  bool load(Registry& reg);
  bool save(Registry& reg) const;
};

// One run's command line.
struct CommandLine {
  bool any_argument = false;
  bool console = false;     // --console: no window, questions on the terminal
  bool yes = false;         // --yes: the confirmation is given
  bool loops = false;       // --loop: loop devices are offered too
  bool help = false;        // /? or --help
  bool version = false;     // --version: the name and version, nothing else
  bool list = false;        // --list: the methods and the devices offered
  std::string pdf;          // --pdf=PATH: a PDF certificate of the report
  std::string json;         // --json=PATH: the run's facts for programs
  std::optional<int> method_index;
  std::string drive_erase;  // --method=NAME: the drive's own erase command of that name
  std::vector<std::string> devices;
  // Arguments refused as invalid parameters, in order (the rest of the
  // command line is still applied).
  std::vector<std::string> invalid;
};

// Applies the arguments (argv without the program name) to `options`:
// with at least one argument the options start from their defaults.
// `method_count` is the number of entries in the method list (entry 0 the
// built-in zero method): /M beyond it is an invalid parameter, and so is
// /B beyond the buffer sizes.
// Arguments are taken whole: "/dev/sdb" is a device, never switch D.
CommandLine parse_command_line(const std::vector<std::string>& args, TFSOptions& options, int method_count);

}  // namespace vp::disk
