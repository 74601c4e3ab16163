// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/ui/progress_window.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "common/texts.h"
#include "exec/window_texts.h"
#include "ui/look.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"
#include "ui/units.h"

namespace vp {

namespace {

// Texts come from two tables: st reads the silent texts and wt the window texts, both turned from
// bytes into QString.
QString st(const char* key) { return ui::from_bytes(silent_text(key)); }
QString wt(const char* key) { return ui::from_bytes(window_text(key)); }

// Lines of the run shown in the window at the end; the rest are in the log.
constexpr int kNotesShown = 6;
// Runs shorter than this are watched to their end: no notification.
constexpr int64_t kNotifyAfterMs = 5000;

// The check mark of a finished row: a green tick in the window's own font.
const QString kTick = QString(QChar(0x2713));

}  // namespace

// For example, 3725 s gives "01:02:05" and 90000 s gives "25:00:00", since hours do not wrap at
// 24. Negative values show as zero.
std::string elapsed_text(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return buf;
}

std::string window_size_text(uint64_t bytes) { return ui::to_bytes(ui::size_text(bytes)); }

// True only when all five counters of things left undone are zero. The tick marks and the full end
// bar depend on it.
bool nothing_left(const RunStats& s) {
  return s.items_not_erased == 0 && s.declined == 0 && s.refused_entries == 0 && s.unsupported_targets == 0 &&
         s.library_failures == 0;
}

ProgressWindow::ProgressWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TProgressDialog"));
  setWindowTitle(st("SOFTID_APP_TITLE"));
  // A minimise box only: the run is ended with Stop, not with the close box.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
  // since_created_ drives the elapsed label from the moment the window is made. paint_clock_ times
  // ticks and paints of the item bar.
  since_created_.start();
  paint_clock_.start();
  // A replaceable hook: by default it sends a desktop notification, and show_end calls it.
  notify = [](const DesktopNotification& n) { send_desktop_notification(n); };

  auto* layout = new QVBoxLayout(this);
  overall_caption_ = new QLabel(wt("WIN_OVERALLBAR"), this);
  overall_caption_->setObjectName(QStringLiteral("lblOverall"));
  layout->addWidget(overall_caption_);
  overall_ = new QProgressBar(this);
  overall_->setAccessibleName(wt("WIN_OVERALLBAR"));
  overall_caption_->setBuddy(overall_);
  overall_->setObjectName(QStringLiteral("barOverall"));
  overall_->setRange(0, 100);
  // Shown in place of the overall bar when the job hides overall progress; job_started switches
  // between them.
  no_overall_ = new QLabel(st("GUI_NOOVERALLPROGRESS"), this);
  no_overall_->setObjectName(QStringLiteral("pnlNoOverall"));
  no_overall_->setFrameShape(QFrame::Panel);
  no_overall_->setFrameShadow(QFrame::Sunken);
  no_overall_->setAlignment(Qt::AlignCenter);
  no_overall_->hide();
  layout->addWidget(overall_);
  layout->addWidget(no_overall_);

