// SPDX-License-Identifier: GPL-3.0-or-later
// The disk wiper's wizard on loop devices: the drive list's groups and size
// texts, when Next may be pressed, the confirmation's lines, a whole run
// that wipes one partition and nothing beside it, the drive's own erase
// offered and run (discard on a loop partition), an abort that ends as
// stopped, the disk viewer's lines and its Goto, the error texts, a list
// that follows devices attached and detached, Help, the window's place and
// options at exit, and the program started without a display or a home.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTest>
#include <QThread>
#include <QTreeView>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/wait.h>

#include "common/byte_search.h"
#include "diskwiper/block_disk.h"
#include "diskwiper/disk_exceptions.h"
#include "diskwiper/disk_texts.h"
#include "diskwiper/ui/disk_list_model.h"
#include "diskwiper/ui/disk_view.h"
#include "diskwiper/ui/wizard.h"
#include "diskwiper/disk_fixture.h"
#include "dialogs/language_scope.h"
#include "dialogs/modal_wait.h"
#include "exec_ui/qt_app.h"
#include "platform/registry.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"

namespace vp::disk {
namespace {

using namespace disk_test;
using test::when_modal_is;

// Texts are looked up by key in the current string table, so the expectations follow whatever
// language is loaded; bt reads the wizard's texts, vt the disk viewer's.
QString bt(const char* key) { return QString::fromStdString(blankora_text(key)); }
QString vt(const char* key) { return QString::fromStdString(disk_view_text(key)); }

// How long a whole run of the wizard may take.
constexpr int kRunMs = 120000;
// How long the list may take to follow a device attached or detached.
constexpr int kDeviceMs = 20000;

// Rows without a disk (titles, spacers, rules) are skipped; -1 means the path is not listed, which
// callers assert on or wait for.
int row_of(const DiskListModel& m, const std::string& path) {
  for (int r = 0; r < m.rowCount(); ++r)
    if (m.row(r).disk != nullptr && m.row(r).disk->fName == path) return r;
  return -1;
}

// A plain image on a loop device of its own (a stick that comes and goes).
class ExtraLoop {
 public:
  // Detaching here frees the loop device even when an assertion ends the test early.
  ~ExtraLoop() { detach(); }
  // Makes an empty image of 8 << 20 bytes (8 MiB) and attaches it to the first free loop device.
  // Returns an empty string on success or the reason it failed, as the fixture's helpers do.
  std::string attach(const TempDir& dir) {
    const std::string image = (dir.path / "stick.img").string();
    std::ofstream(image).close();
    sfs::resize_file(image, 8u << 20);
    std::string dev;
    if (run_tool({"losetup", "-f", "--show", image}, &dev) != 0) return "losetup failed";
    // losetup prints the device with a trailing newline, which would spoil later comparisons with
    // listed names.
    dev_ = trimmed(dev);
    return {};
  }
  void detach() {
    // dev_ is cleared, so a second detach, the destructor's included, does nothing.
    if (!dev_.empty()) run_tool({"losetup", "-d", dev_});
    dev_.clear();
  }
  const std::string& dev() const { return dev_; }

