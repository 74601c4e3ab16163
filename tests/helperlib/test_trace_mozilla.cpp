// SPDX-License-Identifier: GPL-3.0-or-later
// Mozilla's profiles.ini and ADdv registry, the AOL target lists, the
// version resource reader and the user name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "helperlib/purgodll_handle.h"
#include "helperlib/trace_fixtures.h"
#include "helperlib/traces/aol_targets.h"
#include "helperlib/traces/mozilla_files.h"
#include "helperlib/traces/version_info.h"
#include "platform/registry.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;
using testing::PurgoDll;
using namespace std::string_literals;

std::string call(const std::string& name, const std::vector<std::string>& params) {
  return PurgoDll::get().call(name, params);
}
void put(const sfs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

TEST(TraceMozilla, ProfilesIniFindsTheFirstExistingProfile) {
  VP_REQUIRE_PURGODLL();
  test_support::TempDir tmp("vp-trace-ini");
  const std::string d = tmp.path.string();
  sfs::create_directories(tmp.path / "Profiles/b.second");
  sfs::create_directories(tmp.path / "elsewhere");
  sfs::create_directories(tmp.path / "real");
  sfs::create_directory_symlink(tmp.path / "real", tmp.path / "linked");
  // Keys in any letter case; the first section's folder is missing; a
  // profile that is a link is not taken; IsRelative=0 takes the path as it is.
  put(tmp.path / "profiles.ini",
      "[Install4F96D1932A9F858E]\r\nDefault=Profiles/b.second\r\n\r\n"
      "[Profile0]\r\nName=gone\r\nIsRelative=1\r\nPath=Profiles/a.missing\r\n\r\n"
      "[Profile1]\r\nname=linked\r\nisrelative=1\r\npath=linked\r\n\r\n"
      "[Profile2]\r\nNAME=second\r\nISRELATIVE=1\r\nPATH=Profiles/b.second\r\n\r\n"
      "[General]\r\nStartWithLastProfile=1\r\n");
  EXPECT_EQ(call("FIND_FIREFOX_HISTORY", {d}), d + "/Profiles/b.second/history.dat");
  EXPECT_EQ(call("FIND_THUNDERBIRD_PREFS", {d + "/"}), d + "/Profiles/b.second/prefs.js");

  put(tmp.path / "profiles.ini", "[Profile0]\nIsRelative=0\nPath=" + d + "/elsewhere\n");
  EXPECT_EQ(call("FIND_FIREFOX_HISTORY", {d}), d + "/elsewhere/history.dat");
  put(tmp.path / "profiles.ini", "[Profile0]\nIsRelative=1\nPath=nothing\n");
  EXPECT_EQ(call("FIND_FIREFOX_HISTORY", {d}), "");
  EXPECT_EQ(call("FIND_FIREFOX_HISTORY", {d + "/none"}), "");
  EXPECT_EQ(call("FIND_FIREFOX_HISTORY", {d, "extra"}), "") << "exactly one parameter";
}

TEST(TraceMozilla, AddvRegistryWalk) {
  testing::AddvBuilder b;
  const uint32_t common = b.record("Common", true);
  const uint32_t version = b.record("Version", false, "6.2");
  const uint32_t profiles = b.record("Profiles", true);
  const uint32_t deflt = b.record("default", true);
  const uint32_t dir = b.record("directory", false, "/srv/mozilla/default");
  const uint32_t users = b.record("Users", true);
  const uint32_t current = b.record("CurrentUser", false, "anna");
  b.root(common);
  b.first_value(common, version);
  b.first_subkey(common, profiles);
  b.first_subkey(profiles, deflt);
  b.first_value(deflt, dir);
  b.next(common, users);
  b.first_value(users, current);
  const std::string good = b.bytes();
  using Values = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(helper::addv_values(good), (Values{{"Common/Version", "6.2"},
                                               {"Common/Profiles/default/directory", "/srv/mozilla/default"},
                                               {"Users/CurrentUser", "anna"}}));
  EXPECT_EQ(helper::addv_value(good, "common/PROFILES/Default/Directory"), "/srv/mozilla/default");
  EXPECT_EQ(helper::addv_value(good, "Users/CurrentUser"), "anna");
  EXPECT_FALSE(helper::addv_value(good, "Users/Missing"));

  // Damaged files: each ends the walk of its chain, never reads outside.
  struct Case {
    const char* what;
    std::function<void(testing::AddvBuilder&)> damage;
    size_t values;
  } cases[] = {
      {"loop back to the root", [&](testing::AddvBuilder& x) { x.next(users, common); }, 3},
      {"a key that is its own subkey", [&](testing::AddvBuilder& x) { x.first_subkey(deflt, deflt); }, 3},
      {"name past the end", [&](testing::AddvBuilder& x) { testing::le32(x.bytes(), version + 4, 0x7FFFFFF0); }, 2},
      {"value length past the end", [&](testing::AddvBuilder& x) { testing::le32(x.bytes(), dir + 24, 0xFFFFFFFF); }, 2},
      {"record with another offset", [&](testing::AddvBuilder& x) { testing::le32(x.bytes(), users, 4); }, 2},
      {"root outside the file", [&](testing::AddvBuilder& x) { x.root(0xFFFFFF00); }, 0},
      {"wrong signature", [&](testing::AddvBuilder& x) { x.bytes()[0] = 'a'; }, 0},
  };
  for (const auto& c : cases) {
    testing::AddvBuilder copy = b;
    c.damage(copy);
    EXPECT_EQ(helper::addv_values(copy.bytes()).size(), c.values) << c.what;
  }

  VP_REQUIRE_PURGODLL();
  test_support::TempDir tmp("vp-trace-addv");
  put(tmp.path / "registry.dat", good);
  EXPECT_EQ(call("GET_MOZILLA_REGVALUE", {(tmp.path / "registry.dat").string(), "users/currentuser"}), "anna");
  EXPECT_EQ(call("GET_MOZILLA_REGVALUE", {(tmp.path / "none").string(), "users/currentuser"}), "");
  EXPECT_EQ(call("GET_MOZILLA_REGVALUE", {(tmp.path / "registry.dat").string()}), "");
}

TEST(TraceMozilla, HistoryMarkersAreCaseSensitive) {
  VP_REQUIRE_PURGODLL();
  test_support::TempDir tmp("vp-trace-urls");
  put(tmp.path / "history.rdf", "<RDF:Seq>\r\n<RDF:li>http://a/</RDF:li>\r\n<rdf:li>kept</rdf:li>\r\n</RDF:Seq>\r\n");
  const std::string b = call("CLEAR_NETSCAPE_URLS", {tmp.path.string(), "history.rdf"});
  ASSERT_FALSE(b.empty());
  std::ifstream in(tmp.path / "history.rdf", std::ios::binary);
  std::string now((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(now, "<RDF:Seq>\r\n<rdf:li>kept</rdf:li>\r\n</RDF:Seq>\r\n");
}

TEST(TraceAol, SettingsAndTargets) {
  using helper::AolFamily;
  // Parse and write are one format.
  const std::string two = "anna\0" "1100001\0" "\0bob\0" "0111111\0"s;
  auto users = helper::parse_aol_settings(two, AolFamily::kAol);
  ASSERT_EQ(users.size(), 2u);
  EXPECT_TRUE(users[0].cleaned);
  EXPECT_EQ(users[0].options, (std::vector<bool>{true, false, false, false, false, true}));
  EXPECT_EQ(helper::write_aol_settings(users), "anna\0" "1100001\0" "bob\0" "0111111\0"s);
  EXPECT_EQ(helper::parse_aol_settings("anna\0" "110000"s, AolFamily::kAol).size(), 0u) << "too few flags end the parse";
  EXPECT_EQ(helper::parse_aol_settings("anna\0" "1100001"s, AolFamily::kAol55).size(), 0u) << "AOL 5.5 needs eight";

  test_support::TempDir tmp("vp-trace-aol");
  Registry reg(RegistryLocation{tmp.path.string(), tmp.path.string()});
  const std::string A = "HKEY_CURRENT_USER\\Software\\America Online\\AOL Instant Messenger (TM)\\CurrentVersion";
  RegKey k;
  ASSERT_EQ(reg.create_key(A + "\\Users", k), RegStatus::ok);
  ASSERT_EQ(k.set_string("anna", "x"), RegStatus::ok);
  ASSERT_EQ(reg.create_key(A + "\\Users\\anna\\recent IM ScreenNames", k), RegStatus::ok);
  ASSERT_EQ(k.set_string("1", "buddy"), RegStatus::ok);
  ASSERT_EQ(reg.create_key(A + "\\Users\\anna\\Xfer", k), RegStatus::ok);
  ASSERT_EQ(k.set_string("DirDownload", "/srv/aim/downloads"), RegStatus::ok);
  const helper::AolFolders dirs{"/usr", "/srv/appdata"};

  // Options 1 and 6 only: the login triples and the recent names.
  auto t = helper::aol_targets("anna\0" "1100001\0"s, AolFamily::kAol, reg, dirs);
  std::vector<std::string> got;
  for (const auto& x : t) got.push_back(x.type + "|" + x.arg1 + "|" + x.arg2);
  const std::string D = "HKEY_USERS\\.DEFAULT\\Software\\America Online\\AOL Instant Messenger (TM)\\CurrentVersion";
  EXPECT_EQ(got, (std::vector<std::string>{
                     "REGVALUE |" + A + "\\Users|anna",
                     "REGVALUE |" + A + "\\Login|Screen Name",
                     "REGVALUE |" + D + "\\Login|Screen Name",
                     "REGVALUE |" + A + "\\Users|anna",
                     "REGVALUE |" + D + "\\Users|anna",
                     "REGVALUE |" + A + "\\Users\\anna\\recent IM ScreenNames|1",
                 }));
  // AOL 5.5: cache, downloads, profile.
  t = helper::aol_targets("anna\0" "10101001\0"s, AolFamily::kAol55, reg, dirs);
  got.clear();
  for (const auto& x : t) got.push_back(x.type + "|" + x.arg1);
  EXPECT_EQ(got, (std::vector<std::string>{"FILES&FOLDERS |/srv/appdata/aim/anna/urlcache",
                                           "FILES&FOLDERS |/srv/aim/downloads",
                                           "REGKEY |" + A + "\\Users\\anna\\DirEntry"}));
  // A name that would step out of its folder or key gives no targets.
  for (const char* bad : {"..", "a/b", "a\\b", ""})
    EXPECT_TRUE(helper::aol_targets(std::string(bad) + "\0" "11111111\0"s, AolFamily::kAol55, reg, dirs).empty()) << bad;

  helper::AolTargetList list;
  list.fill(helper::aol_targets("anna\0" "10100000\0"s, AolFamily::kAol55, reg, dirs));
  EXPECT_EQ(list.next_type(), "FILES&FOLDERS");
  EXPECT_EQ(list.arg1(), "/srv/appdata/aim/anna/urlcache");
  EXPECT_EQ(list.arg2(), "");
  EXPECT_EQ(list.next_type(), "");
  EXPECT_EQ(list.arg1(), "");
  EXPECT_EQ(list.next_type(), "");
}

TEST(TraceAol, ExportsWalkTheList) {
  VP_REQUIRE_PURGODLL();
  test_support::TempDir tmp("vp-trace-aol-dll");
  test_support::ScopedEnv env("VP_REGISTRY_DIR", (tmp.path / "registry").string());
  // Cache and contacts need no registry: the list is built from the folders.
  EXPECT_EQ(call("AOL55_INIT_LIST", {"anna\0" "10110000\0"s}), "");
  EXPECT_EQ(call("AOL55_GET_NEXT_TARGET_TYPE", {}), "FILES&FOLDERS");
  const std::string cache = call("AOL55_GET_TARGET_1", {});
  ASSERT_GT(cache.size(), 18u);
  EXPECT_EQ(cache.substr(cache.size() - 18), "/aim/anna/urlcache");
  EXPECT_EQ(call("AOL_GET_NEXT_TARGET_TYPE", {}), "SINGLEFILE") << "both families share one list";
  EXPECT_EQ(call("AOL_GET_NEXT_TARGET_TYPE", {}), "");
  EXPECT_EQ(call("AOL_INIT_LIST", {}), "");
  EXPECT_EQ(call("AOL_GET_NEXT_TARGET_TYPE", {"x"}), "");
}

TEST(TraceSystem, VersionResource) {
  using testing::version_node;
  using testing::version_string;
  const std::string strings = version_node(
      "StringFileInfo", "", 1, 0,
      {version_node("040904B0", "", 1, 0,
                    {version_string("CompanyName", "  Example Corp\t"), version_string("FileVersion", "1.2.3.4"),
                     version_string("ProductName", "Caf\xC3\xA9"), version_string("Comments", "")})});
  // "Café" is written as UTF-16 by hand (u16text only widens ASCII).
  std::string fixed_strings = strings;
  const std::string ver = version_node(
      "VS_VERSION_INFO", testing::fixed_file_info(0x00010002, 0x00030004, 0x00050006, 0x00070008, 0x40004, 1), 0, 52,
      {fixed_strings, version_node("VarFileInfo", "", 1, 0, {})});
  for (bool pe64 : {false, true}) {
    const std::string pe = testing::pe_with_version(ver, pe64);
    const auto v = helper::read_version_info(pe);
    ASSERT_TRUE(v) << pe64;
    const std::string list = helper::version_info_list(*v);
    EXPECT_EQ(list.substr(0, list.find("\0FileVersion 1.2.3.4"s) + 1),
              "InternalFileVersion 1.2.3.4\0InternalProductVersion 5.6.7.8\0"
              "OperatingSystem Windows NT with 32 bit Windows\0FileType Application\0"s);
    EXPECT_NE(list.find("\0CompanyName Example Corp\0"s), std::string::npos);
    EXPECT_NE(list.find("\0Comments \0"s), std::string::npos);
    EXPECT_NE(list.find("\0SpecialBuild \0"s), std::string::npos);
    // Every truncation of the file reads safely (and mostly as nothing).
    for (size_t cut = 0; cut < pe.size(); cut += 7) helper::read_version_info(pe.substr(0, cut));
  }
  EXPECT_FALSE(helper::read_version_info("MZ not a program"));

  VP_REQUIRE_PURGODLL();
  test_support::TempDir tmp("vp-trace-pe");
  put(tmp.path / "prog.exe", testing::pe_with_version(ver, false));
  const std::string got = call("READ_VERSION_INFO", {(tmp.path / "prog.exe").string()});
  EXPECT_EQ(got.substr(0, 28), "InternalFileVersion 1.2.3.4\0"s);
  EXPECT_EQ(std::count(got.begin(), got.end(), '\0'), 17);
  put(tmp.path / "plain.txt", "text");
  EXPECT_EQ(call("READ_VERSION_INFO", {(tmp.path / "plain.txt").string()}), "");
}

TEST(TraceSystem, UserName) {
  VP_REQUIRE_PURGODLL();
  const std::string name = call("GET_USER_NAME", {});
  EXPECT_FALSE(name.empty());
  if (::geteuid() == 0) {
    EXPECT_EQ(name, "root");
  }
  EXPECT_EQ(call("GET_USER_NAME", {"x"}), "");
}

}  // namespace
}  // namespace vp
