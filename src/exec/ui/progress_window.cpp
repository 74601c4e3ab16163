#include "exec/ui/progress_window.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "common/texts.h"
#include "ui/look.h"
#include "ui/text_fit.h"

namespace vp {

namespace {

QString st(const char* key) { return ui::from_bytes(silent_text(key)); }

// The check mark of a finished row: a green tick in the window's own font.
const QString kTick = QString(QChar(0x2713));

}  // namespace

std::string elapsed_text(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return buf;
}

std::string window_size_text(uint64_t bytes) {
  static const char* const kUnits[] = {"GENERIC_BYTE", "GENERIC_KBYTE", "GENERIC_MBYTE", "GENERIC_GBYTE"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  while (value >= 1024.0 && unit < 3) {
    value /= 1024.0;
    ++unit;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", value);
  return std::string(buf) + " " + silent_text(kUnits[unit]);
}

ProgressWindow::ProgressWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TProgressDialog"));
  setWindowTitle(st("SOFTID_APP_TITLE"));
  // A minimise box only: the run is ended with Stop, not with the close box.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
  since_created_.start();
  paint_clock_.start();

  auto* layout = new QVBoxLayout(this);
  overall_ = new QProgressBar(this);
  overall_->setObjectName(QStringLiteral("barOverall"));
  overall_->setRange(0, 100);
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
  stage_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  object_ = new QLabel(this);
  object_->setObjectName(QStringLiteral("lblObject"));
  object_->setTextFormat(Qt::PlainText);
  object_->setWordWrap(true);
  object_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  object_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  object_->setFixedHeight(object_->fontMetrics().lineSpacing() * 2 + 2);
  item_ = new QProgressBar(this);
  item_->setObjectName(QStringLiteral("barItem"));
  item_->setRange(0, 100);
  item_->installEventFilter(this);
  now_col->addWidget(stage_);
  now_col->addWidget(object_);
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
  buttons->addWidget(automation_);
  buttons->addStretch(1);
  buttons->addWidget(stop_);
  buttons->addWidget(minimize_);
  layout->addLayout(buttons);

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

  for (Row* row : {&files_, &registry_, &scramble_, &free_}) set_row(*row, st("GUI_NOTREQUIRED"), false, false);
  set_rate(true, 0);
  stop_->setFocus();

  // The smallest size of the original layout, grown by the fonts of this
  // desktop as needed; long texts are shortened, never widen the window.
  setMinimumWidth(543);
  resize(std::max(543, sizeHint().width()), sizeHint().height());

  timer_ = new QTimer(this);
  timer_->setInterval(100);
  connect(timer_, &QTimer::timeout, this, [this] { tick(); });
  timer_->start();
}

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

void ProgressWindow::set_row(Row& row, const QString& value, bool enabled, bool bold) {
  row.value->setText(value);
  row.value->setEnabled(enabled);
  row.caption->setEnabled(enabled);
  QFont font = row.caption->font();
  font.setBold(bold);
  row.caption->setFont(font);
  row.value->setFont(font);
}

void ProgressWindow::show_mark(Row& row, bool shown) {
  if (options_.show_statistic) row.mark->setVisible(shown);
}

void ProgressWindow::set_rate(bool greyed, uint64_t kb_per_s) {
  rate_->setText(QString::number(greyed ? 0 : kb_per_s));
  rate_->setEnabled(!greyed);
  rate_caption_->setEnabled(!greyed);
}

void ProgressWindow::update_rate(uint64_t bytes, int64_t now_ms) {
  if (sample_ms_ < 0 || bytes < sample_bytes_) {
    sample_ms_ = now_ms;
    sample_bytes_ = bytes;
    return;
  }
  const int64_t elapsed = now_ms - sample_ms_;
  if (elapsed >= 1001) {
    kb_per_s_ = (bytes - sample_bytes_) / static_cast<uint64_t>(elapsed);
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
  stop_->setEnabled(options.allow_interrupt || finished_);
  if (options.minimize && !isMinimized()) showMinimized();
}

void ProgressWindow::set_object_text(const std::string& object) {
  object_text_ = object;
  const QString text = ui::from_bytes(object);
  const int width = std::max(40, object_->contentsRect().width());
  // One line for the path: shortened by whole folders, then by characters.
  object_->setText(ui::shorten_path(text, object_->fontMetrics(), width));
  object_->setToolTip(text.size() > 4096 ? text.left(4096) + QStringLiteral("...") : text);
}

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

bool ProgressWindow::refresh(const ProgressReport& r, int64_t now_ms) {
  const uint32_t op = r.operation_code;
  stop_->setEnabled(options_.allow_interrupt || finished_);
  if (!throttle_.accept(op, now_ms)) return false;
  ++refreshes_;
  RunStats s = r.stats;

  const bool scramble_work = (options_.scramble_file_properties && s.identified_files > 0) || op == kOpScramble;
  set_row(scramble_, scramble_work ? st("GUI_PENDING") : st("GUI_NOTREQUIRED"), scramble_work, false);

  if (!r.stopped) {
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
      set_rate(false, kb_per_s_);
      break;
    case kOpRegistry:
    case 3:
      set_rate(true, 0);
      show_mark(files_, s.identified_files > 0);
      break;
    case kOpFreeSpace:
    case 17:
    case kOpFreeSpaceFollowUp:
      show_mark(files_, s.identified_files > 0);
      show_mark(registry_, s.identified_registry > 0);
      if (op == kOpFreeSpaceFollowUp) {
        set_rate(true, 0);
        set_row(scramble_, st("GUI_INPROGRESS"), true, false);
      } else {
        update_rate(r.byte_count, now_ms);
        set_rate(false, kb_per_s_);
        if (scramble_work) set_row(scramble_, st("GUI_DONE"), true, false);
      }
      break;
    case kOpScramble:
      set_rate(true, 0);
      show_mark(files_, s.identified_files > 0);
      show_mark(registry_, s.identified_registry > 0);
      set_row(scramble_, st("GUI_INPROGRESS"), true, true);
      break;
    case kOpIdle:
      if (!r.stopped) {
        show_mark(files_, s.identified_files > 0);
        show_mark(registry_, s.identified_registry > 0);
        show_mark(free_, s.identified_drives > 0);
        show_mark(scramble_, scramble_work);
        if (scramble_work) set_row(scramble_, st("GUI_DONE2"), true, false);
      }
      set_rate(true, 0);
      overall = 1.0;
      break;
    default:
      break;
  }
  if (op != kOpIdle) setWindowTitle(caption_for(op, r));
  if (!r.stopped && op != kOpIdle) {
    set_object_text(r.current_object);
    item_->setValue(static_cast<int>(std::clamp(r.item_fraction, 0.0, 1.0) * 100.0));
  }
  if (!r.stopped || op == kOpIdle)
    overall_->setValue(options_.show_overall ? static_cast<int>(std::clamp(overall, 0.0, 1.0) * 100.0) : 0);
  return true;
}

void ProgressWindow::finished(const std::string& caption) {
  finished_ = true;
  setWindowTitle(st("SOFTID_APP_TITLE") + QStringLiteral(" - ") + ui::from_bytes(caption));
  now_header_->setText(st("GUI_DONE"));
  stage_->hide();
  item_->hide();
  object_text_.clear();
  object_->setToolTip(QString());
  object_->setText(st("GUI_YOUMAY"));
  stop_->setText(st("GENERIC_BTN_CLOSE"));
  stop_->setEnabled(true);
  automation_->setEnabled(false);
  stop_->setFocus();
  set_rate(true, 0);
}

void ProgressWindow::tick() {
  const int64_t now = paint_clock_.elapsed();
  if (!finished_ && last_tick_ >= 0) longest_tick_gap_ = std::max(longest_tick_gap_, now - last_tick_);
  last_tick_ = now;
  if (!finished_) elapsed_->setText(ui::from_bytes(elapsed_text(since_created_.elapsed() / 1000)));
  fit_captions();
}

void ProgressWindow::fit_captions() {
  for (Row* row : {&files_, &registry_, &scramble_, &free_}) {
    const int width = row->caption->contentsRect().width();
    if (width <= 0) continue;
    const QString shown = ui::fit_caption(row->full_caption, row->caption->fontMetrics(), width);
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
