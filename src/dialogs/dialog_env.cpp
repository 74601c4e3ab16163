// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/dialog_env.h"

#include <QApplication>
#include <QFileDialog>
#include <QScreen>
#include <cmath>
#include <set>

#include "platform/fs_volume.h"
#include "ui/text_fit.h"

namespace vp::dialogs {

std::vector<std::string> system_drives() {
  std::vector<std::string> out;
  std::set<uint64_t> devices;
  for (const fs::MountEntry& m : fs::list_mounts()) {
    // A drive is a volume on a block device; memory and kernel file systems
    // and bind mounts of a device already listed are not drives.
    if (m.source.rfind("/dev/", 0) != 0 || m.root != "/") continue;
    // Of several mounts of one device, only the first in list_mounts order is kept.
    if (!devices.insert(m.device).second) continue;
    out.push_back(m.mount_point);
  }
  return out;
}

int dialog_dpi(const DialogEnv& env) {
  // A positive env.dpi overrides the screen. Otherwise the primary screen's logical dpi is
  // rounded, with 96 when there is no screen or it reports none.
  if (env.dpi > 0) return env.dpi;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 96;
  const int dpi = static_cast<int>(std::lround(screen->logicalDotsPerInch()));
  return dpi > 0 ? dpi : 96;
}

// A drives hook in env replaces the query of the system's mounts.
std::vector<std::string> drives_of(const DialogEnv& env) { return env.drives ? env.drives() : system_drives(); }

std::optional<std::string> pick_file(const DialogEnv& env, QWidget* parent) {
  if (env.pick_file) return env.pick_file(parent);
  // Qt's own file dialog is used rather than the desktop's native one.
  const QString f = QFileDialog::getOpenFileName(parent, QString(), QString(), QString(), nullptr,
                                                 QFileDialog::DontUseNativeDialog);
  // An empty name means the user cancelled, which is returned as nullopt.
  if (f.isEmpty()) return std::nullopt;
  return ui::to_bytes(f);
}

std::optional<std::string> pick_folder(const DialogEnv& env, QWidget* parent) {
  if (env.pick_folder) return env.pick_folder(parent);
  const QString f = QFileDialog::getExistingDirectory(parent, QString(), QString(),
                                                      QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  // As with pick_file, an empty result is a cancelled choice.
  if (f.isEmpty()) return std::nullopt;
  return ui::to_bytes(f);
}

}  // namespace vp::dialogs
