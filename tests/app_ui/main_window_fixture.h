// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// purgo's main window as a test meets it: its own registry store, data
// folder and program folder, where "silent" is a recorder that keeps a copy
// of each job (silent destroys the job itself) and then becomes the built
// silent. The window is the real one, driven offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMimeData>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/settings.h"
#include "app/ui/main_window.h"
#include "dialogs/modal_wait.h"
#include "exec_ui/qt_app.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "support/scoped_env.h"
#include "support/silent_sandbox.h"
#include "support/temp_dir.h"
#include "wipe/method_list.h"

namespace vp::purgo::test {

namespace sfs = std::filesystem;

inline std::string slurp(const sfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void put(const sfs::path& p, const std::string& data) {
  sfs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << data;
}

// A file:// URI of raw path bytes, every byte but unreserved ASCII escaped,
// as GLib writes them.
inline std::string file_uri(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::vp::test::qt_app();
    test_support::enter_silent_sandbox(dir.path, env);
    registry = std::make_unique<Registry>(RegistryLocation{(dir.path / "registry").string(), (dir.path / "registry").string()});
    settings = std::make_unique<Settings>(*registry);
    ASSERT_TRUE(settings->start());
    settings->erase_options.set_string("CurrentMethod", "DOD.MET");
    // Offscreen nobody closes silent's progress window: it closes itself.
    settings->configurations.set_string("AutoCloseProgressBox", "1");
    const sfs::path bin = dir.path / "bin";
    sfs::create_directories(bin);
    std::ofstream(bin / "silent") << "#!/bin/sh\ncp \"$1\" '" << seen_job().string() << "'\nexec '" VP_BINARY_DIR
                                  << "/bin/silent' \"$@\"\n";
    sfs::permissions(bin / "silent", sfs::perms::owner_all);
    folders.program = bin.string();
    folders.share = std::string(VP_SHARE_DIR);
    folders.user_shell["AppData"] = (dir.path / "xdg").string();
    sfs::create_directories(data());
    methods.load_folder(sfs::path(VP_SOURCE_DIR) / "data" / "methods");
  }

  void TearDown() override {
    if (window) window->close();
    window.reset();
  }

  MainWindow& open(bool show = true) {
    window = std::make_unique<MainWindow>(MainContext{*registry, *settings, folders, methods, guard_hook, trash_hook});
    if (show) {
      window->show();
      QApplication::processEvents();
    }
    return *window;
  }

  // Adds through the worker and waits until the rows are in.
  void add(const std::vector<std::string>& paths) {
    std::vector<AddItem> items;
    for (const std::string& p : paths) items.push_back({p, false, {}});
    window->add_items(std::move(items));
    window->wait_for_fill();
  }

  void drop(const std::string& uri_list) {
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), QByteArray(uri_list.data(), static_cast<qsizetype>(uri_list.size())));
    window->drop(&data);
    window->wait_for_fill();
  }

  // The full paths of the rows as the list shows them, as bytes.
  std::vector<std::string> shown_paths() const {
    std::vector<std::string> out;
    for (int r : window->rows_in_view_order()) out.push_back(window->model()->entry(r).full_path);
    return out;
  }

  sfs::path data() const { return dir.path / "xdg" / "velmar-purgo"; }
  sfs::path seen_job() const { return dir.path / "job-seen.wjb"; }
  std::vector<std::string> jobs_left() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : sfs::directory_iterator(data(), ec))
      if (e.path().extension() == ".wjb") out.push_back(e.path().filename().string());
    return out;
  }

  // when_modal_is, for this test only: a watch still waiting when the test
  // ends does nothing to the next test's windows.
  template <typename T>
  void on_modal(std::function<void(T*)> act) {
    std::weak_ptr<bool> mine = alive_;
    ::vp::test::when_modal_is<T>([mine, act](T* d) {
      if (mine.lock()) act(d);
    });
  }

  test_support::TempDir dir{"vp-main-window"};
  test_support::ScopedEnv env;
  std::unique_ptr<Registry> registry;
  std::unique_ptr<Settings> settings;
  SystemFolders folders;
  MethodList methods;
  std::function<void()> guard_hook;
  std::function<void()> trash_hook;
  std::unique_ptr<MainWindow> window;

 private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vp::purgo::test
