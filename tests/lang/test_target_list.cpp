// SPDX-License-Identifier: GPL-3.0-or-later
// Entries that would make the wipe engine erase something nobody named are
// refused where they are made: empty, relative, or still holding a variable
// reference, or a reference that stood for an empty value.
#include <gtest/gtest.h>

#include "lang/dll_call.h"
#include "lang/reader_errors.h"
#include "lang/stack_obj.h"
#include "lang/target_list.h"
#include "test_interp_fixture.h"

namespace vp {
namespace {

using testing::load_script;

// check_entry returns why an entry would be refused and, for a refusal, writes the index of the
// offending argument through its pointer. Only a leading '/' makes a path absolute, so a
// drive-letter path and './x' count as relative. Registry entries are not checked as paths, and a
// REGVALUE may carry an empty value name. The recycle bin passes with an empty argument or none. A
// '..' is resolved on the text alone: '/srv/x/lnk/..' passes, while '/..' and
// '/srv/../../etc/passwd' climb above the root.
TEST(TargetList, CheckEntryTable) {
  struct Row {
    int32_t type;
    paramlist args;
    RefuseReason why;
    int32_t arg;
  } rows[] = {
      {kTargetFolder, {"/srv/u/cache"}, RefuseReason::kNone, -1},
      {kTargetFolder, {""}, RefuseReason::kEmptyArgument, 0},
      {kTargetFolder, {"cache"}, RefuseReason::kRelativePath, 0},
      {kTargetFolder, {"C:\\Windows\\Temp"}, RefuseReason::kRelativePath, 0},
      {kTargetSingleFile, {"./x"}, RefuseReason::kRelativePath, 0},
      {kTargetFiles, {"*.tmp", "/t"}, RefuseReason::kNone, -1},
      {kTargetFiles, {"", "/t"}, RefuseReason::kEmptyArgument, 0},
      {kTargetSubFiles, {"*", "t"}, RefuseReason::kRelativePath, 1},
      {kTargetFileSlack, {"\\\\APPDATA\\\\/x"}, RefuseReason::kUnresolvedReference, 0},
      {kTargetFreeSpace, {"/mnt/usb"}, RefuseReason::kNone, -1},
      {kTargetFreeSpaceFull, {""}, RefuseReason::kEmptyArgument, 0},
      {kTargetRegKey, {"HKEY_CURRENT_USER\\Software\\X"}, RefuseReason::kNone, -1},
      {kTargetRegKey, {""}, RefuseReason::kEmptyArgument, 0},
      {kTargetRegValue, {"HKEY_CURRENT_USER\\Software\\X", ""}, RefuseReason::kNone, -1},
      {kTargetRegValue, {"HKEY_CURRENT_USER\\X", "\\\\V\\\\"}, RefuseReason::kUnresolvedReference, 1},
      {kTargetEmptyRecycleBin, {""}, RefuseReason::kNone, -1},
      {kTargetEmptyRecycleBin, {}, RefuseReason::kNone, -1},
      {12, {"/x"}, RefuseReason::kUnknownType, -1},
      // A zero byte in any argument: the system would take the text up to it.
      {kTargetFolder, {std::string("/srv/keep\0/more", 15)}, RefuseReason::kUnpassableByte, 0},
      {kTargetFiles, {std::string("*\0.doc", 6), "/t"}, RefuseReason::kUnpassableByte, 0},
      {kTargetRegValue, {"HKEY_CURRENT_USER\\X", std::string("v\0w", 3)}, RefuseReason::kUnpassableByte, 1},
      {kTargetFreeSpace, {std::string("/\0", 2)}, RefuseReason::kUnpassableByte, 0},
      // ".." above the root names nothing the job could mean.
      {kTargetFolder, {"/.."}, RefuseReason::kAboveRoot, 0},
      {kTargetSingleFile, {"/srv/../../etc/passwd"}, RefuseReason::kAboveRoot, 0},
      {kTargetSubFiles, {"*", "/a/../../b"}, RefuseReason::kAboveRoot, 1},
      {kTargetFolder, {"/srv/x/lnk/.."}, RefuseReason::kNone, -1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.type) + " " + (r.args.empty() ? "" : r.args[0]));
    int32_t arg = -1;
    eitem e{r.type, r.args, "", 0, 1};
    EXPECT_EQ(check_entry(e, &arg), r.why);
    // An accepted entry and an unknown type name no argument, so the index is compared only for
    // the other reasons.
    if (r.why != RefuseReason::kNone && r.why != RefuseReason::kUnknownType) {
      EXPECT_EQ(arg, r.arg);
    }
  }
}

TEST(TargetList, ScriptEntriesAreRefusedNotResolvedAgainstTheCurrentFolder) {
  const std::string script =
      "AREA A(P=\"\")\nCHECKED\nDEFVAR EMPTY\nDEFVAR REL=\"tmp\"\n"
      "USERTARGET FOLDER \"\\\\P\\\\/cache\"\n"                      // line 5
      "TARGET T\nEXPORT\n"
      "ERASE FOLDER(\"\")\n"                                         // line 8
      "ERASE FOLDER(\"\\\\EMPTY\\\\/cache\")\n"                      // line 9
      "ERASE FOLDER(\"\\\\REL\\\\/cache\")\n"                        // line 10
      "ERASE FOLDER(\"\\\\NOSUCH\\\\/cache\")\n"                     // line 11
      "ERASE FILES(\"*.log\",\"/var/tmp/\\\\EMPTY\\\\\")\n"          // line 12
      "ERASE FOLDER(\"/srv/u/.cache\")\n"                           // line 13
      "ENDTARGET\nENDAREA\n"
      "DESCRIPTOR A\nDESCRIPTORMAIN\nEXECEXPORTED\nENDDESCRIPTOR\n";
  auto in = load_script(script);
  ASSERT_EQ(in->error_code(), kErrNone) << in->error_text() << " line " << in->error_line();
  // The run itself goes on: refusing an entry is not a script error.
  ASSERT_EQ(in->run(nullptr), kErrTerminatedNormally);
  ASSERT_EQ(in->targets().entries().size(), 1u);
  EXPECT_EQ(in->targets().entries()[0].args[0], "/srv/u/.cache");

  struct Want {
    int32_t line;
    RefuseReason why;
    std::string arg;
  } want[] = {
      {5, RefuseReason::kEmptyReference, "/cache"},
      {8, RefuseReason::kEmptyArgument, ""},
      {9, RefuseReason::kEmptyReference, "/cache"},
      {10, RefuseReason::kRelativePath, "tmp/cache"},
      {11, RefuseReason::kUnresolvedReference, "\\\\NOSUCH\\\\/cache"},
      {12, RefuseReason::kEmptyReference, "/var/tmp/"},
  };
  const auto& refused = in->targets().refused();
  ASSERT_EQ(refused.size(), std::size(want));
  for (size_t i = 0; i < refused.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(refused[i].item.line_no, want[i].line);
    EXPECT_EQ(refused[i].reason, want[i].why);
    // args.back() is the refused argument in every row here: the only argument for FOLDER, and the
    // folder for FILES.
    EXPECT_EQ(refused[i].item.args.back(), want[i].arg);
  }
}

TEST(TargetList, PathsAreTakenAsTheirTextReads) {
  const std::string script =
      "AREA A\nCHECKED\nDEFVAR D=\"/srv/x/lnk\"\n"
      "USERTARGET FOLDER \"/srv/x/lnk/..\"\n"                // line 4
      "AREAMAIN\n"
      "ERASE FILES(\"*.tmp\",\"//srv///x/./cache/\")\n"     // line 6
      "ERASE SINGLEFILE(\"\\\\D\\\\/../a.txt\")\n"           // line 7
      "ERASE FOLDER(\"/srv/../..\")\n"                      // line 8
      "ERASE FREESPACE(\"/mnt/usb/.\")\n"                   // line 9
      "ERASE REGKEY(\"HKEY_CURRENT_USER\\A\\..\")\n"       // line 10: not a path
      "ENDMAIN\nENDAREA\n"
      "DESCRIPTOR A\nDESCRIPTORMAIN\nEXECEXPORTED\nEXECAREA A\nENDDESCRIPTOR\n";
  auto in = load_script(script);
  ASSERT_EQ(in->error_code(), kErrNone) << in->error_text() << " line " << in->error_line();
  ASSERT_EQ(in->run(nullptr), kErrTerminatedNormally);
  std::vector<std::pair<int32_t, paramlist>> got;
  for (const eitem& e : in->targets().entries()) got.emplace_back(e.line_no, e.args);
  const std::vector<std::pair<int32_t, paramlist>> want = {
      {4, {"/srv/x"}},
      {6, {"*.tmp", "/srv/x/cache"}},
      {7, {"/srv/x/a.txt"}},
      {9, {"/mnt/usb"}},
      {10, {"HKEY_CURRENT_USER\\A\\.."}},
  };
  EXPECT_EQ(got, want);
  ASSERT_EQ(in->targets().refused().size(), 1u);
  EXPECT_EQ(in->targets().refused()[0].item.line_no, 8);
  EXPECT_EQ(in->targets().refused()[0].reason, RefuseReason::kAboveRoot);
}

TEST(TargetList, ZeroBytesFromEveryRouteAreRefusedWithTheirLine) {
  // A zero byte can come from a string constant in the file, from a
  // variable holding one, and from a library result (lists are items
  // ended by zero bytes).
  const std::string nul(1, '\0');
  // The zero byte is kept in a one-character std::string and joined with +, because a \0 written
  // inside a literal would end the text when it is turned into std::string.
  const std::string script =
      "AREA A\nCHECKED\nDEFVAR V=\"/srv/keep" + nul + "/more\"\nDEFVAR R\nAREAMAIN\n" +
      "ERASE FOLDER(\"/srv/keep" + nul + "/more\")\n" +        // line 6
      "ERASE FOLDER(V)\n"                                      // line 7
      "RUNDLL VPTESTLIB.ZEROS\nGETRES R\n"
      "ERASE FOLDER(\"/srv/\\\\R\\\\\")\n"                       // line 10
      "ERASE FOLDER(\"/srv/ok\")\n"                            // line 11
      "ENDMAIN\nENDAREA\n";
  auto in = load_script(script);
  ASSERT_EQ(in->error_code(), kErrNone) << in->error_text() << " line " << in->error_line();
  // The loader searches VP_TESTLIB_DIR, where the ZEROS export returns A, a zero byte, B and a
  // zero byte. The loader is set before run so that RUNDLL can find it, and GETRES stores that
  // result in R.
  DllLoader loader({VP_TESTLIB_DIR});
  in->set_library_loader(&loader);
  ASSERT_EQ(in->run(nullptr), kErrTerminatedNormally);
  ASSERT_EQ(in->targets().entries().size(), 1u);
  EXPECT_EQ(in->targets().entries()[0].args[0], "/srv/ok");
  std::vector<int32_t> lines;
  for (const RefusedEntry& r : in->targets().refused()) {
    EXPECT_EQ(r.reason, RefuseReason::kUnpassableByte) << r.item.line_no;
    lines.push_back(r.item.line_no);
  }
  // Refusals come back in script order, each keeping the line that made it.
  EXPECT_EQ(lines, (std::vector<int32_t>{6, 7, 10}));
}

// empty_reference_arg returns the index of the first argument holding a reference to a variable
// whose value is empty, or -1 if there is none. It matches references the way expansion does:
// names fold case, and a lone pair of backslashes is no reference. In the FILES row, F is filled
// but E follows it in argument 1, giving 1. A recycle-bin entry gives -1 whatever it holds.
TEST(TargetList, EmptyReferenceScanFollowsTheExpansionRules) {
  StackOBJ stack;
  stack.push_var(t_variable{"E", "", "", 0});
  stack.push_var(t_variable{"F", "/f", "", 0});
  EXPECT_EQ(empty_reference_arg(kTargetFolder, {"\\\\F\\\\/x"}, stack), -1);
  EXPECT_EQ(empty_reference_arg(kTargetFiles, {"*", "\\\\F\\\\\\\\E\\\\"}, stack), 1);
  EXPECT_EQ(empty_reference_arg(kTargetFolder, {"\\\\e\\\\/x"}, stack), 0);  // names fold
  EXPECT_EQ(empty_reference_arg(kTargetFolder, {"/a\\\\E"}, stack), -1);      // no closing pair
  EXPECT_EQ(empty_reference_arg(kTargetEmptyRecycleBin, {"\\\\E\\\\"}, stack), -1);
}

}  // namespace
}  // namespace vp
