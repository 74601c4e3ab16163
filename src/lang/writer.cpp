// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/writer.h"

#include <initializer_list>
#include <sstream>
#include <stdexcept>

#include "lang/model_program.h"
#include "lang/normalize.h"
#include "platform/append_file.h"
#include "platform/durable_file.h"

namespace vp {

namespace {

// Indentation of an area's own lines, and of the lines inside a block.
constexpr std::string_view kIndent3 = "   ";
constexpr std::string_view kIndent6 = "      ";

class LineOut {
 public:
  explicit LineOut(std::ostream& out) : out_(out) {}
  // Every call ends with kScriptEol, so put() with no arguments writes a blank line.
  void put(std::string_view a = {}, std::string_view b = {}, std::string_view c = {}) {
    out_ << a << b << c << kScriptEol;
  }

 private:
  std::ostream& out_;
};

// Excludes control bytes, 255 and the double quote (34), so a string constant in a DATA block
// never needs escaping; a quote is written as hex, e.g. 34 becomes " 22".
bool printable(unsigned char c) { return c == 32 || c == 33 || (c >= 35 && c <= 254); }

const char* b01(bool v) { return v ? "1" : "0"; }

struct OptionFlag {
  // The key ends with its own spacing, so put_flags writes it followed directly by "0" or "1".
  std::string_view key;  // with the spacing that follows it in the file
  bool on;
};

void put_flags(LineOut& o, std::initializer_list<OptionFlag> flags) {
  for (const OptionFlag& f : flags) o.put(f.key, b01(f.on));
}

// A blank line, the "; --- title ---" heading and a blank line.
void put_section(LineOut& o, std::string_view title) {
  o.put();
  o.put("; --- ", title, " ---");
  o.put();
}

bool needs_data_block(const t_variable& v) {
  // A value marked has_data, or one holding CR or LF, cannot be a single-line string constant.
  return v.has_data || v.value.find_first_of("\r\n") != std::string::npos;
}

// Lines first..last of a block: the first and last with `outer`, the lines
// between with `inner` indentation.
void put_block(LineOut& o, const Program& p, int32_t first, int32_t last, std::string_view outer,
               std::string_view inner) {
  // A negative first line means the block does not exist; a last line before the first writes just
  // the first line.
  if (first < 0) return;
  if (last < first) last = first;
  for (int32_t i = first; i <= last; ++i) {
    std::string_view ind = (i == first || i == last) ? outer : inner;
    o.put(ind, p.lines[static_cast<size_t>(i)].text);
  }
}

void put_area(LineOut& o, const Program& p, const t_area& a) {
  o.put();
  std::string head = "AREA " + a.name;
  if (!a.params.empty()) {
    head += "(";
    for (size_t i = 0; i < a.params.size(); ++i) {
      if (i > 0) head += ",";
      // Parameters are written as name="default", separated by commas without spaces.
      head += a.params[i].name + "=" + quote_string(a.params[i].value);
    }
    head += ")";
  }
  o.put(head);
  if (a.checked) o.put(kIndent3, "CHECKED");
  o.put();
  o.put(kIndent3, "FULLNAME ", quote_string(a.full_name));
  for (const std::string& d : a.description) o.put(kIndent3, "DESCRIPTION ", quote_string(d));
  if (!a.filter.empty()) {
    o.put();
    // The filter goes out unquoted, so a line break in it would split the line; check_one_line
    // throws ScriptTextError first.
    check_one_line(a.filter);
    o.put(kIndent3, "FILTER  ", a.filter);
  }
  for (const t_variable& v : a.vars) {
    if (needs_data_block(v)) {
      // A value with line breaks cannot be one string constant; a DATA block
      // carries any bytes.
      o.put(kIndent3, "DEFVAR ", v.name);
      o.put(kIndent3, "DATA ", v.name);
      for (const std::string& l : data_block_lines(v.value)) o.put(kIndent3, l);
      o.put(kIndent3, "END");
    } else {
      o.put(kIndent3, "DEFVAR " + v.name + "=", quote_string(v.value));
    }
  }
  o.put();
  for (const t_target& t : a.targets) {
    // Removed targets are dropped; a user target is its single source line at six blanks, any
    // other target its full block.
    if (t.removed) continue;
    o.put();
    if (t.user) {
      o.put(kIndent6, p.lines[static_cast<size_t>(t.first_line)].text);
    } else {
      put_block(o, p, t.first_line, t.last_line, kIndent3, kIndent6);
    }
  }
  // The area's main block follows all its targets, and ENDAREA closes the area.
  put_block(o, p, a.main_line, a.main_end_line, kIndent3, kIndent6);
  o.put("ENDAREA");
}

}  // namespace

void check_one_line(std::string_view text) {
  if (text.find_first_of("\r\n") != std::string_view::npos) {
    throw ScriptTextError(ScriptTextError::kLineBreak, text);
  }
}

std::vector<std::string> data_block_lines(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::vector<std::string> out;
  std::string line;
  bool in_string = false;
  // Example: "ab\n" gives ` "ab" 0A`: 'a' opens a string with ` "`, 'b' joins it, and the line
  // feed (10) closes the string and adds ` 0A`.
  for (char ch : value) {
    auto c = static_cast<unsigned char>(ch);
    if (printable(c)) {
      if (!in_string) {
        line += " \"";
        in_string = true;
      }
      line.push_back(ch);
    } else {
      if (in_string) {
        line.push_back('"');
        in_string = false;
      }
      line.push_back(' ');
      line.push_back(kHex[c >> 4]);
      line.push_back(kHex[c & 15]);
    }
    // The length is tested after each byte, so a line may run a few characters past 80; an open
    // string is closed here and the next printable byte reopens one on the new line.
    if (line.size() >= 80) {
      if (in_string) {
        line.push_back('"');
        in_string = false;
      }
      out.push_back(std::move(line));
      line.clear();
    }
  }
  // The last string is closed so every line holds balanced quotes.
  if (in_string) line.push_back('"');
  if (!line.empty()) out.push_back(std::move(line));
  return out;
}

std::string user_target_text(int32_t type, const std::vector<std::string>& args) {
  std::string_view name = target_type_name(type);
  // An empty type name means an unknown type.
  if (name.empty()) throw std::invalid_argument("user target: unknown target type");
  if (static_cast<int32_t>(args.size()) != target_type_arg_count(type)) {
    throw std::invalid_argument("user target: wrong number of arguments");
  }
  std::string text(name);
  // Each argument is preceded by one blank; quote_user_path may throw ScriptTextError.
  for (const std::string& a : args) text += " " + quote_user_path(a);
  return text;
}

// Order: FILEVERSION, globals, every written area, then the descriptor blocks of those same areas.
// Removed areas are never written; unchecked areas only when `all` is set.
void Program::write_program(std::ostream& out, bool all) const {
  LineOut o(out);
  o.put("FILEVERSION ", std::to_string(file_version));
  o.put();
  for (const t_variable& v : globals) o.put("DEFVAR " + v.name + "=", quote_string(v.value));
  for (const t_area& a : areas) {
    if (a.removed || !(a.checked || all)) continue;
    put_area(o, *this, a);
  }
  for (const t_area& a : areas) {
    if (a.removed || !(a.checked || all) || !a.has_descriptor) continue;
    o.put();
    // Descriptor blocks begin and end at column 0, with their inner lines indented by three
    // blanks.
    put_block(o, *this, a.descriptor_line, a.descriptor_end_line, "", kIndent3);
  }
  o.put();
}

// Only checked areas.
void Program::write_to(std::ostream& out) const { write_program(out, false); }

void Program::write(const std::string& path, bool all) const {
  // The text is built first: a value that cannot be written leaves an
  // existing file untouched.
  std::ostringstream text;
  // A ScriptTextError from check_one_line, or any other exception thrown while building the text,
  // leaves before the file is touched.
  write_program(text, all);
  // Replaced as a whole: a full volume or a crash leaves the old script,
  // never the front half of the new one.
  if (int e = replace_file_durably(path, text.str()))
    throw std::runtime_error("cannot write " + path + ": " + system_message(e));
}

// Writes every section in a fixed order; the lines below marked as conditional appear only when
// their option is set or differs from its default.
void Program::write_options(std::ostream& out) const {
  const JobOptions& op = options;
  LineOut o(out);
  o.put();
  o.put("; ***** Options *****");
  o.put();
  put_section(o, "Actions");
  put_flags(o, {{"WIPE_FILES  ", op.wipe_files},
                {"LOW_LEVEL_WIPE  ", op.low_level_wipe},
                {"WIPE_FILE_SLACK  ", op.wipe_file_slack},
                {"SCRAMBLE_FILE_PROPERTIES  ", op.scramble_file_properties},
                {"ALTERNATE_STEAMS  ", op.alternate_streams},
                {"RECYCLE ", op.recycle}});
  put_section(o, "Confirmations");
  put_flags(o, {{"FILECONF ", op.file_conf},
                {"FOLDERCONF ", op.folder_conf},
                {"SPETIALFILECONF ", op.spetial_file_conf},
                {"SHOWCONFIRMATIONS ", op.show_confirmations},
                {"ERASE_INTERRUPT ", op.erase_interrupt}});
  put_section(o, "Preferences");
  put_flags(o, {{"SHOW_ERRORS ", op.show_errors}, {"USE_LOG ", op.use_log}});
  // LOGFILE and both log flags are written only while logging is on.
  if (op.use_log) {
    // Quoted: unquoted, normalization would upper-case the path and cut it
    // at ";".
    o.put("LOGFILE ", quote_string(op.log_file));
    put_flags(o, {{"LOG_ERRORS_ONLY ", op.log_errors_only}, {"APPEND_LOG ", op.append_log}});
  }
  put_flags(o, {{"ALLOW_INTERRUPT ", op.allow_interrupt},
                {"SHOWSTATISTIC ", op.show_statistic},
                {"SHOWOWERALL ", op.show_overall}});
  // A bare keyword, written only when set.
  if (op.keep_restore) o.put("KEEP_RESTORE");
  put_flags(o, {{"SAFEKEY ", op.safe_key}, {"MINIMIZE ", op.minimize}});
  if (!op.priority.empty()) {
    check_one_line(op.priority);
    o.put("PRIORITY  ", op.priority);
  }
  // ERASEOLDERTHEN appears only for a positive value, BUFFER_SIZE only when it differs from
  // kDefaultBufferSize.
  if (op.erase_older_then > 0) o.put("ERASEOLDERTHEN ", std::to_string(op.erase_older_then));
  if (!op.exclude.empty()) o.put("EXCLUDE ", quote_string(op.exclude));
  put_section(o, "SecurityLevel");
  if (!op.method.empty()) {
    check_one_line(op.method);
    o.put("METHOD  ", op.method);
  }
  put_flags(o, {{"ISACC  ", op.isaac}});
  if (op.buffer_size != kDefaultBufferSize) o.put("BUFFER_SIZE ", std::to_string(op.buffer_size));
  put_flags(o, {{"NO_BUFFERING ", op.no_buffering}});
  put_section(o, "Automation");
  put_flags(o, {{"AUTORESTART  ", op.auto_restart},
                {"SLFILES ", op.sl_files},
                {"NSLFILES ", op.nsl_files},
                {"AUTOCLOSE  ", op.auto_close},
                {"AUTOSHUTDOWN ", op.auto_shutdown},
                {"SHUTDOWNINSTEADRESTART ", op.shutdown_instead_restart}});
  // Without a task id the whole .NET section, heading included, is left out; the id goes out
  // unquoted, so it is checked for line breaks.
  if (!op.net_task_id.empty()) {
    check_one_line(op.net_task_id);
    put_section(o, ".NET");
    o.put("NETTASKID ", op.net_task_id);
  }
}

}  // namespace vp
