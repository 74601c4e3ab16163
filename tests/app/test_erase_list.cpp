// SPDX-License-Identifier: GPL-3.0-or-later
// The erase list: existing items only, each once; masks with and without
// subfolders; never through a link; sorting by column.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../support/temp_dir.h"
#include "app/erase_list.h"

namespace vp::purgo {
namespace {

namespace sfs = std::filesystem;
using test_support::TempDir;

void put(const sfs::path& p, std::size_t size) {
  sfs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << std::string(size, 'x');
}

std::vector<std::string> paths_of(const EraseList& l) {
  std::vector<std::string> out;
  for (const auto& e : l.entries()) out.push_back(e.full_path);
  return out;
}

TEST(PurgoEraseList, AddKeepsOneRowAndCollectsRefusals) {
  TempDir d("vp-purgo-list");
  put(d.path / "a.txt", 3);
  sfs::create_directories(d.path / "Folder");
  EraseList l;
  EXPECT_EQ(l.add((d.path / "a.txt").string()), AddRefusal::none);
  EXPECT_EQ(l.add((d.path / "a.txt").string()), AddRefusal::already_in_list);
  EXPECT_EQ(l.add((d.path / "gone.txt").string()), AddRefusal::not_found);
  EXPECT_EQ(l.add((d.path / "Folder").string()), AddRefusal::none);
  ASSERT_EQ(l.entries().size(), 2u);
  EXPECT_EQ(l.entries()[0].name, "a");
  EXPECT_EQ(l.entries()[0].type, "txt");
  EXPECT_EQ(l.entries()[0].size, 3u);
  EXPECT_EQ(l.entries()[1].attr, "DIR");
  ASSERT_EQ(l.exceptions().size(), 2u);
  EXPECT_EQ(l.exceptions()[0].reason, AddRefusal::already_in_list);
  EXPECT_EQ(l.exceptions()[1].reason, AddRefusal::not_found);
  auto s = l.script_entries();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].kind, EntryKind::file);
  EXPECT_EQ(s[1].kind, EntryKind::folder);
}

// "-" limits a mask to the folder itself; without it the subfolders count
// too. Names match without regard to case, folders by their bytes, and a
// link to a folder elsewhere is never walked into.
TEST(PurgoEraseList, MasksWithAndWithoutSubfolders) {
  TempDir d("vp-purgo-list");
  TempDir outside("vp-purgo-outside");
  put(d.path / "one.TXT", 1);
  put(d.path / "two.doc", 1);
  put(d.path / "sub/three.txt", 1);
  put(outside.path / "secret.txt", 1);
  sfs::create_directory_symlink(outside.path, d.path / "link");
  const std::string base = d.path.string();

  EraseList flat;
  flat.add_by_mask("-" + base + "/*.txt");
  EXPECT_EQ(paths_of(flat), std::vector<std::string>{base + "/one.TXT"});

  EraseList deep;
  deep.add_by_mask(base + "/*.txt");
  EXPECT_EQ(paths_of(deep), (std::vector<std::string>{base + "/one.TXT", base + "/sub/three.txt"}));

  EraseList none;
  none.add_by_mask(base + "/nothing/*.txt");
  EXPECT_TRUE(none.entries().empty());
}

TEST(PurgoEraseList, SortingByColumnFlipsOnTheSecondClick) {
  TempDir d("vp-purgo-list");
  put(d.path / "b.bin", 30);
  put(d.path / "A.bin", 10);
  put(d.path / "c.bin", 20);
  EraseList l;
  for (const char* n : {"b.bin", "A.bin", "c.bin"}) l.add((d.path / n).string());
  l.sort(2);
  EXPECT_EQ(l.entries()[0].size, 10u);
  EXPECT_EQ(l.entries()[2].size, 30u);
  l.sort(2);
  EXPECT_EQ(l.entries()[0].size, 30u);
  EXPECT_EQ(l.entries()[2].size, 10u);
  l.sort(0);  // names without regard to case, ascending on the first click
  EXPECT_EQ(l.entries()[0].name, "A");
  EXPECT_EQ(l.entries()[1].name, "b");
  l.remove(0);
  EXPECT_EQ(l.entries().size(), 2u);
}

}  // namespace
}  // namespace vp::purgo
