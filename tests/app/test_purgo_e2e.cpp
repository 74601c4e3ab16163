// purgo end to end: the built purgo writes a job script and runs the built
// silent on it. What was named is gone, nothing else is touched, and what
// cannot be done safely is refused before any job is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/rights.h"
#include "app/settings.h"
#include "common/texts.h"
#include "platform/accounts.h"
#include "platform/named_mutex.h"
#include "platform/password_hash.h"
#include "platform/registry.h"
#include "purgo_run.h"
#include "wipe/leftovers.h"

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

TEST(PurgoEndToEnd, ShellModeErasesTheTrashOnly) {
  PurgoSandbox box;
  const sfs::path trash = box.dir.path / "xdg" / "Trash";
  write_file(trash / "files" / "old report.txt", "TRASHED");
  write_file(trash / "info" / "old report.txt.trashinfo", "[Trash Info]\nPath=/srv/old report.txt\n");
  const sfs::path outside = box.dir.path / "outside.txt";
  write_file(outside, "KEEP");
  auto r = box.run({"/X", "/GR="});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(sfs::exists(trash / "files" / "old report.txt")) << r.output;
  EXPECT_FALSE(sfs::exists(trash / "info" / "old report.txt.trashinfo"));
  EXPECT_TRUE(sfs::exists(outside));
  // Again on the empty bin: nothing to do, said so.
  r = box.run({"/X", "/GR="});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.output.find("Recycle Bin is empty"), std::string::npos) << r.output;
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
}

// Permissions on, and the account has no right to erase files: the refusal
// with its exact text, nothing written, nothing erased.
TEST(PurgoEndToEnd, ARefusedRightIsSaidInItsOwnWords) {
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
// is said and ignored, the job still runs with the stored method.
TEST(PurgoEndToEnd, MethodNumberOutsideTheListIsIgnoredAndSaid) {
  PurgoSandbox box;
  const sfs::path f = box.dir.path / "f.txt";
  write_file(f, "F");
  auto r = box.run({"/M99", f.string()});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("Erase method number out of range, ignored: /M99"), std::string::npos) << r.output;
  EXPECT_FALSE(sfs::exists(f));
  write_file(f, "F");
  r = box.run({"/m1", f.string()});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("out of range"), std::string::npos) << r.output;
  EXPECT_FALSE(sfs::exists(f));
}

// A permission store that cannot be read decides nothing, and nothing is
// not "allowed": the run is refused.
TEST(PurgoEndToEnd, APermissionStoreThatCannotBeReadRefuses) {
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

}  // namespace
}  // namespace vp::purgo