  auto* boxes = new QHBoxLayout;
  // Statistics.
  auto* stats_col = new QVBoxLayout;
  stats_header_ = ui::make_header(st("GUI_PNLSTATISTICSHEADER"), this);
  stats_header_->setObjectName(QStringLiteral("pnlStatisticsHeader"));
  stats_col->addWidget(stats_header_);
  stats_box_ = new QWidget(this);
  auto* grid = new QGridLayout(stats_box_);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setVerticalSpacing(2);
  // Grid rows 0 to 3 are the counting rows, with their tick marks in column 2. Rows 4 to 6 are
  // rate, elapsed and time left.
  files_ = make_row("GUI_WIPETXT", "lblWipe", grid, 0);
  registry_ = make_row("GUI_REGTXT", "lblReg", grid, 1);
  scramble_ = make_row("GUI_SCRAMBLETXT", "lblScramble", grid, 2);
  free_ = make_row("GUI_FREETXT", "lblFree", grid, 3);
  rate_caption_ = new QLabel(st("GUI_KBDPSEC"), stats_box_);
  rate_caption_->setObjectName(QStringLiteral("lblKbps"));
  rate_ = new QLabel(QStringLiteral("0"), stats_box_);
  rate_->setObjectName(QStringLiteral("valKbps"));
  rate_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  elapsed_caption_ = new QLabel(st("GUI_ELAPSEDTXT"), stats_box_);
  elapsed_caption_->setObjectName(QStringLiteral("lblElapsed"));
  elapsed_ = new QLabel(ui::from_bytes(elapsed_text(0)), stats_box_);
  elapsed_->setObjectName(QStringLiteral("valElapsed"));
  elapsed_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(rate_caption_, 4, 0);
  grid->addWidget(rate_, 4, 1);
  grid->addWidget(elapsed_caption_, 5, 0);
  grid->addWidget(elapsed_, 5, 1);
  left_caption_ = new QLabel(wt("WIN_TIMELEFT"), stats_box_);
  left_caption_->setObjectName(QStringLiteral("lblTimeLeft"));
  left_ = new QLabel(QStringLiteral("-"), stats_box_);
  left_->setObjectName(QStringLiteral("valTimeLeft"));
  left_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(left_caption_, 6, 0);
  grid->addWidget(left_, 6, 1);
  grid->setColumnStretch(0, 1);
  stats_col->addWidget(stats_box_);
  no_stats_ = new QLabel(st("GUI_NOSTAT"), this);
  no_stats_->setObjectName(QStringLiteral("lblNoStat"));
  no_stats_->setAlignment(Qt::AlignCenter);
  no_stats_->hide();
  stats_col->addWidget(no_stats_);
  stats_col->addStretch(1);

  // Now erasing.
  auto* now_col = new QVBoxLayout;
  now_header_ = ui::make_header(st("GUI_NOWERASING"), this);
  now_header_->setObjectName(QStringLiteral("pnlNowErasing"));
  now_col->addWidget(now_header_);
  stage_ = new QLabel(this);
  stage_->setObjectName(QStringLiteral("lblStage"));
  stage_->setTextFormat(Qt::PlainText);
  // With an ignored horizontal policy, a long text never widens the window.
  stage_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  object_ = new QLabel(this);
  object_->setObjectName(QStringLiteral("lblObject"));
  object_->setTextFormat(Qt::PlainText);
  object_->setWordWrap(true);
  object_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  object_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  // Fixed to two lines plus 2 px, so a wrapped path does not make the layout jump.
  object_->setFixedHeight(object_->fontMetrics().lineSpacing() * 2 + 2);
  item_caption_ = new QLabel(wt("WIN_ITEMBAR"), this);
  item_caption_->setObjectName(QStringLiteral("lblItemBar"));
  item_ = new QProgressBar(this);
  item_->setObjectName(QStringLiteral("barItem"));
  item_->setRange(0, 100);
  item_->setAccessibleName(wt("WIN_ITEMBAR"));
  // The filter times the paints of the item bar.
  item_->installEventFilter(this);
  item_caption_->setBuddy(item_);
  now_col->addWidget(stage_);
  now_col->addWidget(object_);
  now_col->addWidget(item_caption_);
  now_col->addWidget(item_);
  now_col->addStretch(1);

  boxes->addLayout(stats_col, 1);
  boxes->addSpacing(12);
  boxes->addLayout(now_col, 1);
  layout->addLayout(boxes);

  method_ = new QLabel(this);
  method_->setObjectName(QStringLiteral("pnlSecurityLevel"));
  method_->setFrameShape(QFrame::StyledPanel);
  method_->setTextFormat(Qt::PlainText);
  method_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  layout->addWidget(method_);

