// SPDX-License-Identifier: GPL-3.0-or-later
// purgo end to end: the built purgo writes a job script and runs the built
// silent on it. What was named is gone, nothing else is touched, and what
// cannot be done safely is refused before any job is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <fstream>

#include "app/exit_codes.h"
#include "app/rights.h"
#include "app/settings.h"
#include "common/texts.h"
#include "platform/accounts.h"
#include "platform/named_mutex.h"
#include "platform/password_hash.h"
#include "platform/registry.h"
#include "purgo_run.h"
#include "wipe/leftovers.h"
#include "wipe/temp_records.h"
#include "../support/reachable_tree.h"

namespace vp::purgo {
namespace {

namespace sfs = std::filesystem;
using test::PurgoSandbox;
using test::write_file;

TEST(PurgoEndToEnd, EraseAFolderWithKeepHidden) {
  PurgoSandbox box;
  const sfs::path victim = box.dir.path / "Projects" / "Old";
  write_file(victim / "plan.txt", "MARKER-PLAN");
  write_file(victim / "deep" / "notes.txt", "MARKER-NOTES");
  write_file(box.dir.path / "Projects" / "keep.txt", "KEEP");
  auto r = box.run({"/B", victim.string()});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(sfs::exists(victim)) << r.output;
  EXPECT_TRUE(sfs::exists(box.dir.path / "Projects" / "keep.txt"));
  EXPECT_TRUE(box.scripts().empty());  // silent destroyed its job
  EXPECT_NE(r.output.find("Done: every named item was erased."), std::string::npos) << r.output;
}

// "/Var/.../Hidden" holds "/V" and "/H": still a path, and a path in its own
// case: the neighbour that differs only in case is not touched.
TEST(PurgoEndToEnd, PathsThatLookLikeSwitchesKeepTheirCase) {
  PurgoSandbox box;
  const sfs::path upper = box.dir.path / "Var" / "Hidden.TXT";
  const sfs::path lower = box.dir.path / "Var" / "hidden.txt";
  write_file(upper, "U");
  write_file(lower, "L");
  auto r = box.run({upper.string()});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(sfs::exists(upper));
  EXPECT_TRUE(sfs::exists(lower));
  // Not a stealth run: the stored setting is untouched and purgo waited.
  Registry reg(RegistryLocation{(box.dir.path / "registry").string(), (box.dir.path / "registry").string()});
  Settings s(reg);
  ASSERT_TRUE(s.start());
  EXPECT_EQ(s.erase_options.get("StealthMode"), "0");
}

// Every refusal happens before a job is written: nothing is erased, not even
// the good paths named beside the bad one.
TEST(PurgoEndToEnd, BadInputIsRefusedBeforeAnyJob) {
  PurgoSandbox box;
  const sfs::path good = box.dir.path / "good.txt";
  const sfs::path lists = box.dir.path / "lists";
  write_file(lists / "relative.txt", good.string() + "\nsome/relative/file\n");
  write_file(lists / "root.txt", good.string() + "\n/\n");
  write_file(lists / "dotdot.txt", good.string() + "\n" + box.dir.path.string() + "/x/../good.txt\n");
  write_file(lists / "quote.txt", good.string() + "\n/srv/a\"b\n");
  // The system would read the line only up to its NUL: the good file itself.
  write_file(lists / "nul.txt", good.string() + "\n" + good.string() + std::string(1, '\0') + ".old\n");
  struct Case {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{good.string(), "/Q"}, "Unknown switch: /Q"},
      {{good.string(), box.dir.path.string() + "/a\"b"}, "double quote"},
      {{good.string(), box.dir.path.string() + "/a\nUSERTARGET FOLDER \"/\""}, "line break"},
      {{good.string(), "relative.txt"}, "Not a full path"},
      {{good.string(), "/"}, "root folder"},
      {{good.string(), "/*.txt"}, "root folder"},
      {{good.string(), "-/*"}, "root folder"},
      {{good.string(), box.dir.path.string() + "/missing.txt"}, "File not found"},
      {{"/A" + (lists / "none.txt").string(), good.string()}, "cannot be read"},
      {{"/A" + (lists / "relative.txt").string()}, "Line 2 of the list file"},
      {{"/A" + (lists / "root.txt").string()}, "root folder"},
      {{"/A*" + (lists / "dotdot.txt").string()}, "goes up"},
      {{"/A" + (lists / "quote.txt").string()}, "double quote"},
      {{"/A" + (lists / "nul.txt").string()}, "Line 2 of the list file"},
      {{"/A" + (lists / "nul.txt").string()}, "NUL byte"},
  };
  for (const Case& c : cases) {
    write_file(good, "GOOD");
    auto r = box.run(c.args);
    EXPECT_NE(r.code, 0) << c.says;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_TRUE(sfs::exists(good)) << c.says;
    EXPECT_TRUE(box.scripts().empty()) << c.says;
  }
  // A refused list file marked for deletion is not deleted either.
  EXPECT_TRUE(sfs::exists(lists / "dotdot.txt"));
}

// "/P" runs the checked areas of the shipped definition files through silent
// without a window: the traces in the home folder are gone, the settings
// beside them stay, and the packed job erased itself.
TEST(PurgoEndToEnd, PrivacyGuardRunsTheCheckedAreasHeadless) {
  PurgoSandbox box;
  const sfs::path home = box.dir.path / "home";
  box.env.set("HOME", home.string());
  write_file(home / ".bash_history", "ssh MARKER-HISTORY\n");
  write_file(home / ".bashrc", "alias ll='ls -l'\n");
  // GTK keeps its recent list in XDG_DATA_HOME, which the sandbox moves.
  const sfs::path recent = box.dir.path / "xdg" / "recently-used.xbel";
  write_file(recent, "<xbel>MARKER-RECENT</xbel>");
  auto r = box.run({"/P"});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(sfs::exists(home / ".bash_history")) << r.output;
  EXPECT_FALSE(sfs::exists(recent)) << r.output;
  EXPECT_TRUE(sfs::exists(home / ".bashrc"));
  EXPECT_TRUE(box.scripts().empty()) << "the Privacy Guard job was left behind";
  EXPECT_TRUE(sfs::exists(box.data_folder() / "deffiles" / "shells.def")) << "the definition files were not synchronised";
}

// The Privacy Guard window or the main window without a display to show it
// on: said, a code that is not success, and nothing started or written -
// not even the settings store. With other arguments beside it: refused as
// bad input.
TEST(PurgoEndToEnd, PrivacyGuardWindowWithoutADisplayChangesNothing) {
  PurgoSandbox box;
  struct Case {
    std::string display;
    std::vector<std::string> args;
    int code;
    std::string says;
  } cases[] = {
      {"", {"--privacy-guard"}, 24, "needs a display (DISPLAY is not set)"},
      {":4711", {"--privacy-guard"}, 24, "needs a display (cannot connect to display :4711)"},
      {"", {"--privacy-guard", "/P"}, 20, "takes no other arguments"},
      // The main window: no arguments, or the menu entry's "/X" with no file.
      {"", {}, 1, "The main window needs a display (DISPLAY is not set)"},
      {":4711", {"/X"}, 1, "The main window needs a display (cannot connect to display :4711)"},
      // The options dialog alone.
      {"", {"--options"}, 1, "needs a display (DISPLAY is not set)"},
      {"", {"--options", "/B", "/srv/x"}, 20, "--options opens the options dialog and takes no other arguments"},
  };
  for (const Case& c : cases) {
    box.env.set("QT_QPA_PLATFORM", "");
    box.env.set("DISPLAY", c.display);
    auto r = box.run(c.args);
    EXPECT_EQ(r.code, c.code) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_TRUE(sfs::is_empty(box.dir.path / "registry")) << "the settings store was touched";
    EXPECT_FALSE(sfs::exists(box.data_folder())) << "the data folder was made";
  }
  auto r = box.run({"--help"});
  EXPECT_NE(r.output.find("--privacy-guard"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("--options"), std::string::npos) << r.output;
}

// The file manager's Erase for Good entries open their window: without a
// display that is said, with the code for it, and nothing is erased - not
// the Trash, not the volume's free space.
TEST(PurgoEndToEnd, ShellModeEraseForGoodWithoutADisplayErasesNothing) {
  PurgoSandbox box;
  const sfs::path trashed = box.dir.path / "xdg" / "Trash" / "files" / "old.txt";
  const sfs::path volume = box.dir.path / "volume";
  sfs::create_directories(volume);
  const std::vector<std::string> forms[] = {
      {"/X", "/GF=" + volume.string()}, {"/X", "/GRS=" + volume.string()}, {"/X", "/O" + volume.string()}};
  for (const auto& args : forms) {
    write_file(trashed, "TRASHED");
    box.env.set("DISPLAY", "");
    auto r = box.run(args);
    EXPECT_EQ(r.code, 24) << r.output;
    EXPECT_NE(r.output.find("The Erase Deleted Data window needs a display (DISPLAY is not set): nothing was erased."),
              std::string::npos)
        << r.output;
    EXPECT_TRUE(sfs::exists(trashed)) << args[1];
    EXPECT_TRUE(box.scripts().empty()) << args[1];
  }
}

TEST(PurgoEndToEnd, ListFileWithStarIsDeletedAfterItsItemsAreErased) {
  PurgoSandbox box;
  const sfs::path a = box.dir.path / "d" / "a.txt", b = box.dir.path / "d" / "b.txt", keep = box.dir.path / "d" / "c.txt";
  write_file(a, "A");
  write_file(b, "B");
  write_file(keep, "C");
  const sfs::path list = box.dir.path / "list.txt";
  write_file(list, a.string() + "\r\n\r\n" + b.string() + "\r\n");
  auto r = box.run({"/A*" + list.string()});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(sfs::exists(a));
  EXPECT_FALSE(sfs::exists(b));
  EXPECT_TRUE(sfs::exists(keep));
  EXPECT_FALSE(sfs::exists(list));
}

// The file manager's "Erase the Trash" asks first; nobody to ask (no
// display, no terminal) erases nothing, /B erases without the question.
TEST(PurgoEndToEnd, ShellModeErasesTheTrashOnlyAndOnlyWhenConfirmed) {
  PurgoSandbox box;
  const sfs::path trash = box.dir.path / "xdg" / "Trash";
  write_file(trash / "files" / "old report.txt", "TRASHED");
  write_file(trash / "info" / "old report.txt.trashinfo", "[Trash Info]\nPath=/srv/old report.txt\n");
  const sfs::path outside = box.dir.path / "outside.txt";
  write_file(outside, "KEEP");
  auto r = box.run({"/X", "/GR="});
  EXPECT_EQ(r.code, kExitNotConfirmed) << r.output;
  EXPECT_NE(r.output.find("there is no window or terminal to ask on: nothing was erased"), std::string::npos) << r.output;
  EXPECT_TRUE(sfs::exists(trash / "files" / "old report.txt")) << r.output;
  EXPECT_TRUE(box.scripts().empty());
  r = box.run({"/B", "/X", "/GR="});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(sfs::exists(trash / "files" / "old report.txt")) << r.output;
  EXPECT_FALSE(sfs::exists(trash / "info" / "old report.txt.trashinfo"));
  EXPECT_TRUE(sfs::exists(outside));
  // Again on the empty bin: nothing to do, said so, nothing asked.
  r = box.run({"/X", "/GR="});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.output.find("Recycle Bin is empty"), std::string::npos) << r.output;
}

// On a terminal the question waits for a typed answer: only "y" or "yes"
// erases; Enter alone, "n" or anything else leaves the bin.
TEST(PurgoEndToEnd, TheTrashQuestionOnATerminalErasesOnlyOnYes) {
  if (::access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "script(1) is not installed (bsdutils)";
  PurgoSandbox box;
  const sfs::path trash = box.dir.path / "xdg" / "Trash";
  const std::string purgo = std::string(VP_BINARY_DIR) + "/bin/purgo";
  struct Case {
    const char* typed;
    bool erased;
  } cases[] = {{"\n", false}, {"n\n", false}, {"ja\n", false}, {"", false}, {"y\n", true}, {" YES\n", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("typed: ") + c.typed);
    write_file(trash / "files" / "old.txt", "TRASHED");
    write_file(trash / "info" / "old.txt.trashinfo", "[Trash Info]\nPath=/srv/old.txt\n");
    // script(1) gives purgo a terminal and passes the answer to it.
    const std::string cmd = "printf '" + std::string(c.typed) + "' | script -qec '" + purgo + " /X /GR=' /dev/null";
    auto r = box.run({"-c", cmd}, "/bin/sh");
    EXPECT_NE(r.output.find("Are you sure you want to completely erase the item(s) stored in Recycle Bin?"),
              std::string::npos) << r.output;
    EXPECT_NE(r.output.find("If you choose Yes, Velmar Purgo 2006 will erase all the items"), std::string::npos)
        << r.output;
    EXPECT_EQ(sfs::exists(trash / "files" / "old.txt"), !c.erased) << r.output;
  }
}

TEST(PurgoEndToEnd, SilentMissingOrFailingIsReported) {
  PurgoSandbox box;
  const sfs::path f = box.dir.path / "f.txt";
  write_file(f, "F");
  // purgo alone in a folder: no silent beside it.
  const sfs::path alone = box.dir.path / "bin";
  sfs::create_directories(alone);
  sfs::copy_file(std::string(VP_BINARY_DIR) + "/bin/purgo", alone / "purgo");
  auto r = box.run({f.string()}, (alone / "purgo").string());
  EXPECT_EQ(r.code, 22) << r.output;
  EXPECT_NE(r.output.find("execution module is missing"), std::string::npos) << r.output;
  EXPECT_TRUE(sfs::exists(f));
  EXPECT_TRUE(box.scripts().empty());  // the unrun job is not left behind

  // silent runs and ends with a failure code: purgo passes it on. A method
  // that is not installed makes silent end with 9 (erased with its default).
  {
    Registry reg(RegistryLocation{(box.dir.path / "registry").string(), (box.dir.path / "registry").string()});
    Settings s(reg);
    ASSERT_TRUE(s.start());
    s.erase_options.set_string("CurrentMethod", "NO-SUCH-METHOD.MET");
  }
  r = box.run({f.string()});
  EXPECT_EQ(r.code, 9) << r.output;
  EXPECT_NE(r.output.find("ended with code 9"), std::string::npos) << r.output;
  // The job destroyed itself after its run: purgo names no file that is gone.
  EXPECT_TRUE(box.scripts().empty());
  EXPECT_EQ(r.output.find("job: "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("the lines above say what was not erased and why"), std::string::npos) << r.output;
}

// What silent could not erase reaches purgo's output with the reason silent
// gave: a file with another name outside the job says so.
TEST(PurgoEndToEnd, NotErasedNamesTheReasonSilentGave) {
  PurgoSandbox box;
  const sfs::path f = box.dir.path / "f.txt";
  write_file(f, "MARKER");
  sfs::create_directories(box.dir.path / "elsewhere");
  sfs::create_hard_link(f, box.dir.path / "elsewhere" / "g.txt");
  const auto r = box.run({"/I", f.string()});
  EXPECT_NE(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("Not erased: " + f.string() + " ("), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("other names (hard links) outside this job"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Too many links"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("User decided"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("job: "), std::string::npos) << r.output;
  EXPECT_TRUE(sfs::exists(f));
}

// Permissions on, and the account has no right to erase files: the refusal
// with its exact text, nothing written, nothing erased.
TEST(PurgoEndToEnd, ARefusedRightIsSaidInItsOwnWords) {
  if (::geteuid() != 0) GTEST_SKIP() << "the machine's rights store moves only to a folder root keeps: run as root";
  PurgoSandbox box;
  const std::string account = current_account_name().value_or("");
  ASSERT_FALSE(account.empty());
  {
    Registry reg(RegistryLocation{(box.dir.path / "registry").string(), (box.dir.path / "registry").string()});
    Rights rights(reg);
    ASSERT_TRUE(rights.set_permissions_on(true));
    ASSERT_TRUE(rights.add_new_user(account, "", std::to_string(kRightPrivacyGuard)));
  }
  const sfs::path f = box.dir.path / "f.txt";
  write_file(f, "F");
  auto r = box.run({"/B", f.string()});
  EXPECT_EQ(r.code, 21) << r.output;
  EXPECT_NE(r.output.find("You have no permission to this feature:\n\r\n\rFile Erasing"), std::string::npos)
      << r.output;
  EXPECT_TRUE(sfs::exists(f));
  EXPECT_TRUE(box.scripts().empty());
  // From the file manager the shell right is asked first.
  r = box.run({"/X", f.string()});
  EXPECT_EQ(r.code, 21);
  EXPECT_NE(r.output.find("You have no permission to this feature:\n\r\n\rContext menu"), std::string::npos)
      << r.output;
  EXPECT_TRUE(sfs::exists(f));
}

// /V: silent runs on unseen and purgo ends at once; the stored setting is
// not changed by a switch.
TEST(PurgoEndToEnd, StealthRunGoesOnAfterPurgoEnds) {
  PurgoSandbox box;
  const sfs::path f = box.dir.path / "stealth.txt";
  write_file(f, "S");
  auto r = box.run({f.string(), "/V"});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("Started in stealth mode"), std::string::npos) << r.output;
  for (int i = 0; i < 300 && sfs::exists(f); ++i) ::usleep(100000);
  EXPECT_FALSE(sfs::exists(f));
  Registry reg(RegistryLocation{(box.dir.path / "registry").string(), (box.dir.path / "registry").string()});
  Settings s(reg);
  ASSERT_TRUE(s.start());
  EXPECT_EQ(s.erase_options.get("StealthMode"), "0");
  // Let the stealth run end before the sandbox goes.
  for (int i = 0; i < 300 && NamedMutex::exists(execution_module_mutex(true)); ++i) ::usleep(100000);
}

// /M picks a method by its number in the method list; a number outside it
// is refused as bad input before anything is done, as the disk wiper
// refuses it: the file stays, no job is written.
TEST(PurgoEndToEnd, MethodNumberOutsideTheListIsRefusedAndNothingIsErased) {
  PurgoSandbox box;
  const sfs::path f = box.dir.path / "f.txt";
  write_file(f, "F");
  for (const char* bad : {"/M99", "/M0", "/m100000"}) {
    auto r = box.run({bad, f.string()});
    EXPECT_EQ(r.code, 20) << bad << ": " << r.output;
    EXPECT_NE(r.output.find(std::string("Erase method number out of range, nothing was done: ") + bad),
              std::string::npos)
        << r.output;
    EXPECT_TRUE(sfs::exists(f)) << bad;
    EXPECT_TRUE(box.scripts().empty()) << bad;
  }
  auto r = box.run({"/m1", f.string()});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("out of range"), std::string::npos) << r.output;
  EXPECT_FALSE(sfs::exists(f));
}

// A permission store that cannot be read decides nothing, and nothing is
// not "allowed": the run is refused.
TEST(PurgoEndToEnd, APermissionStoreThatCannotBeReadRefuses) {
  if (::geteuid() != 0) GTEST_SKIP() << "the machine's rights store moves only to a folder root keeps: run as root";
  PurgoSandbox box;
  write_file(box.dir.path / "registry" / "hklm.db", std::string(4096, 'x'));
  const sfs::path f = box.dir.path / "f.txt";
  write_file(f, "F");
  auto r = box.run({"/B", f.string()});
  EXPECT_EQ(r.code, 21) << r.output;
  EXPECT_NE(r.output.find("Your permissions cannot be read"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("File Erasing"), std::string::npos) << r.output;
  EXPECT_TRUE(sfs::exists(f));
  EXPECT_TRUE(box.scripts().empty());
}

// An entry password stored the old way (an unsalted MD5 digest) is not
// accepted any more, and one that nobody can type ends the start: neither
// lets a command-line run go on.
TEST(PurgoEndToEnd, EntryPasswordEndsTheStartWhenItCannotBeChecked) {
  PurgoSandbox box;
  const sfs::path f = box.dir.path / "f.txt";
  struct Case {
    std::string stored, says;
  } cases[] = {
      {"5EBE2294ECD0E0F08EAB7690D2A6EE69", "old, unsafe form"},
      {*hash_password("secret"), "no terminal to type it on"},
  };
  for (const Case& c : cases) {
    {
      Registry reg(RegistryLocation{(box.dir.path / "registry").string(), (box.dir.path / "registry").string()});
      Settings s(reg);
      ASSERT_TRUE(s.start());
      s.configurations.set_string("Reserved20", c.stored);
    }
    write_file(f, "F");
    auto r = box.run({"/B", f.string()});
    EXPECT_EQ(r.code, 25) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_TRUE(sfs::exists(f));
    EXPECT_TRUE(box.scripts().empty());
  }
}

TEST(PurgoEndToEnd, KillStealthDropsOnlyTheStealthRecords) {
  PurgoSandbox box;
  const std::string cfg = std::string(kProductRoot) + "\\Configurations";
  {
    Registry reg(RegistryLocation{(box.dir.path / "registry").string(), (box.dir.path / "registry").string()});
    RegKey k;
    ASSERT_EQ(reg.create_key(RegRoot::current_user, cfg + "\\RestartLater[V]", k), RegStatus::ok);
    ASSERT_EQ(k.set_string("job1", "/srv/stealth.wjb"), RegStatus::ok);
    ASSERT_EQ(reg.create_key(RegRoot::current_user, cfg + "\\RestartLater", k), RegStatus::ok);
    ASSERT_EQ(k.set_string("job1", "/srv/normal.wjb"), RegStatus::ok);
  }
  auto r = box.run({"/KV"});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("stealth-mode run was told to stop"), std::string::npos) << r.output;
  Registry reg(RegistryLocation{(box.dir.path / "registry").string(), (box.dir.path / "registry").string()});
  RegKey k;
  std::string v;
  ASSERT_EQ(reg.open_key(RegRoot::current_user, cfg + "\\RestartLater", k), RegStatus::ok);
  EXPECT_EQ(k.get_string("job1", v), RegStatus::ok);  // a normal run's scheduled item stays
  ASSERT_EQ(reg.open_key(RegRoot::current_user, cfg + "\\RestartLater[V]", k), RegStatus::ok);
  EXPECT_EQ(k.get_string("job1", v), RegStatus::not_found);
  r = box.run({"/kv"});
  EXPECT_NE(r.output.find("No stealth-mode run was found"), std::string::npos) << r.output;
}

// The first start stores the first-start values, every start counts itself;
// a value changed after the first start is not set back.
TEST(PurgoEndToEnd, FirstStartValuesAreSetOnceAndStartsAreCounted) {
  PurgoSandbox box;
  const sfs::path f = box.dir.path / "f.txt";
  auto stored = [&](const char* section, const char* name) {
    Registry reg(RegistryLocation{(box.dir.path / "registry").string(), (box.dir.path / "registry").string()});
    Settings s(reg);
    EXPECT_TRUE(s.start());
    return std::string(section) == "Desktop" ? s.desktop.get(name) : s.erase_options.get(name);
  };
  write_file(f, "F");
  auto r = box.run({"/B", f.string()});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(stored("Desktop", "RunCount"), "1");
  EXPECT_EQ(stored("Erase Options", "LogFile"), (box.data_folder() / "purgo.log").string());
  EXPECT_EQ(stored("Erase Options", "CurrentMethod"), "DOD.MET");
  {
    Registry reg(RegistryLocation{(box.dir.path / "registry").string(), (box.dir.path / "registry").string()});
    Settings s(reg);
    ASSERT_TRUE(s.start());
    s.erase_options.set_string("CurrentMethod", "ZERO.MET");
  }
  write_file(f, "F");
  r = box.run({"/B", f.string()});
  EXPECT_EQ(stored("Desktop", "RunCount"), "2");
  EXPECT_EQ(stored("Erase Options", "CurrentMethod"), "ZERO.MET");
}

// An interrupted run's record-wipe folders go at purgo's start; one that
// holds something not ours stays with its record, and the person is told
// where.
TEST(PurgoEndToEnd, StartRemovesLeftoversOfAnInterruptedRunAndSaysWhatStays) {
  PurgoSandbox box;
  const sfs::path gone = box.dir.path / "vol1" / "Erase1a2.tmp";
  const sfs::path stays = box.dir.path / "vol2" / "Erase3b4.tmp";
  write_file(gone / "1" / "5.tmp", "");
  write_file(stays / "1" / "7.tmp", "");
  write_file(stays / "keep.txt", "not ours");
  {
    Registry reg(RegistryLocation{(box.dir.path / "registry").string(), (box.dir.path / "registry").string()});
    TempRecords records(reg, TempRecordKeys::for_mode(false, false));
    uint32_t n = 0;
    const RandomBelow draw = [&n](uint32_t bound) { return ++n % bound; };
    ASSERT_NE(records.add_record_folder(gone.string(), draw), "");
    ASSERT_NE(records.add_record_folder(stays.string(), draw), "");
  }
  // A run that starts no silent: what is said here is purgo's own start.
  auto r = box.run({"/KV"});
  EXPECT_NE(r.output.find("No stealth-mode run was found"), std::string::npos) << r.output;
  EXPECT_FALSE(sfs::exists(gone));
  EXPECT_TRUE(sfs::exists(stays / "keep.txt"));
  EXPECT_NE(r.output.find(silent_text("LEFTOVER_NOTREMOVED") + stays.string()), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find(gone.string()), std::string::npos) << r.output;
}

// "/KV" stops a stealth run that is under way: silent gives up between
// blocks, the file it was overwriting is not removed, and purgo ends only
// once the run is gone.
TEST(PurgoEndToEnd, KillStealthStopsARunningStealthRun) {
  PurgoSandbox box;
  {
    Registry reg(RegistryLocation{(box.dir.path / "registry").string(), (box.dir.path / "registry").string()});
    Settings s(reg);
    ASSERT_TRUE(s.start());
    // 35 passes over 32 MiB, each flushed: long enough to be stopped.
    s.erase_options.set_string("CurrentMethod", "GUTMANN.MET");
  }
  const sfs::path big = box.dir.path / "big.bin";
  write_file(big, std::string(32u << 20, 'B'));
  auto r = box.run({big.string(), "/V"});
  ASSERT_EQ(r.code, 0) << r.output;
  bool running = false;
  for (int i = 0; i < 1000 && !(running = NamedMutex::exists(execution_module_mutex(true))); ++i) ::usleep(10000);
  ASSERT_TRUE(running) << "the stealth run never started";
  r = box.run({"/KV"});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("stealth-mode run was told to stop"), std::string::npos) << r.output;
  EXPECT_FALSE(NamedMutex::exists(execution_module_mutex(true)));
  EXPECT_TRUE(sfs::exists(big)) << "the run was not stopped, it finished";
}

// Neither a settings store that cannot be opened nor a data folder that
// cannot be made lets a run go on: code 23, the reason said, nothing erased.
TEST(PurgoEndToEnd, AStoreOrDataFolderThatCannotBeUsedEndsTheRun) {
  struct Case {
    const char* what;
    std::string file;  // put where the store or the data folder must be
    std::string says;
  } cases[] = {
      {"settings store", "registry/hkcu.db", "The settings store cannot be opened"},
      {"data folder", "xdg/velmar-purgo", "The data folder"},
  };
  for (const Case& c : cases) {
    PurgoSandbox box;
    write_file(box.dir.path / c.file, std::string(4096, 'x'));
    const sfs::path f = box.dir.path / "f.txt";
    write_file(f, "F");
    auto r = box.run({"/B", f.string()});
    EXPECT_EQ(r.code, 23) << c.what << ": " << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_TRUE(sfs::exists(f)) << c.what;
  }
}

// A sandbox whose own folders belong to nobody, with the machine's store
// in a folder of root's: purgo runs as either account there.
struct NobodyBox {
  static constexpr uid_t kNobody = 65534;
  PurgoSandbox box;
  sfs::path home = box.dir.path / "home", docs = box.dir.path / "docs", machine = box.dir.path / "machine";

  ::testing::AssertionResult make() {
    sfs::create_directories(home);
    write_file(docs / "a.txt", "A");
    write_file(docs / "b.txt", "B");
    ::chmod(box.dir.path.c_str(), 0711);
    for (const sfs::path& own : {box.dir.path / "registry", box.dir.path / "xdg", box.dir.path / "run", home, docs}) {
      if (::chown(own.c_str(), kNobody, kNobody) != 0) return ::testing::AssertionFailure() << own;
      for (const auto& e : sfs::recursive_directory_iterator(own))
        if (::chown(e.path().c_str(), kNobody, kNobody) != 0) return ::testing::AssertionFailure() << e.path();
    }
    box.env.set("HOME", home.string());
    box.env.set("VP_MACHINE_REGISTRY_DIR", machine.string());
    // Root's own runs here are not pkexec's.
    box.env.set("PKEXEC_UID", "");
    return ::testing::AssertionSuccess();
  }
  // Root's store, as root reaches it.
  Registry root_registry() { return Registry(RegistryLocation{(box.dir.path / "root-user").string(), machine.string()}); }
  test::PurgoResult as_nobody(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                    std::string(VP_BINARY_DIR) + "/bin/purgo"};
    all.insert(all.end(), args.begin(), args.end());
    return box.run(all, test_support::reach_as_program());
  }
};

// An ordinary account under the permissions root switched on: it reads its
// rights from root's store, erases what it may, and where it may not it is
// refused in the store's own words, not for a store it cannot open.
TEST(PurgoEndToEnd, AnOrdinaryAccountWorksUnderRootsPermissions) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch permissions on and to run purgo as another account";
  if (!sfs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "/usr/bin/setpriv (util-linux) is not installed";
  NobodyBox nb;
  ASSERT_TRUE(nb.make());
  auto grant = [&](uint32_t rights_of_nobody) {
    Registry reg = nb.root_registry();
    Rights rights(reg);
    ASSERT_TRUE(rights.set_permissions_on(true)) << rights.last_error();
    ASSERT_TRUE(rights.set_user_rights("nobody", std::to_string(rights_of_nobody)));
  };
  grant(kRightFileErasing);
  auto r = nb.as_nobody({"/B", (nb.docs / "a.txt").string()});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(sfs::exists(nb.docs / "a.txt")) << r.output;

  grant(kRightPrivacyGuard);
  r = nb.as_nobody({"/B", (nb.docs / "b.txt").string()});
  EXPECT_EQ(r.code, 21) << r.output;
  EXPECT_NE(r.output.find("You have no permission to this feature:\n\r\n\rFile Erasing"), std::string::npos)
      << r.output;
  EXPECT_TRUE(sfs::exists(nb.docs / "b.txt"));
}

// What the machine's store folder holds, with each file's change time.
std::map<std::string, std::pair<long, long>> store_files(const sfs::path& folder) {
  std::map<std::string, std::pair<long, long>> out;
  for (const auto& e : sfs::directory_iterator(folder)) {
    struct stat st {};
    if (::stat(e.path().c_str(), &st) == 0) out[e.path().filename().string()] = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
  }
  return out;
}

// The whole road: root switches the permissions on from the command line
// (the store then readable by everybody, writable by root alone) and gives
// a group the right to erase files only; an account of that group erases
// its own file and is refused the Privacy Guard in the refusal's exact
// words. The account cannot switch the permissions itself: refused, and
// the store is not touched.
TEST(PurgoEndToEnd, RootSwitchesOnAndAGroupsRightsHoldForItsMember) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch permissions on and to run purgo as another account";
  if (!sfs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "/usr/bin/setpriv (util-linux) is not installed";
  NobodyBox nb;
  ASSERT_TRUE(nb.make());
  auto r = nb.box.run({"--permissions=on"});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("The permissions are switched on."), std::string::npos) << r.output;
  for (const auto& e : sfs::directory_iterator(nb.machine)) {
    struct stat st {};
    ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u) << e.path();
    EXPECT_EQ(st.st_mode & 022, 0u) << e.path() << " may be written by others";
    EXPECT_EQ(st.st_mode & 004, 004u) << e.path() << " cannot be read by others";
  }
  {
    Registry reg = nb.root_registry();
    Rights rights(reg);
    ASSERT_EQ(rights.permissions_on(), std::optional<bool>(true));
    // As the page's dialogs store it: group G with "File Erasing" alone.
    const std::string g = rights.create_unique_group_id([] { return 4242u; });
    ASSERT_TRUE(rights.add_new_group(g, "G", std::to_string(kRightFileErasing)));
    ASSERT_TRUE(rights.set_user_groups("nobody", {g}));
  }
  r = nb.as_nobody({"/B", (nb.docs / "a.txt").string()});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(sfs::exists(nb.docs / "a.txt")) << r.output;
  r = nb.as_nobody({"/P"});
  EXPECT_EQ(r.code, 21) << r.output;
  EXPECT_NE(r.output.find("You have no permission to this feature:\n\r\n\rPrivacy Guard"), std::string::npos)
      << r.output;

  const auto before = store_files(nb.machine);
  for (const char* arg : {"--permissions=off", "--permissions=on"}) {
    r = nb.as_nobody({arg});
    EXPECT_EQ(r.code, 21) << arg << ": " << r.output;
    EXPECT_NE(r.output.find("Only root can switch the permissions; nothing was changed."), std::string::npos)
        << r.output;
  }
  EXPECT_EQ(store_files(nb.machine), before);
  Registry reg = nb.root_registry();
  Rights rights(reg);
  EXPECT_EQ(rights.permissions_on(), std::optional<bool>(true));
  EXPECT_EQ(rights.user_have_rights("nobody", kRightPrivacyGuard), RightsAnswer::refused);
}

