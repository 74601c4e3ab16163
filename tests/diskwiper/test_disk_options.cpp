// SPDX-License-Identifier: GPL-3.0-or-later
// Options and command line of the disk wiper.
#include <gtest/gtest.h>

#include "diskwiper/console.h"
#include "diskwiper/disk_exceptions.h"
#include "diskwiper/disk_texts.h"
#include "diskwiper/options.h"
#include "diskwiper/wiper_start.h"

#include <fstream>
#include <iterator>
#include "platform/folders.h"
#include "platform/registry.h"
#include "wipe/method_list.h"
#include "../support/temp_dir.h"
#include "disk_fixture.h"

namespace vp::disk {
namespace {

using test_support::TempDir;
namespace sfs = std::filesystem;

struct LineCase {
  std::vector<std::string> args;
  std::vector<std::string> devices;
  std::vector<std::string> invalid;
  int buffer_index;
  int method;  // -1: none chosen
};

TEST(DiskCommandLine, ArgumentsAreTakenWholeAndNumbersAreRangeChecked) {
  const LineCase cases[] = {
      // A device path is never a switch: "/dev/sdb" is not /D with a value.
      {{"/dev/sdb"}, {"/dev/sdb"}, {}, 10, -1},
      {{"/D", "/dev/disk/by-id/x"}, {"/dev/disk/by-id/x"}, {}, 10, -1},
      {{"/B3"}, {}, {}, 3, -1},
      {{"/B10"}, {}, {}, 10, -1},
      {{"/B11"}, {}, {"/B11"}, 10, -1},
      {{"/B-1"}, {}, {"/B-1"}, 10, -1},
      {{"/B"}, {}, {"/B"}, 10, -1},
      {{"/Bx"}, {}, {"/Bx"}, 10, -1},
      {{"/M0"}, {}, {}, 10, 0},
      {{"/M2"}, {}, {}, 10, 2},
      {{"/M3"}, {}, {"/M3"}, 10, -1},
      {{"/Mfoo"}, {}, {"/Mfoo"}, 10, -1},
      {{"/Z"}, {}, {"/Z"}, 10, -1},
      {{"/Wx"}, {}, {"/Wx"}, 10, -1},
      {{"sdb", "loop3"}, {"/dev/sdb", "/dev/loop3"}, {}, 10, -1},
      {{"./image"}, {}, {"./image"}, 10, -1},
      {{"--bogus"}, {}, {"--bogus"}, 10, -1},
      // A bad switch does not stop the rest of the line.
      {{"/Q1", "/B2", "/dev/sdc"}, {"/dev/sdc"}, {"/Q1"}, 2, -1},
  };
  for (const LineCase& c : cases) {
    TFSOptions o;
    const CommandLine cl = parse_command_line(c.args, o, 3);
    EXPECT_EQ(cl.devices, c.devices) << c.args[0];
    EXPECT_EQ(cl.invalid, c.invalid) << c.args[0];
    EXPECT_EQ(o.OverwriteBuffer, c.buffer_index) << c.args[0];
    EXPECT_EQ(cl.method_index.value_or(-1), c.method) << c.args[0];
  }
}

TEST(DiskCommandLine, SwitchesSetTheirOptionsFromTheDefaults) {
  TFSOptions o;
  o.UseIsaac = true;  // stored settings are not used for a run with arguments
  o.FormatPartitions = false;
  const CommandLine cl = parse_command_line(
      {"--console", "--yes", "--loop", "/A", "/D", "/K", "/N", "/Q", "/U", "/W", "/R/srv/reports/wipe.txt"}, o, 1);
  EXPECT_TRUE(cl.console && cl.yes && cl.loops);
  EXPECT_TRUE(o.AppendLog && o.UseDoDLogStyle && o.SHowAskDialog && o.NoBuffering && o.QuickEraseCDDVD);
  EXPECT_FALSE(o.AllowUserAbort);
  EXPECT_TRUE(o.WipeWithoutIntervention);
  EXPECT_FALSE(o.UseIsaac);
  EXPECT_TRUE(o.FormatPartitions);
  EXPECT_TRUE(o.GenerateReportFile);
  EXPECT_EQ(o.LogFileName, "/srv/reports/wipe.txt");
  EXPECT_TRUE(cl.invalid.empty());
  EXPECT_EQ(o.buffer_bytes(), 512 * 1024);
}

TEST(DiskOptions, LoadStopsAtTheFirstMissingValueAndReadsOnlyExactOnes) {
  TempDir dir("vp-disk-reg");
  Registry reg(RegistryLocation{dir.path.string(), dir.path.string()});
  RegKey key;
  ASSERT_EQ(reg.create_key(RegRoot::current_user, kOptionsKey, key), RegStatus::ok);
  ASSERT_EQ(key.set_string("GenerateReportFile", "1"), RegStatus::ok);
  TFSOptions o;
  EXPECT_FALSE(o.load(reg));
  EXPECT_TRUE(o.GenerateReportFile);
  EXPECT_TRUE(o.AllowUserAbort);
  EXPECT_EQ(o.OverwriteBuffer, 10);

  TFSOptions all;
  all.UseIsaac = true;
  all.OverwriteBuffer = 3;
  all.LogFileName = "/srv/r.txt";
  ASSERT_TRUE(all.save(reg));
  TFSOptions back;
  EXPECT_TRUE(back.load(reg));
  EXPECT_TRUE(back.UseIsaac);
  EXPECT_EQ(back.OverwriteBuffer, 3);
  EXPECT_EQ(back.LogFileName, "/srv/r.txt");

  // "true" is not "1"; a buffer index beyond the table stops the load.
  ASSERT_EQ(key.set_string("UseIsaac", "true"), RegStatus::ok);
  ASSERT_EQ(key.set_string("OverwriteBuffer", "11"), RegStatus::ok);
  TFSOptions odd;
  EXPECT_FALSE(odd.load(reg));
  EXPECT_FALSE(odd.UseIsaac);
  EXPECT_EQ(odd.OverwriteBuffer, 10);
}

TEST(DiskOptions, TheStoredOptionsAreSavedWholeAtExitAndNotTheCommandLines) {
  TempDir dir("vp-disk-reg");
  Registry reg(RegistryLocation{dir.path.string(), dir.path.string()});
  RegKey key;
  ASSERT_EQ(reg.create_key(RegRoot::current_user, kOptionsKey, key), RegStatus::ok);
  ASSERT_EQ(key.set_string("GenerateReportFile", "1"), RegStatus::ok);
  ASSERT_EQ(key.set_string("UseDoDLogStyle", "true"), RegStatus::ok);  // read as off
  MethodList methods;
  ConsoleIo io;
  std::FILE* sink = std::tmpfile();
  io.out = io.err = sink;
  // This run's switches (DoD style, another report file, no format) apply
  // to it alone: a bad switch ends it, and still the store is written.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--console", "/D", "/R/srv/other.txt", "--help"},
        std::vector<std::string>{"--console", "/D", "/Z"}}) {
    run_console_stored(args, io, methods, &reg);
    struct Want {
      const char* name;
      const char* value;
    } wants[] = {
        {"GenerateReportFile", "1"}, {"UseDoDLogStyle", "0"}, {"AppendLog", "0"},     {"LogFileName", ""},
        {"AllowUserAbort", "1"},     {"WipeWithoutIntervention", "0"}, {"UseIsaac", "0"}, {"NoBuffering", "1"},
        {"OverwriteBuffer", "10"},   {"QuickEraseCDDVD", "0"},  {"FormatPartitions", "1"}, {"SHowAskDialog", "0"},
        {"Xposition", "50"},         {"Yposition", "50"},
    };
    for (const Want& w : wants) {
      std::string got = "(missing)";
      key.get_string(w.name, got);
      EXPECT_EQ(got, w.value) << w.name;
    }
  }
  std::fclose(sink);
}