  // The end of the run: totals, the lines a person must know, the log.
  end_box_ = new QWidget(this);
  end_box_->setObjectName(QStringLiteral("pnlEnd"));
  auto* end_layout = new QVBoxLayout(end_box_);
  end_layout->setContentsMargins(0, 0, 0, 0);
  summary_ = new QLabel(end_box_);
  summary_->setObjectName(QStringLiteral("lblSummary"));
  summary_->setTextFormat(Qt::PlainText);
  summary_->setWordWrap(true);
  notes_ = new QLabel(end_box_);
  notes_->setObjectName(QStringLiteral("lblNotes"));
  notes_->setTextFormat(Qt::PlainText);
  notes_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  notes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* log_row = new QHBoxLayout;
  log_ = new QLabel(end_box_);
  log_->setObjectName(QStringLiteral("lblLogPath"));
  log_->setTextFormat(Qt::PlainText);
  log_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  log_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  open_log_ = ui::make_button(wt("WIN_OPENLOG"), end_box_);
  open_log_->setObjectName(QStringLiteral("btnOpenLog"));
  log_row->addWidget(log_, 1);
  log_row->addWidget(open_log_);
  end_layout->addWidget(summary_);
  end_layout->addWidget(notes_);
  end_layout->addLayout(log_row);
  end_box_->hide();
  layout->addWidget(end_box_);
  // The default opens the log with the desktop's handler. It returns false when none opens it, and
  // the click then shows the path instead.
  open_log = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
  connect(open_log_, &QPushButton::clicked, this, [this] {
    if (log_path_.empty()) return;
    const QString path = ui::from_bytes(log_path_);
    // Without a viewer the click must not do nothing: the path, to copy.
    if (!open_log || !open_log(path))
      ui::message_box(this, wt("WIN_LOGAT").arg(path), ui::MsgKind::information, ui::kMsgOk);
  });

  auto* buttons = new QHBoxLayout;
  automation_ = ui::make_button(st("GUI_AUTOCLOSE"), this);
  automation_->setObjectName(QStringLiteral("btnAutomation"));
  stop_ = ui::make_button(st("GENERIC_BTN_STOP"), this);
  stop_->setObjectName(QStringLiteral("btnStop"));
  minimize_ = ui::make_button(st("GUI_MINIMIZE"), this);
  minimize_->setObjectName(QStringLiteral("btnMinimize"));
  // Stop and Minimize carry their letters; the automation button gets a free one.
  QString taken = ui::mnemonic_of(stop_->text()) + ui::mnemonic_of(minimize_->text()) +
                  ui::mnemonic_of(st("GENERIC_BTN_CLOSE"));
  automation_->setText(ui::with_free_mnemonic(automation_->text(), taken));
  open_log_->setText(ui::with_free_mnemonic(open_log_->text(), taken));
  buttons->addWidget(automation_);
  buttons->addStretch(1);
  buttons->addWidget(stop_);
  buttons->addWidget(minimize_);
  layout->addLayout(buttons);

  // One button with two roles. After the end it runs on_close and accepts; during the run it only
  // asks on_stop, and the window stays until finished.
  connect(stop_, &QPushButton::clicked, this, [this] {
    if (finished_) {
      if (on_close) on_close();
      accept();
    } else if (on_stop) {
      on_stop();
    }
  });
  connect(minimize_, &QPushButton::clicked, this, [this] { showMinimized(); });
  connect(automation_, &QPushButton::clicked, this, [this] {
    if (on_automation) on_automation();
  });

  // Every counting row starts as "not required" and greyed; refresh enables the rows that have
  // work.
  for (Row* row : {&files_, &registry_, &scramble_, &free_}) set_row(*row, st("GUI_NOTREQUIRED"), false, false);
  set_rate(true, 0);
  stop_->setFocus();

  // The smallest size of the original layout, grown by the fonts of this
  // desktop as needed; long texts are shortened, never widen the window.
  setMinimumWidth(543);
  resize(std::max(543, sizeHint().width()), sizeHint().height());

  // Every 100 ms the timer updates the elapsed time and refits the captions.
  timer_ = new QTimer(this);
  timer_->setInterval(100);
  connect(timer_, &QTimer::timeout, this, [this] { tick(); });
  timer_->start();
}

