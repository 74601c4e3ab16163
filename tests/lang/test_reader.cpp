// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "common/texts.h"
#include "lang/model_program.h"
#include "test_reader_fixture.h"

namespace vp {
namespace {

// read_text reads from an in-memory stream so no file is needed. It ignores load_from's return
// value, and callers check error_code instead.
Program read_text(std::string_view text) {
  Program p;
  std::istringstream in{std::string(text)};
  p.load_from(in);
  return p;
}

// Index of the first line whose text starts with `prefix`.
int32_t line_of(const Program& p, std::string_view prefix, int32_t from = 0) {
  for (int32_t i = from; i <= p.last_line(); ++i) {
    if (p.lines[static_cast<size_t>(i)].text.starts_with(prefix)) return i;
  }
  ADD_FAILURE() << "no line " << prefix;
  return 0;
}

// ln turns the signed line index used by the model into a vector index. There is no bounds check.
const t_line& ln(const Program& p, int32_t i) { return p.lines[static_cast<size_t>(i)]; }

// The fixture reads the sample definition once per test. The ASSERT in SetUp skips the test body
// when reading fails.
class SampleProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    p = read_text(testing::kSampleDefinition);
    ASSERT_EQ(p.error_code, 0) << p.error_text << " line " << p.error_line;
  }
  Program p;
};

// Area-level fields: an empty default parameter stays "" (EXTRA), and the full name keeps its
// inner quotes with the doubling undone. A "FILTER" inside a description is plain description
// text.
TEST_F(SampleProgram, AreaLevel) {
  EXPECT_EQ(p.file_version, 7u);
  ASSERT_EQ(p.areas.size(), 2u);
  const t_area& a = p.areas[0];
  EXPECT_EQ(a.name, "BROWSER");
  ASSERT_EQ(a.params.size(), 2u);
  EXPECT_EQ(a.params[0].name, "PROFILE");
  EXPECT_EQ(a.params[0].value, "default");
  EXPECT_EQ(a.params[1].name, "EXTRA");
  EXPECT_EQ(a.params[1].value, "");
  EXPECT_EQ(a.checked, 1);
  EXPECT_EQ(p.areas[1].checked, 0);
  EXPECT_EQ(a.full_name, "Web \"Browser\" traces");
  ASSERT_EQ(a.description.size(), 2u);
  EXPECT_EQ(a.description[0], "Cookies; history");
  EXPECT_EQ(a.description[1], "FILTER inside a description");
  EXPECT_EQ(a.filter, "FIREFOX MOZILLA");
  ASSERT_EQ(a.vars.size(), 2u);
  EXPECT_EQ(a.vars[0].name, "CACHE");
  EXPECT_EQ(a.vars[0].value, "\\\\EXEDIR\\\\/cache");
  EXPECT_EQ(a.vars[1].name, "BLOB");
  EXPECT_EQ(a.vars[1].has_data, 1);
  // BLOB holds 6 bytes starting with a NUL. The expected value is built with an explicit length
  // because a literal would stop at the NUL, which shows the value is stored by length.
  EXPECT_EQ(a.vars[1].value, std::string("\0abc\xff\x22", 6));
  // Options between areas are read; METHOD comes back upper-cased.
  EXPECT_TRUE(p.options.sl_files);
  EXPECT_EQ(p.options.method, "NAVSOMF.MET");
}