TEST(DiskExceptionLog, EveryFailureIsLoggedOnlyWhileTheLogIsOn) {
  TempDir dir("vp-disk-except");
  const std::string log = (dir.path / "except.log").string();
  { XWriteFile before("not logged: the log is off", 5); }
  set_exception_log(log);
  { XWriteFile w("TBlockDisk.WriteBlocks(buff,7,1) : Input/output error", 5); }
  { XAbort a("Wipe aborted by the user.", 0); }
  set_exception_log("");
  { XVerify after("not logged either", 0); }
  std::ifstream in(log, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(text.find("not logged"), std::string::npos) << text;
  EXPECT_NE(text.find("> : TBlockDisk.WriteBlocks(buff,7,1) : Input/output error\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("> : Wipe aborted by the user.\r\n"), std::string::npos) << text;
  EXPECT_EQ(text[0], '<');
  XWriteFile e("x", 5);
  EXPECT_EQ(e.fLastError, 5);
  EXPECT_FALSE(e.fSysErrorMsg.empty());
}

// --help names every switch the command line takes, and the exit codes.
TEST(DiskOptions, HelpNamesEverySwitchAndTheExitCodes) {
  const disk_test::ConsoleRun r = disk_test::run({"--help"}, {});
  EXPECT_EQ(r.code, kExitWiped);
  EXPECT_TRUE(r.err.empty()) << r.err;
  for (const char* s : {"usage: blankora [--loop] [switches] [DEVICE...]", "--console", "--yes", "--loop", "--list", "--pdf=",
                        "--json=", "--method=", "--help, /?", "--version ", "/Mn", "/Bn", "/Rpath", "/A ", "/D ", "/W ",
                        "/I ", "/N ", "/F ", "/U ", "/K ", "/Q ", "Exit codes: 0", "5 the method files"})
    EXPECT_NE(r.out.find(s), std::string::npos) << s << " not in:\n" << r.out;
  const disk_test::ConsoleRun v = disk_test::run({"--console", "--version"}, {});
  EXPECT_EQ(v.code, kExitWiped);
  EXPECT_EQ(v.out.rfind("blankora (Velmar Purgo) ", 0), 0u) << v.out;
}

// The methods of an account whose own methods folder cannot be made (no
// home, a home that is a file): the shipped ones, said so; with nothing
// shipped the built-in one. A broken method file stays an error.
TEST(DiskStart, AnAccountWithoutAUsableHomeReadsTheShippedMethods) {
  TempDir dir("vp-disk-start");
  const sfs::path shipped = dir.path / "share" / "velmar-purgo" / "methods";
  sfs::create_directories(shipped);
  std::ofstream(shipped / "Shipped.met") << "METHODNR=3\nNAME=Shipped one\nRAND=$00$FF\n";
  const std::string home_file = (dir.path / "home-file").string();
  std::ofstream(home_file) << "x";
  const std::string home = (dir.path / "home").string();
  const sfs::path broken = dir.path / "broken-home" / ".local" / "share" / "velmar-purgo" / "methods";
  sfs::create_directories(broken);
  std::ofstream(broken / "Bad.met") << "this is no method\n";
  const std::string with_share = (dir.path / "bin" / "blankora").string();
  const std::string without_share = (dir.path / "elsewhere" / "bin" / "blankora").string();
  const std::string own = home_file + "/.local/share/velmar-purgo/methods";
  const struct {
    const char* what;
    std::string home;  // HOME; empty: unset, and no home in the password database
    std::string exe;
    bool error;
    std::size_t methods;
    std::vector<std::string> note;  // what the note names; empty: no note
  } cases[] = {
      {"a home it can use", home, with_share, false, 2, {}},
      {"HOME a file", home_file, with_share, false, 2, {shipped.string(), own}},
      {"no home at all", "", with_share, false, 2, {shipped.string(), blankora_text("START_NOHOME")}},
      {"nothing shipped either", home_file, without_share, false, 1, {own}},
      {"a broken method of its own", (dir.path / "broken-home").string(), with_share, true, 1, {}},
  };
  for (const auto& c : cases) {
    FolderInputs in;
    in.exe_path = c.exe;
    const std::string h = c.home;
    in.env = [h](std::string_view name) -> std::optional<std::string> {
      if (name == "HOME" && !h.empty()) return h;
      return std::nullopt;
    };
    MethodList list;
    std::string note = "before";
    const std::optional<MethodError> e = load_wiper_methods(list, compute_system_folders(in), note);
    EXPECT_EQ(e.has_value(), c.error) << c.what << ": " << (e ? e->message() : "");
    EXPECT_EQ(list.size(), c.methods) << c.what;
    if (!c.error && c.methods == 2) {
      EXPECT_EQ(list.at(1).name, "Shipped one") << c.what;
    }
    if (c.note.empty()) {
      EXPECT_EQ(note, "") << c.what;
    }
    for (const std::string& named : c.note) EXPECT_NE(note.find(named), std::string::npos) << c.what << ": " << note;
  }
  EXPECT_TRUE(sfs::is_regular_file(sfs::path(home) / ".local/share/velmar-purgo/methods/Shipped.met"))
      << "a usable home gets its own copy";
}

TEST(DiskStart, OptionsThatCannotBeKeptSayWhere) {
  TempDir dir("vp-disk-store");
  const std::string file = (dir.path / "file").string();
  std::ofstream(file) << "x";
  const struct {
    std::string folder;
    std::string said;  // empty: nothing to say
  } cases[] = {
      {(dir.path / "registry").string(), ""},
      {file + "/registry", file + "/registry"},
      {"", "(no folder)"},
  };
  for (const auto& c : cases) {
    Registry reg(RegistryLocation{c.folder, c.folder});
    const std::string said = options_store_problem(reg);
    if (c.said.empty()) {
      EXPECT_EQ(said, "") << c.folder;
      continue;
    }
    EXPECT_EQ(said.rfind(blankora_text("START_OPTIONSNOTKEPT"), 0), 0u) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace vp::disk
