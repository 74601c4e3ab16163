// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskwiper/options.h"

#include <cctype>
#include <charconv>

#include "diskwiper/disk_exceptions.h"
#include "diskwiper/drive_erase_run.h"
#include "platform/registry.h"

namespace vp::disk {

namespace {

// The store as the settings use it: every value a string.
class TSaveToReg {
 public:
  // With create true the key is made when it is absent, as save() needs. With false the key must
  // already exist, as load() needs. status_ keeps the result, and ok() tests it before any read.
  explicit TSaveToReg(Registry& reg, bool create) {
    status_ = create ? reg.create_key(RegRoot::current_user, kOptionsKey, key_)
                     : reg.open_key(RegRoot::current_user, kOptionsKey, key_);
  }
  bool ok() const { return status_ == RegStatus::ok; }
  // Returns false on any status other than ok, and leaves it to the caller to decide what a failed
  // write means.
  bool write(const char* name, const std::string& text) { return key_.set_string(name, text) == RegStatus::ok; }
  std::string read(const char* name) {
    std::string out;
    // A key that never opened throws here, and so does a value that is missing or not a string, so
    // load() stops at the first such value.
    if (!ok() || key_.get_string(name, out) != RegStatus::ok)
      throw XRegistryException(std::string("Registry Key \\") + kOptionsKey + " ReadString from " + name, 0);
    return out;
  }