// Five targets: two declared with TARGET, then three user targets. A user target takes its name
// from silent_text("DEFINT_NOTDEFINED"), takes up a single line, and its line records its index
// among the area's targets (2) and its area (0).
TEST_F(SampleProgram, TargetsAndUserTargets) {
  const t_area& a = p.areas[0];
  ASSERT_EQ(a.targets.size(), 5u);
  const t_target& clean = a.targets[0];
  EXPECT_EQ(clean.name, "CLEAN");
  EXPECT_EQ(clean.display_name, "Clean the cache");
  EXPECT_EQ(clean.exported, 1);
  ASSERT_EQ(clean.params.size(), 1u);
  EXPECT_EQ(clean.params[0].value, "*.tmp");
  ASSERT_EQ(clean.vars.size(), 1u);
  EXPECT_EQ(clean.vars[0].name, "TMP");
  ASSERT_EQ(clean.labels.size(), 1u);
  EXPECT_EQ(clean.labels[0].name, "AGAIN");
  // first_line and last_line are indexes into p.lines, not physical line numbers.
  EXPECT_EQ(ln(p, clean.first_line).text, "TARGET CLEAN(MASK = \"*.tmp\")");
  EXPECT_EQ(ln(p, clean.last_line).text, "ENDTARGET");
  EXPECT_EQ(ln(p, clean.last_line).kind, kKindEndOfBlock);
  EXPECT_EQ(a.targets[1].exported, 0);

  const t_target& folder = a.targets[2];
  EXPECT_EQ(folder.user, 1);
  EXPECT_EQ(folder.exported, 1);
  EXPECT_EQ(folder.name, silent_text("DEFINT_NOTDEFINED"));
  EXPECT_EQ(folder.type, kTargetFolder);
  EXPECT_EQ(folder.arg_count, 1);
  EXPECT_EQ(folder.args[0], "/srv/u/My \"Dir\"");
  EXPECT_EQ(folder.first_line, folder.last_line);
  EXPECT_EQ(ln(p, folder.first_line).kind, kKindUserTarget);
  EXPECT_EQ(ln(p, folder.first_line).call_target, 2);
  EXPECT_EQ(ln(p, folder.first_line).area_index, 0);
  const t_target& files = a.targets[3];
  EXPECT_EQ(files.type, kTargetFiles);
  EXPECT_EQ(files.arg_count, 2);
  EXPECT_EQ(files.args[0], "*.log");
  EXPECT_EQ(files.args[1], "/var/log/app");
  EXPECT_EQ(a.targets[4].type, kTargetEmptyRecycleBin);
  EXPECT_EQ(a.targets[4].arg_count, 1);
  // EMPTYRECYCLEBIN still reports one argument, and that argument is empty.
  EXPECT_EQ(a.targets[4].args[0], "");
}

// After reading, jumps and calls are resolved to line indexes: GOTO to its DEFLABEL, SWITCH to its
// CASE, ELSECASE and ENDSWITCH lines, ENDCASE back to its SWITCH, and EXECTARGET to the first line
// of the target it calls.
TEST_F(SampleProgram, StatementsAndResolution) {
  const t_area& a = p.areas[0];
  int32_t defvar = line_of(p, "DEFVAR TMP");
  EXPECT_EQ(ln(p, defvar).kind, kKindDefVar);
  EXPECT_EQ(ln(p, defvar).var_name, "TMP");
  EXPECT_EQ(ln(p, defvar).op1, "x");
  int32_t label = line_of(p, "DEFLABEL AGAIN");
  int32_t sw = line_of(p, "SWITCH");
  const t_line& s = ln(p, sw);
  EXPECT_EQ(s.kind, kKindSwitch);
  EXPECT_EQ(s.op1, "TMP");
  EXPECT_EQ(s.op1_const, 0);
  // case_high and param_high are the highest index, not a count. case_high 0 means one CASE, and
  // param_high 1 means two values.
  ASSERT_EQ(s.case_high, 0);
  EXPECT_EQ(s.case_lines[0], line_of(p, "CASE"));
  EXPECT_EQ(s.else_line, line_of(p, "ELSECASE"));
  EXPECT_EQ(s.end_line, line_of(p, "ENDSWITCH"));
  const t_line& cs = ln(p, s.case_lines[0]);
  ASSERT_EQ(cs.param_high, 1);
  EXPECT_EQ(cs.params[0], (dll_param{kParamConstant, "x"}));
  EXPECT_EQ(cs.params[1], (dll_param{kParamConstant, "y"}));
  EXPECT_EQ(ln(p, line_of(p, "ENDCASE")).switch_line, sw);
  const t_line& mv = ln(p, line_of(p, "MOVE"));
  EXPECT_EQ(mv.kind, kKindMoveConst);
  EXPECT_EQ(mv.op1, "TMP");
  EXPECT_EQ(mv.op2, "z");
  EXPECT_EQ(ln(p, line_of(p, "GOTO")).jump_line, label);
  const t_line& er = ln(p, line_of(p, "ERASE FILES"));
  EXPECT_EQ(er.kind, kKindErase);
  EXPECT_EQ(er.target_type, kTargetFiles);
  ASSERT_EQ(er.param_high, 1);
  EXPECT_EQ(er.params[0], (dll_param{kParamVariable, "MASK"}));
  EXPECT_EQ(er.params[1], (dll_param{kParamVariable, "CACHE"}));
  EXPECT_EQ(ln(p, line_of(p, "FORCE")).force_count, 2);
  EXPECT_EQ(ln(p, line_of(p, "ERASE EMPTYRECYCLEBIN")).target_type, kTargetEmptyRecycleBin);
  // A param_high of -1 means the line has no parameters.
  EXPECT_EQ(ln(p, line_of(p, "ERASE EMPTYRECYCLEBIN")).param_high, -1);
  const t_line& rd = ln(p, line_of(p, "RUNDLL"));
  EXPECT_EQ(rd.kind, kKindRunDll);
  EXPECT_EQ(rd.callee, "PURGODLL.GETFOLDER");
  ASSERT_EQ(rd.params.size(), 2u);
  EXPECT_EQ(rd.params[1], (dll_param{kParamVariable, "PROFILE"}));
  EXPECT_EQ(ln(p, line_of(p, "GETRES")).op1, "CACHE");
  const t_line& sr = ln(p, line_of(p, "SETRES"));
  EXPECT_EQ(sr.op1, "done");
  EXPECT_EQ(sr.op1_const, 1);
  const t_line& et = ln(p, line_of(p, "EXECTARGET"));
  EXPECT_EQ(et.kind, kKindExecTarget);
  // call_line is the first line of target 1, and call_target is its index in the area.
  EXPECT_EQ(et.call_line, a.targets[1].first_line);
  EXPECT_EQ(et.call_target, 1);
  EXPECT_EQ(et.area_index, 0);
  EXPECT_EQ(ln(p, line_of(p, "UNCHECK")).kind, kKindUncheck);
  EXPECT_EQ(ln(p, line_of(p, "RESTARTNT")).kind, kKindRestartNt);
  EXPECT_EQ(ln(p, line_of(p, "FORM_OK")).kind, kKindFormOk);
  EXPECT_EQ(ln(p, line_of(p, "FORM_CANCEL")).kind, kKindFormCancel);
  EXPECT_EQ(ln(p, a.main_line).text, "AREAMAIN");
  EXPECT_EQ(ln(p, a.main_end_line).kind, kKindEndOfBlock);
  // Physical line numbers count blank and comment lines.
  EXPECT_EQ(ln(p, line_of(p, "AREA BROWSER")).line_no, 3);
  EXPECT_EQ(ln(p, line_of(p, "SLFILES")).line_no, 45);
}