// The minimum width is the bold caption's width plus 4 px, capped at 34 average characters. Bold
// is measured because set_row may make the caption bold.
ProgressWindow::Row ProgressWindow::make_row(const char* key, const char* name, QGridLayout* grid, int row) {
  Row r;
  r.full_caption = st(key);
  r.caption = new QLabel(r.full_caption, stats_box_);
  r.caption->setObjectName(QString::fromLatin1(name));
  // As wide as its text up to a limit; beyond it (a long translation) the
  // caption is cut with "..." and shown whole as a hint.
  r.caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  const QFontMetrics fm = r.caption->fontMetrics();
  QFont bold = r.caption->font();
  bold.setBold(true);
  r.caption->setMinimumWidth(std::min(QFontMetrics(bold).horizontalAdvance(r.full_caption) + 4, fm.averageCharWidth() * 34));
  r.value = new QLabel(stats_box_);
  r.value->setObjectName(QString::fromLatin1(name) + QStringLiteral("Value"));
  r.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  r.mark = new QLabel(kTick, stats_box_);
  r.mark->setObjectName(QString::fromLatin1(name) + QStringLiteral("Mark"));
  r.mark->setStyleSheet(QStringLiteral("QLabel { color: #008000; font-weight: bold; }"));
  r.mark->setFixedWidth(r.mark->fontMetrics().horizontalAdvance(kTick) + 4);
  // Hidden but keeping its place, so the values do not move when it shows.
  QSizePolicy keep = r.mark->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  r.mark->setSizePolicy(keep);
  r.mark->hide();
  grid->addWidget(r.caption, row, 0);
  grid->addWidget(r.value, row, 1);
  grid->addWidget(r.mark, row, 2);
  return r;
}

// The caption and value share one font, so the running phase's row is bold in both.
void ProgressWindow::set_row(Row& row, const QString& value, bool enabled, bool bold) {
  row.value->setText(value);
  row.value->setEnabled(enabled);
  row.caption->setEnabled(enabled);
  QFont font = row.caption->font();
  font.setBold(bold);
  row.caption->setFont(font);
  row.value->setFont(font);
}

// Without statistics the rows are hidden anyway, and marks stay hidden.
void ProgressWindow::show_mark(Row& row, bool shown) {
  if (options_.show_statistic) row.mark->setVisible(shown);
}

void ProgressWindow::set_rate(bool greyed, uint64_t bytes_per_s) {
  rate_->setText(greyed ? QStringLiteral("-") : ui::rate_text(bytes_per_s));
  rate_->setEnabled(!greyed);
  rate_caption_->setEnabled(!greyed);
}

// The pass suffix appears only with more than one pass and a pass of at least 1. A pass past the
// count is capped, so pass 5 of 3 reads 3 of 3.
void ProgressWindow::set_item_caption(int32_t pass, int32_t passes) {
  QString text = wt("WIN_ITEMBAR");
  if (passes > 1 && pass >= 1)
    text += QStringLiteral(" - ") + wt("WIN_PASS").arg(std::min(pass, passes)).arg(passes);
  item_caption_->setText(text);
}

void ProgressWindow::update_time_left(double fraction, int64_t now_ms) {
  // job_started resets this to -1, so the first refresh of each job starts the clock.
  if (job_start_ms_ < 0) job_start_ms_ = now_ms;
  const int64_t spent = now_ms - job_start_ms_;
  // Guessed from the share done so far: only once there is enough of both.
  if (fraction < 0.01 || fraction >= 1.0 || spent < 3000) {
    left_->setText(QStringLiteral("-"));
    return;
  }
  // Assumes the remaining share goes at the same speed. For example, 6000 ms spent at 0.25 done
  // gives 6 × 0.75 / 0.25 = 18 s, rounded to the nearest second.
  const double left_s = static_cast<double>(spent) / 1000.0 * (1.0 - fraction) / fraction;
  left_->setText(ui::duration_text(static_cast<int64_t>(left_s + 0.5)));
}