// The switch takes exactly "on" or "off", alone, before anything is done.
TEST(PurgoEndToEnd, ThePermissionSwitchTakesOnOrOffAlone) {
  PurgoSandbox box;
  const sfs::path machine = box.dir.path / "registry" / "hklm.db";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--permissions"}, {"--permissions="}, {"--permissions=ON"}, {"--permissions=yes"},
           {"--permissions=on", "/B"}, {"--permissions=off", "--permissions=on"}}) {
    auto r = box.run(args);
    EXPECT_EQ(r.code, 20) << args[0] << ": " << r.output;
    EXPECT_NE(r.output.find("--permissions "), std::string::npos) << r.output;
    EXPECT_FALSE(sfs::exists(machine)) << args[0];
  }
}

// Run by pkexec for another account, the switch writes the machine's store
// where it always lives: a store the environment names is not touched.
// (In a mount namespace of its own, where /var/lib is an empty tmpfs.)
// pkexec asks for the password to switch the permissions: a root run it
// started does that and nothing else, whatever it is handed.
TEST(PurgoEndToEnd, ThroughPkexecNothingButThePermissionSwitchRuns) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: only a root run started by pkexec is limited";
  PurgoSandbox box;
  box.env.set("PKEXEC_UID", "65534");
  const sfs::path f = box.dir.path / "kept.txt";
  write_file(f, "KEEP");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"/B", f.string()},
                                               std::vector<std::string>{"--permissions=on", "/B", f.string()},
                                               std::vector<std::string>{"--shell-integration"}}) {
    auto r = box.run(args);
    EXPECT_EQ(r.code, 21) << args.front() << ": " << r.output;
    EXPECT_NE(r.output.find("Started through pkexec, purgo only switches the permissions"), std::string::npos)
        << r.output;
  }
  EXPECT_TRUE(sfs::exists(f));
  EXPECT_TRUE(box.scripts().empty());
}

TEST(PurgoEndToEnd, ThroughPkexecTheSwitchWritesOnlyTheMachinesOwnStore) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the switch and to mount in a namespace";
  if (!sfs::exists("/usr/bin/unshare")) GTEST_SKIP() << "/usr/bin/unshare (util-linux) is not installed";
  PurgoSandbox box;
  const sfs::path elsewhere = box.dir.path / "elsewhere";
  box.env.set("VP_MACHINE_REGISTRY_DIR", elsewhere.string());
  box.env.set("VP_REGISTRY_DIR", elsewhere.string());
  box.env.set("PKEXEC_UID", "65534");
  const std::string script =
      "mount -t tmpfs vp-test /var/lib || exit 99; \"$0\" --permissions=on || exit $?; "
      "test -f /var/lib/velmar-purgo/hklm.db || exit 98";
  auto r = box.run({"--mount", "--propagation", "private", "/bin/sh", "-c", script,
                    std::string(VP_BINARY_DIR) + "/bin/purgo"},
                   "/usr/bin/unshare");
  if (r.code == 99) GTEST_SKIP() << "cannot mount in a mount namespace here: " << r.output;
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(sfs::exists(elsewhere / "hklm.db")) << r.output;
}

}  // namespace
}  // namespace vp::purgo
