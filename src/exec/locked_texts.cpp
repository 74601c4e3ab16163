#include "exec/locked_texts.h"

#include "common/string_table.h"
#include "common/texts.h"

namespace vp {

namespace {

struct LockedKey {
  std::string_view key;
  std::string_view text;
};

constexpr LockedKey kLockedKeys[] = {
    {"LOCKED_ASKSCHEDULE", "*Erase them the next time you log on (Yes), or leave them as they are (No)?"},
    {"LOCKED_RENAMED", "*Renamed for erasing at the next log-on:"},
    {"LOCKED_RENAMEFAILED", "*Could not be renamed, scheduled under its own name:"},
    {"LOCKED_RENAMEDBACK", "*The restart job could not be written; the item has its old name again:"},
    {"LOCKED_RENAMEBACKFAILED", "*The restart job could not be written and the old name could not be given back:"},
    {"LOCKED_SCRIPTFAILED", "*The restart job could not be written, nothing was scheduled:"},
    {"LOCKED_NORESTARTERS", "*No RESTARTERS: path was given for the restart job, nothing was scheduled."},
    {"LOCKED_SCHEDULED",
     "*Not erased yet, only scheduled: erased at the next log-on of this user (the restart job is"},
    {"LOCKED_IGNORED", "*Locked item left as it is, not scheduled:"},
    {"LOCKED_AUTOSTARTFAILED", "*The log-on entry that runs the restart job could not be written:"},
};

}  // namespace

std::string locked_text(std::string_view key) {
  for (const LockedKey& entry : kLockedKeys)
    if (entry.key == key) return string_table().lookup("SILENT", key, entry.text);
  throw UnknownTextKey("no compiled text for SILENT." + std::string(key));
}

std::vector<KeyDefault> locked_text_keys() {
  std::vector<KeyDefault> out;
  for (const LockedKey& entry : kLockedKeys) out.push_back(KeyDefault{entry.key, entry.text});
  return out;
}

}  // namespace vp