void ProgressWindow::update_rate(uint64_t bytes, int64_t now_ms) {
  // The first call, or a count smaller than the last sample, restarts sampling without a rate.
  if (sample_ms_ < 0 || bytes < sample_bytes_) {
    sample_ms_ = now_ms;
    sample_bytes_ = bytes;
    return;
  }
  const int64_t elapsed = now_ms - sample_ms_;
  // Recomputed only after more than a second, and bytes_per_s_ keeps its value in between. For
  // example, 5,000,000 more bytes over 2000 ms gives 2,500,000 bytes per second.
  if (elapsed >= 1001) {
    bytes_per_s_ = (bytes - sample_bytes_) * 1000 / static_cast<uint64_t>(elapsed);
    sample_ms_ = now_ms;
    sample_bytes_ = bytes;
  }
}

void ProgressWindow::job_started(const JobOptions& options, const std::string& method_name) {
  options_ = options;
  overall_->setVisible(options.show_overall);
  no_overall_->setVisible(!options.show_overall);
  stats_box_->setVisible(options.show_statistic);
  no_stats_->setVisible(!options.show_statistic);
  if (!options.show_statistic)
    for (Row* row : {&files_, &registry_, &scramble_, &free_}) row->mark->hide();
  method_->setText(method_name.empty() ? QString()
                                       : st("GUI_SCURITYLEVEL") + QStringLiteral(": ") + ui::from_bytes(method_name));
  // An empty frame says nothing: the line shows only with a method.
  method_->setVisible(!method_name.empty());
  // Stop stays enabled after the end so it can act as Close.
  stop_->setEnabled(options.allow_interrupt || finished_);
  job_start_ms_ = -1;
  if (options.minimize && !isMinimized()) showMinimized();
}

// The full path is kept so fit_captions can shorten it again when the label's width changes.
void ProgressWindow::set_object_text(const std::string& object) {
  object_text_ = object;
  const QString text = ui::from_bytes(object);
  const int width = std::max(40, object_->contentsRect().width());
  // One line for the path: shortened by whole folders, then by characters.
  object_->setText(ui::shorten_path(text, object_->fontMetrics(), width));
  object_->setToolTip(text.size() > 4096 ? text.left(4096) + QStringLiteral("...") : text);
}

// Codes 3 and 17 share the captions of the registry and free space groups. Any other code keeps
// the current title.
QString ProgressWindow::caption_for(uint32_t op, const ProgressReport& r) const {
  const QString title = st("SOFTID_APP_TITLE") + QStringLiteral(" - ");
  switch (op) {
    case kOpFiles:
    case kOpFolderStreams:
    case kOpFileSlack:
      return title + st(op == kOpFileSlack ? "GUI_ERASINGFILESLACK" : "GUI_ERASINGFILESFOLDERS") +
             QStringLiteral(" (") + ui::from_bytes(window_size_text(r.stats.identified_bytes)) + QStringLiteral(")");
    case kOpRegistry:
    case 3:
      return title + st("GUI_ERASINGREGISTRYKEYS");
    case kOpFreeSpace:
    case 17:
    case kOpFreeSpaceFollowUp:
      return title + st("GUI_ERASINGFREESPACE") + QStringLiteral(" (") +
             ui::from_bytes(window_size_text(r.stats.identified_free_bytes)) + QStringLiteral(")");
    case kOpScramble:
      return title + st("GUI_SCRAMBLEFILEPROPERTIES");
    default:
      return windowTitle();
  }
}

