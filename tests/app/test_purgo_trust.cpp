// SPDX-License-Identifier: GPL-3.0-or-later
// Whose files and whose rights purgo believes. Every switch checks the
// right its window would; an ordinary account cannot move root's rights
// store to one of its own; definition and method files another account
// could have written are not read, with the file, its owner and its mode
// named, and what they name is not erased.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/rights.h"
#include "app/shell_integration.h"
#include "platform/accounts.h"
#include "platform/registry.h"
#include "purgo_run.h"
#include "../support/reachable_tree.h"

namespace vp::purgo {
namespace {

namespace sfs = std::filesystem;
using test::PurgoSandbox;
using test::write_file;

constexpr uid_t kNobody = 65534;

void grant(const sfs::path& store, const std::string& account, uint32_t rights_of_account) {
  Registry reg(RegistryLocation{store.string(), store.string()});
  Rights rights(reg);
  ASSERT_TRUE(rights.set_permissions_on(true)) << rights.last_error();
  ASSERT_TRUE(rights.set_user_rights(account, std::to_string(rights_of_account)));
}

struct SwitchCase {
  const char* name;
  std::vector<std::string> args;  // "@F" the victim file, "@D" its folder, "@L" a list naming it
  uint32_t right;                 // the right the switch needs; the account holds all others
  const char* right_name;
};

// Permissions on; the account holds every right but the one the switch's
// window needs: refused with that right's words and exit code 21, no job
// written, nothing erased - not the file, not the Trash, no desktop entry.
TEST(PurgoRights, EverySwitchChecksTheRightOfItsWindow) {
  if (::geteuid() != 0) GTEST_SKIP() << "the machine's rights store moves only to a folder root keeps: run as root";
  PurgoSandbox box;
  const std::string account = current_account_name().value_or("");
  ASSERT_FALSE(account.empty());
  box.env.set("HOME", (box.dir.path / "home").string());
  // --schedule refused must never reach the user's systemd: a systemctl
  // that only fails comes first on PATH.
  write_file(box.dir.path / "bin" / "systemctl", "#!/bin/sh\nexit 1\n");
  sfs::permissions(box.dir.path / "bin" / "systemctl", sfs::perms::owner_all);
  box.env.set("PATH", (box.dir.path / "bin").string() + ":/usr/bin:/bin");
  const sfs::path docs = box.dir.path / "docs";
  const sfs::path f = docs / "victim.txt";
  const sfs::path list = box.dir.path / "list.txt";
  const sfs::path trashed = box.dir.path / "xdg" / "Trash" / "files" / "old.txt";
  const SwitchCase cases[] = {
      {"path", {"@F"}, kRightFileErasing, "File Erasing"},
      {"B", {"/B", "@F"}, kRightFileErasing, "File Erasing"},
      {"mask", {"/B", "@D/*.txt"}, kRightFileErasing, "File Erasing"},
      {"A", {"/A@L"}, kRightFileErasing, "File Erasing"},
      {"X", {"/X", "@F"}, kRightShellIntegration, "Context menu"},
      {"X GR", {"/X", "/GR="}, kRightShellIntegration, "Context menu"},
      {"GFS", {"/GFS=@D"}, kRightEraseDeletedData, "Erase Deleted Data"},
      {"GF", {"/GF=@D"}, kRightEraseDeletedData, "Erase Deleted Data"},
      {"GS", {"/GS=@D"}, kRightEraseDeletedData, "Erase Deleted Data"},
      {"GR", {"/GR="}, kRightEraseDeletedData, "Erase Deleted Data"},
      {"G", {"/G"}, kRightEraseDeletedData, "Erase Deleted Data"},
      {"X O", {"/X", "/O@D"}, kRightEraseDeletedData, "Erase Deleted Data"},
      {"X GFS", {"/X", "/GFS=@D"}, kRightEraseDeletedData, "Erase Deleted Data"},
      {"P", {"/P"}, kRightPrivacyGuard, "Privacy Guard"},
      {"PS", {"/PS"}, kRightPrivacyGuard, "Privacy Guard"},
      {"shell integration", {"--shell-integration"}, kRightOptions, "Options"},
      {"schedule", {"--schedule", "add", "guard", "daily"}, kRightScheduler, "Scheduler"},
  };
  for (const SwitchCase& c : cases) {
    write_file(f, "VICTIM");
    write_file(list, f.string() + "\n");
    write_file(trashed, "TRASHED");
    write_file(box.dir.path / "home" / ".bash_history", "HISTORY");
    grant(box.dir.path / "registry", account, kAllRights & ~c.right);
    std::vector<std::string> args;
    for (std::string a : c.args) {
      for (auto [mark, value] : {std::pair<std::string, std::string>{"@F", f.string()}, {"@D", docs.string()},
                                 {"@L", list.string()}})
        if (auto at = a.find(mark); at != std::string::npos) a.replace(at, mark.size(), value);
      args.push_back(a);
    }
    const auto r = box.run(args);
    EXPECT_EQ(r.code, 21) << c.name << ": " << r.output;
    EXPECT_NE(r.output.find("You have no permission to this feature:\n\r\n\r" + std::string(c.right_name)),
              std::string::npos)
        << c.name << ": " << r.output;
    EXPECT_TRUE(sfs::exists(f)) << c.name;
    EXPECT_TRUE(sfs::exists(trashed)) << c.name;
    EXPECT_TRUE(sfs::exists(box.dir.path / "home" / ".bash_history")) << c.name;
    EXPECT_TRUE(box.scripts().empty()) << c.name;
    EXPECT_EQ(r.output.find("wrote "), std::string::npos) << c.name << ": " << r.output;
  }
  // With that right the same account goes on: the refusal was the right's.
  grant(box.dir.path / "registry", account, kAllRights);
  write_file(f, "VICTIM");
  const auto r = box.run({"/B", f.string()});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(sfs::exists(f));
}

// Runs purgo as nobody in a mount namespace of its own where the machine's
// store at its real place (/var/lib/velmar-purgo) is `roots`: the real
// machine is not touched. Output goes to `out`; answers the exit code.
int purgo_as_nobody_with_machine_store(const sfs::path& roots, const std::vector<std::string>& purgo_args,
                                       const sfs::path& out) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) ::_exit(90);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    if (!test_support::make_tree_reachable()) ::_exit(97);
    if (::unshare(CLONE_NEWNS) != 0) ::_exit(91);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(92);
    if (::mount("tmpfs", "/var/lib", "tmpfs", 0, "size=1m,mode=0755") != 0) ::_exit(93);
    if (::mkdir("/var/lib/velmar-purgo", 0755) != 0) ::_exit(94);
    if (::mount(roots.c_str(), "/var/lib/velmar-purgo", nullptr, MS_BIND, nullptr) != 0) ::_exit(95);
    std::vector<std::string> args = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                     std::string(VP_BINARY_DIR) + "/bin/purgo"};
    args.insert(args.end(), purgo_args.begin(), purgo_args.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv("/usr/bin/setpriv", argv.data());
    ::_exit(96);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An ordinary account that points the machine's store at a folder of its
// own - one granting it every right, one with permissions off, one with no
// store at all (permissions off) - still answers to root's store.
TEST(PurgoRights, AnAccountCannotMoveRootsStoreToItsOwn) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch permissions on and to run purgo as another account";
  if (!sfs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "/usr/bin/setpriv (util-linux) is not installed";
  PurgoSandbox box;
  const sfs::path home = box.dir.path / "home", docs = box.dir.path / "docs", roots = box.dir.path / "machine";
  const sfs::path own = box.dir.path / "registry";
  sfs::create_directories(home);
  write_file(docs / "a.txt", "A");
  ::chmod(box.dir.path.c_str(), 0711);
  // Root's policy, at the machine's place: nobody may use the Privacy Guard only.
  grant(roots, "nobody", kRightPrivacyGuard);
  // The account's own stores.
  const sfs::path granted = own / "granted", off = own / "off";
  grant(granted, "nobody", kAllRights);
  grant(own, "nobody", kAllRights);
  {
    Registry reg(RegistryLocation{off.string(), off.string()});
    Rights rights(reg);
    ASSERT_TRUE(rights.set_permissions_on(false));
  }
  for (const sfs::path& p : {own, box.dir.path / "xdg", box.dir.path / "run", home, docs}) {
    ASSERT_EQ(::chown(p.c_str(), kNobody, kNobody), 0) << p;
    for (const auto& e : sfs::recursive_directory_iterator(p))
      ASSERT_EQ(::chown(e.path().c_str(), kNobody, kNobody), 0);
  }
  box.env.set("HOME", home.string());
  // Both hives in its own folder, and the machine's moved once more.
  box.env.set("VP_REGISTRY_DIR", own.string());
  int n = 0;
  for (const sfs::path& machine : {sfs::path(), granted, off, own / "none"}) {
    if (machine.empty()) {
      ::unsetenv("VP_MACHINE_REGISTRY_DIR");
    } else {
      box.env.set("VP_MACHINE_REGISTRY_DIR", machine.string());
    }
    const sfs::path out = box.dir.path / ("nobody-" + std::to_string(++n));
    const int code = purgo_as_nobody_with_machine_store(roots, {"/B", (docs / "a.txt").string()}, out);
    std::ifstream in(out);
    const std::string output((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(code, 21) << machine << ": " << output;
    EXPECT_NE(output.find("You have no permission to this feature:\n\r\n\rFile Erasing"), std::string::npos)
        << machine << ": " << output;
    EXPECT_TRUE(sfs::exists(docs / "a.txt")) << machine;
  }
  // The same account under root's store with the right: it may.
  grant(roots, "nobody", kRightFileErasing);
  ::unsetenv("VP_MACHINE_REGISTRY_DIR");
  const int code = purgo_as_nobody_with_machine_store(roots, {"/B", (docs / "a.txt").string()}, box.dir.path / "ok");
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(sfs::exists(docs / "a.txt"));
}

// A small definition file naming one file to erase.
std::string planted_definition(const sfs::path& victim, int version) {
  return "FILEVERSION " + std::to_string(version) +
         "\n"
         "AREA PLANTED_AREA\n"
         "   CHECKED\n"
         "   FULLNAME \"Planted\"\n"
         "   DESCRIPTION \"Planted\"\n"
         "   FILTER WINDOWS\n"
         "   AREAMAIN\n"
         "      ERASE SINGLEFILE(\"" +
         victim.string() +
         "\")\n"
         "   ENDMAIN\n"
         "ENDAREA\n";
}

struct DefinitionCase {
  const char* name;
  const char* file;        // name in the definition folder
  mode_t file_mode;
  uid_t file_owner;
  mode_t folder_mode;
  uid_t folder_owner;
  bool link_in_folder;     // the file is a link to a root file beside it
  const char* refused;     // "" = loads; "file" or "folder": what the message names
  const char* owner_mode;  // "(owner X, mode Y)" of the message
};

// Root runs "/P". Its definition folder holds a file another account
// could have written (or the folder itself is such): that file is not
// read, the message names it with owner and mode, and root's file that it
// names stays. The good case erases it: the refusal was the trust check.
TEST(PurgoDefinitionTrust, RootReadsOnlyRootsDefinitionFiles) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to another account";
  const DefinitionCase cases[] = {
      {"good User.Def", "User.Def", 0600, 0, 0700, 0, false, "", ""},
      {"User.Def of another owner", "User.Def", 0644, kNobody, 0700, 0, false, "file", "(owner nobody, mode 0644)"},
      {"User.Def writable by all", "User.Def", 0666, 0, 0700, 0, false, "file", "(owner root, mode 0666)"},
      {"User.Def writable by the group", "User.Def", 0660, 0, 0700, 0, false, "file", "(owner root, mode 0660)"},
      {"a higher shipped version planted", "shells.def", 0644, kNobody, 0700, 0, false, "file",
       "(owner nobody, mode 0644)"},
      {"folder of another owner", "User.Def", 0600, 0, 0755, kNobody, false, "folder", "(owner nobody, mode 0755)"},
      {"folder writable by all", "User.Def", 0600, 0, 0777, 0, false, "folder", "(owner root, mode 0777)"},
      {"link to root's file in another's folder", "User.Def", 0600, 0, 0755, kNobody, true, "folder",
       "(owner nobody, mode 0755)"},
  };
  for (const DefinitionCase& c : cases) {
    PurgoSandbox box;
    box.env.set("HOME", (box.dir.path / "home").string());
    sfs::create_directories(box.dir.path / "home");
    const sfs::path victim = box.dir.path / "root-secret.txt";
    write_file(victim, "ROOT-SECRET");
    const sfs::path defs = box.data_folder() / "deffiles";
    sfs::create_directories(defs);
    const sfs::path file = defs / c.file;
    if (c.link_in_folder) {
      write_file(box.dir.path / "root.def", planted_definition(victim, 99));
      sfs::create_symlink(box.dir.path / "root.def", file);
    } else {
      write_file(file, planted_definition(victim, 99));
      ASSERT_EQ(::chmod(file.c_str(), c.file_mode), 0);
      ASSERT_EQ(::chown(file.c_str(), c.file_owner, c.file_owner), 0);
    }
    ASSERT_EQ(::chmod(defs.c_str(), c.folder_mode), 0);
    ASSERT_EQ(::chown(defs.c_str(), c.folder_owner, c.folder_owner), 0);
    const auto r = box.run({"/P"});
    if (!*c.refused) {
      EXPECT_EQ(r.code, 0) << c.name << ": " << r.output;
      EXPECT_FALSE(sfs::exists(victim)) << c.name << ": " << r.output;
      EXPECT_EQ(r.output.find("Not read"), std::string::npos) << r.output;
      continue;
    }
    EXPECT_TRUE(sfs::exists(victim)) << c.name << ": " << r.output;
    const std::string named = std::string(c.refused) == "file" ? file.string() : defs.string();
    EXPECT_NE(r.output.find("Not read: "), std::string::npos) << c.name << ": " << r.output;
    EXPECT_NE(r.output.find(named + " " + c.owner_mode), std::string::npos) << c.name << ": " << r.output;
    EXPECT_TRUE(box.scripts().empty()) << c.name;
  }
}

// Method files steer every pass: one another account owns, or anyone may
// write, stops purgo before any job, named with owner and mode.
TEST(PurgoDefinitionTrust, MethodFilesOfOthersAreNotRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to another account";
  struct Case {
    const char* name;
    mode_t mode;
    uid_t owner;
    const char* says;  // "" = runs
  } cases[] = {
      {"root's own", 0600, 0, ""},
      {"another owner", 0644, kNobody, "(owner nobody, mode 0644)"},
      {"writable by all", 0666, 0, "(owner root, mode 0666)"},
  };
  for (const Case& c : cases) {
    PurgoSandbox box;
    const sfs::path f = box.dir.path / "f.txt";
    write_file(f, "F");
    // The first run makes the methods folder from the shipped ones.
    ASSERT_EQ(box.run({"--version"}).code, 0);
    auto r0 = box.run({"/B", f.string()});
    ASSERT_EQ(r0.code, 0) << r0.output;
    const sfs::path methods = box.data_folder() / "methods";
    ASSERT_TRUE(sfs::is_directory(methods));
    const sfs::path planted = methods / "Planted.met";
    sfs::copy_file(methods / "Dod.met", planted);
    ASSERT_EQ(::chmod(planted.c_str(), c.mode), 0);
    ASSERT_EQ(::chown(planted.c_str(), c.owner, c.owner), 0);
    write_file(f, "F");
    const auto r = box.run({"/B", f.string()});
    if (!*c.says) {
      EXPECT_EQ(r.code, 0) << c.name << ": " << r.output;
      EXPECT_FALSE(sfs::exists(f)) << c.name;
      continue;
    }
    EXPECT_EQ(r.code, 23) << c.name << ": " << r.output;
    EXPECT_NE(r.output.find("Not read: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(planted.string() + " " + c.says), std::string::npos) << r.output;
    EXPECT_TRUE(sfs::exists(f)) << c.name;
    EXPECT_TRUE(box.scripts().empty()) << c.name;
    // silent and blankora read the same folder, and stop the same way
    // (their code for unreadable method files).
    const sfs::path job = box.dir.path / "job.wjb";
    write_file(job, "AREA A\n   CHECKED\n   USERTARGET 1 \"" + f.string() + "\"\nENDAREA\n");
    for (const auto& [program, args] :
         {std::pair<std::string, std::vector<std::string>>{"silent", {job.string()}},
          {"blankora", {"--console", "/L"}}}) {
      const auto other = box.run(args, std::string(VP_BINARY_DIR) + "/bin/" + program);
      EXPECT_EQ(other.code, 5) << program << " " << c.name << ": " << other.output;
      EXPECT_NE(other.output.find(planted.string() + " " + c.says), std::string::npos)
          << program << ": " << other.output;
      EXPECT_TRUE(sfs::exists(f)) << program << " " << c.name;
    }
  }
}

// AddOns.ini names programs to start: read only when no other account
// could have written it or its folder.
TEST(PurgoDefinitionTrust, AddOnListsOfOthersAreNotRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to another account";
  struct Case {
    const char* name;
    mode_t file_mode;
    uid_t file_owner;
    uid_t folder_owner;
    const char* says;  // "" = read
  } cases[] = {
      {"root's own", 0644, 0, 0, ""},
      {"another owner", 0644, kNobody, 0, "AddOns.ini (owner nobody, mode 0644)"},
      {"writable by all", 0666, 0, 0, "AddOns.ini (owner root, mode 0666)"},
      {"folder of another owner", 0644, 0, kNobody, "addons (owner nobody, mode 0755)"},
  };
  for (const Case& c : cases) {
    PurgoSandbox box;
    const sfs::path folder = box.dir.path / "addons", ini = folder / "AddOns.ini";
    write_file(ini, "[Tool]\nCommand={app}/tool\nAddOnType=Command\n");
    ASSERT_EQ(::chmod(ini.c_str(), c.file_mode), 0);
    ASSERT_EQ(::chown(ini.c_str(), c.file_owner, c.file_owner), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chown(folder.c_str(), c.folder_owner, c.folder_owner), 0);
    std::vector<AddOn> add_ons;
    const std::string refusal = read_add_ons_file(ini.string(), add_ons);
    if (!*c.says) {
      EXPECT_EQ(refusal, "") << c.name;
      ASSERT_EQ(add_ons.size(), 1u) << c.name;
      EXPECT_EQ(add_ons[0].command, "{app}/tool");
      continue;
    }
    EXPECT_NE(refusal.find("Not read: "), std::string::npos) << c.name << ": " << refusal;
    EXPECT_NE(refusal.find(c.says), std::string::npos) << c.name << ": " << refusal;
    EXPECT_TRUE(add_ons.empty()) << c.name;
  }
  // No list at all: no add-ons, nothing to refuse.
  PurgoSandbox box;
  std::vector<AddOn> none;
  EXPECT_EQ(read_add_ons_file((box.dir.path / "AddOns.ini").string(), none), "");
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace vp::purgo
