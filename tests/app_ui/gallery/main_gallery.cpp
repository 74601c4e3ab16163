// SPDX-License-Identifier: GPL-3.0-or-later
// purgo's main window and the windows it opens, for the screenshot script:
// the list filled with a realistic tree in its four views, the welcome page,
// the entry password (after a wrong try), the confirmation, the exception
// list, add by mask, the options dialog's pages, the Erase Beyond Recovery
// window, the file search, and the list after a run that left one item.
// Pictures
// are taken from the screen, so that a window manager's title bars are on
// them (scripts/window-shots.sh runs it under Xvfb with openbox).
// Usage: main_gallery FOLDER [LANGUAGE_FILE] [PREFIX] [dark]
#include <QApplication>
#include <QPushButton>
#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>
#include <QTreeView>
#include <QScreen>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/purgo_texts.h"
#include "app/rights.h"
#include "app/settings.h"
#include "app/schedule.h"
#include "app/ui/deleted_email.h"
#include "app/ui/erase_for_good.h"
#include "app/ui/main_dialogs.h"
#include "app/ui/schedule_window.h"
#include "app/ui/search_files.h"
#include "app/ui/main_texts.h"
#include "app/ui/main_window.h"
#include "app/ui/method_editor.h"
#include "app/ui/security_level_window.h"
#include <QTabWidget>
#include "app/ui/options_dialog.h"
#include "app/ui/permissions_page.h"
#include "platform/folders.h"
#include "platform/password_hash.h"
#include "platform/registry.h"
#include "ui/message_dialog.h"
#include "support/gallery.h"
#include "ui/look.h"
#include "ui/text_fit.h"
#include "wipe/method_list.h"