 private:
  RegKey key_;
  RegStatus status_ = RegStatus::not_found;
};

// True only when the whole string is a decimal int: "12" gives 12, while "12x", "" and " 12" fail,
// and so does a value too large for int. A leading "-" is accepted, so the callers check the
// range.
bool parse_int(const std::string& s, int& out) {
  if (s.empty()) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

bool TFSOptions::load(Registry& reg) {
  // The reset comes first, so every value after the one that stops the load keeps its default,
  // while the values read before it stay loaded.
  reset();
  TSaveToReg store(reg, false);
  // A boolean is on only when its text is exactly "1".
  auto flag = [&](const char* name, bool& v) { v = store.read(name) == "1"; };
  // A number outside [low, high] counts as a missing value: it throws the same exception and ends
  // the load. OverwriteBuffer is held to the valid indexes into kBufferSizesKb, 0 to 10.
  auto number = [&](const char* name, int& v, int low, int high) {
    int n = 0;
    if (!parse_int(store.read(name), n) || n < low || n > high)
      throw XRegistryException(std::string("Registry Key \\") + kOptionsKey + " ReadString from " + name, 0);
    v = n;
  };
  // The values are read in this order, and the first failure skips all the later ones.
  try {
    flag("GenerateReportFile", GenerateReportFile);
    flag("UseDoDLogStyle", UseDoDLogStyle);
    flag("AppendLog", AppendLog);
    LogFileName = store.read("LogFileName");
    flag("AllowUserAbort", AllowUserAbort);
    flag("WipeWithoutIntervention", WipeWithoutIntervention);
    flag("UseIsaac", UseIsaac);
    flag("NoBuffering", NoBuffering);
    number("OverwriteBuffer", OverwriteBuffer, 0, kBufferSizeCount - 1);
    flag("QuickEraseCDDVD", QuickEraseCDDVD);
    flag("FormatPartitions", FormatPartitions);
    flag("SHowAskDialog", SHowAskDialog);
    number("Xposition", Xposition, -100000, 100000);
    number("Yposition", Yposition, -100000, 100000);
  } catch (const XRegistryException&) {
    // The failure is only logged, and the caller gets false.
    log_exception_line("Error on loading options");
    return false;
  }
  return true;
}

bool TFSOptions::save(Registry& reg) const {
  // This opens or creates the key. Without the key nothing is written and the result is false.
  TSaveToReg store(reg, true);
  if (!store.ok()) return false;
  auto b = [](bool v) { return std::string(v ? "1" : "0"); };
  bool ok = store.write("GenerateReportFile", b(GenerateReportFile));
  // The write comes before "&& ok" so that every value is still tried after one fails; the other
  // way round, the short-circuit would skip the rest. The result is true only when all fourteen
  // writes succeed.
  ok = store.write("UseDoDLogStyle", b(UseDoDLogStyle)) && ok;
  ok = store.write("AppendLog", b(AppendLog)) && ok;
  ok = store.write("LogFileName", LogFileName) && ok;
  ok = store.write("AllowUserAbort", b(AllowUserAbort)) && ok;
  ok = store.write("WipeWithoutIntervention", b(WipeWithoutIntervention)) && ok;
  ok = store.write("UseIsaac", b(UseIsaac)) && ok;
  ok = store.write("NoBuffering", b(NoBuffering)) && ok;
  ok = store.write("OverwriteBuffer", std::to_string(OverwriteBuffer)) && ok;
  ok = store.write("QuickEraseCDDVD", b(QuickEraseCDDVD)) && ok;
  ok = store.write("FormatPartitions", b(FormatPartitions)) && ok;
  ok = store.write("SHowAskDialog", b(SHowAskDialog)) && ok;
  ok = store.write("Xposition", std::to_string(Xposition)) && ok;
  ok = store.write("Yposition", std::to_string(Yposition)) && ok;
  return ok;
}

CommandLine parse_command_line(const std::vector<std::string>& args, TFSOptions& options, int method_count) {
  CommandLine cl;
  // With no arguments the options stay as loaded. Any argument resets them to the defaults first,
  // so only the switches given take effect.
  if (args.empty()) return cl;
  cl.any_argument = true;
  options.reset();
  for (const std::string& a : args) {
    if (a == "--console") { cl.console = true; continue; }
    if (a == "--yes") { cl.yes = true; continue; }
    if (a == "--loop") { cl.loops = true; continue; }
    if (a == "--help") { cl.help = true; continue; }
    if (a == "--version") { cl.version = true; continue; }
    if (a == "--list") { cl.list = true; continue; }
    // "--pdf=" with nothing after it is not taken here; it falls through to the invalid "--" case
    // below.
    if (a.rfind("--pdf=", 0) == 0 && a.size() > 6) { cl.pdf = a.substr(6); continue; }
    if (a.rfind("--json=", 0) == 0 && a.size() > 7) { cl.json = a.substr(7); continue; }
    // An unknown method name falls through as well, so "--method=foo" ends up in invalid.
    if (a.rfind("--method=", 0) == 0 && drive_erase_by_name(a.substr(9))) { cl.drive_erase = a.substr(9); continue; }
    if (a.size() >= 2 && a[0] == '-' && a[1] == '-') { cl.invalid.push_back(a); continue; }
    // A path holds a second "/" ("/dev/sdb"); a switch is "/" + one letter
    // + its value, and only /R takes a path as its value.
    const bool switch_form = a.size() >= 2 && a[0] == '/' &&
                             (a.find('/', 1) == std::string::npos || std::toupper(static_cast<unsigned char>(a[1])) == 'R');
    // "/B3" and "/r/tmp/wipe.log" are switches. "/dev/sdb" is not one, since it has a second slash
    // and its letter is d, so it reaches the device case below.
    if (switch_form) {
      // The letter is case-insensitive: "/a" and "/A" both set AppendLog.
      const char s = static_cast<char>(std::toupper(static_cast<unsigned char>(a[1])));
      const std::string value = a.substr(2);
      // Switches without a value take none: "/Wx" is no switch.
      auto plain = [&](bool& flag, bool on) {
        if (!value.empty()) cl.invalid.push_back(a);
        else flag = on;
      };
      int n = 0;
      switch (s) {
        case '?': cl.help = true; break;
        case 'A': plain(options.AppendLog, true); break;
        case 'D': plain(options.UseDoDLogStyle, true); break;
        case 'F': plain(options.FormatPartitions, true); break;
        case 'I': plain(options.UseIsaac, true); break;
        case 'K': plain(options.SHowAskDialog, true); break;
        case 'N': plain(options.NoBuffering, true); break;
        case 'Q': plain(options.QuickEraseCDDVD, true); break;
        // /U is the one switch here that clears its option, because AllowUserAbort defaults to on.
        case 'U': plain(options.AllowUserAbort, false); break;
        case 'W': plain(options.WipeWithoutIntervention, true); break;
        case 'B':
          // /B takes an index, not a size: "/B3" selects entry 3, which is 6 KB. "/B11" or "/Bx"
          // is invalid, and the buffer keeps its default.
          if (parse_int(value, n) && n >= 0 && n < kBufferSizeCount) options.OverwriteBuffer = n;
          else cl.invalid.push_back(a);
          break;
        case 'M':
          // method_index stays empty unless a valid /M is given. With method_count 0, every /M is
          // invalid.
          if (parse_int(value, n) && n >= 0 && n < method_count) cl.method_index = n;
          else cl.invalid.push_back(a);
          break;
        case 'R':
          // A bare "/R" is refused. Otherwise its value becomes the report path and turns the
          // report on.
          if (value.empty()) {
            cl.invalid.push_back(a);
          } else {
            options.GenerateReportFile = true;
            options.LogFileName = value;
          }
          break;
        default: cl.invalid.push_back(a); break;
      }
      // A switch, whether applied or refused, is never also taken as a device.
      continue;
    }
    // Any other argument that starts with "/" is kept as a device path exactly as given.
    if (!a.empty() && a[0] == '/') {
      cl.devices.push_back(a);
      continue;
    }
    // A bare kernel name ("sdb", "loop3") names the device under /dev.
    if (!a.empty() && std::isalpha(static_cast<unsigned char>(a[0])) && a.find('/') == std::string::npos) {
      cl.devices.push_back("/dev/" + a);
      continue;
    }
    // An argument that matches none of the forms, such as "./x" or "1sdb", is invalid, and parsing
    // goes on with the next argument.
    cl.invalid.push_back(a);
  }
  return cl;
}

}  // namespace vp::disk