// Descriptor fields: the window geometry, the help context, the ONSHOW target, and components kept
// in views in the order they are declared.
TEST_F(SampleProgram, Descriptors) {
  const t_area& a = p.areas[0];
  EXPECT_EQ(a.has_descriptor, 1);
  EXPECT_EQ(a.title, "Browser options");
  EXPECT_EQ(a.left, 10);
  EXPECT_EQ(a.top, 20);
  EXPECT_EQ(a.width, 300);
  EXPECT_EQ(a.height, 200);
  EXPECT_EQ(a.screen_center, 1);
  EXPECT_EQ(a.help_context, 55);
  EXPECT_EQ(a.on_show, "HELPER");
  EXPECT_EQ(ln(p, a.descriptor_line).text, "DESCRIPTOR BROWSER");
  EXPECT_EQ(ln(p, a.descriptor_end_line).text, "ENDDESCRIPTOR");
  EXPECT_EQ(ln(p, a.dialog_main_line).text, "DESCRIPTORMAIN");
  // The line right after DESCRIPTORMAIN is checked to be EXECEXPORTED.
  EXPECT_EQ(ln(p, a.dialog_main_line + 1).kind, kKindExecExported);
  ASSERT_EQ(a.views.size(), 5u);
  const t_component& edit = a.views[0];
  EXPECT_EQ(edit.kind, ComponentKind::kEditBox);
  EXPECT_EQ(edit.settings.variable, "CACHE");
  EXPECT_EQ(edit.settings.title, "Cache");
  EXPECT_TRUE(edit.browse_dir);
  EXPECT_FALSE(edit.browse_file);
  EXPECT_EQ(edit.settings.font_name, "Tahoma");
  EXPECT_EQ(edit.settings.font_size, 10);
  EXPECT_EQ(edit.settings.bold, 1);
  const t_component& check = a.views[1];
  EXPECT_EQ(check.check_val, "yes");
  EXPECT_EQ(check.uncheck_val, "no");
  const t_component& radio = a.views[2];
  ASSERT_EQ(radio.items.size(), 2u);
  EXPECT_EQ(radio.items[0], (RadioItem{"a", "First"}));
  EXPECT_EQ(radio.items[1], (RadioItem{"b", "Second"}));
  EXPECT_EQ(a.views[3].event_handler, "HELPER");
  EXPECT_EQ(a.views[3].settings.title, "Go");
  const t_component& ed = a.views[4];
  EXPECT_EQ(ed.kind, ComponentKind::kTargetEditor);
  EXPECT_EQ(ed.settings.disabled, 1);
  EXPECT_EQ(ed.blocks[kEditorList].left, 5);
  EXPECT_EQ(ed.blocks[kEditorList].width, 100);
  EXPECT_EQ(ed.blocks[kEditorAdd].left, 7);
  // A block that is set in part keeps zero in the fields it doesn't set, so width is 0. A block
  // that is never set equals zero_settings().
  EXPECT_EQ(ed.blocks[kEditorAdd].width, 0);
  EXPECT_EQ(ed.blocks[kEditorRemove], t_component::zero_settings());

  const t_area& b = p.areas[1];
  EXPECT_EQ(b.standard, 1);
  EXPECT_EQ(b.disable_standard, 1);
  const t_line& ea = ln(p, line_of(p, "EXECAREA"));
  EXPECT_EQ(ea.kind, kKindExecArea);
  // EXECAREA resolves to the AREAMAIN line of area 0.
  EXPECT_EQ(ea.call_line, a.main_line);
  EXPECT_EQ(ea.area_index, 0);
}

