// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/job_script.h"

#include <cerrno>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "lang/model_program.h"
#include "lang/normalize.h"
#include "lang/model.h"
#include "lang/writer.h"
#include "platform/durable_file.h"
#include "platform/entropy.h"
#include "platform/fs_handle.h"
#include "platform/paths.h"

namespace vp::purgo {

namespace {

// Gathers the script text and ends every line with kScriptEol. Calling put() with no argument
// writes an empty line.
class Lines {
 public:
  void put(std::string_view s = {}) {
    out_.append(s);
    out_.append(kScriptEol);
  }
  std::string& text() { return out_; }

 private:
  std::string out_;
};

// The script's own path stands in a comment; a line break there would end
// the comment and start a statement.
void put_file_line(Lines& o, const std::string& path) {
  check_one_line(path);
  o.put(";$File " + path);
  o.put();
}

// The method name also ends up in a comment line, so it is checked for line breaks just like the
// path.
void put_method_line(Lines& o, const std::string& method) {
  check_one_line(method);
  o.put("   ;METHOD " + method);
}

// Opens an AREA block that starts out CHECKED. put_area_tail must later get the same area name,
// because it closes the block and declares a descriptor with that name.
void put_area_head(Lines& o, std::string_view area, std::string_view full_name, std::string_view description) {
  o.put("AREA " + std::string(area));
  o.put("   CHECKED");
  o.put("   FULLNAME " + quote_string(full_name));
  o.put("   DESCRIPTION " + quote_string(description));
  o.put();
}

// Closes the area and its descriptor, then ends the script text with the .END and SELFDESTROY
// lines. Each caller appends the options block after these lines.
void put_area_tail(Lines& o, std::string_view area) {
  o.put("ENDAREA");
  o.put("DESCRIPTOR " + std::string(area));
  o.put("   STANDARD");
  o.put("   DESCRIPTORMAIN");
  o.put("   EXECEXPORTED");
  o.put("ENDDESCRIPTOR");
  o.put(".END");
  o.put("SELFDESTROY");
}

void put_user_target(Lines& o, std::string_view indent, int32_t type, const std::vector<std::string>& args) {
  o.put(std::string(indent) + "USERTARGET " + user_target_text(type, args));
}

// Without retention, each existing "files" or "info" folder gets its own files-and-folders target,
// followed by one empty-Recycle-Bin target. With retention, a DELETERECYCLEFOLDER target asks the
// helper library for one bin's older items and loops over them, and EMPTYRECYCLE runs that target
// once per bin.
void put_recycle_lines(Lines& o, const RecycleLines& bins) {
  if (!bins.retention) {
    for (const std::string& f : bins.folders) put_user_target(o, "        ", kTargetFilesAndFolders, {f});
    o.put("        USERTARGET " + user_target_text(kTargetEmptyRecycleBin, {}));
    o.put();
    return;
  }
  // The day count is checked for line breaks before it is quoted into the rundll call.
  check_one_line(bins.days);
  o.put("TARGET DELETERECYCLEFOLDER(FolderName=\"\")");
  o.put("defvar s");
  o.put("defvar s1");
  o.put("defvar s2");
  o.put("rundll purgodll.RECYCLE_REMOVE_OLDER_THEN(FolderName," + quote_string(bins.days) + ")");
  o.put("getres s");
  o.put("DEFLABEL LOOP");
  // Each loop pass takes two entries off the list s: first the kind into s1, then the path into
  // s2. For example, the entries "1" and "/t/files/a" erase that single file. Kind "2" erases a
  // folder, and an empty s2 ends the loop.
  for (const char* var : {"s1", "s2"}) {
    o.put("rundll purgodll.STRS_GET_FIRST(s)");
    o.put(std::string("getres ") + var);
    o.put("rundll purgodll.STRS_DEL_FIRST(s)");
    o.put("getres s");
  }
  o.put("SWITCH(s2)");
  o.put("CASE(\"\")");
  o.put("ENDCASE");
  o.put("ELSECASE");
  o.put("  switch(s1)");
  o.put("   case(\"1\")");
  o.put("    erase singlefile(s2)");
  o.put("   endcase");
  o.put("   case(\"2\")");
  o.put("    erase folder(s2)");
  o.put("   endcase");
  o.put("  endswitch");
  o.put("  GOTO LOOP");
  o.put("  ENDSWITCH");
  o.put("ENDTARGET");
  o.put("TARGET EMPTYRECYCLE");
  o.put("  export");
  for (const std::string& f : bins.bins) o.put("   exectarget DELETERECYCLEFOLDER(" + quote_user_path(f) + ")");
  o.put("ENDTARGET");
}

}  // namespace

std::string options_block(const JobOptions& options) {
  Program p;
  p.options = options;
  std::ostringstream out;
  p.write_options(out);
  return out.str();
}

// Always gives four digits with leading zeros, so the name length never changes: "Main" with 42
// gives "Main0042.wjb", and 12345 wraps to "Main2345.wjb". digits has room for the four digits and
// the terminating NUL.
std::string script_name(std::string_view kind, unsigned number) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04u", number % 10000);
  return std::string(kind) + digits + ".wjb";
}