// Returns true only when the report was painted; a finished window or a throttled report returns
// false.
bool ProgressWindow::refresh(const ProgressReport& r, int64_t now_ms) {
  // The end state stands: a report that arrives late (a throttled one
  // retried) does not paint the run as going on.
  if (finished_) return false;
  const uint32_t op = r.operation_code;
  // Updated before the throttle, so the Stop state is current even for a dropped report.
  stop_->setEnabled(options_.allow_interrupt || finished_);
  if (!throttle_.accept(op, now_ms)) return false;
  ++refreshes_;
  // A local copy, because identified_files may be raised below.
  RunStats s = r.stats;

  const bool scramble_work = (options_.scramble_file_properties && s.identified_files > 0) || op == kOpScramble;
  // Names are scrambled only of items that were erased: with every item
  // declined or failed there was nothing to scramble.
  const bool scrambled = options_.scramble_file_properties && s.wiped_files > 0;
  const bool clean = nothing_left(s);
  set_row(scramble_, scramble_work ? st("GUI_PENDING") : st("GUI_NOTREQUIRED"), scramble_work, false);

  if (!r.stopped) {
    // A row that has erased files but reported none found still shows its count, not "not
    // required".
    if (s.identified_files < s.wiped_files) s.identified_files = s.wiped_files;
    const bool files_now = op == kOpFiles || op == kOpFolderStreams || op == kOpFileSlack;
    const bool reg_now = op == kOpRegistry || op == 3;
    const bool free_now = op == kOpFreeSpace || op == 17 || op == kOpFreeSpaceFollowUp;
    auto count_row = [&](Row& row, uint64_t identified, const QString& value, bool now) {
      if (identified == 0) set_row(row, st("GUI_NOTREQUIRED"), false, false);
      else set_row(row, value, true, now);
    };
    count_row(files_, s.identified_files, QString::number(s.wiped_files), files_now);
    count_row(registry_, s.identified_registry, QString::number(s.erased_registry), reg_now);
    // During the follow-up the drive in progress is counted too: with one done, the row reads "2
    // drives".
    const uint64_t drives = op == kOpFreeSpaceFollowUp ? s.free_drives_done + 1 : s.free_drives_done;
    count_row(free_, s.identified_drives, QString::number(drives) + QChar(' ') + st("GUI_DRIVES"), free_now);
  }
  stage_->setVisible(op != kOpIdle);
  if (op != kOpIdle) stage_->setText(ui::fit_caption(ui::from_bytes(r.stage_text), stage_->fontMetrics(),
                                                     std::max(40, stage_->contentsRect().width())));

  double overall = r.overall_fraction;
  switch (op) {
    case kOpFiles:
    case kOpFolderStreams:
    case kOpFileSlack:
      update_rate(r.byte_count, now_ms);
      set_rate(false, bytes_per_s_);
      break;
    case kOpRegistry:
    case 3:
      set_rate(true, 0);
      // A row gets its tick once its phase has passed, and only if nothing was left over the whole
      // run.
      show_mark(files_, s.identified_files > 0 && clean);
      break;
    case kOpFreeSpace:
    case 17:
    case kOpFreeSpaceFollowUp:
      show_mark(files_, s.identified_files > 0 && clean);
      show_mark(registry_, s.identified_registry > 0 && clean);
      if (op == kOpFreeSpaceFollowUp) {
        set_rate(true, 0);
        set_row(scramble_, st("GUI_INPROGRESS"), true, false);
      } else {
        update_rate(r.byte_count, now_ms);
        set_rate(false, bytes_per_s_);
        if (scrambled) set_row(scramble_, st("GUI_DONE"), true, false);
        else if (scramble_work) set_row(scramble_, st("GUI_NOTREQUIRED"), false, false);
      }
      break;
    case kOpScramble:
      set_rate(true, 0);
      show_mark(files_, s.identified_files > 0 && clean);
      show_mark(registry_, s.identified_registry > 0 && clean);
      set_row(scramble_, st("GUI_INPROGRESS"), true, true);
      break;
    case kOpIdle:
      if (!r.stopped) {
        show_mark(files_, s.identified_files > 0 && clean);
        show_mark(registry_, s.identified_registry > 0 && clean);
        show_mark(free_, s.identified_drives > 0 && clean);
        show_mark(scramble_, scrambled && clean);
        if (scrambled) set_row(scramble_, st("GUI_DONE2"), true, false);
        else if (scramble_work) set_row(scramble_, st("GUI_NOTREQUIRED"), false, false);
      }
      set_rate(true, 0);
      left_->setText(QStringLiteral("-"));
      // A full bar only for a run that did all its work; otherwise it stays
      // where the work ended. A run that went to its end with items left
      // shows the share of its files it erased (a short run may end before
      // the bar was ever drawn), never a full bar and never less than shown.
      if (!r.stopped && clean) {
        overall = 1.0;
      } else if (!r.stopped && s.identified_files > 0) {
        const double erased = static_cast<double>(s.wiped_files) / static_cast<double>(s.identified_files);
        overall = std::max(overall_->value() / 100.0, std::min(erased, 0.99));
      } else {
        overall = -1.0;
      }
      break;
    default:
      break;
  }
  // An idle report leaves the title alone.
  if (op != kOpIdle) setWindowTitle(caption_for(op, r));
  if (!r.stopped && op != kOpIdle) {
    set_object_text(r.current_object);
    item_->setValue(static_cast<int>(std::clamp(r.item_fraction, 0.0, 1.0) * 100.0));
    set_item_caption(r.pass_number, r.pass_count);
    // Time left follows the overall share when it is shown, otherwise the item's share.
    update_time_left(options_.show_overall ? overall : r.item_fraction, now_ms);
  }
  if (!r.stopped && overall >= 0.0)
    overall_->setValue(options_.show_overall ? static_cast<int>(std::clamp(overall, 0.0, 1.0) * 100.0) : 0);
  return true;
}

