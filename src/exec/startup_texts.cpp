#include "exec/startup_texts.h"

#include "common/string_table.h"
#include "common/texts.h"

namespace vp {
namespace {

struct StartupKey {
  std::string_view key;
  std::string_view text;
};

constexpr StartupKey startup_keys[] = {
    {"STARTUP_EMPTYJOBPATH", "*The job script path is empty."},
    {"STARTUP_NOCURRENTFOLDER", "*The job script path is relative and the current folder is unknown:"},
    {"STARTUP_ARGTOOLONG", "*A command-line argument is longer than a path may be:"},
    {"STARTUP_JOBNOTFIRST", "*The job script must be the first argument; nothing was run for:"},
    {"STARTUP_USAGE",
     "*Usage: silent <job script> [/V] [/E] [/N] [STATUSFILE:<path>] [RESTARTERS:<path>] "
     "[STATUSSHAREDMEM:<name>]  |  silent /R [switches]  |  silent -XP"},
    {"STARTUP_NOPAGEFILE",
     "*-XP: this system has no page file to clear at shutdown; the registry value is reset and nothing else is done."},
    {"STARTUP_NOREGISTRY", "*The registry store cannot be opened:"},
    {"STARTUP_GAVEUP", "*This stealth-mode run was told to give up before it started."},
    {"STARTUP_RELAUNCHFAILED", "*The run could not be started again:"},
    {"STARTUP_PARSED", "*Command line read (the run controller is not part of this version; nothing is erased):"},
};

}  // namespace

std::string startup_text(std::string_view key) {
  for (const StartupKey& entry : startup_keys) {
    if (entry.key == key) return string_table().lookup("SILENT", key, entry.text);
  }
  throw UnknownTextKey("no compiled text for SILENT." + std::string(key));
}

std::vector<KeyDefault> startup_text_keys() {
  std::vector<KeyDefault> out;
  for (const StartupKey& entry : startup_keys) out.push_back(KeyDefault{entry.key, entry.text});
  return out;
}

}  // namespace vp