 private:
  std::string dev_;
};

class DiskWizard : public ::testing::Test {
 protected:
  void SetUp() override {
    qt_app_ = &test::qt_app();
    QLocale::setDefault(QLocale::c());
    // When the machine cannot host the loop-device fixture, machine_lacks or create returns the
    // reason and the test is skipped rather than failed. The C locale set above makes sizes read
    // "4.00 MB" with a dot.
    if (std::string why = machine_lacks(); !why.empty()) GTEST_SKIP() << why;
    if (std::string why = disk_.create(dir_); !why.empty()) GTEST_SKIP() << why;
  }
  std::unique_ptr<TFrmMain> wizard(TFSOptions options = {}) {
    // Loop devices are listed only when asked for, and the fixture's disk is one. With boxes off,
    // the tests read message texts through shown_boxes().
    WizardSetup setup;
    setup.include_loops = true;
    setup.boxes = false;
    auto w = std::make_unique<TFrmMain>(methods_, options, setup);
    w->show();
    return w;
  }
  // From the Welcome page to the drive list.
  void to_list(TFrmMain& w) {
    // Each helper asserts the page it arrives on, so a wizard that refuses a step stops the test
    // at that step.
    ASSERT_EQ(w.page(), TFrmMain::kWelcome);
    QTest::mouseClick(w.next_button(), Qt::LeftButton);
    ASSERT_EQ(w.page(), TFrmMain::kDataSelection);
  }
  void tick(TFrmMain& w, int part, bool on = true) {
    const int r = row_of(*w.model(), disk_.part(part));
    ASSERT_GE(r, 0) << disk_.part(part) << " not listed";
    // setData returns false for a row that cannot be ticked, so the assertion also proves the row
    // is tickable.
    ASSERT_TRUE(w.model()->setData(w.model()->index(r, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
  }
  // From the drive list through the method and the options to the
  // confirmation, confirmed.
  void to_confirmed(TFrmMain& w) {
    // Three Next presses lead from the drive list through the method and options pages to the
    // confirmation.
    for (int p : {TFrmMain::kAlgorithmSelection, TFrmMain::kOptions, TFrmMain::kConfirmation}) {
      QTest::mouseClick(w.next_button(), Qt::LeftButton);
      ASSERT_EQ(w.page(), p);
    }
    EXPECT_FALSE(w.next_button()->isEnabled()) << "Next before the confirmation is ticked";
    w.confirm_box()->setChecked(true);
    EXPECT_TRUE(w.next_button()->isEnabled());
    // Next is enabled but not the default button, so pressing Enter on the confirmation does not
    // start the wipe.
    EXPECT_FALSE(w.next_button()->isDefault()) << "Enter must not start the wipe";
  }
  QApplication* qt_app_ = nullptr;
  TempDir dir_{"vp-disk-wiz"};
  PartitionedDisk disk_;
  // Left empty: with no methods loaded, the confirmation still names "Zero (built-in)" as the
  // algorithm.
  MethodList methods_;
};

// Sizes below 1024 bytes are counted in bytes, except 0, which reads "0 KB". Larger sizes show two
// decimals in KB, MB or GB, moving up a unit only at a whole 1024. So 1048575 bytes is 1023.999 KB
// and reads "1024.00 KB", and 1474560 bytes is 1.40625 MB and reads "1.41 MB".
TEST(DiskWizardTexts, SizeTextsAsTheListShowsThem) {
  test::qt_app();
  QLocale::setDefault(QLocale::c());
  const struct {
    int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 KB"},           {1, "1 byte(s)"},           {1023, "1023 byte(s)"},
      {1024, "1.00 KB"},     {1536, "1.50 KB"},          {1048575, "1024.00 KB"},
      {1048576, "1.00 MB"},  {1474560, "1.41 MB"},       {3LL * 1073741824, "3.00 GB"},
      {1073741823, "1024.00 MB"},
  };
  for (const auto& c : cases) EXPECT_EQ(disk_size_text(c.bytes).toStdString(), c.text) << c.bytes;
}

TEST(DiskWizardTexts, BlockLinesShowHexThenCharacters) {
  const uint8_t bytes[20] = {0x00, 0x09, 0x0A, 0x0D, 0x60, 'A', 'z', 0x01, 0x7F, 0xE4, ' ', '~', 0xFF, 0x80, '0', 0xA0,
                             'x', 'y', 0x00, 0x60};
  // 20 bytes make one full line of 16 and one of 4.
  const QStringList lines = block_lines(bytes, sizeof bytes);
  ASSERT_EQ(lines.size(), 2);
  // Three spaces separate hex from characters. Control bytes and 0x60 show as blanks, 0x01, 0x7F
  // and 0x80 as '.', and bytes from 0xA0 up as their Latin-1 characters (0xE4 as 'ä', 0xFF as
  // 'ÿ').
  EXPECT_EQ(lines[0], QStringLiteral("00 09 0A 0D 60 41 7A 01 7F E4 20 7E FF 80 30 A0        Az..\u00e4 ~\u00ff.0\u00a0"));
  // A short last line is not padded: its characters follow its four hex pairs after the same three
  // spaces.
  EXPECT_EQ(lines[1], QStringLiteral("78 79 00 60   xy  "));
}

// For a disk of 100 blocks only 0 to 99 are accepted. Text that is not a plain decimal integer,
// "1e3" and the empty string included, gets the other refusal. Each refusal puts the typed text
// where the message has %s.
TEST(DiskWizardTexts, GotoRefusesWhatIsNoBlockOfTheDisk) {
  const struct {
    const char* typed;
    bool ok;
    const char* key;
  } cases[] = {
      {"0", true, nullptr},  {"99", true, nullptr},  {"100", false, "NOTAVALIDBLOCKNUMBER"},
      {"-1", false, "NOTAVALIDBLOCKNUMBER"}, {"abc", false, "NOTAVALIDNUMBER"}, {"", false, "NOTAVALIDNUMBER"},
      {"1e3", false, "NOTAVALIDNUMBER"},
  };
  for (const auto& c : cases) {
    const GotoAnswer a = parse_goto(QString::fromLatin1(c.typed), 100);
    EXPECT_EQ(a.ok, c.ok) << c.typed;
    if (c.key != nullptr) {
      EXPECT_EQ(a.refusal, vt(c.key).replace(QStringLiteral("%s"), QString::fromLatin1(c.typed))) << c.typed;
    }
  }
}

TEST(DiskWizardTexts, ErrorsShowTheirClassTextAndNoInternalName) {
  test::qt_app();
  MethodList methods;
  WizardSetup setup;
  setup.boxes = false;
  setup.sysfs = "/nonexistent-sysfs";  // nothing listed
  TFrmMain w(methods, TFSOptions{}, setup);
  // XWriteFile, Xlock and XAbort each get their own class's text; XSystemCall and a plain
  // std::runtime_error both fall back to the generic text.
  w.show_error(XWriteFile("TBlockDisk.WriteBlocks(buff,3,1) : Input/output error", 5));
  w.show_error(Xlock("TBlockDisk.Lock - open(/dev/x, O_EXCL)", 16));
  w.show_error(XAbort("TDiskManager user abort", 0));
  w.show_error(XSystemCall("TBlockDisk.Close - close", 5));
  w.show_error(std::runtime_error("TFrmMain::start_run std::bad_cast"));
  const QStringList expected = {bt("ErrorXDiskIO"), bt("ErrorXlock"), bt("ErrorXAbort"), bt("Error_generic"),
                                bt("Error_generic")};
  EXPECT_EQ(w.shown_boxes(), expected);
  // No text shown may carry a class, function or library name taken from the exception's message.
  for (const QString& s : w.shown_boxes())
    for (const char* inner : {"TBlockDisk", "TFrmMain", "TDiskManager", "std::", "XWrite"})
      EXPECT_FALSE(s.contains(QLatin1String(inner))) << s.toStdString();
}

TEST_F(DiskWizard, TheListGroupsTheDrivesAndNextNeedsATick) {
  auto w = wizard();
  to_list(*w);
  const DiskListModel& m = *w->model();
  // Partitions under Hard Disk Drives, the disk under Physical Drives; each
  // group opens with an empty row, the bold title and a rule.
  const int p1 = row_of(m, disk_.part(1)), whole = row_of(m, disk_.dev());
  ASSERT_GE(p1, 0);
  ASSERT_GE(whole, 0);
  // Walks up from a disk row to the nearest title row, then checks the group's frame: an empty row
  // above the title, a rule below it, and the title in bold.
  auto title_above = [&m](int r) {
    while (r >= 0 && m.row(r).kind != DiskListModel::RowKind::title) --r;
    EXPECT_GE(r, 1);
    EXPECT_EQ(m.row(r - 1).kind, DiskListModel::RowKind::spacer);
    EXPECT_EQ(m.row(r + 1).kind, DiskListModel::RowKind::rule);
    EXPECT_TRUE(m.data(m.index(r, 0), Qt::FontRole).value<QFont>().bold());
    return m.row(r).name;
  };
  EXPECT_EQ(title_above(p1), bt("HARDDISKDRIVES"));
  EXPECT_EQ(title_above(whole), bt("PHYSICALDRIVES"));
  // Partition 1 has 8192 blocks of 512 bytes (the viewer test shows the count), which is 4 MiB,
  // shown as "4.00 MB"; the whole image is 24 MiB.
  EXPECT_EQ(m.data(m.index(p1, 1), Qt::DisplayRole).toString(), QStringLiteral("4.00 MB"));
  EXPECT_EQ(m.data(m.index(whole, 1), Qt::DisplayRole).toString(), QStringLiteral("24.00 MB"));
  EXPECT_EQ(m.data(m.index(row_of(m, disk_.part(3)), 1), Qt::DisplayRole).toString(), QStringLiteral("8.00 MB"));
  // No row without a disk can be ticked.
  for (int r = 0; r < m.rowCount(); ++r) {
    if (m.row(r).disk != nullptr) continue;
    // Group rows carry no check flag and setData refuses them, so only disk rows can be ticked.
    EXPECT_FALSE(m.flags(m.index(r, 0)) & Qt::ItemIsUserCheckable) << r;
    EXPECT_FALSE(w->model()->setData(m.index(r, 0), Qt::Checked, Qt::CheckStateRole)) << r;
  }
  // What is never offered stands greyed with its reason: the disk that
  // holds "/" where it is a block device of this machine.
  for (int r = 0; r < m.rowCount(); ++r)
    if (m.row(r).kind == DiskListModel::RowKind::refused) {
      EXPECT_FALSE(m.row(r).why.isEmpty());
      // A refused row must give a reason, and that reason must appear in the row's own displayed
      // text.
      EXPECT_TRUE(m.data(m.index(r, 0), Qt::DisplayRole).toString().contains(m.row(r).why));
    }

  // Next stays enabled while at least one disk is ticked: ticking 2, adding 3 and unticking 2
  // keeps it on; unticking 3 turns it off.
  EXPECT_FALSE(w->next_button()->isEnabled());
  tick(*w, 2);
  EXPECT_TRUE(w->next_button()->isEnabled());
  tick(*w, 3);
  tick(*w, 2, false);
  EXPECT_TRUE(w->next_button()->isEnabled());
  tick(*w, 3, false);
  EXPECT_FALSE(w->next_button()->isEnabled()) << "unticking the last disk";

  // Selecting a disk shows its details and offers the viewer; a group row
  // neither.
  w->disk_list()->setCurrentIndex(m.index(p1, 0));
  EXPECT_TRUE(w->view_button()->isEnabled());
  EXPECT_TRUE(w->details_label()->text().contains(QString::fromStdString(disk_.part(1))));
  EXPECT_TRUE(w->details_label()->text().contains(QStringLiteral("4.00 MB")));
  // Selects the row just above partition 1 when that row has no disk, otherwise row 1; either way
  // the View button must be disabled.
  w->disk_list()->setCurrentIndex(m.index(p1 - 1 >= 0 && m.row(p1 - 1).disk == nullptr ? p1 - 1 : 1, 0));
  EXPECT_FALSE(w->view_button()->isEnabled());

  // A disk and one of its own partitions together are refused with the reason.
  tick(*w, 1);
  // model()->tick marks the whole disk alongside its own partition 1. Next must refuse the pair,
  // stay on the list and name the partition in its message.
  ASSERT_EQ(w->model()->tick(m.row(whole).disk, true), true);
  QTest::mouseClick(w->next_button(), Qt::LeftButton);
  EXPECT_EQ(w->page(), TFrmMain::kDataSelection);
  ASSERT_FALSE(w->shown_boxes().isEmpty());
  EXPECT_TRUE(w->shown_boxes().last().contains(QString::fromStdString(disk_.part(1)))) << w->shown_boxes().last().toStdString();
}

TEST_F(DiskWizard, TheConfirmationSaysExactlyWhatWillBeDone) {
  TFSOptions o;
  o.GenerateReportFile = true;
  o.AppendLog = true;
  o.LogFileName = (dir_.path / "wipe report.txt").string();
  // OverwriteBuffer 3 appears in the confirmation as "6 KB".
  o.OverwriteBuffer = 3;
  o.UseIsaac = true;
  auto w = wizard(o);
  to_list(*w);
  tick(*w, 2);
  tick(*w, 3);
  to_confirmed(*w);
  const DiskListModel& m = *w->model();
  const QString c2 = QString::fromStdString(m.row(row_of(m, disk_.part(2))).disk->fCaption);
  const QString c3 = QString::fromStdString(m.row(row_of(m, disk_.part(3))).disk->fCaption);
  const QStringList expected = {
      QStringLiteral("Drives to wipe:"),
      QStringLiteral("  - ") + c2,
      QStringLiteral("      Size: 4.00 MB"),
      QStringLiteral("  - ") + c3,
      QStringLiteral("      Size: 8.00 MB"),
      QString(),
      QStringLiteral("Wipe options"),
      QStringLiteral("  Wipe algorithm: Zero (built-in)"),
      QStringLiteral("  Allow user abort: Enabled"),
      QStringLiteral("  Wipe without requiring user intervention: Disabled"),
      QStringLiteral("  Use ISAAC: Enabled"),
      QStringLiteral("  No buffering: Enabled"),
      QStringLiteral("  Overwrite buffer: 6 KB"),
      QStringLiteral("  Quick erase: Disabled"),
      QStringLiteral("  Format partitions: Enabled"),
      QStringLiteral("  Ask after every wipe: Disabled"),
      QString(),
      QStringLiteral("Report file"),
      QStringLiteral("  DoD-style report: Disabled"),
      QStringLiteral("  Append to the report file: Enabled"),
      QStringLiteral("  Log file: ") + QString::fromStdString(o.LogFileName),
  };
  // Partitions 2 and 3 are listed by their captions, each with its size. The options not set above
  // take their defaults, such as "No buffering: Enabled" and "Format partitions: Enabled".
  EXPECT_EQ(w->memo_lines(), expected);
  // Back to the options: turning reports off takes the report lines away
  // and disables its controls; each control wrote its option at once.
  QTest::mouseClick(w->back_button(), Qt::LeftButton);
  auto* report = w->findChild<QCheckBox*>(QStringLiteral("cbGenerateReport"));
  ASSERT_NE(report, nullptr);
  // Unticking the report box disables the four report controls and clears GenerateReportFile at
  // once, before any Next is pressed.
  report->setChecked(false);
  for (const char* name : {"cbUseDodReport", "cbAppendLog", "edtLogFileName", "btnBrowseLog"})
    EXPECT_FALSE(w->findChild<QWidget*>(QString::fromLatin1(name))->isEnabled()) << name;
  EXPECT_FALSE(w->options().GenerateReportFile);
  QTest::mouseClick(w->next_button(), Qt::LeftButton);
  // Five lines go: the blank line, the "Report file" title and its three option lines.
  EXPECT_EQ(w->memo_lines().size(), expected.size() - 5);
  // Returning to the confirmation clears its tick, so the run must be confirmed again.
  EXPECT_FALSE(w->confirm_box()->isChecked()) << "the confirmation is asked afresh";
}

TEST_F(DiskWizard, DevicesOnTheCommandLineAreTickedAndTheConfirmationOpens) {
  // Offered devices open the wizard on the confirmation, ticked but not confirmed. Devices that
  // are not offered leave the list with nothing ticked. A disk given with its own partition ticks
  // both but stays on the list.
  const struct {
    std::vector<std::string> devices;
    int page;
    std::size_t ticked;
  } cases[] = {
      {{disk_.part(2)}, TFrmMain::kConfirmation, 1},
      {{disk_.part(2), disk_.part(3)}, TFrmMain::kConfirmation, 2},
      // Nothing of it offered: the list, with nothing ticked.
      {{"/dev/null", (dir_.path / "none").string()}, TFrmMain::kDataSelection, 0},
      // A disk with its own partition: refused together, back to the list.
      {{disk_.dev(), disk_.part(1)}, TFrmMain::kDataSelection, 2},
  };
  for (const auto& c : cases) {
    WizardSetup setup;
    setup.include_loops = true;
    setup.boxes = false;
    setup.devices = c.devices;
    TFrmMain w(methods_, TFSOptions{}, setup);
    // The page is checked straight after construction, without show() or any click.
    EXPECT_EQ(w.page(), c.page) << c.devices.front();
    EXPECT_EQ(w.model()->ticked().size(), c.ticked) << c.devices.front();
    if (c.page == TFrmMain::kConfirmation) {
      EXPECT_FALSE(w.confirm_box()->isChecked()) << "the confirmation is still asked";
      EXPECT_FALSE(w.next_button()->isEnabled());
    }
  }
}

TEST_F(DiskWizard, AWholeRunWipesTheTickedPartitionAndNothingElse) {
  // The markers at the start and in the last sector of partition 2 must vanish. Those in
  // partitions 1 and 3, and in the gap, must stay once each. 512 * 20479 + 400 lies in sector
  // 20479, partition 2's last (12288 + 8192 - 1); 512 * 11000 lies below its first sector, 12288.
  if (std::string why = disk_.replant({{PartitionedDisk::part_start(1) + 100, "MARKER-P1-NEIGHBOUR"},
                                       {PartitionedDisk::part_start(2) + 7, "MARKER-P2-START"},
                                       {512 * 20479 + 400, "MARKER-P2-LAST-SECTOR"},
                                       {PartitionedDisk::part_start(3) + 9, "MARKER-P3-NEIGHBOUR"},
                                       {512 * 11000, "MARKER-GAP-P1-P2"}});
      !why.empty())
    GTEST_SKIP() << why;
  TFSOptions o;
  // FormatPartitions is off, so partition 2 is expected to hold only zeros afterwards.
  o.FormatPartitions = false;
  o.GenerateReportFile = true;
  o.LogFileName = (dir_.path / "report.txt").string();
  auto w = wizard(o);
  to_list(*w);
  tick(*w, 2);
  to_confirmed(*w);
  QTest::mouseClick(w->next_button(), Qt::LeftButton);
  EXPECT_EQ(w->page(), TFrmMain::kWipe);
  // While the wipe runs, Back and Finish are disabled.
  EXPECT_FALSE(w->back_button()->isEnabled());
  EXPECT_FALSE(w->finish_button()->isEnabled());
  // qWaitFor processes events while it waits, up to kRunMs.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->page() == TFrmMain::kFinished; }, kRunMs));
  EXPECT_EQ(w->last_status(), RunStatus::completed);
  EXPECT_EQ(w->finished_label()->text(), bt("lblTheSelected.Caption"));
  EXPECT_EQ(w->global_gauge()->value(), 100);
  EXPECT_TRUE(w->shown_boxes().contains(bt("WIPECOMPLETED")));
  // On the Finished page "Exit Program" is preselected, and Finish is enabled again.
  EXPECT_TRUE(w->exit_choice()->isChecked()) << "Exit Program is the default";
  EXPECT_TRUE(w->finish_button()->isEnabled());
  EXPECT_FALSE(w->back_button()->isEnabled());
  // The report and, beside it, the certificate of the completed run.
  EXPECT_NE(slurp(o.LogFileName).find("WIPE COMPLETED"), std::string::npos);
  // The certificate takes the report's path with ".pdf" in place of ".txt"; rfind at position 0
  // tests only for a "%PDF" prefix.
  EXPECT_EQ(w->certificate_path(), (dir_.path / "report.pdf").string());
  EXPECT_EQ(slurp(w->certificate_path()).rfind("%PDF", 0), 0u);

  // The image is read only after the window is closed and the loop device detached.
  w->close();
  disk_.detach();
  const std::string raw = slurp(disk_.image());
  // Partition 2 covers sectors 12288 to 20479, so its bytes start at 512 * 12288 and run for 512 *
  // 8192; every one must be zero.
  EXPECT_EQ(raw.substr(512 * 12288, 512 * 8192), std::string(512 * 8192, '\0')) << "partition 2 not all zeros";
  const auto left = find_all(raw, {"MARKER-P2-START", "MARKER-P2-LAST-SECTOR"});
  EXPECT_TRUE(left.empty());
  // Exactly one copy of each marker: neither wiped nor duplicated.
  for (const char* kept : {"MARKER-P1-NEIGHBOUR", "MARKER-P3-NEIGHBOUR", "MARKER-GAP-P1-P2"})
    EXPECT_EQ(find_all(raw, {kept}).size(), 1u) << kept << " must stay";
}

TEST_F(DiskWizard, AnAbortAfterItsQuestionEndsAsStoppedAndWritesNoMore) {
  if (std::string why = disk_.replant({{PartitionedDisk::part_start(1) + 100, "MARKER-P1"},
                                       {PartitionedDisk::part_start(2) + 7, "MARKER-P2"}});
      !why.empty())
    GTEST_SKIP() << why;
  TFSOptions o;
  o.FormatPartitions = false;
  // SHowAskDialog brings up the question after each disk, which holds the run between partitions 1
  // and 2 while the abort is tried.
  o.SHowAskDialog = true;
  o.GenerateReportFile = true;
  o.LogFileName = (dir_.path / "report.txt").string();
  auto w = wizard(o);
  to_list(*w);
  tick(*w, 1);
  tick(*w, 2);
  to_confirmed(*w);
  // After the first disk: Abort, its question answered with Enter first
  // (No, the default: the run goes on), then Yes; then Continue.
  int asked = 0;
  bool default_no = false;
  // Each handler is registered before the action that opens its dialog: the TAskDlg one before
  // Next, each MessageDialog one before its abort_run.
  when_modal_is<TAskDlg>([&](TAskDlg* ask) {
    when_modal_is<ui::MessageDialog>([&](ui::MessageDialog* q) {
      ++asked;
      default_no = q->button(ui::kMsgNo)->isDefault();
      QTest::keyClick(q, Qt::Key_Return);
    });
    // The first abort question is answered with Return, so the default button decides; default_no
    // records that the default was No.
    w->abort_run();
    EXPECT_TRUE(w->abort_button()->isEnabled()) << "No keeps the run going";
    when_modal_is<ui::MessageDialog>([&](ui::MessageDialog* q) {
      ++asked;
      QTest::mouseClick(q->button(ui::kMsgYes), Qt::LeftButton);
    });
    w->abort_run();
    // After Yes, both Abort and Pause are disabled; Continue then closes the question, and the run
    // ends without touching partition 2.
    EXPECT_FALSE(w->abort_button()->isEnabled());
    EXPECT_FALSE(w->pause_button()->isEnabled());
    QTest::mouseClick(ask->button(TAskDlg::kContinue), Qt::LeftButton);
  });
  QTest::mouseClick(w->next_button(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->page() == TFrmMain::kFinished; }, kRunMs));
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(default_no);
  EXPECT_EQ(w->last_status(), RunStatus::aborted);
  // A stopped run gets its own closing text, no completion message and no certificate, and the
  // report's closing line reads "WIPE STOPPED".
  EXPECT_EQ(w->finished_label()->text(), bt("lblTheSelected.Caption-Stopped"));
  EXPECT_LT(w->global_gauge()->value(), 100);
  EXPECT_FALSE(w->shown_boxes().contains(bt("WIPECOMPLETED")));
  EXPECT_TRUE(w->certificate_path().empty()) << "no certificate for a stopped run";
  const std::string report = slurp(o.LogFileName);
  EXPECT_NE(report.find("WIPE STOPPED"), std::string::npos) << report;
  EXPECT_EQ(report.find("WIPE COMPLETED"), std::string::npos);
  w->close();
  disk_.detach();
  const std::string raw = slurp(disk_.image());
  // Partition 1 was wiped before the abort; partition 2's marker remains exactly once.
  EXPECT_TRUE(find_all(raw, {"MARKER-P1"}).empty()) << "the first disk was wiped";
  EXPECT_EQ(find_all(raw, {"MARKER-P2"}).size(), 1u) << "the second disk was not touched";
}

TEST_F(DiskWizard, APausedRunWritesNothingUntilResumed) {
  if (std::string why = disk_.replant({{PartitionedDisk::part_start(2) + 7, "MARKER-P2"}}); !why.empty())
    GTEST_SKIP() << why;
  TFSOptions o;
  o.FormatPartitions = false;
  o.SHowAskDialog = true;
  auto w = wizard(o);
  to_list(*w);
  tick(*w, 1);
  tick(*w, 2);
  to_confirmed(*w);
  // Paused while the question after the first disk is up, then Continue:
  // the second disk is held before its first block.
  bool held = false;
  // Pausing while the question is open and then pressing Continue holds the run before partition
  // 2's first block. While paused, Abort is disabled and the pause button reads Resume, compared
  // without its '&' mnemonic.
  when_modal_is<TAskDlg>([&](TAskDlg* ask) {
    w->toggle_pause();
    EXPECT_FALSE(w->abort_button()->isEnabled()) << "no Abort while paused";
    EXPECT_NE(w->pause_button()->text().indexOf(bt("RESUME").remove(QLatin1Char('&'))), -1) << w->pause_button()->text().toStdString();
    QTest::mouseClick(ask->button(TAskDlg::kContinue), Qt::LeftButton);
    held = true;
  });
  QTest::mouseClick(w->next_button(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return held; }, kRunMs));
  // After 1.5 s held, the run is still on the Wipe page and the marker is still in the image.
  QTest::qWait(1500);
  EXPECT_EQ(w->page(), TFrmMain::kWipe);
  EXPECT_TRUE(w->running());
  EXPECT_EQ(find_all(slurp(disk_.image()), {"MARKER-P2"}).size(), 1u) << "written while paused";
  // Resuming enables Abort again. The question after partition 2 needs its own Continue,
  // registered before the run reaches it.
  w->toggle_pause();
  EXPECT_TRUE(w->abort_button()->isEnabled());
  when_modal_is<TAskDlg>([](TAskDlg* ask) { QTest::mouseClick(ask->button(TAskDlg::kContinue), Qt::LeftButton); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->page() == TFrmMain::kFinished; }, kRunMs));
  EXPECT_EQ(w->last_status(), RunStatus::completed);
  w->close();
  disk_.detach();
  EXPECT_TRUE(find_all(slurp(disk_.image()), {"MARKER-P2"}).empty());
}

// The row of the drive's own erase `e` in the method box, -1 when missing.
int erase_row(const QComboBox& box, DriveErase e) {
  // Rows whose item data is invalid are skipped; a drive erase row is found by its DriveErase
  // value stored as an int.
  for (int r = 0; r < box.count(); ++r)
    if (box.itemData(r).isValid() && box.itemData(r).toInt() == static_cast<int>(e)) return r;
  return -1;
}

TEST_F(DiskWizard, TheDrivesOwnEraseIsOfferedOnlyWhereTheDeviceReportsIt) {
  auto w = wizard();
  to_list(*w);
  tick(*w, 2);
  QTest::mouseClick(w->next_button(), Qt::LeftButton);
  ASSERT_EQ(w->page(), TFrmMain::kAlgorithmSelection);
  QComboBox& box = *w->algorithm_box();
  auto* items = qobject_cast<QStandardItemModel*>(box.model());
  ASSERT_NE(items, nullptr);
  // A loop partition reports discard and nothing else.
  for (DriveErase e : all_drive_erases()) {
    const int r = erase_row(box, e);
    // Every drive erase stands after all the overwrite methods, and on a loop partition only
    // discard is enabled.
    ASSERT_GT(r, static_cast<int>(methods_.size())) << drive_erase_name(e) << ": after the overwrite methods";
    EXPECT_EQ(items->item(r)->isEnabled(), e == DriveErase::discard) << drive_erase_name(e);
  }
  // No drive erase is selected until one is picked.
  EXPECT_FALSE(w->chosen_drive_erase()) << "never preselected";
  box.setCurrentIndex(erase_row(box, DriveErase::discard));
  EXPECT_EQ(w->chosen_drive_erase(), DriveErase::discard);
  // The description shown for discard includes the text saying it can be stopped.
  EXPECT_NE(w->description_label()->text().indexOf(bt("CONSOLE_DRIVEERASE_STOPPABLE")), -1)
      << w->description_label()->text().toStdString();
  // The whole loop disk reports none of a drive's commands either.
  QTest::mouseClick(w->back_button(), Qt::LeftButton);
  // Partition 2 is unticked and the whole loop disk ticked instead; the same combo box and item
  // model are read again on the method page.
  tick(*w, 2, false);
  const int whole = row_of(*w->model(), disk_.dev());
  ASSERT_GE(whole, 0);
  ASSERT_TRUE(w->model()->setData(w->model()->index(whole, 0), Qt::Checked, Qt::CheckStateRole));
  QTest::mouseClick(w->next_button(), Qt::LeftButton);
  ASSERT_EQ(w->page(), TFrmMain::kAlgorithmSelection);
  for (DriveErase e : all_drive_erases()) {
    if (e == DriveErase::discard) continue;
    // discard is skipped; only the other erases are checked to be disabled for the whole disk.
    EXPECT_FALSE(items->item(erase_row(box, e))->isEnabled()) << drive_erase_name(e);
  }
}

// A device that may not run the command now (mounted) refuses Next on the
// confirmation with the reason, and nothing starts.
TEST_F(DiskWizard, AMountedPartitionRefusesTheDrivesOwnErase) {
  // Partition 3 is mounted as ext4 before the wizard lists it.
  disk_.mount_ext4(3, dir_);
  auto w = wizard();
  to_list(*w);
  tick(*w, 3);
  QTest::mouseClick(w->next_button(), Qt::LeftButton);
  w->algorithm_box()->setCurrentIndex(erase_row(*w->algorithm_box(), DriveErase::discard));
  // discard is still offered and chosen on the method page; the refusal comes only from the
  // confirmation's Next.
  ASSERT_EQ(w->chosen_drive_erase(), DriveErase::discard) << "a mounted partition still reports discard";
  // Back to the list, so that to_confirmed can start its three Next presses from there.
  w->back_button()->click();
  to_confirmed(*w);
  QTest::mouseClick(w->next_button(), Qt::LeftButton);
  EXPECT_EQ(w->page(), TFrmMain::kConfirmation);
  EXPECT_FALSE(w->running());
  // The message joins the mounted-device text, a space and the partition's path.
  EXPECT_TRUE(w->shown_boxes().contains(bt("DRIVEERASE_MOUNTED") + QLatin1Char(' ') + QString::fromStdString(disk_.part(3))))
      << w->shown_boxes().join(QLatin1Char('|')).toStdString();
}

TEST_F(DiskWizard, ADiscardRunEmptiesThePartitionAndLeavesItsNeighbours) {
  if (std::string why = disk_.replant({{PartitionedDisk::part_start(1) + 100, "MARKER-P1-NEIGHBOUR"},
                                       {PartitionedDisk::part_start(2) + 7, "MARKER-P2-START"},
                                       {512 * 20479 + 400, "MARKER-P2-LAST-SECTOR"},
                                       {PartitionedDisk::part_start(3) + 9, "MARKER-P3-NEIGHBOUR"}});
      !why.empty())
    GTEST_SKIP() << why;
  TFSOptions o;
  o.FormatPartitions = false;
  o.GenerateReportFile = true;
  o.LogFileName = (dir_.path / "report.txt").string();
  auto w = wizard(o);
  to_list(*w);
  tick(*w, 2);
  QTest::mouseClick(w->next_button(), Qt::LeftButton);
  w->algorithm_box()->setCurrentIndex(erase_row(*w->algorithm_box(), DriveErase::discard));
  w->back_button()->click();
  to_confirmed(*w);
  const QStringList memo = w->memo_lines();
  // Under the disk, the confirmation lists the drive command, and the algorithm line names a drive
  // erase with "discard". The overwrite-only options (ISAAC, buffering, overwrite buffer) must be
  // absent; they are matched without their mnemonics.
  EXPECT_TRUE(memo.contains(QStringLiteral("      ") + bt("REPORT_DRIVECOMMAND") + QStringLiteral(" BLKDISCARD (--method=discard)")))
      << memo.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(memo.contains(QStringLiteral("  Wipe algorithm: ") + bt("METHOD_DRIVEERASE") + QStringLiteral(" discard")));
  for (const char* overwrite_only : {"cbUseIsaac.Caption", "cbNoBuffering.Caption", "lblOverwriteBuffer.Caption"})
    EXPECT_EQ(memo.filter(ui::without_mnemonic(bt(overwrite_only))).size(), 0) << overwrite_only << " named for a drive's own erase";
  QTest::mouseClick(w->next_button(), Qt::LeftButton);
  ASSERT_EQ(w->page(), TFrmMain::kWipe);
  // A drive's own erase offers no pause but can still be aborted.
  EXPECT_FALSE(w->pause_button()->isEnabled()) << "a drive's own erase has no pause";
  EXPECT_TRUE(w->abort_button()->isEnabled()) << "a discard stops between two steps";
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->page() == TFrmMain::kFinished; }, kRunMs));
  EXPECT_EQ(w->last_status(), RunStatus::completed);
  EXPECT_EQ(w->finished_label()->text(), bt("lblTheSelected.Caption"));
  const std::string report = slurp(o.LogFileName);
  // The report names the drive command as well.
  EXPECT_NE(report.find(blankora_text("REPORT_DRIVECOMMAND") + " BLKDISCARD"), std::string::npos) << report;
  w->close();
  disk_.detach();
  const std::string raw = slurp(disk_.image());
  // Same range as the overwrite run: after the discard, partition 2 reads back as zeros, and the
  // neighbours keep their markers.
  EXPECT_EQ(raw.substr(512 * 12288, 512 * 8192), std::string(512 * 8192, '\0')) << "partition 2 not all zeros";
  EXPECT_TRUE(find_all(raw, {"MARKER-P2-START", "MARKER-P2-LAST-SECTOR"}).empty());
  for (const char* kept : {"MARKER-P1-NEIGHBOUR", "MARKER-P3-NEIGHBOUR"})
    EXPECT_EQ(find_all(raw, {kept}).size(), 1u) << kept << " must stay";
}

