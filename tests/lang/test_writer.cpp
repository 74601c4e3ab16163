// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "lang/model_program.h"
#include "lang/normalize.h"
#include "lang/writer.h"
#include "test_reader_fixture.h"

namespace vp {
namespace {

// Parses through load_from and returns the Program even when reading fails, so each caller checks
// error_code itself.
Program read_text(std::string_view text) {
  Program p;
  std::istringstream in{std::string(text)};
  p.load_from(in);
  return p;
}

// The all flag is passed through unchanged. Removed areas and targets stay out even with all set,
// as WriteToSkipsUncheckedAndRemovedAreas shows.
std::string program_text(const Program& p, bool all) {
  std::ostringstream out;
  p.write_program(out, all);
  return out.str();
}

std::string options_text(const Program& p) {
  std::ostringstream out;
  p.write_options(out);
  return out.str();
}

// Drops every carriage return, so expected texts can be written with line feeds alone. The writer
// itself ends lines with CRLF, as AreaLayout checks on the raw text.
std::string lf(std::string s) {
  std::string out;
  for (char c : s) {
    if (c != '\r') out += c;
  }
  return out;
}

// Everything a program means, without line indexes (which depend on where
// the writer puts area-level lines).
std::string summary(const Program& p) {
  std::ostringstream o;
  auto block = [&](int32_t first, int32_t last) {
    // A block index of -1 fails the i >= 0 test at once, so an absent target body, main block or
    // descriptor block prints nothing.
    for (int32_t i = first; i >= 0 && i <= last; ++i) o << "  | " << p.lines[static_cast<size_t>(i)].text << "\n";
  };
  auto vars = [&](const std::vector<t_variable>& vs) {
    for (const t_variable& v : vs) o << "  var " << v.name << "=[" << v.value << "] data=" << int(v.has_data) << "\n";
  };
  o << "version " << p.file_version << "\n";
  for (const t_area& a : p.areas) {
    o << "area " << a.name << " checked=" << int(a.checked) << " full=" << a.full_name
      << " filter=" << a.filter << "\n";
    vars(a.params);
    vars(a.vars);
    for (const std::string& d : a.description) o << "  desc " << d << "\n";
    for (const t_target& t : a.targets) {
      o << " target " << t.name << " exp=" << int(t.exported) << " user=" << int(t.user) << " type=" << t.type
        << " n=" << t.arg_count << " [" << t.args[0] << "][" << t.args[1] << "] disp=" << t.display_name << "\n";
      vars(t.params);
      vars(t.vars);
      // Each label is shown by the text of the line it points to. A label left pointing at the
      // wrong line after re-reading therefore changes the summary.
      for (const t_label& l : t.labels) o << "  label " << l.name << " -> " << p.lines[static_cast<size_t>(l.line)].text << "\n";
      block(t.first_line, t.last_line);
    }
    o << " main\n";
    block(a.main_line, a.main_end_line);
    if (a.has_descriptor) {
      o << " descriptor " << a.title << " " << a.left << "," << a.top << "," << a.width << "," << a.height
        << " c=" << int(a.screen_center) << " h=" << a.help_context << " std=" << int(a.standard)
        << int(a.disable_standard) << " on=" << a.on_show << a.on_create << a.on_check << a.on_done << "\n";
      for (const t_component& c : a.views) {
        o << "  view " << component_keyword(c.kind) << " " << c.settings.variable << " " << c.settings.title << " "
          << c.settings.left << " " << c.settings.font_name << c.settings.font_size << int(c.settings.bold)
          << c.check_val << c.uncheck_val << c.event_handler << c.items.size() << c.browse_dir
          << c.blocks[0].left << c.blocks[1].left << c.xclass << "\n";
      }
      block(a.descriptor_line, a.descriptor_end_line);
    }
  }
  return o.str();
}

// A program written and read back is the same program, and writing it again
// gives the same bytes.
TEST(Writer, ProgramRoundTrip) {
  // The first read and the re-read must summarize alike. Writing the re-read program must also
  // give the exact bytes of the first write, so one write and read reaches a fixed point. The last
  // check shows the reader upper-cases names: DefLabel again is stored as label AGAIN on the line
  // DEFLABEL AGAIN.
  Program p = read_text(testing::kSampleDefinition);
  ASSERT_EQ(p.error_code, 0) << p.error_text;
  std::string once = program_text(p, true);
  Program q = read_text(once);
  ASSERT_EQ(q.error_code, 0) << q.error_text << " line " << q.error_line << "\n" << once;
  EXPECT_EQ(summary(q), summary(p));
  EXPECT_EQ(program_text(q, true), once);
  EXPECT_NE(summary(p).find("label AGAIN -> DEFLABEL AGAIN"), std::string::npos);
}

// The expected text shows the writer's layout with all set to false. It puts blank lines after
// FILEVERSION, CHECKED and the description group. It indents area-level lines by three spaces and
// target bodies and user targets by six. FILTER is followed by two spaces and upper-cased words,
// DEFVAR has no blanks around '=', and the doubled quote in the parameter default is kept.
TEST(Writer, AreaLayout) {
  Program p = read_text(
      "FILEVERSION 3\nAREA A(P=\"x\"\"y\")\nCHECKED\nFULLNAME \"F\"\nDESCRIPTION \"D\"\nFILTER ab\n"
      "DEFVAR V = \"v\"\nTARGET T\nRUNDLL F\nENDTARGET\nUSERTARGET FOLDER \"/x\"\nAREAMAIN\nEXECTARGET T\n"
      "ENDMAIN\nENDAREA\nDESCRIPTOR A\nSTANDARD\nDESCRIPTORMAIN\nEXECEXPORTED\nENDDESCRIPTOR\n");
  ASSERT_EQ(p.error_code, 0) << p.error_text;
  const std::string expected =
      "FILEVERSION 3\n\n\nAREA A(P=\"x\"\"y\")\n   CHECKED\n\n   FULLNAME \"F\"\n   DESCRIPTION \"D\"\n\n"
      "   FILTER  AB\n   DEFVAR V=\"v\"\n\n\n   TARGET T\n      RUNDLL F\n   ENDTARGET\n\n"
      "      USERTARGET FOLDER \"/x\"\n   AREAMAIN\n      EXECTARGET T\n   ENDMAIN\nENDAREA\n\n"
      "DESCRIPTOR A\n   STANDARD\n   DESCRIPTORMAIN\n   EXECEXPORTED\nENDDESCRIPTOR\n\n";
  std::string text = program_text(p, false);
  EXPECT_EQ(lf(text), expected);
  EXPECT_NE(text.find("ENDAREA\r\n"), std::string::npos);
}

// SECOND is not CHECKED in the fixture, so write_to leaves out both its area and its descriptor.
// Setting removed drops an area, or a single target, even from program_text with all set.
// targets[2] is the FOLDER user target because the two TARGET blocks come first.
TEST(Writer, WriteToSkipsUncheckedAndRemovedAreas) {
  Program p = read_text(testing::kSampleDefinition);
  ASSERT_EQ(p.error_code, 0);
  std::ostringstream out;
  p.write_to(out);
  EXPECT_NE(out.str().find("\nAREA BROWSER"), std::string::npos);
  EXPECT_EQ(out.str().find("\nAREA SECOND"), std::string::npos);
  EXPECT_EQ(out.str().find("DESCRIPTOR SECOND"), std::string::npos);
  p.areas[0].removed = 1;
  EXPECT_EQ(program_text(p, true).find("\nAREA BROWSER"), std::string::npos);
  p.areas[0].removed = 0;
  p.areas[0].targets[2].removed = 1;  // the FOLDER user target
  EXPECT_EQ(program_text(p, true).find("USERTARGET FOLDER"), std::string::npos);
}

// Fills the options with a log path holding a double blank and ';' and an exclude mask holding a
// quote, so that both need quoting when written.
JobOptions full_options() {
  JobOptions o;
  o.wipe_files = false;
  o.recycle = true;
  o.file_conf = false;
  o.show_errors = false;
  o.use_log = true;
  o.log_file = "/srv/Ann/My  Logs;v2/Purgo.log";
  o.log_errors_only = false;
  o.append_log = true;
  o.keep_restore = true;
  o.minimize = true;
  o.priority = "IDLE";
  o.erase_older_then = 30;
  o.exclude = "*.tmp;a\"b.txt";
  o.method = "NAVSOMF.MET";
  o.isaac = false;
  o.buffer_size = 65536;
  o.no_buffering = false;
  o.auto_restart = true;
  o.sl_files = true;
  o.auto_close = true;
  o.auto_shutdown = true;
  o.shutdown_instead_restart = true;
  o.net_task_id = "TASK7";
  return o;
}

// LOW_LEVEL_WIPE, FOLDERCONF and ALLOW_INTERRUPT come out set to 1 even though full_options sets
// no field by those names. keep_restore gives a bare KEEP_RESTORE line, and the quote in exclude
// is doubled inside the quoted text.
TEST(Writer, OptionBlockLayout) {
  Program p;
  p.options = full_options();
  const std::string expected =
      "\n; ***** Options *****\n\n\n; --- Actions ---\n\nWIPE_FILES  0\nLOW_LEVEL_WIPE  1\n"
      "WIPE_FILE_SLACK  1\nSCRAMBLE_FILE_PROPERTIES  1\nALTERNATE_STEAMS  1\nRECYCLE 1\n\n"
      "; --- Confirmations ---\n\nFILECONF 0\nFOLDERCONF 1\nSPETIALFILECONF 0\nSHOWCONFIRMATIONS 1\n"
      "ERASE_INTERRUPT 1\n\n; --- Preferences ---\n\nSHOW_ERRORS 0\nUSE_LOG 1\n"
      "LOGFILE \"/srv/Ann/My  Logs;v2/Purgo.log\"\nLOG_ERRORS_ONLY 0\nAPPEND_LOG 1\nALLOW_INTERRUPT 1\n"
      "SHOWSTATISTIC 1\nSHOWOWERALL 1\nKEEP_RESTORE\nSAFEKEY 1\nMINIMIZE 1\nPRIORITY  IDLE\n"
      "ERASEOLDERTHEN 30\nEXCLUDE \"*.tmp;a\"\"b.txt\"\n\n; --- SecurityLevel ---\n\nMETHOD  NAVSOMF.MET\n"
      "ISACC  0\nBUFFER_SIZE 65536\nNO_BUFFERING 0\n\n; --- Automation ---\n\nAUTORESTART  1\nSLFILES 1\n"
      "NSLFILES 0\nAUTOCLOSE  1\nAUTOSHUTDOWN 1\nSHUTDOWNINSTEADRESTART 1\n\n; --- .NET ---\n\n"
      "NETTASKID TASK7\n";
  EXPECT_EQ(lf(options_text(p)), expected);

  Program d;  // defaults: the optional lines stay out
  std::string def = lf(options_text(d));
  for (const char* absent : {"LOGFILE", "KEEP_RESTORE", "PRIORITY", "ERASEOLDERTHEN", "EXCLUDE", "METHOD",
                             "BUFFER_SIZE", "NETTASKID", "SELFDESTROY"}) {
    EXPECT_EQ(def.find(absent), std::string::npos) << absent;
  }
}

// The reader gives back every option the writer wrote; the log path keeps
// its case, its ";" and its blank runs.
TEST(Writer, OptionBlockRoundTripKeepsLogFilePath) {
  // method is written in lower case, yet the result is compared against full_options, whose
  // NAVSOMF.MET is what the reader hands back. The quoted log path and exclude mask keep their
  // case and characters. Reading a default block must give default options again.
  Program p;
  p.options = full_options();
  p.options.method = "navsomf.met";
  Program q = read_text(options_text(p));
  ASSERT_EQ(q.error_code, 0) << q.error_text << " line " << q.error_line;
  JobOptions want = full_options();  // METHOD comes back upper-cased
  EXPECT_EQ(q.options, want);
  EXPECT_EQ(q.options.log_file, "/srv/Ann/My  Logs;v2/Purgo.log");
  EXPECT_EQ(q.options.exclude, "*.tmp;a\"b.txt");

  Program d;
  EXPECT_EQ(read_text(options_text(d)).options, JobOptions{});
}

// Without quotes the path is read like other bare text and upper-cased; only a quoted LOGFILE
// keeps its case.
TEST(Writer, UnquotedLogFileOfOlderScriptsIsStillRead) {
  Program p = read_text("USE_LOG 1\nLOGFILE /var/log/purgo.log\n");
  ASSERT_EQ(p.error_code, 0);
  EXPECT_EQ(p.options.log_file, "/VAR/LOG/PURGO.LOG");
}

// A mask or path with a line break would add statements to the job.
TEST(Writer, LineBreaksInWrittenValuesAreRefused) {
  // write_options throws ScriptTextError for a line feed or carriage return in exclude, the log
  // path or method. Each bad value is cleared before the next is set, so only one is present at a
  // time.
  Program p;
  p.options.exclude = "*.txt\"\nERASE FOLDER(\"/home\")";
  std::ostringstream out;
  EXPECT_THROW(p.write_options(out), ScriptTextError);
  p.options.exclude.clear();
  p.options.use_log = true;
  p.options.log_file = "/tmp/log\rx";
  EXPECT_THROW(p.write_options(out), ScriptTextError);
  p.options.log_file = "/tmp/log";
  p.options.method = "A\nUSE_LOG 0";
  EXPECT_THROW(p.write_options(out), ScriptTextError);
}

// The throw comes before the file is touched, so the old contents survive a failed write. A later
// valid write replaces them, and load, which returns 0 on success, reads the new full name back.
TEST(Writer, FailedWriteLeavesTheFileAlone) {
  std::string path = ::testing::TempDir() + "/keep.def";
  {
    std::ofstream f(path, std::ios::binary);
    f << "old contents";
  }
  Program p = read_text("AREA A\nCHECKED\nENDAREA\n");
  p.areas[0].full_name = "two\nlines";
  EXPECT_THROW(p.write(path, true), ScriptTextError);
  std::ifstream f(path, std::ios::binary);
  std::string back((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(back, "old contents");
  p.areas[0].full_name = "one line";
  p.write(path, true);
  Program q;
  ASSERT_EQ(q.load(path), 0) << q.error_text;
  EXPECT_EQ(q.areas[0].full_name, "one line");
}

// The value starts with a zero byte and a quote, which data_block_lines writes as the hex pairs 00
// and 22. 'A' stays quoted text, and the following byte begins a hex pair. Every line but the last
// reaches at least 80 characters.
TEST(Writer, DataBlockRoundTrip) {
  std::string value = std::string("\0", 1) + "\"" + "A" + "\xff" + std::string(200, 'p') + "; tail  x";
  std::vector<std::string> lines = data_block_lines(value);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(0, 12), " 00 22 \"A\" F");
  for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_GE(lines[i].size(), 80u) << i;

  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  // The round trips cover the mixed value, all 256 byte values in order, a CRLF pair inside text
  // and the empty string. Each is set on the area's one DEFVAR.
  for (const std::string& v : {value, all, std::string("x\r\ny"), std::string()}) {
    Program p = read_text("AREA A\nDEFVAR V\nENDAREA\n");
    p.areas[0].vars[0].value = v;
    p.areas[0].vars[0].has_data = v.empty() ? 1 : 0;  // "x\r\ny" needs DATA without the flag
    std::string text = program_text(p, true);
    Program q = read_text(text);
    ASSERT_EQ(q.error_code, 0) << q.error_text << " line " << q.error_line << "\n" << text;
    EXPECT_EQ(q.areas[0].vars[0].value, v);
  }
}

// user_target_text quotes each argument with inner quotes doubled and writes EMPTYRECYCLEBIN with
// no argument. A variable reference or a line break in an argument raises ScriptTextError. A wrong
// argument count or an unknown type raises std::invalid_argument.
TEST(Writer, UserTargetText) {
  EXPECT_EQ(user_target_text(kTargetFiles, {"*.log", "/var/log/a \"b\""}),
            "FILES \"*.log\" \"/var/log/a \"\"b\"\"\"");
  EXPECT_EQ(user_target_text(kTargetEmptyRecycleBin, {}), "EMPTYRECYCLEBIN");
  EXPECT_THROW(user_target_text(kTargetFolder, {"/srv/u/a\\\\HOME\\\\"}), ScriptTextError);
  EXPECT_THROW(user_target_text(kTargetFolder, {"/tmp/a\n"}), ScriptTextError);
  EXPECT_THROW(user_target_text(kTargetFolder, {"/a", "/b"}), std::invalid_argument);
  EXPECT_THROW(user_target_text(99, {"/a"}), std::invalid_argument);

  Program p = read_text("AREA A\nENDAREA\n");
  std::string text = user_target_text(kTargetRegValue, {"HKEY_CURRENT_USER\\Software\\X", "Na\"me"});
  // add_line stores the normalized USERTARGET line and returns its index. parse_user_target reads
  // the raw text for area 0 and returns 0 on success, giving both arguments back with the quote
  // restored.
  int32_t line = p.add_line(normalize("USERTARGET " + text));
  ASSERT_EQ(p.parse_user_target(0, line, text), 0);
  EXPECT_EQ(p.areas[0].targets[0].args[0], "HKEY_CURRENT_USER\\Software\\X");
  EXPECT_EQ(p.areas[0].targets[0].args[1], "Na\"me");
}

}  // namespace
}  // namespace vp