TEST(Reader, DefvarLineAsWritten) {
  // The keyword is matched without regard to case, and the name is upper-cased. The value keeps
  // its ';' and double blank, and the stored line text is the normalized form.
  Program p = read_text("AREA A\n  defVar\t myVar   =  \"Va;lue  X\"\t; comment\nENDAREA\n");
  ASSERT_EQ(p.error_code, 0);
  ASSERT_EQ(p.areas[0].vars.size(), 1u);
  EXPECT_EQ(p.areas[0].vars[0].name, "MYVAR");
  EXPECT_EQ(p.areas[0].vars[0].value, "Va;lue  X");
  EXPECT_EQ(ln(p, 1).text, "DEFVAR MYVAR = \"Va;lue  X\"");
}

// A FILEVERSION that isn't a number is read as 0 and is not an error.
TEST(Reader, FileVersionThatIsNoNumberIsZero) {
  Program p = read_text("FILEVERSION abc\n");
  EXPECT_EQ(p.error_code, 0);
  EXPECT_EQ(p.file_version, 0u);
}

// With no option lines, the options equal a default-built JobOptions. The test spells out the
// values for buffer size, ERASEOLDERTHEN and the two switches.
TEST(Reader, NoOptionLinesGiveTheDefaults) {
  Program p = read_text("AREA A\nENDAREA\n");
  ASSERT_EQ(p.error_code, 0);
  EXPECT_EQ(p.options, JobOptions{});
  EXPECT_EQ(p.options.buffer_size, 524800);
  EXPECT_EQ(p.options.erase_older_then, -1);
  EXPECT_TRUE(p.options.show_errors);
  EXPECT_FALSE(p.options.sl_files);
}