TEST_F(DiskWizard, TheViewerShowsTheMediumPastTheCacheAndRefusesBadBlocks) {
  auto w = wizard();
  to_list(*w);
  const DiskListModel& m = *w->model();
  TBlockDisk* d = m.row(row_of(m, disk_.part(1))).disk;
  ASSERT_NE(d, nullptr);
  // The device's cache holds the old block 0 after a cached read; the
  // image then changes under it.
  {
    fs::Fd fd;
    ASSERT_EQ(fs::open_block_device(d->fName, false, false, fd, false), 0);
    char old[512];
    int err = 0;
    ASSERT_EQ(fs::device_pread(fd.get(), old, sizeof old, 0, err), sizeof old);
  }
  // 17 bytes (four control bytes, 0x60 and twelve letters) followed by 15 'Z' make the first 32
  // bytes; the rest of the block keeps its old bytes.
  const std::string block0 = std::string("\x00\x09\x0a\x0d\x60HELLO-VIEWER", 17) + std::string(15, 'Z');
  // 512 * 2048 is where partition 1's block 0 lies in the image; it is written to the file, not
  // through the device, so the device's cache still holds the old bytes.
  plant(disk_.image(), 512 * 2048, block0);
  TFrmDiskview viewer(*d, w.get());
  viewer.set_boxes(false);
  ASSERT_TRUE(viewer.usable());
  EXPECT_EQ(viewer.windowTitle(), vt("Caption") + QLatin1Char(' ') + QString::fromStdString(d->fCaption));
  // 512 bytes in lines of 16 give 32 lines; the five leading bytes show as blanks in the character
  // column.
  ASSERT_EQ(viewer.lines()->count(), 32);
  EXPECT_EQ(viewer.lines()->item(0)->text(),
            QStringLiteral("00 09 0A 0D 60 48 45 4C 4C 4F 2D 56 49 45 57 45        HELLO-VIEWE"));
  EXPECT_EQ(viewer.lines()->item(1)->text(),
            QStringLiteral("52 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A   RZZZZZZZZZZZZZZZ"));
  // Partition 1 has 8192 blocks, numbered 0 to 8191; on block 0 Back is disabled.
  EXPECT_EQ(viewer.status()->text(), QStringLiteral("Block 0 of 8192"));
  EXPECT_FALSE(viewer.back_button()->isEnabled());
  EXPECT_TRUE(viewer.next_button()->isEnabled());
  QTest::mouseClick(viewer.next_button(), Qt::LeftButton);
  EXPECT_EQ(viewer.status()->text(), QStringLiteral("Block 1 of 8192"));
  EXPECT_TRUE(viewer.back_button()->isEnabled());

  // 8192 is one past the last block and -1 is negative, so both are out of range, while "x12" is
  // not a number. Each refusal leaves block 1 shown.
  for (const char* typed : {"8192", "-1", "x12"}) {
    viewer.go_to_typed(QString::fromLatin1(typed));
    const char* key = std::string(typed) == "x12" ? "NOTAVALIDNUMBER" : "NOTAVALIDBLOCKNUMBER";
    EXPECT_EQ(viewer.last_refusal(), vt(key).replace(QStringLiteral("%s"), QString::fromLatin1(typed))) << typed;
    EXPECT_EQ(viewer.block(), 1) << "a refused number leaves the block shown";
  }
  viewer.go_to_typed(QStringLiteral("8191"));
  EXPECT_TRUE(viewer.last_refusal().isEmpty());
  EXPECT_EQ(viewer.status()->text(), QStringLiteral("Block 8191 of 8192"));
  // On the last block, Next is disabled.
  EXPECT_FALSE(viewer.next_button()->isEnabled());
}