std::string main_script(const std::string& path, const std::string& method, const std::vector<ScriptEntry>& entries,
                        const JobOptions& options) {
  Lines o;
  put_file_line(o, path);
  put_area_head(o, "WipeFiles", "Wipe Files", "wipes files");
  put_method_line(o, method);
  // A drive becomes a files-and-folders target, a folder a folder target, and any other entry a
  // single-file target, all in the order the entries come.
  for (const ScriptEntry& e : entries) {
    const int32_t type = e.kind == EntryKind::drive    ? kTargetFilesAndFolders
                         : e.kind == EntryKind::folder ? kTargetFolder
                                                       : kTargetSingleFile;
    put_user_target(o, "       ", type, {e.path});
  }
  put_area_tail(o, "WipeFiles");
  return o.text() + options_block(options);
}

std::string rcyl_script(const std::string& path, const std::string& method, const RecycleLines& bins,
                        const JobOptions& options) {
  Lines o;
  put_file_line(o, path);
  put_area_head(o, "WipeFiles", "Wipe Files", "wipes files");
  put_method_line(o, method);
  o.put();
  put_recycle_lines(o, bins);
  o.put();
  put_area_tail(o, "WipeFiles");
  return o.text() + options_block(options);
}

std::string good_script(const std::string& path, const std::string& method, const GoodChoices& good,
                        const JobOptions& options) {
  Lines o;
  put_file_line(o, path);
  put_area_head(o, "EraseForGood", "Erase for good", "Erase for good");
  put_method_line(o, method);
  o.put();
  // The Recycle Bin part comes first. Then each volume, in order, gets a slack target if chosen,
  // and a full free-space target when properties is on; that full target takes the place of the
  // plain free-space one.
  if (good.recycle) {
    put_recycle_lines(o, good.recycle_lines);
    o.put();
  }
  if (good.deleted_info) {
    for (const std::string& v : good.volumes) {
      if (good.slack) put_user_target(o, "       ", kTargetFileSlack, {v});
      if (good.properties) {
        put_user_target(o, "       ", kTargetFreeSpaceFull, {v});
      } else if (good.free_space) {
        put_user_target(o, "       ", kTargetFreeSpace, {v});
      }
    }
  }
  o.put();
  put_area_tail(o, "EraseForGood");
  return o.text() + options_block(options);
}

namespace {

// Thunderbird breaks out of the switch to reach the shared return, so any value outside the listed
// cases also gets the Thunderbird export.
std::string_view mail_export(MailClient c) {
  switch (c) {
    case MailClient::evolution: return "EVOLUTION_DELETED_MAIL";
    case MailClient::kmail: return "KMAIL_DELETED_MAIL";
    case MailClient::claws: return "CLAWS_DELETED_MAIL";
    case MailClient::thunderbird: break;
  }
  return "THUNDERBIRD_DELETED_MAIL";
}

}  // namespace

std::string mail_script(const std::string& path, const std::string& method, const MailChoices& mail,
                        const JobOptions& options) {
  Lines o;
  put_file_line(o, path);
  put_area_head(o, "DeletedMail", "Deleted e-mail", "Deleted e-mail");
  put_method_line(o, method);
  o.put();
  o.put("TARGET DELETEDMAIL");
  o.put("  export");
  o.put("defvar s");
  o.put("defvar s1");
  // The helper library gets the mail root and "1" or "0" for emptying the Trash. Its result s is
  // then taken one entry at a time, each entry is erased as a single file, and an empty entry ends
  // the loop.
  o.put("rundll purgodll." + std::string(mail_export(mail.client)) + "(" + quote_user_path(mail.root) + "," +
        quote_string(mail.empty_trash ? "1" : "0") + ")");
  o.put("getres s");
  o.put("DEFLABEL LOOP");
  o.put("rundll purgodll.STRS_GET_FIRST(s)");
  o.put("getres s1");
  o.put("rundll purgodll.STRS_DEL_FIRST(s)");
  o.put("getres s");
  o.put("SWITCH(s1)");
  o.put("CASE(\"\")");
  o.put("ENDCASE");
  o.put("ELSECASE");
  o.put("  erase singlefile(s1)");
  o.put("  GOTO LOOP");
  o.put("  ENDSWITCH");
  o.put("ENDTARGET");
  o.put();
  put_area_tail(o, "DeletedMail");
  return o.text() + options_block(options);
}

// Fills four bytes from the system's random source and reduces them below 10000.
unsigned draw_script_number() {
  uint32_t r = 0;
  os_entropy(&r, sizeof r);
  return r % 10000;
}

std::string write_new_script(const std::string& folder, std::string_view kind,
                             const std::function<std::string(const std::string& path)>& text_for,
                             const std::function<unsigned()>& draw) {
  // Ten thousand names per kind: a folder full of stale scripts must end in
  // an error, not in an endless draw.
  for (int attempt = 0; attempt < 20000; ++attempt) {
    // The path is chosen before the text is made because the text names its own path on its first
    // line.
    const std::string path = paths::join(folder, script_name(kind, draw()));
    const std::string text = text_for(path);
    // A taken name (EEXIST) is the only error that leads to another draw. Any other error number
    // ends the search at once with its message.
    int err = create_file_durably(path, text, 0600);
    if (err == 0) return path;
    if (err != EEXIST) throw std::runtime_error(fs::error_message(err));
  }
  throw std::runtime_error(fs::error_message(EEXIST));
}

}  // namespace vp::purgo
