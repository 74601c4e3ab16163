// SPDX-License-Identifier: GPL-3.0-or-later
// Every code a script can get while it is read, with its line number and
// text: one small script per case.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "common/texts.h"
#include "lang/model_program.h"

namespace vp {
namespace {

// ErrCase holds a label for failure messages, a script, the expected code, and the 1-based line
// where reading stopped, or 0 when reading succeeds.
struct ErrCase {
  const char* name;
  const char* script;
  int32_t code;
  int32_t line;
};

const ErrCase kCases[] = {
    {"empty file", "", 0, 0},
    {"comments only", "; a\n\n   \n", 0, 0},
    {"unknown top-level line", "; head\nBOGUS\n", 2, 2},
    {"DEFVAR at top level", "DEFVAR X\n", 2, 1},
    {"AREA without name", "AREA (P)\n", 3, 1},
    {"unknown area-level line", "AREA A\nBOGUS\nENDAREA\n", 4, 2},
    {"option inside an area", "AREA A\nSLFILES 1\nENDAREA\n", 4, 2},
    {"TARGET without name", "AREA A\nTARGET (P)\n", 5, 2},
    {"actual list without )", "AREA A\nTARGET T\nRUNDLL F(\"a\"\n", 6, 3},
    {"actual list ends with comma", "AREA A\nTARGET T\nRUNDLL F(\"a\",)\n", 6, 3},
    {"SWITCH without )", "AREA A\nAREAMAIN\nSWITCH (\"a\"\n", 6, 3},
    {"formal list ends with comma", "AREA A(P,)\n", 7, 1},
    {"empty formal parameter", "AREA A(,P)\n", 7, 1},
    {"SWITCH without (", "AREA A\nAREAMAIN\nSWITCH X\n", 7, 3},
    {"MOVE without second operand", "AREA A\nAREAMAIN\nMOVE X,\n", 7, 3},
    {"callee with a blank", "AREA A\nTARGET T\nRUNDLL MY FUNC\n", 8, 3},
    {"formal name with a quote", "AREA A(P\"Q)\n", 8, 1},
    {"DATA for an undeclared variable", "AREA A\nDATA NOPE\n", 8, 2},
    {"DEFVAR = and nothing", "AREA A\nDEFVAR X =\n", 9, 2},
    {"DEFVAR value left open", "AREA A\nDEFVAR X = \"open; still in it\n", 9, 2},
    {"formal default bare word", "AREA A(P=BARE)\n", 9, 1},
    {"MOVE constant left open", "AREA A\nAREAMAIN\nMOVE X, \"abc\n", 9, 3},
    {"FULLNAME left open", "AREA A\n FULLNAME \"open\n", 10, 2},
    {"formal default left open", "AREA A(P=\"x)\n", 10, 1},
    {"actual constant left open", "AREA A\nTARGET T\nRUNDLL F(\"x)\n", 10, 3},
    {"USERTARGET argument left open", "AREA A\nUSERTARGET FOLDER \"/tmp\n", 10, 2},
    {"DATA string left open", "AREA A\nDEFVAR V\nDATA V\n 41 \"ab\nEND\n", 10, 4},
    {"EXCLUDE left open", "EXCLUDE \"*.txt\n", 10, 1},
    {"two actual parameters without comma", "AREA A\nTARGET T\nRUNDLL F(\"a\" \"b\")\n", 11, 3},
    {"formal parameters without comma", "AREA A(P=\"a\" Q)\n", 11, 1},
    {"file ends inside a target", "AREA A\nTARGET T\n\n; tail\n", 12, 4},
    {"file ends inside a main block", "AREA A\nAREAMAIN\n", 13, 2},
    {"file ends inside an area", "AREA A\n CHECKED\n\n", 14, 3},
    {"file ends inside a descriptor", "AREA A\nENDAREA\nDESCRIPTOR A\nTITLE \"x\"\n", 15, 4},
    {"FULLNAME without quotes", "AREA A\nFULLNAME bare\n", 19, 2},
    {"USERTARGET bare argument", "AREA A\nUSERTARGET FOLDER /tmp\n", 19, 2},
    {"EXCLUDE without quotes", "EXCLUDE *.TXT\n", 19, 1},
    {"RADIOGROUP item without colon",
     "AREA A\nENDAREA\nDESCRIPTOR A\nRADIOGROUP\nITEM \"v\" \"c\"\nEND\nENDDESCRIPTOR\n", 20, 5},
    {"GETRES of an undeclared variable", "AREA A\nTARGET T\nGETRES NOPE\n", 23, 3},
    {"DEFVAR name is a constant", "AREA A\nDEFVAR \"X\"\n", 23, 2},
    {"RUNDLL with an undeclared variable", "AREA A\nAREAMAIN\nRUNDLL F(NOPE)\n", 23, 3},
    {"MOVE in a target to an undeclared variable", "AREA A\nTARGET T\nMOVE NOPE, \"x\"\n", 23, 3},
    {"VARIABLE of an undeclared name",
     "AREA A\nENDAREA\nDESCRIPTOR A\nEDITBOX\nVARIABLE NOPE\nEND\nENDDESCRIPTOR\n", 23, 5},
    {"DEFVAR value without =", "AREA A\nDEFVAR X \"v\"\n", 24, 2},
    {"DEFVAR text after the value", "AREA A\nDEFVAR X = \"v\" Y\n", 24, 2},
    {"MOVE text after the operands", "AREA A\nAREAMAIN\nMOVE X, Y Z\n", 24, 3},
    {"SWITCH text after the constant", "AREA A\nAREAMAIN\nSWITCH (\"a\" B)\n", 24, 3},
    {"MOVE without comma", "AREA A\nAREAMAIN\nMOVE X \"v\"\n", 25, 3},
    {"ENDSWITCH without SWITCH", "AREA A\nAREAMAIN\nENDSWITCH\n", 26, 3},
    {"CASE without SWITCH", "AREA A\nAREAMAIN\nCASE (\"a\")\n", 26, 3},
    {"ELSECASE without SWITCH", "AREA A\nTARGET T\nELSECASE\n", 26, 3},
    {"ENDCASE without SWITCH", "AREA A\nAREAMAIN\nENDCASE\n", 27, 3},
    {"statement before the first CASE", "AREA A\nAREAMAIN\nSWITCH (\"a\")\nFORM_OK\n", 27, 4},
    {"GOTO a label of another target",
     "AREA A\nTARGET T\nGOTO L\nENDTARGET\nTARGET U\nDEFLABEL L\nENDTARGET\nENDAREA\n", 28, 3},
    {"EXECTARGET an undeclared target", "AREA A\nAREAMAIN\nEXECTARGET NOPE\nENDMAIN\nENDAREA\n", 29, 3},
    {"EXECAREA an area declared later",
     "AREA A\nENDAREA\nDESCRIPTOR A\nDESCRIPTORMAIN\nEXECAREA B\nENDDESCRIPTOR\nAREA B\nENDAREA\n",
     30, 5},
    {"ENDTARGET with SWITCH open", "AREA A\nTARGET T\nSWITCH (\"a\")\nCASE (\"a\")\nENDTARGET\n", 31, 5},
    {"ENDMAIN with SWITCH open", "AREA A\nAREAMAIN\nSWITCH (\"a\")\nELSECASE\nENDMAIN\n", 31, 5},
    {"DESCRIPTOR of an unknown area", "DESCRIPTOR B\nENDDESCRIPTOR\n", 32, 1},
    {"DESCRIPTOR before its area", "DESCRIPTOR B\nENDDESCRIPTOR\nAREA B\nENDAREA\n", 32, 1},
    {"switch option out of range", "SLFILES 2\n", 33, 1},
    {"switch option not a number", "\nAUTOCLOSE yes\n", 33, 2},
    {"BUFFER_SIZE 0", "BUFFER_SIZE 0\n", 33, 1},
    {"BUFFER_SIZE too large", "BUFFER_SIZE 524801\n", 33, 1},
    {"ERASEOLDERTHEN not a number", "ERASEOLDERTHEN ten\n", 33, 1},
    {"FORCE not a number", "AREA A\nTARGET T\nFORCE X\n", 33, 3},
    {"HELPCONTEXT not a number", "AREA A\nENDAREA\nDESCRIPTOR A\nHELPCONTEXT 1A\n", 33, 4},
    {"component SIZE not a number",
     "AREA A\nENDAREA\nDESCRIPTOR A\nTEXTBOX\nSIZE big\nEND\nENDDESCRIPTOR\n", 33, 5},
    {"file ends inside DATA", "AREA A\nDEFVAR V\nDATA V\n \"x\"\n", 34, 4},
    {"file ends inside a component", "AREA A\nENDAREA\nDESCRIPTOR A\nTEXTBOX\nTITLE \"t\"\n", 34, 5},
    {"second DESCRIPTOR",
     "AREA A\nENDAREA\nDESCRIPTOR A\nENDDESCRIPTOR\nDESCRIPTOR A\nENDDESCRIPTOR\n", 35, 5},
    {"ONSHOW names no target", "AREA A\nENDAREA\nDESCRIPTOR A\nONSHOW NOPE\nENDDESCRIPTOR\n", 36, 4},
    {"EVENTHANDLER names no target",
     "AREA A\nTARGET T\nENDTARGET\nENDAREA\nDESCRIPTOR A\nBUTTON\nEVENTHANDLER U\nEND\n", 36, 7},
    {"EXECTARGET an exported target",
     "AREA A\nTARGET T\nEXPORT\nENDTARGET\nAREAMAIN\nEXECTARGET T\nENDMAIN\nENDAREA\n", 38, 6},
    {"EXECAREA outside a descriptor", "AREA A\nAREAMAIN\nEXECAREA A\n", 39, 3},
    {"ERASE FILES with one argument", "AREA A\nAREAMAIN\nERASE FILES(\"*.*\")\n", 43, 3},
    {"ERASE EMPTYRECYCLEBIN with an argument", "AREA A\nAREAMAIN\nERASE EMPTYRECYCLEBIN(\"x\")\n", 44,
     3},
    {"DEFVAR in a main block", "AREA A\nAREAMAIN\nDEFVAR X\n", 1, 3},
    {"unknown statement", "AREA A\nTARGET T\nFROBNICATE\n", 1, 3},
    {"unknown ERASE type", "AREA A\nAREAMAIN\nERASE DISK(\"x\")\n", 1, 3},
    {"unknown USERTARGET type", "AREA A\nUSERTARGET DISK \"x\"\n", 1, 2},
    {"unknown descriptor keyword", "AREA A\nENDAREA\nDESCRIPTOR A\nFROB\n", 1, 4},
    {"unknown component attribute",
     "AREA A\nENDAREA\nDESCRIPTOR A\nEDITBOX\nCHECKVAL \"x\"\nEND\nENDDESCRIPTOR\n", 1, 5},
    {"EXECEXPORTED in a main block", "AREA A\nAREAMAIN\nEXECEXPORTED\n", 1, 3},
    {"external component that cannot load",
     "AREA A\nENDAREA\nDESCRIPTOR A\nEXTERNAL\nXCLASS NOPE.CLS\nEND\nENDDESCRIPTOR\n", 45, 5},
};

// Each script is read into a new Program, so no state carries over between cases. For each one,
// the return value, error_code, error_line and error_text must all agree with the table.
TEST(ReaderErrors, EveryReadTimeCodeWithLineAndText) {
  std::set<int32_t> seen;
  for (const ErrCase& c : kCases) {
    Program p;
    // The stub loader returns 45 for "NOPE.CLS" and 0 for any other spec. This lets the EXTERNAL
    // case fail with that code without loading anything.
    p.external_loader = [](const std::string& spec) { return spec == "NOPE.CLS" ? 45 : 0; };
    std::istringstream in(c.script);
    int32_t code = p.load_from(in);
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_EQ(p.error_code, c.code) << c.name;
    EXPECT_EQ(p.error_line, c.line) << c.name;
    // The error text always comes from interp_error_text, even for code 0, and it is never empty.
    EXPECT_EQ(p.error_text, interp_error_text(c.code)) << c.name;
    EXPECT_FALSE(p.error_text.empty()) << c.name;
    // seen gathers the codes the table produces so they can be compared with the full list below.
    seen.insert(c.code);
  }
  // Codes reading can raise; 16-18, 21, 22 and 37 have no check, 40-42 are
  // run-time codes.
  const std::set<int32_t> expected = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 19,
                                      20, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 38, 39,
                                      43, 44, 45};
  // Comparing the sets fails both when a listed code is never produced and when a case produces a
  // code that isn't listed.
  EXPECT_EQ(seen, expected);

  Program missing;
  EXPECT_EQ(missing.load("/nonexistent/dir/job.wjb"), kErrCannotOpen);
  EXPECT_EQ(missing.error_line, 0);
  EXPECT_EQ(missing.error_text, interp_error_text(-1));
  // A folder opens but cannot be read: not an empty program.
  Program folder;
  // TempDir is a folder. Reading it must fail with kErrCannotOpen instead of giving an empty
  // program with code 0.
  EXPECT_EQ(folder.load(::testing::TempDir()), kErrCannotOpen);
  EXPECT_EQ(folder.error_line, 0);
  EXPECT_TRUE(folder.areas.empty());
}

// The texts are the system's own; a spot check that the table is the one
// reading uses.
TEST(ReaderErrors, TextsAreTheInterpreterTable) {
  // The script opens an area and never closes it. The expected text is looked for within
  // error_text, so the check passes whatever text comes around it.
  Program p;
  std::istringstream in("AREA A\n");
  p.load_from(in);
  EXPECT_NE(p.error_text.find("\"EndArea\" expected."), std::string::npos) << p.error_text;
}

}  // namespace
}  // namespace vp