TEST_F(DiskWizard, TheListFollowsDevicesThatComeAndGoAndKeepsTheTicks) {
  auto w = wizard();
  // Without kernel device announcements the list cannot follow devices, so the test is skipped.
  if (!w->following_devices()) GTEST_SKIP() << "no kernel device announcements (netlink) on this machine";
  to_list(*w);
  DiskListModel& m = *w->model();
  tick(*w, 2);
  w->disk_list()->setCurrentIndex(m.index(row_of(m, disk_.part(2)), 0));
  ExtraLoop stick;
  ASSERT_EQ(stick.attach(dir_), "");
  const std::string stick_dev = stick.dev();
  // The new stick must appear within kDeviceMs without the list being restarted.
  ASSERT_TRUE(QTest::qWaitFor([&] { return row_of(m, stick_dev) >= 0; }, kDeviceMs)) << stick_dev << " never listed";
  // The person's tick and place in the list stay where they were.
  auto ticked_names = [&m] {
    std::vector<std::string> names;
    for (const TBlockDisk* d : m.ticked()) names.push_back(d->fName);
    return names;
  };
  // The tick on partition 2 and the current row survive the list being read again.
  EXPECT_EQ(ticked_names(), std::vector<std::string>{disk_.part(2)});
  EXPECT_EQ(w->disk_list()->currentIndex().row(), row_of(m, disk_.part(2)));
  EXPECT_TRUE(w->next_button()->isEnabled());
  stick.detach();
  ASSERT_TRUE(QTest::qWaitFor([&] { return row_of(m, stick_dev) < 0; }, kDeviceMs)) << stick_dev << " still listed";
  EXPECT_EQ(ticked_names(), std::vector<std::string>{disk_.part(2)});
  // The ticked device goes: its tick with it, and with the last tick Next.
  const std::string gone = disk_.part(2);
  // Detaching the fixture's disk removes partition 2; its tick goes with it, and with no tick left
  // Next is disabled.
  disk_.detach();
  ASSERT_TRUE(QTest::qWaitFor([&] { return row_of(m, gone) < 0; }, kDeviceMs)) << gone << " still listed";
  EXPECT_TRUE(m.ticked().empty());
  EXPECT_FALSE(w->next_button()->isEnabled());
}