namespace {

namespace sfs = std::filesystem;

void put(const sfs::path& p, std::size_t size, int days_old) {
  sfs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << std::string(size, 'x');
  sfs::last_write_time(p, sfs::file_time_type::clock::now() - std::chrono::hours(24 * days_old));
}

void settle(int ms) {
  for (int i = 0; i < ms / 20; ++i) {
    QApplication::processEvents();
    QThread::msleep(20);
  }
}

// The window with its frame, as the screen shows it.
void shoot(QWidget& w, const QString& folder, const QString& name) {
  w.show();
  w.raise();
  w.activateWindow();
  settle(700);
  QRect frame = w.frameGeometry();
  QPixmap shot = w.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  const QString path = folder + "/" + name + ".png";
  if (shot.isNull() || !shot.save(path)) std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
  else std::printf("%s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char** argv) {
  if (!vp::test::Gallery::usage_ok(argc, "main_gallery")) return 2;
  QApplication app(argc, argv);
  const vp::test::Gallery gallery(app, argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QString prefix = argc >= 4 ? QString::fromLocal8Bit(argv[3]) : QString();
  if (argc >= 5 && std::string(argv[4]) == "dark") vp::ui::apply_dark_palette(app);

  // A home folder with what people erase.
  const sfs::path home = sfs::temp_directory_path() / ("vp-main-gallery-" + std::to_string(::getpid()));
  const sfs::path docs = home / "Documents";
  put(docs / "Tax Return 2023.pdf", 482113, 200);
  put(docs / "Bank Statements" / "2024-01.pdf", 92110, 40);
  put(docs / "Bank Statements" / "2024-02.pdf", 90544, 12);
  put(docs / "Contract (signed).odt", 31877, 3);
  put(home / "Pictures" / "passport scan.jpg", 2318001, 90);
  put(home / "Pictures" / "Holiday 2019" / "IMG_0412.jpg", 3145728, 1500);
  put(home / "Downloads" / "old-backup.tar.gz", 734003200 / 100, 30);
  put(home / "Downloads" / "salary.xlsx", 18211, 6);
  put(home / ".bash_history", 4096, 0);
  put(home / "notes \"private\".txt", 612, 1);
  put(home / std::string("caf\xE9 receipt.txt"), 310, 2);

  vp::Registry registry(vp::RegistryLocation{(home / ".registry").string(), (home / ".registry").string()});
  vp::purgo::Settings settings(registry);
  settings.start();
  settings.erase_options.set_string("CurrentMethod", "DOD.MET");
  vp::SystemFolders folders;
  folders.program = (home / "bin").string();
  folders.user_shell["AppData"] = (home / ".local/share").string();
  vp::MethodList methods;
  methods.load_folder(sfs::path(VP_SOURCE_DIR) / "data" / "methods");
  // Two add-ons: the Tools menu and the "Diskora" header button.
  put(home / "bin" / "diskora", 64, 0);
  {
    std::ofstream ini(home / "bin" / "AddOns.ini");
    ini << "[Diskora]\nCommand={app}/diskora\nDisplayName=&Diskora\nAddOnType=Command\n"
           "[Note]\nCommand=x\nDisplayName=&Release notes\nAddOnType=Message\nMessage1=Version 2006\n";
  }
  // One scheduled run for the Scheduler box.
  folders.user_shell["StartUp"] = (home / ".config/autostart").string();
  {
    const auto units = vp::purgo::schedule_units(1, "/usr/bin/purgo", {vp::purgo::ScheduleKind::privacy_guard,
                                                                      vp::purgo::ScheduleWhen::daily, ""});
    sfs::create_directories(home / ".config/systemd/user");
    std::ofstream(home / ".config/systemd/user/velmar-purgo-1.service") << units->service;
    std::ofstream(home / ".config/systemd/user/velmar-purgo-1.timer") << units->timer;
  }
  vp::purgo::MainWindow w(vp::purgo::MainContext{registry, settings, folders, methods, [] {}, [] {}});
  w.resize(1000, 560);
  w.add_items({{(docs / "Tax Return 2023.pdf").string(), false, {}},
               {(docs / "Bank Statements").string(), false, {}},
               {(docs / "Contract (signed).odt").string(), false, {}},
               {(home / "Pictures" / "passport scan.jpg").string(), false, {}},
               {(home / "Pictures" / "Holiday 2019").string(), false, {}},
               {(home / "Downloads" / "old-backup.tar.gz").string(), false, {}},
               {(home / "Downloads" / "salary.xlsx").string(), false, {}},
               {(home / ".bash_history").string(), false, {}},
               {(home / "notes \"private\".txt").string(), false, {}},
               {(home / std::string("caf\xE9 receipt.txt")).string(), false, {}}});
  w.wait_for_fill();
  w.proxy()->click_column(vp::purgo::EraseListModel::kName);
  const char* views[] = {"large-icons", "small-icons", "list", "details"};
  for (int v = 0; v < 4; ++v) {
    w.set_view_style(v);
    shoot(w, folder, prefix + "main-" + views[v]);
  }

  vp::purgo::WelcomeDialog welcome(true, true, &w);
  shoot(welcome, folder, prefix + "main-welcome");
  welcome.hide();
  vp::purgo::PasswordDialog password(vp::hash_password("x").value_or(""), &w);
  password.show();
  password.accept();
  shoot(password, folder, prefix + "main-password");
  password.hide();
  QString caption = vp::ui::from_bytes(vp::purgo::main_text("CONFIRM_CAPTION"));
  caption.replace(QStringLiteral("%d"), QString::number(w.model()->rowCount()));
  vp::purgo::EraseQuestion confirm(caption, vp::ui::from_bytes(vp::purgo::fill(vp::purgo::main_text("CONFIRM_TEXT"), {"Purgo"})),
                                   vp::ui::from_bytes(vp::purgo::main_text("CONFIRM_ERASE")),
                                   vp::ui::from_bytes(vp::purgo::main_text("CONFIRM_ALWAYS")), true, &w);
  shoot(confirm, folder, prefix + "main-confirm");
  confirm.hide();
  vp::purgo::ExceptionListDialog exceptions(
      {{(docs / "Tax Return 2023.pdf").string(), vp::ui::from_bytes(vp::purgo::main_text("EXCEPT_ALREADY"))},
       {(home / "Downloads" / "gone.iso").string(), vp::ui::from_bytes(vp::purgo::main_text("EXCEPT_NOTFOUND"))}},
      &w);
  shoot(exceptions, folder, prefix + "main-exceptions");
  exceptions.hide();
  vp::purgo::MaskDialog mask(QString::fromStdString((home / "Downloads").string()), &w);
  shoot(mask, folder, prefix + "main-add-mask");
  mask.hide();

  // The options dialog, each page, and the method window of its security
  // level page.
  {
    const sfs::path method_folder = home / "methods";
    sfs::create_directories(method_folder);
    sfs::permissions(method_folder, sfs::perms::owner_all);
    for (const auto& e : sfs::directory_iterator(sfs::path(VP_SOURCE_DIR) / "data" / "methods"))
      sfs::copy_file(e.path(), method_folder / e.path().filename());
    vp::purgo::OptionsDialog options(settings, methods, method_folder.string(), {}, &w);
    const char* pages[] = {"actions", "confirmations", "policies", "preferences", "security-level",
                           "automation", "general", "password", "priority", "shell", "permissions"};
    static_assert(std::size(pages) == vp::purgo::OptionsDialog::kPageCount);
    for (int p = 0; p < vp::purgo::OptionsDialog::kPageCount; ++p) {
      options.show_page(p);
      shoot(options, folder, prefix + "options-" + pages[p]);
    }
    // The permissions switched on, with a group: the page lists the
    // accounts of this machine.
    vp::purgo::Rights rights(registry);
    rights.set_permissions_on(true);
    rights.add_new_group("0000000001", "Cleaners", "5");
    options.permissions_page()->refresh();
    options.show_page(vp::purgo::OptionsDialog::kPermissions);
    shoot(options, folder, prefix + "options-permissions-on");
    options.permissions_page()->tabs()->setCurrentIndex(1);
    shoot(options, folder, prefix + "options-permissions-on-groups");
    options.hide();
    // A method of the person's own, and a file the readers refuse.
    vp::purgo::EditMethod mine = vp::purgo::new_edit_method("Quick and checked", "Two passes, the second verified.");
    mine.header.security = "NORMAL";
    mine.passes = {vp::purgo::EditPass{vp::purgo::PassKind::pattern, false, {0x55}},
                   vp::purgo::EditPass{vp::purgo::PassKind::random_bytes, true, {}, 0, 255}};
    const auto files = vp::purgo::scan_method_files(method_folder.string());
    vp::purgo::save_edit_method(method_folder.string(), "quick.met", mine, false, files, "none");
    std::ofstream(method_folder / "broken.met") << "HEXA=$00\r\nCHECK\r\nCHECK\r\n";
    vp::purgo::SecurityLevelWindow levels(method_folder.string(), "DOD.MET", &w);
    shoot(levels, folder, prefix + "options-security-levels");
    levels.select("quick.met");
    shoot(levels, folder, prefix + "options-security-levels-own");
    levels.select("broken.met");
    shoot(levels, folder, prefix + "options-security-levels-refused");
    levels.hide();
    vp::purgo::EditMethod edited = mine;
    edited.passes.push_back(vp::purgo::EditPass{vp::purgo::PassKind::pattern, false, {'W', 'i', 'p', 'e'}});
    vp::purgo::MethodEditor editor(edited, &w);
    shoot(editor, folder, prefix + "method-editor-name");
    editor.tabs()->setCurrentIndex(1);
    shoot(editor, folder, prefix + "method-editor-passes");
    editor.hide();
    vp::purgo::CharTable table(0x41, &w);
    shoot(table, folder, prefix + "method-char-table");
    table.hide();
  }

  // Erase Beyond Recovery over the volumes of a laptop with a USB stick,
  // the root volume ticked; then with the deleted data off.
  {
    settings.erase_for_good.set_string("EraseForGoodDrives", "/\n/home");
    settings.erase_for_good.set_string("EraseForGoodwipeslack", "1");
    const std::vector<vp::fs::LocalVolume> volumes = {
        {"/", "", "ext4", "/dev/nvme0n1p2", 0, false},
        {"/home", "Home", "ext4", "/dev/nvme0n1p3", 0, false},
        {"/boot/efi", "", "vfat", "/dev/nvme0n1p1", 0, false},
        {"/media/anna/USB STICK", "USB STICK", "vfat", "/dev/sdb1", 0, true}};
    vp::purgo::EraseForGoodWindow::Hooks hooks;
    hooks.trash_empty = [] { return false; };
    hooks.erasure_settings = [] {};
    hooks.priority_settings = [] {};
    hooks.level = [] { return std::string("US DoD 5220.22-M"); };
    vp::purgo::EraseForGoodWindow good(settings.erase_for_good, volumes, hooks, &w);
    shoot(good, folder, prefix + "erase-for-good");
    good.deleted_box()->click();
    shoot(good, folder, prefix + "erase-for-good-off");
    good.hide();
  }
  // The deleted e-mail wizard, both pages; then without a profile.
  {
    using vp::purgo::MailClient;
    vp::purgo::DeletedEmailWizard mail({{MailClient::thunderbird, "/home/anna/.thunderbird"},
                                        {MailClient::evolution, "/home/anna/.local/share/evolution/mail/local"},
                                        {MailClient::kmail, "/home/anna/.local/share/local-mail"},
                                        {MailClient::claws, "/home/anna/Mail"}},
                                       &w);
    shoot(mail, folder, prefix + "deleted-email");
    mail.client_view()->setCurrentIndex(mail.client_view()->model()->index(2, 0));
    shoot(mail, folder, prefix + "deleted-email-kmail");
    mail.next_button()->click();
    shoot(mail, folder, prefix + "deleted-email-final");
    mail.hide();
    vp::purgo::DeletedEmailWizard none({}, &w);
    shoot(none, folder, prefix + "deleted-email-none");
    none.hide();
  }
  // The file search after a search of the home folder, two files chosen.
  {
    vp::purgo::SearchFilesDialog search(registry, settings.history, {}, &w);
    search.mask_box()->setEditText(QStringLiteral("*.pdf;*.jpg"));
    search.folder_box()->setEditText(QString::fromStdString(home.string()));
    search.subfolder_box()->setChecked(true);
    search.start_search();
    while (search.searching()) settle(40);
    search.results_view()->selectionModel()->select(
        search.results_view()->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    search.results_view()->selectionModel()->select(
        search.results_view()->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    shoot(search, folder, prefix + "search-files");
    // A folder that is not a full path is refused, and the window says so.
    search.folder_box()->setEditText(QStringLiteral("Documents/letters"));
    search.start_search();
    shoot(search, folder, prefix + "search-files-relative");
    search.hide();
  }

  // The Scheduler button's window: two runs added to the one there, then
  // the crontab line where no user manager answers (the permissions the
  // options pages switched on are off again, as on a first start).
  vp::purgo::Rights(registry).set_permissions_on(false);
  for (const bool manager : {true, false}) {
    w.set_systemctl([manager](const std::vector<std::string>&) { return manager ? 0 : 1; });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&, manager] {
      auto* sw = qobject_cast<vp::purgo::ScheduleWindow*>(QApplication::activeModalWidget());
      if (!sw || !sw->isVisible()) return;
      poll.stop();
      sw->what_box()->setCurrentIndex(manager ? 2 : 1);
      sw->when_box()->setCurrentIndex(0);
      sw->add_button()->click();
      if (manager) {
        sw->what_box()->setCurrentIndex(1);
        sw->when_box()->setCurrentIndex(1);
        sw->add_button()->click();
      }
      shoot(*sw, folder, prefix + (manager ? "scheduler" : "scheduler-crontab"));
      sw->close_button()->click();
    });
    poll.start(200);
    w.show_schedules();
  }

  // After a run that left one item: the erased rows are gone, the one that
  // stayed says why (as the window shows it after silent ended with 3).
  std::error_code ec;
  for (int r = 0; r < w.model()->rowCount(); ++r) {
    const std::string p = w.model()->entry(r).full_path;
    if (p.find("passport") == std::string::npos) sfs::remove_all(p, ec);
  }
  w.mark_stayed(vp::ui::from_bytes(vp::purgo::fill(
      vp::purgo::main_text("ROW_NOT_ERASED"), {vp::purgo::main_text("REASON_ITEMS")})));
  w.set_view_style(3);
  shoot(w, folder, prefix + "main-after-run");
  w.hide();
  sfs::remove_all(home, ec);
  return 0;
}
