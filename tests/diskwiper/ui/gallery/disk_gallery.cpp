// SPDX-License-Identifier: GPL-3.0-or-later
// Shows every page of the disk wiper's wizard, the ask dialog after a disk
// and the disk viewer, and saves a picture of each into a folder.
// scripts/window-shots.sh runs it. As root it wipes two partitions of a
// loop device over a scratch image (so that the run's pages show a real
// run); without root the pages show what the machine lists.
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "diskwiper/block_disk.h"
#include "diskwiper/ui/disk_list_model.h"
#include "diskwiper/ui/disk_view.h"
#include "diskwiper/ui/wizard.h"
#include "diskwiper/wiper_start.h"
#include "platform/registry.h"
#include "diskwiper/fake_recorder.h"
#include "support/gallery.h"
#include "platform/folders.h"
#include "ui/message_dialog.h"
#include "wipe/method_folder.h"
#include "wipe/method_list.h"

namespace {

std::string shell_out(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

void settle(int ms) {
  for (int i = 0; i < ms / 10; ++i) {
    QApplication::processEvents();
    QThread::msleep(10);
  }
}

}  // namespace

// A recorder with a CD-RW (a scripted drive behind a sysfs of its own): its
// row and details on the drive list, the confirmation, the page while the
// drive erases and the end.
static void optical_pages(const vp::test::Gallery& gallery, vp::MethodList& methods, vp::disk::TFSOptions options,
                   QTemporaryDir& scratch) {
  const std::string sys = scratch.filePath(QStringLiteral("sys")).toStdString();
  vp::disk::optical_test::make_sysfs(sys);
  vp::disk::optical_test::FakeRecorder drive;
  drive.vendor = "HL-DT-ST";
  drive.product = "DVDRAM GH24NSD1";
  drive.busy_polls = 12;
  options.QuickEraseCDDVD = true;
  options.SHowAskDialog = false;
  options.LogFileName = scratch.filePath(QStringLiteral("Optical.log")).toStdString();
  vp::disk::WizardSetup setup;
  setup.sysfs = sys;
  setup.boxes = false;
  setup.optical_opener = drive.opener();
  vp::disk::TFrmMain w(methods, options, setup);
  w.resize(w.sizeHint());
  w.next();
  vp::disk::DiskListModel* m = w.model();
  for (int r = 0; r < m->rowCount(); ++r) {
    if (m->row(r).disk == nullptr) continue;
    m->setData(m->index(r, 0), Qt::Checked, Qt::CheckStateRole);
    w.disk_list()->setCurrentIndex(m->index(r, 0));
  }
  gallery.shot(w, "blankora-drives-optical", false);
  w.next();
  w.next();
  w.next();
  gallery.shot(w, "blankora-confirmation-optical", false);
  w.confirm_box()->setChecked(true);
  w.next();
  for (int i = 0; i < 200 && drive.polls < 4; ++i) settle(50);
  gallery.shot(w, "blankora-wiping-optical", false);
  for (int i = 0; i < 600 && w.page() != vp::disk::TFrmMain::kFinished; ++i) settle(50);
  gallery.shot(w, "blankora-finished-optical", false);
  w.accept();
}

int main(int argc, char** argv) {
  if (!vp::test::Gallery::usage_ok(argc, "disk_gallery")) return 2;
  QApplication app(argc, argv);
  const vp::test::Gallery gallery(app, argc, argv);
  QTemporaryDir scratch;

  // A scratch disk with three partitions on a loop device, where root may.
  std::string loop;
  if (::geteuid() == 0 && ::access("/dev/loop-control", F_OK) == 0) {
    const std::string image = scratch.filePath(QStringLiteral("disk.img")).toStdString();
    std::ofstream(image).close();
    std::filesystem::resize_file(image, 24 << 20);
    std::ofstream(scratch.filePath(QStringLiteral("table")).toStdString())
        << "label: gpt\nstart=2048, size=8192\nstart=12288, size=8192\nstart=22528, size=16384\n";
    if (std::system(("sfdisk -q " + image + " < " + scratch.filePath(QStringLiteral("table")).toStdString()).c_str()) == 0)
      loop = shell_out("losetup -f --show " + image);
    if (!loop.empty()) {
      // The partitions' nodes as the tests make them (no udev needed).
      std::system(("partx -a " + loop).c_str());
      for (int i = 0; i < 50 && ::access((loop + "p3").c_str(), F_OK) != 0; ++i) QThread::msleep(100);
      std::system(("mkfs.ext4 -q -F -L Photos " + loop + "p3 >/dev/null 2>&1").c_str());
    }
  }

  // The shipped methods; the run uses the one with the most passes, so
  // that the pages of a run in progress can be seen.
  vp::MethodList methods;
  vp::load_user_methods(methods, vp::system_folders(), false);
  vp::disk::TFSOptions options;
  options.GenerateReportFile = true;
  options.LogFileName = scratch.filePath(QStringLiteral("Diskora.log")).toStdString();
  options.SHowAskDialog = true;
  options.FormatPartitions = false;
  vp::disk::WizardSetup setup;
  setup.include_loops = !loop.empty();
  setup.boxes = false;
  int most = 0;
  for (std::size_t i = 0; i < methods.size(); ++i)
    if (methods.at(i).count > methods.at(static_cast<std::size_t>(most)).count) most = static_cast<int>(i);
  setup.method_index = most;
  optical_pages(gallery, methods, options, scratch);
  vp::disk::TFrmMain w(methods, options, setup);
  w.resize(w.sizeHint());
  gallery.shot(w, "blankora-welcome", false);
  w.next();
  // Two partitions ticked, the second selected with its details.
  vp::disk::DiskListModel* m = w.model();
  int selected = -1;
  for (int r = 0; r < m->rowCount(); ++r) {
    const vp::disk::TBlockDisk* d = m->row(r).disk;
    if (d == nullptr || loop.empty()) continue;
    if (d->fName == loop + "p1" || d->fName == loop + "p3") {
      m->setData(m->index(r, 0), Qt::Checked, Qt::CheckStateRole);
      selected = r;
    }
  }
  if (selected >= 0) w.disk_list()->setCurrentIndex(m->index(selected, 0));
  gallery.shot(w, "blankora-drives", false);
  // The viewer on the selected partition, at the block that holds the
  // ext4 superblock.
  if (selected >= 0) {
    QTimer::singleShot(300, [&gallery] {
      if (auto* view = qobject_cast<vp::disk::TFrmDiskview*>(QApplication::activeModalWidget())) {
        view->show_block(2);
        gallery.shot(*view, "blankora-diskview", false);
        view->accept();
      }
    });
    w.view_disk();
  }
  // Help on the drive page.
  QTimer::singleShot(300, [&gallery] {
    if (auto* help = qobject_cast<vp::ui::MessageDialog*>(QApplication::activeModalWidget())) {
      gallery.shot(*help, "blankora-help", false);
      help->accept();
    }
  });
  w.help();
  // A device that comes while the list is shown: listed without a restart,
  // the ticks and the selection kept; then it goes again.
  if (!loop.empty()) {
    const std::string image = scratch.filePath(QStringLiteral("stick.img")).toStdString();
    std::ofstream(image).close();
    std::filesystem::resize_file(image, 16 << 20);
    const auto wait_for_list = [&w](int before) {
      QElapsedTimer waited;
      waited.start();
      while (w.list_refreshes() == before && waited.elapsed() < 10000) settle(50);
    };
    int before = w.list_refreshes();
    const std::string stick = shell_out("losetup -f --show " + image);
    wait_for_list(before);
    for (int r = 0; r < m->rowCount(); ++r)
      if (m->row(r).disk != nullptr && m->row(r).disk->fName == stick) w.disk_list()->scrollTo(m->index(r, 0));
    gallery.shot(w, "blankora-drives-device-added", false);
    before = w.list_refreshes();
    std::system(("losetup -d " + stick).c_str());
    wait_for_list(before);
  }
  if (loop.empty()) {
    std::fprintf(stderr, "disk_gallery: no loop device (needs root): the pages after the list are not shown\n");
    w.reject();
    return 0;
  }
  w.next();
  gallery.shot(w, "blankora-method", false);
  // The drive's own erase the loop partitions report (discard), with its
  // lines on the method page and in the confirmation; then back to the
  // overwrite method for the run.
  for (int r = 0; r < w.algorithm_box()->count(); ++r)
    if (w.algorithm_box()->itemData(r).isValid() &&
        w.algorithm_box()->itemData(r).toInt() == static_cast<int>(vp::disk::DriveErase::discard))
      w.algorithm_box()->setCurrentIndex(r);
  gallery.shot(w, "blankora-method-drive-erase", false);
  w.next();
  w.next();
  gallery.shot(w, "blankora-confirmation-drive-erase", false);
  w.back();
  w.back();
  w.algorithm_box()->setCurrentIndex(most);
  w.next();
  gallery.shot(w, "blankora-options", false);
  w.next();
  gallery.shot(w, "blankora-confirmation", false);
  w.confirm_box()->setChecked(true);

  // The run: held at its start for the paused page, then after the first
  // disk the ask dialog, the viewer on the wiped disk, the page behind them.
  // Every step is taken from a timer and never waits inside it: a question
  // of the run may come up at any turn of the event loop.
  int asks = 0;
  int stage = 0;  // 0 before the pictures of the run, 1 held, 2 going on again
  QElapsedTimer since;
  QTimer pump;
  pump.setInterval(10);
  QObject::connect(&pump, &QTimer::timeout, [&] {
    QWidget* top = QApplication::activeModalWidget();
    if (auto* view = qobject_cast<vp::disk::TFrmDiskview*>(top); view != nullptr && view->isVisible()) {
      if (view->property("shot").toBool()) return;
      view->setProperty("shot", true);
      gallery.shot(*view, "blankora-diskview-wiped", false);
      view->accept();
      return;
    }
    if (auto* ask = qobject_cast<vp::disk::TAskDlg*>(top); ask != nullptr && ask->isVisible()) {
      if (ask->property("seen").toBool()) return;
      ask->setProperty("seen", true);
      if (++asks == 1) {
        gallery.shot(*ask, "blankora-ask", false);
        ask->button(vp::disk::TAskDlg::kViewDisk)->click();
        return;
      }
      ask->button(vp::disk::TAskDlg::kContinue)->click();
      return;
    }
    if (top != nullptr || !w.running()) return;
    if (stage == 0 && w.partial_gauge()->value() >= 20) {
      // Held on its way: the page of a run in progress, then paused
      // (Resume, Abort off).
      gallery.shot(w, "blankora-wiping", false);
      w.toggle_pause();
      since.start();
      stage = 1;
    } else if (stage == 1 && since.elapsed() > 500) {
      stage = 2;
      gallery.shot(w, "blankora-paused", false);
      w.toggle_pause();
    }
  });
  w.next();
  pump.start();
  for (int i = 0; i < 3600 && w.page() != vp::disk::TFrmMain::kFinished; ++i) settle(50);
  pump.stop();
  gallery.shot(w, "blankora-finished", false);
  w.accept();

  // An account without a usable home: the methods page and the options
  // page say what the start could not do.
  {
    const std::string home = scratch.filePath(QStringLiteral("home-file")).toStdString();
    std::ofstream(home) << "x";
    vp::FolderInputs in = vp::read_folder_inputs();
    in.env = [&home](std::string_view name) -> std::optional<std::string> {
      if (name == "HOME") return home;
      return std::nullopt;
    };
    vp::MethodList shipped;
    vp::disk::WizardSetup noted = setup;
    vp::disk::load_wiper_methods(shipped, vp::compute_system_folders(in), noted.methods_note);
    vp::Registry reg(vp::RegistryLocation{home + "/.config/velmar-purgo", home + "/.config/velmar-purgo"});
    noted.options_note = vp::disk::options_store_problem(reg);
    vp::disk::TFrmMain n(shipped, options, noted);
    n.resize(n.sizeHint());
    n.next();
    for (int r = 0; r < n.model()->rowCount(); ++r)
      if (n.model()->row(r).disk != nullptr && n.model()->row(r).disk->fName == loop + "p1")
        n.model()->setData(n.model()->index(r, 0), Qt::Checked, Qt::CheckStateRole);
    n.next();
    gallery.shot(n, "blankora-method-nohome", false);
    n.next();
    gallery.shot(n, "blankora-options-nohome", false);
    n.reject();
  }
  std::system(("partx -d " + loop + "; losetup -d " + loop).c_str());
  return 0;
}