TEST_F(DiskWizard, TheListIsNotReadUnderAnOpenViewerNorUnderARun) {
  TFSOptions o;
  o.FormatPartitions = false;
  o.SHowAskDialog = true;
  auto w = wizard(o);
  if (!w->following_devices()) GTEST_SKIP() << "no kernel device announcements (netlink) on this machine";
  to_list(*w);
  DiskListModel& m = *w->model();
  ExtraLoop stick;
  // The viewer shows a listed disk: the list waits until it is closed.
  w->disk_list()->setCurrentIndex(m.index(row_of(m, disk_.part(1)), 0));
  int read_under_viewer = -1;
  // While the viewer is modal, the stick is attached and 2 s pass; the refresh count must not
  // move. Once the viewer closes, the stick must show up.
  when_modal_is<TFrmDiskview>([&](TFrmDiskview* viewer) {
    const int before = w->list_refreshes();
    EXPECT_EQ(stick.attach(dir_), "");
    QTest::qWait(2000);
    read_under_viewer = w->list_refreshes() - before;
    viewer->accept();
  });
  w->view_disk();
  EXPECT_EQ(read_under_viewer, 0);
  const std::string stick_dev = stick.dev();
  ASSERT_TRUE(QTest::qWaitFor([&] { return row_of(m, stick_dev) >= 0; }, kDeviceMs)) << "not read after the viewer closed";

  // A run, held by the question after its disk: the stick goes meanwhile,
  // and the list stays as the run took it.
  tick(*w, 1);
  to_confirmed(*w);
  int read_under_run = -1;
  // During the run, held by the question, the stick is detached; the list must not be read again
  // while the run lasts.
  when_modal_is<TAskDlg>([&](TAskDlg* ask) {
    const int before = w->list_refreshes();
    stick.detach();
    QTest::qWait(2000);
    read_under_run = w->list_refreshes() - before;
    EXPECT_TRUE(w->running());
    QTest::mouseClick(ask->button(TAskDlg::kContinue), Qt::LeftButton);
  });
  QTest::mouseClick(w->next_button(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->page() == TFrmMain::kFinished; }, kRunMs));
  EXPECT_EQ(read_under_run, 0);
  EXPECT_EQ(w->last_status(), RunStatus::completed);
  // Back on the list, what went meanwhile is gone, and nothing is ticked.
  w->restart_choice()->setChecked(true);
  QTest::mouseClick(w->finish_button(), Qt::LeftButton);
  ASSERT_EQ(w->page(), TFrmMain::kDataSelection);
  EXPECT_LT(row_of(m, stick_dev), 0);
  EXPECT_GE(row_of(m, disk_.part(1)), 0);
  EXPECT_TRUE(m.ticked().empty());
}

