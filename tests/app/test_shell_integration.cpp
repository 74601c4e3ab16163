// SPDX-License-Identifier: GPL-3.0-or-later
// The file-manager entries on a fresh account: which files, what they hold,
// and that the selected paths reach purgo as whole arguments.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../fs/fs_volume_fixture.h"
#include "../support/temp_dir.h"
#include "app/shell_integration.h"

namespace vp::purgo {
namespace {

namespace sfs = std::filesystem;
using test_support::TempDir;

std::string slurp(const sfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PurgoShell, DesktopExecArguments) {
  struct Case {
    std::string arg, exec;
  } cases[] = {
      {"/usr/bin/purgo", "/usr/bin/purgo"},
      {"/opt/Velmar Purgo/purgo", "\"/opt/Velmar Purgo/purgo\""},
      {"/opt/a$b/purgo", "\"/opt/a\\\\$b/purgo\""},
      {"/opt/100%/purgo", "/opt/100%%/purgo"},
      {"/opt/q\"/purgo", "\"/opt/q\\\\\"/purgo\""},
  };
  for (const Case& c : cases) EXPECT_EQ(desktop_exec_arg(c.arg), c.exec) << c.arg;
}

class ShellOnFreshAccount : public ::testing::Test {
 protected:
  TempDir home{"vp-purgo-home"};
  ShellPlaces places{(home.path / ".local/share").string(), (home.path / ".config").string()};
};

TEST_F(ShellOnFreshAccount, EveryFileManagerGetsItsEntry) {
  // The log-on entry of the former scheduler program, left by an older
  // version: it named a program that is not there, so it goes.
  const sfs::path stale = home.path / ".config/autostart/velmar-purgo-scheduler.desktop";
  sfs::create_directories(stale.parent_path());
  std::ofstream(stale) << "[Desktop Entry]\nExec=/usr/bin/purgo-scheduler /SYSTRAY\n";
  const auto files = shell_files(places, "/usr/bin/purgo", ShellWishes{true, true}, "");
  ASSERT_EQ(install_shell_files(files), "");
  const sfs::path d = home.path / ".local/share", c = home.path / ".config";
  const std::string nautilus = slurp(d / "nautilus/scripts/Erase Beyond Recovery");
  EXPECT_NE(nautilus.find("exec '/usr/bin/purgo' /X \"$@\""), std::string::npos) << nautilus;
  EXPECT_NE(slurp(d / "nemo/actions/velmar-purgo-erase.nemo_action").find("Exec=/usr/bin/purgo /X %F"), std::string::npos);
  EXPECT_NE(slurp(d / "kio/servicemenus/velmar-purgo-erase.desktop").find("Exec=/usr/bin/purgo /X %F"), std::string::npos);
  const std::string uca = slurp(c / "Thunar/uca.xml");
  EXPECT_NE(uca.find("<command>'/usr/bin/purgo' /X %F</command>"), std::string::npos) << uca;
  const std::string app = slurp(d / "applications/velmar-purgo.desktop");
  EXPECT_NE(app.find("Exec=/usr/bin/purgo /X /GR="), std::string::npos) << app;
  const std::string guard = slurp(d / "applications/velmar-purgo-privacy-guard.desktop");
  EXPECT_NE(guard.find("\nName=Velmar Purgo Privacy Guard\n"), std::string::npos) << guard;
  EXPECT_NE(guard.find("\nExec=/usr/bin/purgo --privacy-guard\n"), std::string::npos) << guard;
  EXPECT_NE(guard.find("\nTerminal=false\n"), std::string::npos) << guard;
  EXPECT_FALSE(sfs::exists(stale));
  struct stat st{};
  ASSERT_EQ(::stat((d / "nautilus/scripts/Erase Beyond Recovery").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  ASSERT_EQ(::stat((d / "kio/servicemenus/velmar-purgo-erase.desktop").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0111u);

  // Switched off: the entries go, the user's own Thunar actions stay.
  std::string own = "<?xml version=\"1.0\"?>\n<actions>\n<action><unique-id>mine</unique-id><command>x</command></action>\n" +
                    uca.substr(uca.find("<action>"));
  const auto off = shell_files(places, "/usr/bin/purgo", ShellWishes{false, false}, own);
  ASSERT_EQ(install_shell_files(off), "");
  EXPECT_FALSE(sfs::exists(d / "nemo/actions/velmar-purgo-erase.nemo_action"));
  EXPECT_FALSE(sfs::exists(d / "nautilus/scripts/Erase Beyond Recovery"));
  EXPECT_FALSE(sfs::exists(c / "autostart/velmar-purgo-scheduler.desktop"));
  const std::string kept = slurp(c / "Thunar/uca.xml");
  EXPECT_NE(kept.find("<unique-id>mine</unique-id>"), std::string::npos) << kept;
  EXPECT_EQ(kept.find("velmar-purgo-erase"), std::string::npos) << kept;
}

// Nautilus hands the script names relative to the folder shown; each must
// reach purgo as one full path, blanks, quotes and all.
TEST_F(ShellOnFreshAccount, NautilusScriptPassesEachSelectedPathWhole) {
  const sfs::path recorder = home.path / "record-args";
  const sfs::path out = home.path / "args.txt";
  std::ofstream(recorder) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out.string() << "'\n";
  sfs::permissions(recorder, sfs::perms::owner_all);
  ASSERT_EQ(install_shell_files(shell_files(places, recorder.string(), ShellWishes{}, "")), "");
  const std::string script = (home.path / ".local/share/nautilus/scripts/Erase Beyond Recovery").string();
  const std::string shown = (home.path / "shown").string();
  sfs::create_directories(shown);
  ASSERT_EQ(fstest::run_tool({"sh", "-c", "cd \"$1\" && shift && exec \"$@\"", "sh", shown, script, "a b.txt",
                              "/srv/abs\"q", "$(x)"}),
            0);
  EXPECT_EQ(slurp(out), "/X\n" + shown + "/a b.txt\n/srv/abs\"q\n" + shown + "/$(x)\n");
}

// What Nemo (5.6, Debian 12) does with an action: it reads the file with
// GKeyFile, puts in for %F every selected path quoted by g_shell_quote and
// joined by a blank (no Quote= and no Separator= key), for %% one %, and
// splits the result with g_shell_parse_argv before it starts the program.
// The command line a program of the file manager's toolkit runs for a
// command text: %F becomes every selected path, quoted by g_shell_quote and
// joined by a blank; %% one %; then the text is split by g_shell_parse_argv.
std::vector<std::string> run_command(const std::string& command, const std::vector<std::string>& selected) {
  std::string line;
  for (std::size_t i = 0; i < command.size(); ++i) {
    if (command[i] == '%' && i + 1 < command.size() && command[i + 1] == 'F') {
      for (std::size_t k = 0; k < selected.size(); ++k) {
        gchar* q = g_shell_quote(selected[k].c_str());
        line += (k ? " " : "") + std::string(q);
        g_free(q);
      }
      ++i;
    } else if (command[i] == '%' && i + 1 < command.size() && command[i + 1] == '%') {
      line += '%';
      ++i;
    } else {
      line += command[i];
    }
  }
  std::vector<std::string> argv;
  gint argc = 0;
  gchar** parsed = nullptr;
  GError* error = nullptr;
  if (!g_shell_parse_argv(line.c_str(), &argc, &parsed, &error)) {
    ADD_FAILURE() << error->message << ": " << line;
    g_error_free(error);
    return argv;
  }
  for (gint i = 0; i < argc; ++i) argv.emplace_back(parsed[i]);
  g_strfreev(parsed);
  return argv;
}

std::vector<std::string> nemo_command(const std::string& action_file, const std::vector<std::string>& selected) {
  GKeyFile* file = g_key_file_new();
  GError* error = nullptr;
  std::vector<std::string> argv;
  if (!g_key_file_load_from_file(file, action_file.c_str(), G_KEY_FILE_NONE, &error)) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    g_key_file_free(file);
    return argv;
  }
  for (const char* key : {"Quote", "Separator"})
    EXPECT_FALSE(g_key_file_has_key(file, "Nemo Action", key, nullptr)) << key << " would change how paths are put in";
  gchar* exec = g_key_file_get_string(file, "Nemo Action", "Exec", nullptr);
  g_key_file_free(file);
  if (!exec) {
    ADD_FAILURE() << "no Exec";
    return argv;
  }
  argv = run_command(exec, selected);
  g_free(exec);
  return argv;
}

// Thunar takes the <command> text of its action (XML-unescaped) and puts in
// each %F path through g_shell_quote, as above.
std::vector<std::string> thunar_command(const std::string& uca_xml, const std::vector<std::string>& selected) {
  const std::string open = "<command>", close = "</command>";
  const std::size_t id = uca_xml.find("velmar-purgo-erase");
  const std::size_t b = uca_xml.find(open, uca_xml.rfind("<action>", id));
  const std::size_t e = uca_xml.find(close, b);
  if (id == std::string::npos || b == std::string::npos || e == std::string::npos) {
    ADD_FAILURE() << "no command in " << uca_xml;
    return {};
  }
  std::string command = uca_xml.substr(b + open.size(), e - b - open.size());
  for (auto [entity, c] : {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                           {"&apos;", "'"}, {"&amp;", "&"}}) {
    for (std::size_t at; (at = command.find(entity)) != std::string::npos;) command.replace(at, entity.size(), c);
  }
  // Thunar's own %% is no escape: the command holds none.
  EXPECT_EQ(command.find("%%"), std::string::npos) << command;
  return run_command(command, selected);
}

// The Nemo action hands purgo every selected path as one whole argument,
// whatever the name holds, and the program's own path too.
TEST_F(ShellOnFreshAccount, NemoActionPassesEachSelectedPathWhole) {
  const std::vector<std::string> selected = {
      "/srv/notes \"draft\".txt", "/srv/it's $(rm -rf x) & `y`", "/srv/back\\slash; z", "/srv/100% done",
      "/srv/two  blanks\tand a tab", "/srv/plain.txt",
  };
  for (const std::string purgo : {"/usr/bin/purgo", "/opt/Velmar Purgo/bin/purgo", "/opt/q\"uote$/100%/purgo"}) {
    ASSERT_EQ(install_shell_files(shell_files(places, purgo, ShellWishes{}, "")), "");
    std::vector<std::string> expected = {purgo, "/X"};
    expected.insert(expected.end(), selected.begin(), selected.end());
    EXPECT_EQ(nemo_command((home.path / ".local/share/nemo/actions/velmar-purgo-erase.nemo_action").string(), selected),
              expected)
        << purgo;
  }
}

// Thunar's custom action the same way; its command text is in XML.
TEST_F(ShellOnFreshAccount, ThunarActionPassesEachSelectedPathWhole) {
  const std::vector<std::string> selected = {"/srv/notes \"draft\".txt", "/srv/it's <a> & $(b)", "/srv/100% done"};
  for (const std::string purgo : {"/usr/bin/purgo", "/opt/Velmar's Purgo/purgo"}) {
    ASSERT_EQ(install_shell_files(shell_files(places, purgo, ShellWishes{}, "")), "");
    std::vector<std::string> expected = {purgo, "/X"};
    expected.insert(expected.end(), selected.begin(), selected.end());
    EXPECT_EQ(thunar_command(slurp(home.path / ".config/Thunar/uca.xml"), selected), expected) << purgo;
  }
}

TEST(PurgoAddOns, SectionsInFileOrder) {
  const auto a = read_add_ons(
      "[Scheduler]\r\nCommand={app}/purgo-scheduler\r\nDisplayName=&Scheduler\r\nAddOnType=Command\r\n"
      "[Note]\nCommand=x\nAddOnType=Message\nMessage1=Line one\nMessage2=Line two\n"
      "[NoCommand]\nDisplayName=skipped\n");
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].name, "Scheduler");
  EXPECT_EQ(a[0].command, "{app}/purgo-scheduler");
  EXPECT_EQ(a[0].display_name, "&Scheduler");
  EXPECT_EQ(a[1].type, "Message");
  EXPECT_EQ(a[1].message, "Line one\r\nLine two\r\n");
  EXPECT_EQ(a[1].display_name, "!");
}

// An add-on is started by its path alone: a command text with blanks and a
// shell's metacharacters names one program file, or nothing.
TEST(PurgoAddOns, StartedByPathNeverThroughAShell) {
  TempDir d("vp-purgo-addon");
  const sfs::path flag = d.path / "ran";
  const sfs::path prog = d.path / "tool; touch flag";
  std::ofstream(prog) << "#!/bin/sh\necho \"$#\" > '" << flag.string() << "'\n";
  sfs::permissions(prog, sfs::perms::owner_all);
  AddOn a{"Diskora", prog.string(), "&Diskora", "Command", ""};
  EXPECT_EQ(run_add_on(a, prog.string()), "");
  for (int i = 0; i < 100 && !sfs::exists(flag); ++i) ::usleep(20000);
  EXPECT_EQ(slurp(flag), "0\n");  // no arguments were split out of the name
  EXPECT_FALSE(sfs::exists(d.path / "flag"));
  const std::string refused = run_add_on(a, (d.path / "missing tool").string());
  EXPECT_NE(refused.find("Cannot run Addon 'Diskora'. Please Reinstall Velmar Purgo 2006"), std::string::npos) << refused;
  EXPECT_NE(run_add_on(a, "relative/tool"), "");
}

}  // namespace
}  // namespace vp::purgo
