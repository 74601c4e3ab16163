// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/wipe_texts.h"

#include <algorithm>
#include <iterator>

#include "common/string_table.h"
#include "common/texts.h"
#include "platform/code_file.h"
#include "platform/fs_handle.h"
#include "wipe/method.h"

namespace vp {

namespace {

using WipeKey = KeyDefault;

// Each entry pairs a key of the "SILENT" section with its built-in text; the leading "*" marks a
// text as untranslated, and wipe_text_keys returns the entries in this order.
constexpr WipeKey kWipeKeys[] = {
    {"WIPE_MOUNTPOINT",
     "*Another volume is mounted here; it is not part of the target and was neither entered nor written: "},
    {"WIPE_TARGETCHANGED",
     "*The path now leads to another item than the one identified at the start of the job; nothing was erased there: "},
    {"WIPE_UNTRUSTEDCODE",
     "*Not read: this file steers what is erased, and it (or a folder above it) belongs to another account or "
     "can be written by others: "},
    {"WIPE_FOREIGNLINK",
     "*A symbolic link on the path belongs to another user and is not followed; nothing was erased there: "},
    {"WIPE_IMMUTABLE",
     "*The file is marked immutable (chattr +i) by its owner; the flag was left as it is and the file was not "
     "erased: "},
    {"WIPE_APPENDONLY",
     "*The file is marked append-only (chattr +a) by its owner; the flag was left as it is and the file was not "
     "erased: "},
    {"WIPE_CUTNOTREMOVED", "*Overwritten and cut to zero bytes, but not removed; the empty file stays at "},
    {"WIPE_EMPTIEDNOTREMOVED", "*Emptied, but the folder itself was not removed; it stays at "},
    {"WIPE_ERASEDCOPIES", "*Erased, but copies of the old data may remain on the volume (copy-on-write)"},
    {"WIPE_COPIESHELP",
     "*Copies of the old data of erased files may remain on this volume, as its file system wrote the passes to new "
     "places: wipe the free space of the volume, or the whole disk with the disk wiper, to destroy them. Volume: "},
    {"WIPE_STREAMSUNSEEN",
     "*The stream library is not loaded: the named streams (extended attributes) of this file were left as "
     "they are: "},
    {"WIPE_ERASEDMOVED", "*Erased, but a copy of an old value may remain in free space of the volume"},
    {"WIPE_STREAMSMOVED",
     "*The file system moved an extended attribute value of this item while it was overwritten; the old value may "
     "remain on the volume: "},
    {"WIPE_NAMESREMAIN",
     "*The names of erased items may remain in the blocks of this folder, as its file system writes a new name to "
     "another place than the old one. Folder: "},
    {"WIPE_JOURNALTURNED",
     "*The file system journal was overwritten with records of our own, so that it keeps no copy of erased names, "
     "attributes or small files. Volume: "},
    {"WIPE_JOURNALEXTERNAL",
     "*The file system journal of this volume is on another device and was not overwritten; copies of erased names, "
     "attributes or small files may remain there. Volume: "},
    {"WIPE_TIMESNOTRESTORED",
     "*The slack after the file was wiped, but its times could not be put back and now show the time of the wipe: "},
    {"WIPE_OTHERNAMES",
     "*The file has other names (hard links) outside this job; erasing it would destroy their data too"},
    {"WIPE_NOONETOASK", "*Not erased: it needs a confirmation, and there was no one to ask."},
    {"WIPE_PASS", "*pass"},
    {"WIPE_PASSRANDOM", "*random"},
    {"WIPE_PASSPATTERN", "*pattern"},
    {"WIPE_WRITEERRORAT", "*error writing at offset"},
    {"WIPE_FLUSHERROR", "*error flushing the pass to the device"},
    {"WIPE_JOURNALFAILED",
     "*The file system journal could not be overwritten; copies of erased names, attributes or small files may remain "
     "in it. Volume: "},
};

}  // namespace

// A language file's text for the key wins; otherwise the built-in default here is used.
std::string wipe_text(std::string_view key) { return table_text(kWipeKeys, "SILENT", key); }

std::string untrusted_code_text(const UntrustedItem& u) {
  // The text ends in ": ", so the path follows it directly, then the owner and mode in
  // parentheses.
  return wipe_text("WIPE_UNTRUSTEDCODE") + u.path + " (owner " + owner_name(u.owner) + ", mode " + mode_text(u.mode) +
         ")";
}

namespace {

// "pass 2/3 (random)", "pass 1/1 (pattern 00)".
std::string pass_label(const method& m) {
  // Counts the entries from 1 up to the current one (capped at count) that are not checks: with
  // write, check, write and current 3, the number is 2.
  int32_t number = 0;
  for (int32_t i = 1; i <= m.current && i <= m.count; ++i)
    if (!m.is_check_entry(i)) ++number;
  std::string kind;
  // A missing pass is labelled as random.
  if (const steptype* p = m.pass(m.current); p == nullptr || p->random) {
    kind = wipe_text("WIPE_PASSRANDOM");
  } else {
    kind = wipe_text("WIPE_PASSPATTERN");
    // The bytes as shred shows them; a complement depends on the pass before.
    if (!p->complement && p->patternlength > 0) {
      static const char kHex[] = "0123456789abcdef";
      kind += ' ';
      // Shows at most eight bytes in lower-case hex: bytes 55, AA, 00 give "pattern 55aa00", and
      // longer patterns end in "...".
      for (size_t i = 1; i <= std::min<size_t>(p->patternlength, 8); ++i) {
        kind += kHex[p->pattern[i] >> 4];
        kind += kHex[p->pattern[i] & 15];
      }
      if (p->patternlength > 8) kind += "...";
    }
  }
  // Both numbers are at least 1, so the label always reads like "pass 1/1" even when no writing
  // pass was counted.
  return wipe_text("WIPE_PASS") + " " + std::to_string(std::max(number, 1)) + "/" +
         std::to_string(std::max(m.written_pass_count(), 1)) + " (" + kind + ")";
}

}  // namespace

std::string write_error_detail(const method& m, uint64_t offset) {
  return pass_label(m) + ": " + wipe_text("WIPE_WRITEERRORAT") + " " + std::to_string(offset);
}

std::string flush_error_detail(const method& m) { return pass_label(m) + ": " + wipe_text("WIPE_FLUSHERROR"); }

// A copy of the whole table, in table order.
std::vector<KeyDefault> wipe_text_keys() { return {std::begin(kWipeKeys), std::end(kWipeKeys)}; }

std::string wipe_reason(int32_t kind, int err) {
  std::string t = wipe_error_text(kind);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return err == 0 ? t : t + "  -  " + fs::error_message(err);
}

}  // namespace vp