// Help, by its button and by F1, explains the page shown, in each shipped
// language; its letter is its own on the pages it shares.
TEST(DiskWizardHelp, HelpExplainsThePageShown) {
  test::qt_app();
  MethodList methods;
  WizardSetup setup;
  setup.boxes = false;
  // follow_devices is off, since this test needs no device list updates.
  setup.follow_devices = false;
  // Each shipped language is loaded in turn, and text_problems must report nothing on both pages.
  for (const char* source : test::kLanguageSources) {
    test::LanguageScope language(source);
    TFrmMain w(methods, TFSOptions{}, setup);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(test::text_problems(&w), "") << source;
    QString said;
    // The handler is registered before the click or key that opens Help, and it closes the dialog
    // with Escape.
    auto read_help = [&said] {
      when_modal_is<ui::MessageDialog>([&said](ui::MessageDialog* d) {
        said = d->text_label()->text();
        QTest::keyClick(d, Qt::Key_Escape);
      });
    };
    read_help();
    QTest::mouseClick(w.help_button(), Qt::LeftButton);
    EXPECT_TRUE(said.startsWith(bt("HELP_JvWIPWelcome"))) << source << ": " << said.toStdString();
    EXPECT_TRUE(said.endsWith(bt("HELP_MORE"))) << source << ": " << said.toStdString();
    EXPECT_EQ(w.page(), TFrmMain::kWelcome) << "Help moves no page";
    QTest::mouseClick(w.next_button(), Qt::LeftButton);
    ASSERT_EQ(w.page(), TFrmMain::kDataSelection);
    EXPECT_EQ(test::text_problems(&w), "") << source;
    said.clear();
    read_help();
    // F1 goes to the active window, so the wizard is activated and waited for first.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_F1);
    EXPECT_TRUE(said.startsWith(bt("HELP_JvWIPDataSelection"))) << source << ": " << said.toStdString();
  }
  // still_english is given the help keys and must return an empty text.
  EXPECT_EQ(test::still_english({"Blankora.JvWizard.ButtonHelp.Caption", "Blankora.HELP_JvWIPWelcome",
                                 "Blankora.HELP_JvWIPDataSelection", "Blankora.HELP_JvWIPAlgorithmSelection",
                                 "Blankora.HELP_JvWIPOptions", "Blankora.HELP_JvWIPConfirmation",
                                 "Blankora.HELP_JvWIPWipe", "Blankora.HELP_JvWIPFinished", "Blankora.HELP_MORE",
                                 "Blankora.HELP_NOTEXT"}),
            "");
  // A language file that leaves the page without a text: Help says so.
  string_table().clear();
  // An empty entry for the Welcome help makes help_text start with the no-text message.
  string_table().add("Blankora.HELP_JvWIPWelcome", "");
  TFrmMain w(methods, TFSOptions{}, setup);
  EXPECT_TRUE(w.help_text().startsWith(bt("HELP_NOTEXT"))) << w.help_text().toStdString();
  // Clearing the table again keeps the empty entry from reaching later tests.
  string_table().clear();
}