// Scripts written on Windows carry CR LF; a kept CR would make "ENDAREA\r"
// an unknown line and every such job would fail to start.
TEST(Reader, CrLfLinesReadLikeLf) {
  std::string lf(testing::kSampleDefinition);
  std::string crlf;
  // A CR is put before every LF, so the same sample is read once in CR LF form.
  for (char c : lf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  std::string path = ::testing::TempDir() + "/crlf.def";
  {
    // The file is opened in binary mode so the stream doesn't translate line ends and the CRs
    // reach the file.
    std::ofstream f(path, std::ios::binary);
    f << crlf;
  }
  Program a;
  ASSERT_EQ(a.load(path), 0) << a.error_text << " line " << a.error_line;
  Program b = read_text(lf);
  ASSERT_EQ(a.lines.size(), b.lines.size());
  for (size_t i = 0; i < a.lines.size(); ++i) EXPECT_EQ(a.lines[i].text, b.lines[i].text);
  // BLOB's binary data must also come out the same in both forms.
  EXPECT_EQ(a.areas[0].vars[1].value, b.areas[0].vars[1].value);
  // Only one CR is taken off: a CR that belongs to the data stays.
  Program c = read_text("AREA A\r\nDEFVAR X = \"a\r\"\r\nENDAREA\r\n");
  ASSERT_EQ(c.error_code, 0) << c.error_text;
  EXPECT_EQ(c.areas[0].vars[0].value, "a\r");
  // Only one of the two CRs is removed, so the line is "ENDAREA\r" and not ENDAREA. The area is
  // never closed and reading fails with kErrTargetExpected.
  EXPECT_EQ(read_text("AREA A\nENDAREA\r\r\n").error_code, kErrTargetExpected);
  std::remove(path.c_str());
}

// For load_from, a ".END" line, in any case, ends one program and leaves the stream just after it,
// so the next load_from reads the next program. load(path) reads the whole file as one program.
TEST(Reader, EndLineSeparatesProgramsOnlyForLoadFrom) {
  const std::string text =
      "AREA A\nCHECKED\nENDAREA\n.END\nAREA B\nENDAREA\n.end\nSLFILES 1\n";
  std::istringstream in(text);
  Program first;
  ASSERT_EQ(first.load_from(in), 0);
  ASSERT_EQ(first.areas.size(), 1u);
  EXPECT_EQ(first.areas[0].name, "A");
  Program second;
  ASSERT_EQ(second.load_from(in), 0);
  ASSERT_EQ(second.areas.size(), 1u);
  EXPECT_EQ(second.areas[0].name, "B");
  // The second read counts only its own lines: AREA B, ENDAREA and ".end".
  EXPECT_EQ(second.line_counter, 3);
  Program rest;
  ASSERT_EQ(rest.load_from(in), 0);
  EXPECT_TRUE(rest.options.sl_files);

  std::string path = ::testing::TempDir() + "/job.wjb";
  {
    std::ofstream f(path, std::ios::binary);
    f << text;
  }
  Program whole;
  ASSERT_EQ(whole.load(path), 0) << whole.error_text;
  EXPECT_EQ(whole.areas.size(), 2u);
  EXPECT_TRUE(whole.options.sl_files);
  std::remove(path.c_str());
}

// Loading the path "." returns 0 with no areas and no lines.
TEST(Reader, DotMakesAnEmptyProgram) {
  Program p;
  EXPECT_EQ(p.load("."), 0);
  EXPECT_TRUE(p.areas.empty());
  EXPECT_TRUE(p.lines.empty());
}

TEST(Reader, StealthOverridesTheScript) {
  Program p;
  // stealth is set before reading, so the stealth options win over the script's lines. USE_LOG is
  // not among them.
  p.stealth = true;
  std::istringstream in("SLFILES 0\nNSLFILES 1\nSHOW_ERRORS 1\nFILECONF 1\nUSE_LOG 1\n");
  ASSERT_EQ(p.load_from(in), 0);
  EXPECT_TRUE(p.options.sl_files);
  EXPECT_FALSE(p.options.nsl_files);
  EXPECT_FALSE(p.options.show_errors);
  EXPECT_FALSE(p.options.allow_interrupt);
  EXPECT_FALSE(p.options.folder_conf);
  EXPECT_FALSE(p.options.file_conf);
  EXPECT_FALSE(p.options.spetial_file_conf);
  EXPECT_FALSE(p.options.erase_interrupt);
  EXPECT_FALSE(p.options.show_confirmations);
  EXPECT_TRUE(p.options.no_restart_dialog);
  EXPECT_TRUE(p.options.use_log);  // not a stealth setting
}

// set returns 0 on success, 33 for a bad value of a known switch or number, 7 for an empty METHOD,
// 2 for an unknown key, and 19 for an unquoted EXCLUDE. A failed set keeps the earlier value:
// SLFILES stays true and BUFFER_SIZE stays 4096.
TEST(Options, SetByScriptName) {
  JobOptions o;
  struct Case {
    const char* key;
    const char* value;
    int32_t code;
  } cases[] = {
      {"slfiles", "1", 0},   {"SHOW_ERRORS", "0", 0}, {"BUFFER_SIZE", "4096", 0},
      {"LOGFILE", "\"/srv/u/My Log;1.txt\"", 0},    {"METHOD", "navsomf.met", 0},
      {"KEEP_RESTORE", "", 0}, {"SLFILES", "2", 33}, {"BUFFER_SIZE", "0", 33},
      {"METHOD", "", 7},     {"NOSUCH", "1", 2},      {"EXCLUDE", "*.txt", 19},
  };
  for (const auto& c : cases) EXPECT_EQ(o.set(c.key, c.value), c.code) << c.key << "=" << c.value;
  EXPECT_TRUE(o.sl_files);
  EXPECT_FALSE(o.show_errors);
  EXPECT_EQ(o.buffer_size, 4096);
  EXPECT_EQ(o.log_file, "/srv/u/My Log;1.txt");
  EXPECT_EQ(o.method, "NAVSOMF.MET");
  // An empty value for KEEP_RESTORE turns it on.
  EXPECT_TRUE(o.keep_restore);
  EXPECT_EQ(o.set("KEEP_RESTORE", "0"), 0);
  EXPECT_FALSE(o.keep_restore);
  // Each stealth override pair must be accepted by set.
  for (const auto& [key, value] : stealth_overrides()) EXPECT_EQ(o.set(key, value), 0) << key;
}

TEST(Reader, UserTargetFromAnEditor) {
  Program p = read_text("AREA A\nENDAREA\n");
  ASSERT_EQ(p.error_code, 0);
  // add_line appends the raw text and returns its index. parse_user_target then takes the area
  // index, that line and the text after the keyword, and adds the target.
  int32_t line = p.add_line("USERTARGET  SINGLEFILE  \"/tmp/x y\"");
  ASSERT_EQ(p.parse_user_target(0, line, "SINGLEFILE  \"/tmp/x y\""), 0);
  ASSERT_EQ(p.areas[0].targets.size(), 1u);
  EXPECT_EQ(p.areas[0].targets[0].args[0], "/tmp/x y");
  EXPECT_EQ(p.lines[static_cast<size_t>(line)].kind, kKindUserTarget);
}

TEST(Reader, ComponentClosedByEndDescriptorLetsTheDescriptorGoOn) {
  Program p = read_text(
      "AREA A\nDEFVAR V\nENDAREA\nDESCRIPTOR A\nEDITBOX\nVARIABLE V\nENDDESCRIPTOR\nTITLE \"T\"\n"
      "DESCRIPTORMAIN\nEXECEXPORTED\nENDDESCRIPTOR\n");
  ASSERT_EQ(p.error_code, 0) << p.error_text << " line " << p.error_line;
  const t_area& a = p.areas[0];
  ASSERT_EQ(a.views.size(), 1u);
  EXPECT_EQ(a.views[0].settings.variable, "V");
  EXPECT_EQ(a.title, "T");
  EXPECT_EQ(ln(p, a.descriptor_end_line).line_no, 11);
}

// Keywords are matched as prefixes, so text glued to a keyword shown without
// a trailing blank is its argument.
TEST(Reader, GluedArguments) {
  // No blank is needed after the keyword: FREESPACE is glued to its quoted path, GOTO is glued to
  // TOP, and FORCE has no argument.
  Program p = read_text(
      "AREA A\nUSERTARGET FREESPACE\"/mnt/usb\"\nAREAMAIN\nDEFLABEL TOP\nGOTOTOP\nFORCE\n"
      "SWITCH (\"a\")\nCASE (NOSUCHVAR)\nENDCASE\nENDSWITCH\nENDMAIN\nENDAREA\n");
  ASSERT_EQ(p.error_code, 0) << p.error_text << " line " << p.error_line;
  EXPECT_EQ(p.areas[0].targets[0].type, kTargetFreeSpace);
  EXPECT_EQ(p.areas[0].targets[0].args[0], "/mnt/usb");
  EXPECT_EQ(ln(p, line_of(p, "GOTO")).jump_line, line_of(p, "DEFLABEL"));
  // FORCE with no number counts as 1.
  EXPECT_EQ(ln(p, line_of(p, "FORCE")).force_count, 1);
  // A CASE value naming no variable reads fine; only running it fails.
  EXPECT_EQ(ln(p, line_of(p, "CASE")).params[0], (dll_param{kParamVariable, "NOSUCHVAR"}));
}

}  // namespace
}  // namespace vp
