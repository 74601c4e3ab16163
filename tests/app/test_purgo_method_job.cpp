// SPDX-License-Identifier: GPL-3.0-or-later
// A method written by purgo's method editor, used by a real job on a loop
// image: the file's blocks hold the method's last pass, not the data.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "../fs/free_image.h"
#include "app/method_edit.h"
#include "app/settings.h"
#include "platform/registry.h"
#include "wipe/method_list.h"
#include "purgo_run.h"

namespace vp::purgo {
namespace {

namespace sfs = std::filesystem;

// The user's methods folder as purgo, silent and blankora find it, with the
// shipped methods and one made by the editor's model, "Editor test": random
// bytes, then the text pattern `text` verified. Empty when it cannot be made.
sfs::path editor_methods_folder(test::PurgoSandbox& box, const std::string& text) {
  const sfs::path folder = box.dir.path / "xdg" / "velmar-purgo" / "methods";
  sfs::create_directories(folder);
  ::chmod(folder.c_str(), 0700);
  for (const auto& e : sfs::directory_iterator(sfs::path(VP_SOURCE_DIR) / "data" / "methods"))
    sfs::copy_file(e.path(), folder / e.path().filename());
  EditMethod m = new_edit_method("Editor test", "none");
  m.passes = {EditPass{PassKind::random_bytes, false, {}, 0, 255},
              EditPass{PassKind::pattern, true, std::vector<uint8_t>(text.begin(), text.end())}};
  const auto why = save_edit_method(folder.string(), "editor.met", m, false, scan_method_files(folder.string()), "none");
  EXPECT_EQ(why, std::nullopt);
  return why ? sfs::path() : folder;
}

// The disk wiper offers the editor's method too, under the number purgo's
// and silent's list gives it: its list is read from the same folder.
TEST(PurgoMethodJob, TheDiskWiperListsTheEditorsMethod) {
  test::PurgoSandbox box;
  const sfs::path folder = editor_methods_folder(box, "VPQ-EDITOR-PASS-");
  ASSERT_FALSE(folder.empty());
  MethodList list;
  ASSERT_EQ(list.load_folder(folder), std::nullopt);
  std::size_t index = 0;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list.at(i).name == "Editor test") index = i;
  ASSERT_NE(index, 0u) << "the editor's method is not in the list";
  const auto r = box.run({"--console", "--list"}, std::string(VP_BINARY_DIR) + "/bin/blankora");
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("/M" + std::to_string(index) + "\tEditor test\n"), std::string::npos) << r.output;
}

TEST(PurgoMethodJob, TheEditorsMethodIsWhatSilentWrites) {
  freetest::Image img(fstest::FsType::kExt4);
  const std::string why = img.create(32);
  if (!why.empty()) GTEST_SKIP() << "ext4 loop image: " << why;
  const std::string marker = freetest::repeated("VPPURGO-SECRET-", 64 * 1024);
  const sfs::path victim = sfs::path(img.mount_point()) / "secret.bin";
  freetest::write_bytes(victim.string(), marker);
  img.unmount();
  ASSERT_TRUE(fstest::raw_contains(img.raw(), "VPPURGO-SECRET-")) << "the marker never reached the image";
  ASSERT_EQ(img.mount(), "");

  test::PurgoSandbox box;
  const std::string text = "VPQ-EDITOR-PASS-";
  const sfs::path folder = editor_methods_folder(box, text);
  ASSERT_FALSE(folder.empty());
  {
    Registry reg(RegistryLocation{(box.dir.path / "registry").string(), (box.dir.path / "registry").string()});
    Settings s(reg);
    ASSERT_TRUE(s.start());
    s.desktop.set_string("RunCount", "1");  // not a first start: the method stays as set
    s.erase_options.set_string("CurrentMethod", "EDITOR.MET");
    s.erase_options.set_string("UserLogFile", "1");
    s.erase_options.set_string("LogErrorsOnly", "0");
    s.erase_options.set_string("LogFile", (box.dir.path / "erase.log").string());
  }
  auto r = box.run({"/B", victim.string()});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(sfs::exists(victim));
  std::ifstream in(box.dir.path / "erase.log", std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(log.find("Security level: Editor test"), std::string::npos) << log;
  img.unmount();
  const std::string raw = img.raw();
  EXPECT_FALSE(fstest::raw_contains(raw, "VPPURGO-SECRET-")) << "the data is still on the image";
  EXPECT_TRUE(fstest::raw_contains(raw, text + text)) << "the method's last pass is not on the image";
}

}  // namespace
}  // namespace vp::purgo