TEST(DiskWizardStart, TheWindowKeepsItsPlaceAndTheOptionsAreKeptAtExit) {
  test::qt_app();
  MethodList methods;
  WizardSetup setup;
  setup.boxes = false;
  setup.follow_devices = false;
  TFSOptions stored;
  stored.AppendLog = true;
  TFSOptions run;  // this run's: the window starts with them
  run.Xposition = 120;
  run.Yposition = 90;
  TFrmMain w(methods, run, setup);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // The window opens at the position given in its options.
  EXPECT_EQ(w.pos(), QPoint(120, 90));
  w.move(200, 150);
  w.findChild<QCheckBox*>(QStringLiteral("cbUseIsaac"))->setChecked(true);
  // Cancel hides the window; the new position and the ISAAC tick remain for options_to_keep.
  QTest::mouseClick(w.cancel_button(), Qt::LeftButton);
  EXPECT_FALSE(w.isVisible());
  // What is stored: the controls' options, or with a command line the ones
  // stored before (its switches held for that run alone); the place either way.
  const struct {
    bool command_line;
    bool isaac, append;
  } cases[] = {{false, true, false}, {true, false, true}};
  for (const auto& c : cases) {
    TempDir dir("vp-disk-keep");
    // Each case saves into a registry under a fresh temporary folder and loads it back.
    Registry reg(RegistryLocation{dir.path.string(), dir.path.string()});
    ASSERT_TRUE(w.options_to_keep(stored, c.command_line).save(reg));
    TFSOptions back;
    ASSERT_TRUE(back.load(reg));
    EXPECT_EQ(back.UseIsaac, c.isaac) << c.command_line;
    EXPECT_EQ(back.AppendLog, c.append) << c.command_line;
    EXPECT_EQ(back.Xposition, 200) << c.command_line;
    EXPECT_EQ(back.Yposition, 150) << c.command_line;
  }
  // A place on no screen there is now: the system places the window.
  TFSOptions away;
  // (-30000, 40000) lies on no screen, yet the window must still intersect the primary screen's
  // available area.
  away.Xposition = -30000;
  away.Yposition = 40000;
  TFrmMain elsewhere(methods, away, setup);
  elsewhere.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
  EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().intersects(elsewhere.frameGeometry()))
      << elsewhere.pos().x() << "," << elsewhere.pos().y();
}