void ProgressWindow::finished(const std::string& caption, EndState state) {
  // Set first: from here on refresh paints nothing, tick stops the elapsed clock, and Stop means
  // Close.
  finished_ = true;
  end_state_ = state;
  end_caption_ = ui::from_bytes(caption);
  setWindowTitle(st("SOFTID_APP_TITLE") + QStringLiteral(" - ") + ui::from_bytes(caption));
  stage_->hide();
  left_->setText(QStringLiteral("-"));
  if (state == EndState::completed) {
    now_header_->setText(st("GUI_DONE"));
    item_caption_->hide();
    item_->hide();
    object_text_.clear();
    object_->setToolTip(QString());
    object_->setText(st("GUI_YOUMAY"));
  } else {
    // A stopped run keeps the item bar and the name on the item the work
    // ended at; a run that went to its end left items the notes name.
    now_header_->setText(wt(state == EndState::stopped ? "WIN_STOPPED" : "WIN_NOTCOMPLETED"));
    if (state == EndState::not_completed) {
      item_caption_->hide();
      item_->hide();
      object_text_.clear();
      object_->setToolTip(QString());
      object_->setText(st("GUI_YOUMAY"));
    }
    // Rows still "in progress" or "pending" become "not done", so no row claims work that will no
    // longer happen.
    for (Row* row : {&files_, &registry_, &scramble_, &free_})
      if (row->value->text() == st("GUI_INPROGRESS") || row->value->text() == st("GUI_PENDING"))
        set_row(*row, wt("WIN_NOTDONE"), true, false);
    // A stopped run that never named an item shows the closing hint instead of an empty line.
    if (object_text_.empty()) object_->setText(st("GUI_YOUMAY"));
  }
  stop_->setText(st("GENERIC_BTN_CLOSE"));
  // Enabled even when the job forbade interrupting, because it now closes the window.
  stop_->setEnabled(true);
  // Automation options mean nothing once the run has ended.
  automation_->setEnabled(false);
  stop_->setFocus();
  set_rate(true, 0);
}

