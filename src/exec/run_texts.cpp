// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/run_texts.h"

#include <iterator>

#include <cctype>

#include "common/string_table.h"
#include "common/texts.h"

namespace vp {

namespace {

using RunKey = KeyDefault;

// Each entry pairs a key of the string table's SILENT section with its built-in default. run_text
// resolves keys against this table, and run_text_keys hands out the entries in this same order, so
// a new text is added as one more entry here.
constexpr RunKey kRunKeys[] = {
    {"CONSOLE_CHOICE", "*Choice"},
    {"CONSOLE_ANSWERED", "*answered"},
    {"CONSOLE_NOINPUT", "*no one to ask"},
    {"CONSOLE_OVERALL", "*overall"},
    {"CONSOLE_KBPS", "*KB/s"},
    {"RUN_REGREFUSED", "*Cannot delete registry entry"},
    {"RUN_REGROOTREFUSED", "*A root key is never deleted"},
    {"RUN_REGNOSTORE", "*Registry root not present on this system, nothing to delete"},
    {"RUN_METHODMISSING", "*Erase method not installed, the default method is used instead:"},
    {"RUN_NOTBUILT", "*This kind of target cannot be erased by this version:"},
    {"RUN_SCRIPTERROR", "*Error in target file"},
    {"RUN_NOTERASED", "*item(s) not erased"},
    {"RUN_ITEMSNOTERASED", "*Items not erased:"},
    {"RUN_RESULTFILEREFUSED", "*The result file cannot be written there, nothing was erased:"},
    {"RUN_RESULTFILEFAILED", "*The result file could not be written:"},
    {"RUN_CODELINE", "*code"},
    {"RUN_NOREGISTRY", "*The registry store cannot be opened:"},
    {"RUN_RECORDSFAILED",
     "*Writes to the registry store failed; a record of this run (the one that resumes the job after a crash, its "
     "registration) may be missing or left behind. Failed writes:"},
    {"RUN_FINALACTION", "*Final action"},
    {"RUN_FINALFAILED", "*Final action failed:"},
    {"RUN_DEFAULTMETHOD", "*Built-in method: one pass of zeros"},
    {"RUN_REFUSEDENTRY", "*Target refused, nothing erased for it:"},
    {"RUN_BADEXCLUDE", "*Invalid EXCLUDE mask, nothing is erased:"},
    {"RUN_LINE", "*line"},
    {"LOG_NOLOWLEVEL",
     "*Enabled, but has no effect on this system: compressed files are overwritten through the file system like "
     "any other file"},
    {"RUN_NOTHINGTODO", "*Nothing to do: no job given and none left to resume"},
    {"RUN_STOPQUESTION", "*Are you sure you want to stop the erasing process?"},
    {"RUN_SCRIPTNOTREGULAR", "*The job script is not a regular file (a folder, a device or a pipe); nothing was run:"},
    {"RUN_SCRIPTTOOLARGE", "*The job script is larger than a script may be (the limit is"},
    {"RUN_LIMIT_STEPS", "*the script did not end within the step limit (a loop without end?); nothing of it is erased"},
    {"RUN_LIMIT_FRAMES", "*calls nest deeper than the limit (a target calling itself?); nothing of it is erased"},
    {"RUN_LIMIT_VARS", "*more variables than the limit (DEFVAR in a loop?); nothing of it is erased"},
    {"RUN_LIMIT_ENTRIES", "*more targets than the limit (ERASE in a loop?); nothing of it is erased"},
    {"RUN_GUARD_SYSTEM", "*Target refused, it is the root or a top folder of the system:"},
    {"RUN_GUARD_HOLDS",
     "*Target refused, it holds what this program runs on (its program file, libraries, erase methods or registry "
     "store):"},
    {"RUN_JOBREFUSED", "*The job is refused as a whole: nothing of it was erased."},
    {"RUN_LOGUNATTENDED",
     "*Nobody can answer here (no window, no terminal): the erase goes on without the log, as in stealth mode."},
    {"RUN_NOTHINGSELECTED",
     "*The job script holds targets but selected none, so nothing was erased (an area runs only when CHECKED, and "
     "its USERTARGET lines only through EXECEXPORTED). Areas whose targets did not run:"},
    {"RUN_NOTERASEDITEM", "*Not erased:"},
    {"CONSOLE_SUMMARY", "*Summary: %1 item(s) erased, %2 not erased, %3 erased, in %4"},
    {"CONSOLE_PASS", "*pass"},
    {"CONSOLE_LEFT", "*left"},
    {"RUN_REFUSE_EMPTY", "*empty argument"},
    {"RUN_REFUSE_RELATIVE", "*relative path"},
    {"RUN_REFUSE_UNRESOLVED", "*unresolved variable reference"},
    {"RUN_REFUSE_TYPE", "*unknown target type"},
    {"RUN_REFUSE_EMPTYREF", "*variable reference with an empty value"},
    {"RUN_REFUSE_ZEROBYTE", "*a zero byte in the argument (the path would end there and name another item)"},
    {"RUN_REFUSE_ABOVEROOT", "*\"..\" climbs above the root folder"},
    {"RUN_REFUSE_OTHER", "*refused"},
};

}  // namespace

// Resolves the key through table_text in section "SILENT", with kRunKeys supplying the defaults. A
// key absent from kRunKeys throws UnknownTextKey.
std::string run_text(std::string_view key) { return table_text(kRunKeys, "SILENT", key); }

std::string strip_accelerator(std::string_view caption, char* letter) {
  std::string out;
  char mark = 0;
  for (size_t i = 0; i < caption.size(); ++i) {
    // A '&' acts as a mark only when a character follows it. A lone '&' at the very end is copied
    // as it stands, so "Save &" stays "Save &".
    if (caption[i] == '&' && i + 1 < caption.size()) {
      // A doubled "&&" stands for one literal '&' and marks nothing. "Fish && Chips" gives "Fish &
      // Chips", and with no other mark the letter falls back to 'F'.
      if (caption[i + 1] == '&') {
        out.push_back('&');
        ++i;
        continue;
      }
      // Only the first mark counts; later marks are dropped from the text but ignored. The marked
      // character is not skipped, so the next pass copies it into out. It need not be a letter:
      // "&1" gives '1'.
      if (mark == 0) mark = caption[i + 1];
      continue;
    }
    out.push_back(caption[i]);
  }
  // The fallback is the first ASCII letter of the stripped text. With no mark and no letter, mark
  // stays 0 and *letter receives '\0'.
  if (mark == 0) {
    for (char c : out) {
      if (std::isalpha(static_cast<unsigned char>(c))) {
        mark = c;
        break;
      }
    }
  }
  // letter may be null when only the stripped caption is wanted.
  if (letter != nullptr) *letter = static_cast<char>(std::toupper(static_cast<unsigned char>(mark)));
  return out;
}

// Copies every entry in declaration order; the returned vector does not refer back to kRunKeys.
std::vector<KeyDefault> run_text_keys() { return {std::begin(kRunKeys), std::end(kRunKeys)}; }

}  // namespace vp