// The program itself, started with `args` and the environment changed by
// `env` (a value unsets the variable when empty). `until`: the texts its
// standard error must show before it is ended (a window that would wait
// for a person); empty: it runs to its end.
struct Started {
  int code = -1;  // -1: ended by the test
  std::string out, err;
};
Started start_blankora(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                       const std::vector<std::string>& until = {}) {
  int out[2], err[2];
  Started r;
  // A failed pipe or fork returns at once with code -1 and no output.
  if (::pipe(out) != 0 || ::pipe(err) != 0) return r;
  const pid_t pid = ::fork();
  if (pid < 0) return r;
  // In the child, stdout and stderr go to the pipes' write ends, and an empty env value unsets
  // that variable. A failed execv exits with 127.
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (const auto& [name, value] : env) {
      if (value.empty()) ::unsetenv(name.c_str());
      else ::setenv(name.c_str(), value.c_str(), 1);
    }
    // argv[0] is "blankora" whatever VP_BLANKORA's path is; the list ends with nullptr, as execv
    // requires.
    std::vector<char*> argv{const_cast<char*>("blankora")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(VP_BLANKORA, argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // True once every text of `until` is in stderr. With `until` empty it is never true, so the
  // program runs to its end.
  auto seen = [&] {
    if (until.empty()) return false;
    for (const std::string& u : until)
      if (r.err.find(u) == std::string::npos) return false;
    return true;
  };
  // The whole exchange is bounded by 60 s.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  bool killed = false;
  // The parent closed its write ends above, so each pipe reports end of file once the child exits.
  while (open > 0 && std::chrono::steady_clock::now() < deadline) {
    // The 200 ms poll timeout lets the loop check the deadline even when nothing arrives.
    if (::poll(fds, 2, 200) <= 0) continue;
    for (pollfd& f : fds) {
      if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      const ssize_t n = ::read(f.fd, buf, sizeof buf);
      // A read of 0 or an error closes that pipe and counts it as done.
      if (n <= 0) {
        ::close(f.fd);
        f.fd = -1;
        --open;
        continue;
      }
      (f.fd == out[0] ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
    }
    // Once the texts appear the child is killed; reading goes on until both pipes close.
    if (!killed && seen()) {
      ::kill(pid, SIGKILL);
      killed = true;
    }
  }
  // Past the deadline the child is killed, so that waitpid below cannot block forever.
  if (!killed && open > 0) ::kill(pid, SIGKILL);  // past the deadline
  for (const pollfd& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Only a normal exit sets the code; a child killed by SIGKILL keeps -1.
  if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
  return r;
}

// No display, and a home of its own in `dir`: nothing is written into the
// account that runs the tests.
std::map<std::string, std::string> no_display(const TempDir& dir) {
  // Empty values unset the display variables and the data, config and registry overrides; HOME and
  // the cache folder lie under `dir`.
  return {{"DISPLAY", ""},        {"WAYLAND_DISPLAY", ""},     {"QT_QPA_PLATFORM", ""},
          {"HOME", dir.path.string()}, {"XDG_DATA_HOME", ""}, {"XDG_CONFIG_HOME", ""},
          {"XDG_CACHE_HOME", (dir.path / "cache").string()}, {"VP_REGISTRY_DIR", ""}};
}

TEST(DiskWizardStart, HelpAndVersionNeedNoDisplayNorConsole) {
  const std::string version = "blankora (Velmar Purgo) ";
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--version"}, version.c_str()},
      {{"--loop", "--version"}, version.c_str()},
      {{"--console", "--version"}, version.c_str()},
      {{"--help"}, "Exit codes: 0"},
      {{"/?"}, "Exit codes: 0"},
  };
  TempDir dir("vp-disk-help");
  for (const auto& c : cases) {
    const Started r = start_blankora(c.args, no_display(dir));
    // Each form must exit 0 with no display set, print its text on stdout and write nothing on
    // stderr.
    EXPECT_EQ(r.code, 0) << c.args.back() << ": " << r.err;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args.back() << ": " << r.out;
    EXPECT_EQ(r.err, "") << c.args.back();
  }
}

// An account whose home cannot hold the methods folder nor the options
// (HOME a file, or unset with the data folder under a file) still starts,
// reads the shipped methods and says where the options could not be kept:
// on the console, and in the window before it opens.
TEST(DiskWizardStart, WithoutAUsableHomeItStartsAndSaysWhereOptionsCannotBeKept) {
  TempDir dir("vp-disk-home");
  const std::string not_a_folder = (dir.path / "home-file").string();
  std::ofstream(not_a_folder) << "x";
  // Only the first 20 characters of the shipped-methods message are matched.
  const std::string methods_from = blankora_text("START_SYSTEMMETHODS").substr(0, 20);
  const std::string not_kept = blankora_text("START_OPTIONSNOTKEPT");
  // In the first case HOME is a file. In the second, HOME is unset and XDG_DATA_HOME lies under
  // that file, so neither folder can be made.
  const std::map<std::string, std::string> homes[] = {
      {{"HOME", not_a_folder}, {"XDG_DATA_HOME", ""}, {"XDG_CONFIG_HOME", ""}, {"VP_REGISTRY_DIR", ""}},
      {{"HOME", ""}, {"XDG_DATA_HOME", not_a_folder + "/data"}, {"XDG_CONFIG_HOME", ""}, {"VP_REGISTRY_DIR", ""}},
  };
  for (const auto& home : homes) {
    std::map<std::string, std::string> env = no_display(dir);
    for (const auto& [name, value] : home) env[name] = value;
    const Started console = start_blankora({"--console", "--list"}, env);
    const std::string which = home.at("HOME").empty() ? "HOME unset" : "HOME a file";
    // The console listing still ends with kExitWiped and lists /M0 and /M1. Its stderr reports
    // both the shipped methods and that the options are not saved, naming the registry store.
    EXPECT_EQ(console.code, kExitWiped) << which << ": " << console.err;
    EXPECT_NE(console.out.find("/M0\t"), std::string::npos) << which << ": " << console.out;
    EXPECT_NE(console.out.find("/M1\t"), std::string::npos) << which << ": no shipped method listed\n" << console.out;
    EXPECT_NE(console.err.find(methods_from), std::string::npos) << which << ": " << console.err;
    EXPECT_NE(console.err.find(blankora_text("CONSOLE_OPTIONSNOTSAVED")), std::string::npos) << which << ": " << console.err;
    EXPECT_NE(console.err.find("registry store"), std::string::npos) << which << ": " << console.err;

    // With the offscreen platform the window starts, and it is killed once both texts are on
    // stderr; a code of -1 shows it had not ended on its own.
    env["QT_QPA_PLATFORM"] = "offscreen";
    const Started window = start_blankora({}, env, {methods_from, not_kept});
    EXPECT_EQ(window.code, -1) << which << ": the window did not stay open: " << window.err;
    EXPECT_NE(window.err.find(not_kept + " registry store"), std::string::npos) << which << ": " << window.err;
  }
}

TEST(DiskWizardStart, WithoutADisplayItSaysSoAndExits) {
  TempDir dir("vp-disk-nodisplay");
  // With no display the program exits with kExitRefused and points to --console.
  const Started r = start_blankora({}, no_display(dir));
  EXPECT_EQ(r.code, kExitRefused);
  EXPECT_NE(r.err.find("--console"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace vp::disk