void ProgressWindow::show_end(const RunEnd& end) {
  // The arguments are filled in order: items erased, bytes, items not erased, and the duration in
  // whole seconds.
  QString summary = wt("WIN_SUMMARY")
                        .arg(end.items_erased)
                        .arg(ui::size_text(end.bytes))
                        .arg(end.items_not_erased)
                        .arg(ui::duration_text(end.elapsed_ms / 1000));
  summary_->setText(summary);
  QStringList lines;
  // With 9 notes, 6 are shown and the last line says 3 more. The hint holds the full text of the
  // shown ones only.
  const int shown = std::min<int>(kNotesShown, static_cast<int>(end.notes.size()));
  QFontMetrics fm = notes_->fontMetrics();
  // The box is still hidden and has no width of its own yet: the window's.
  const int room = std::max(200, width() - 40);
  QStringList full;
  for (int i = 0; i < shown; ++i) {
    const QString line = ui::from_bytes(end.notes[i]).simplified();
    full << line;
    lines << fm.elidedText(line, Qt::ElideRight, room);
  }
  if (static_cast<int>(end.notes.size()) > shown)
    lines << wt("WIN_MORENOTES").arg(static_cast<qulonglong>(end.notes.size()) - shown);
  notes_->setText(lines.join(QChar('\n')));
  notes_->setToolTip(full.join(QChar('\n')));
  notes_->setVisible(!lines.isEmpty());
  log_path_ = end.log_path;
  // The log row shows only when the file exists on disk.
  const bool has_log = !end.log_path.empty() && QFileInfo::exists(ui::from_bytes(end.log_path));
  log_->setText(has_log ? wt("WIN_LOGAT").arg(ui::from_bytes(end.log_path)) : QString());
  log_->setToolTip(has_log ? ui::from_bytes(end.log_path) : QString());
  log_->setVisible(has_log);
  open_log_->setVisible(has_log);
  end_box_->show();
  // The end box makes the window taller, so it is resized to its contents.
  adjustSize();
  // A short run is watched to its end; a long one may have been left for
  // other work, and whoever is elsewhere learns how it ended.
  if (notify && end.elapsed_ms >= kNotifyAfterMs && !isActiveWindow()) {
    DesktopNotification n;
    n.app_name = st("SOFTID_APP_TITLE").toStdString();
    n.desktop_entry = "velmar-purgo";
    n.icon = "velmar-purgo";
    // A completed run uses the end caption as the headline, and any other run uses the header
    // text. Any run that did not complete is marked critical.
    n.summary = (end_state_ == EndState::completed ? end_caption_ : now_header_->text()).toStdString();
    n.body = summary.toStdString();
    n.critical = end_state_ != EndState::completed;
    notify(n);
  }
}

void ProgressWindow::tick() {
  const int64_t now = paint_clock_.elapsed();
  // The longest gap between ticks is tracked only while running.
  if (!finished_ && last_tick_ >= 0) longest_tick_gap_ = std::max(longest_tick_gap_, now - last_tick_);
  last_tick_ = now;
  if (!finished_) elapsed_->setText(ui::from_bytes(elapsed_text(since_created_.elapsed() / 1000)));
  // Runs every tick, so captions and the path follow any change in width.
  fit_captions();
}

void ProgressWindow::fit_captions() {
  for (Row* row : {&files_, &registry_, &scramble_, &free_}) {
    const int width = row->caption->contentsRect().width();
    if (width <= 0) continue;
    const QString shown = ui::fit_caption(row->full_caption, row->caption->fontMetrics(), width);
    // Set only when the fitted text differs. The hint holds the full caption only while it is
    // shortened.
    if (shown != row->caption->text()) {
      row->caption->setText(shown);
      row->caption->setToolTip(shown == row->full_caption ? QString() : row->full_caption);
    }
  }
  if (!object_text_.empty()) {
    const QString text = ui::from_bytes(object_text_);
    const QString shown = ui::shorten_path(text, object_->fontMetrics(), std::max(40, object_->contentsRect().width()));
    if (shown != object_->text()) object_->setText(shown);
  }
}

bool ProgressWindow::eventFilter(QObject* watched, QEvent* event) {
  // The item bar changes with every refresh: the gaps between its paints
  // are the gaps a user sees.
  if (watched == item_ && event->type() == QEvent::Paint && !finished_) {
    const int64_t now = paint_clock_.elapsed();
    // Counted while an item is being written: before it starts the bar has
    // nothing to show.
    if (last_paint_ >= 0 && item_->value() > 0 && now - last_paint_ > longest_gap_) {
      longest_gap_ = now - last_paint_;
      longest_gap_end_ = now;
      longest_gap_value_ = item_->value();
    }
    last_paint_ = now;
  }
  return QDialog::eventFilter(watched, event);
}

void ProgressWindow::reject() {
  // Escape is the Cancel button: Stop during the run, Close after it.
  if (stop_->isEnabled()) stop_->click();
}

void ProgressWindow::closeEvent(QCloseEvent* event) {
  if (finished_) {
    if (on_close) on_close();
    event->accept();
    return;
  }
  // The close box of a running erase stops it (when the job allows), as Stop would.
  event->ignore();
  if (stop_->isEnabled() && on_stop) on_stop();
}

}  // namespace vp
