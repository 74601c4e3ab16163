// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskwiper/ui/wizard.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSocketNotifier>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "diskwiper/block_disk.h"
#include "diskwiper/disk_exceptions.h"
#include "diskwiper/disk_texts.h"
#include "diskwiper/drive_erase_console.h"
#include "diskwiper/report.h"
#include "diskwiper/ui/certificate.h"
#include "diskwiper/ui/disk_list_model.h"
#include "diskwiper/ui/disk_view.h"
#include "diskwiper/wipe_run.h"
#include "platform/append_file.h"
#include "platform/folders.h"
#include "ui/look.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"
#include "wipe/method_list.h"

namespace vp::disk {

namespace {

// Looks up `key` in the wizard's text table and turns the stored bytes into a QString.
QString bt(const char* key) { return ui::from_bytes(blankora_text(key)); }

// A caption from the table with a mnemonic of its own on this page.
QString cap(const char* key, QString& taken) { return ui::with_free_mnemonic(bt(key), taken); }

// A label that wraps its text over as many lines as the width needs.
QLabel* wrapped(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  return l;
}

// "Key: " text and the value, with one blank between them whether or not
// the language file's text ends in one.
QString joined(const QString& head, const QString& tail) {
  // "Size:" and "Size: " both give "Size: 3.00 GB" with the tail "3.00 GB".
  return head.endsWith(QLatin1Char(' ')) ? head + tail : head + QLatin1Char(' ') + tail;
}

// The rule under a group title: a line across the row; the reason a device
// is not offered wrapped within its column, so that it is read whole.
class RuleDelegate : public QStyledItemDelegate {
 public:
  // Holds the model to ask each row's kind and reason, and the view for its column width and
  // style.
  RuleDelegate(const DiskListModel* model, QTreeView* view) : QStyledItemDelegate(view), model_(model), view_(view) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Rows other than rules keep the standard painting.
    if (model_->row(index.row()).kind != DiskListModel::RowKind::rule) {
      QStyledItemDelegate::paint(p, option, index);
      return;
    }
    // save/restore keeps the pen change from reaching the next items painted with this painter.
    p->save();
    p->setPen(option.palette.color(QPalette::Mid));
    const int y = option.rect.center().y();
    p->drawLine(option.rect.left(), y, option.rect.right(), y);
    p->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize hint = QStyledItemDelegate::sizeHint(option, index);
    // Only the name cell of a row that carries a reason is made taller; every other cell keeps the
    // standard hint.
    if (index.column() != DiskListModel::kName || model_->row(index.row()).why.isEmpty()) return hint;
    // The text is measured inside the same margin the style leaves around a focused cell, on each
    // side.
    const int margin = view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1;
    // At least 40 px, so that a very narrow column still gives a finite wrapped height.
    const int width = std::max(view_->columnWidth(DiskListModel::kName) - 2 * margin, 40);
    // The very tall rectangle does not limit the measurement, so the result is the full height of
    // the wrapped text.
    const QRect text = option.fontMetrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap,
                                                       index.data(Qt::DisplayRole).toString());
    hint.setHeight(std::max(hint.height(), text.height() + 2 * margin));
    return hint;
  }

 private:
  const DiskListModel* model_;
  QTreeView* view_;
};

// A method with an empty name is listed under a fixed label.
QString method_name(const method& m) { return m.name.empty() ? QStringLiteral("Zero (built-in)") : ui::from_bytes(m.name); }

ui::MsgKind msg_kind(DialogKind k) {
  switch (k) {
    case DialogKind::warning: return ui::MsgKind::warning;
    case DialogKind::error: return ui::MsgKind::error;
    case DialogKind::information: return ui::MsgKind::information;
    case DialogKind::confirmation: return ui::MsgKind::confirmation;
  }
  // Reached only for a value outside the four enumerators.
  return ui::MsgKind::error;
}

}  // namespace

// The disks' message sink on the run's thread: questions go to the window
// and wait for the answer; progress and the controls pass through atomics.
class TFrmMain::Sink : public TDiskManager {
 public:
  // Lives as long as the window; the window sets the atomics on the GUI thread, and the run's
  // thread reads them in poll_controls and writes permille.
  explicit Sink(TFrmMain& w) : w_(w) {}
  std::atomic<bool> pause_wanted{false};
  std::atomic<bool> abort_wanted{false};
  std::atomic<int> permille{0};  // of the current disk; -1 not measurable
  std::atomic<bool> formatting{false};

 protected:
  // Runs on the worker. The blocking queued call runs ask_question on the GUI thread and holds the
  // worker until it returns, which is why capturing `answer` by reference is sound. Called on the
  // GUI thread itself, the blocking call would deadlock.
  int show_question(const std::string& text, const std::string& caption, Buttons buttons, DialogKind kind) override {
    int answer = mrNone;
    const int b = static_cast<int>(buttons);
    const int k = static_cast<int>(kind);
    const QString t = ui::from_bytes(text), c = ui::from_bytes(caption);
    QMetaObject::invokeMethod(
        &w_, [&] { answer = w_.ask_question(t, c, b, k); }, Qt::BlockingQueuedConnection);
    return answer;
  }
  void poll_controls() override {
    // exchange consumes the request, so one press of Abort asks for the abort once. The pause is
    // dropped so that the run is not held while it winds down.
    if (abort_wanted.exchange(false)) {
      request_abort(blankora_text("USERABORTMESSAGE"));
      pause_wanted = false;
      set_paused(false);
      return;
    }
    // The formatter runs on its own and cannot be held, nor can a drive
    // erasing its disc.
    set_paused(pause_wanted.load() && !formatting.load());
  }
  void show_progress() override {
    const TDisk* d = disk();
    // Set when the disk has a format target or is optical; poll_controls then lets no pause take
    // effect.
    formatting = d != nullptr && (!d->fFormattingAs.empty() || d->fKind == DriveKind::optical);
    // fProgress is a fraction: 0.4567 gives 457, anything above 1 gives 1000, and a negative value
    // marks progress as not measurable (-1).
    permille = fProgress < 0 ? -1 : static_cast<int>(std::lround(std::min(1.0, fProgress) * 1000));
  }

 private:
  TFrmMain& w_;
};

// The buttons are made in the order of the key array, and each click stores its index as the
// Choice, so the array must keep the order Continue, View disk, Abort of the enum.
TAskDlg::TAskDlg(bool view_offered, bool more, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TAskDlg"));
  setWindowTitle(bt("ASKDLGCAPTION"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(wrapped(bt("ASKDLGTEXT"), this));
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  QString taken;
  const char* keys[] = {"txtContinue", "txtViewDisk", "txtAbort"};
  for (int i = 0; i < 3; ++i) {
    buttons_[i] = ui::make_button(ui::with_free_mnemonic(bt(keys[i]), taken), this);
    buttons_[i]->setObjectName(QString::fromLatin1(keys[i]));
    row->addWidget(buttons_[i]);
    connect(buttons_[i], &QPushButton::clicked, this, [this, i] {
      choice_ = static_cast<Choice>(i);
      accept();
    });
  }
  // The viewer is offered only when the caller allows it; ask_go_on turns it off for optical
  // drives.
  buttons_[kViewDisk]->setVisible(view_offered);
  // Enter never starts the next disk on its own: with another disk to go,
  // the button it presses is Abort.
  QPushButton* def = more ? buttons_[kAbort] : buttons_[kContinue];
  def->setDefault(true);
  def->setFocus();
  layout->addLayout(row);
}

// Escape or closing the window counts as Abort, never as Continue.
void TAskDlg::reject() {
  choice_ = kAbort;
  QDialog::reject();
}

TFrmMain::TFrmMain(MethodList& methods, const TFSOptions& options, WizardSetup setup, QWidget* parent)
    : QDialog(parent), methods_(methods), options_(options), setup_(std::move(setup)), sink_(std::make_unique<Sink>(*this)) {
  setObjectName(QStringLiteral("TFrmMain"));
  // Handed to the disk manager before any detection, which happens later in refresh_list.
  if (setup_.optical_opener) sink_->set_optical_opener(setup_.optical_opener);
  setWindowTitle(bt("APPTITLE"));
  // The navigation buttons' letters are taken on every page.
  for (const char* key : {"JvWizard.ButtonBack.Caption", "JvWizard.ButtonNext.Caption", "JvWizard.ButtonFinish.Caption"})
    nav_taken_ += ui::mnemonic_of(bt(key));
  nav_taken_ += ui::mnemonic_of(bt("CONFIRM_WIPEBUTTON"));
  nav_taken_ += ui::mnemonic_of(bt("JvWizard.ButtonHelp.Caption"));
  auto* layout = new QVBoxLayout(this);
  pages_ = new QStackedWidget(this);
  pages_->addWidget(make_welcome());
  pages_->addWidget(make_selection());
  pages_->addWidget(make_algorithm());
  pages_->addWidget(make_options());
  pages_->addWidget(make_confirmation());
  pages_->addWidget(make_wipe());
  pages_->addWidget(make_finished());
  layout->addWidget(pages_, 1);

  auto* nav = new QHBoxLayout;
  QString taken;
  // Help starts from an empty set of taken letters, unlike the navigation buttons below.
  help_ = ui::make_button(ui::with_free_mnemonic(bt("JvWizard.ButtonHelp.Caption"), taken), this);
  help_->setObjectName(QStringLiteral("JvWizard.ButtonHelp"));
  help_->setAutoDefault(false);
  nav->addWidget(help_);
  nav->addStretch(1);
  taken = nav_taken_;
  back_ = ui::make_button(ui::with_free_mnemonic(bt("JvWizard.ButtonBack.Caption"), taken), this);
  back_->setObjectName(QStringLiteral("JvWizard.ButtonBack"));
  // Kept because update_buttons swaps Next's text on the Confirmation page and restores it from
  // here.
  next_text_ = ui::with_free_mnemonic(bt("JvWizard.ButtonNext.Caption"), taken);
  next_ = ui::make_button(next_text_, this);
  next_->setObjectName(QStringLiteral("JvWizard.ButtonNext"));
  finish_ = ui::make_button(ui::with_free_mnemonic(bt("JvWizard.ButtonFinish.Caption"), taken), this);
  finish_->setObjectName(QStringLiteral("JvWizard.ButtonFinish"));
  cancel_ = ui::make_button(bt("JvWizard.ButtonCancel.Caption"), this);
  cancel_->setObjectName(QStringLiteral("JvWizard.ButtonCancel"));
  // Auto-default is off everywhere; update_buttons alone decides which button Enter presses.
  for (QPushButton* b : {back_, next_, finish_, cancel_}) {
    b->setAutoDefault(false);
    nav->addWidget(b);
  }
  layout->addLayout(nav);
  connect(back_, &QPushButton::clicked, this, [this] { back(); });
  connect(next_, &QPushButton::clicked, this, [this] { next(); });
  connect(finish_, &QPushButton::clicked, this, [this] { finish(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
  connect(help_, &QPushButton::clicked, this, [this] { help(); });
  auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
  connect(f1, &QShortcut::activated, this, [this] { help(); });

  // The overwrite methods come first and carry no item data, so for them the combo index equals
  // the index into methods_. The drive erases carry their enum value as data, which is what
  // chosen_drive_erase tests.
  for (std::size_t i = 0; i < methods_.size(); ++i) algorithm_->addItem(method_name(methods_.at(i)));
  // The drive's own erase commands follow the overwrite methods, offered
  // only where every ticked device reports them, never preselected.
  algorithm_->insertSeparator(algorithm_->count());
  for (DriveErase e : all_drive_erases())
    algorithm_->addItem(joined(bt("METHOD_DRIVEERASE"), QString::fromLatin1(drive_erase_name(e))), static_cast<int>(e));
  // The starting method is clamped into the list of overwrite methods: 7 with three methods gives
  // 2, and no setting gives 0.
  algorithm_->setCurrentIndex(std::clamp(setup_.method_index.value_or(0), 0, std::max(0, static_cast<int>(methods_.size()) - 1)));
  // Nothing is ticked yet, so this disables every drive-erase entry.
  offer_drive_erases();
  options_to_controls();
  place_window();

  // Device announcements wake a socket notifier; the single-shot 500 ms timer gathers a burst into
  // one reading of the list.
  if (setup_.follow_devices) {
    device_events_ = std::make_unique<fs::DeviceEvents>();
    if (device_events_->available()) {
      device_notifier_ = new QSocketNotifier(device_events_->wait_handle(), QSocketNotifier::Read, this);
      connect(device_notifier_, &QSocketNotifier::activated, this, [this] { devices_announced(); });
      device_timer_ = new QTimer(this);
      device_timer_->setSingleShot(true);
      device_timer_->setInterval(500);
      connect(device_timer_, &QTimer::timeout, this, [this] { refresh_for_devices(); });
    }
  }

  // Devices named in the setup are ticked. When at least one can be ticked, the wizard opens on
  // Confirmation, otherwise on the drive page.
  int first = kWelcome;
  if (!setup_.devices.empty()) {
    refresh_list();
    bool any = false;
    for (const std::string& path : setup_.devices) {
      std::string why;
      // An unknown path gives no disk, and a refused device is not ticked. Writing tick first
      // makes every path get its tick before `any` is tested.
      if (TBlockDisk* d = sink_->find(path, why)) any = model_->tick(d, true) || any;
    }
    first = any ? kConfirmation : kDataSelection;
  }
  show_page(first);
  // A ticked set that is refused outright shows its reasons (chosen_allowed does that) and falls
  // back to the drive page.
  if (first == kConfirmation && !chosen_allowed()) show_page(kDataSelection);
}

// Only a run still going leaves the worker joinable here; run_ended otherwise joins it.
TFrmMain::~TFrmMain() {
  if (worker_.joinable()) {
    // Closing mid-run: stop the run and answer its questions until it ends.
    sink_->abort_wanted = true;
    sink_->pause_wanted = false;
    while (!worker_done_) QApplication::processEvents(QEventLoop::AllEvents, 50);
    // The loop may already have run run_ended, which joins the worker; hence the second test.
    if (worker_.joinable()) worker_.join();
  }
}

QWidget* TFrmMain::make_welcome() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("JvWIPWelcome"));
  auto* l = new QVBoxLayout(page);
  l->addWidget(ui::make_header(bt("JvWIPWelcome.Title"), page));
  l->addWidget(wrapped(bt("JvWIPWelcome.Subtitle"), page));
  l->addStretch(1);
  return page;
}

QWidget* TFrmMain::make_selection() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("JvWIPDataSelection"));
  auto* l = new QVBoxLayout(page);
  l->addWidget(ui::make_header(bt("JvWIPDataSelection.Title"), page));
  l->addWidget(wrapped(bt("JvWIPDataSelection.Subtitle"), page));
  auto* row = new QHBoxLayout;
  auto* side = new QVBoxLayout;
  // Page controls start from the navigation letters, so their mnemonics never clash with Back,
  // Next or Finish.
  QString taken = nav_taken_;
  auto* functions = new QGroupBox(bt("JvXPBarFunctions.Caption"), page);
  functions->setObjectName(QStringLiteral("JvXPBarFunctions"));
  auto* fl = new QVBoxLayout(functions);
  refresh_ = ui::make_button(cap("REFRESHLIST", taken), functions);
  refresh_->setObjectName(QStringLiteral("REFRESHLIST"));
  view_ = ui::make_button(cap("VIEWDISK", taken), functions);
  view_->setObjectName(QStringLiteral("VIEWDISK"));
  for (QPushButton* b : {refresh_, view_}) {
    b->setAutoDefault(false);
    fl->addWidget(b);
  }
  connect(refresh_, &QPushButton::clicked, this, [this] { refresh_list(); });
  connect(view_, &QPushButton::clicked, this, [this] { view_disk(); });
  side->addWidget(functions);
  details_bar_ = new QGroupBox(bt("JvXPBarDetails.Caption"), page);
  // Wide enough for about 32 average characters, so property lines do not wrap to a word per line.
  details_bar_->setMinimumWidth(fontMetrics().averageCharWidth() * 32);
  details_bar_->setObjectName(QStringLiteral("JvXPBarDetails"));
  auto* dl = new QVBoxLayout(details_bar_);
  details_ = wrapped(QString(), details_bar_);
  details_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  details_->setTextFormat(Qt::PlainText);
  dl->addWidget(details_);
  side->addWidget(details_bar_);
  side->addStretch(1);

  auto* list_box = new QVBoxLayout;
  auto* label = new QLabel(cap("lwDisksList.Caption", taken), page);
  list_ = new QTreeView(page);
  list_->setObjectName(QStringLiteral("lwDisksList"));
  // The label's mnemonic moves the focus to the list.
  label->setBuddy(list_);
  model_ = new DiskListModel(this);
  list_->setModel(model_);
  list_->setRootIsDecorated(false);
  list_->setItemsExpandable(false);
  list_->setAllColumnsShowFocus(true);
  // The reason a device is not offered is read whole, on as many lines as
  // it takes.
  list_->setWordWrap(true);
  list_->setTextElideMode(Qt::ElideNone);
  // A wider or narrower name column wraps the reasons anew (once per width:
  // the layout itself resizes the columns). The scroll bar stays, so that
  // the wrapping cannot take it away and bring it back without end.
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  connect(list_->header(), &QHeaderView::sectionResized, list_, [this](int section, int, int width) {
    // Only a real change of the name column's width triggers a relayout, so repeated resize
    // signals for the same width cause none. The relayout is deferred until after the signal,
    // because the view is still resizing at that point.
    if (section != DiskListModel::kName || width == name_width_) return;
    name_width_ = width;
    QTimer::singleShot(0, list_, [this] { list_->doItemsLayout(); });
  });
  // The delegate is parented to the view, which owns it.
  list_->setItemDelegate(new RuleDelegate(model_, list_));
  list_->header()->setStretchLastSection(false);
  // The name column takes the spare width and the size column fits its text, so the reasons wrap
  // within the name column.
  list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  list_->setMinimumSize(fontMetrics().averageCharWidth() * 56, fontMetrics().height() * 14);
  list_box->addWidget(label);
  list_box->addWidget(list_, 1);
  row->addLayout(list_box, 3);
  row->addLayout(side, 2);
  l->addLayout(row, 1);
  // Ticking enables Next and keeps the Next state current.
  connect(model_, &DiskListModel::ticked_changed, this, [this] { update_buttons(); });
  // The details box follows the current row, and is cleared when fill() resets the model.
  connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { selection_changed(); });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { selection_changed(); });
  return page;
}

QWidget* TFrmMain::make_algorithm() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("JvWIPAlgorithmSelection"));
  auto* l = new QVBoxLayout(page);
  l->addWidget(ui::make_header(bt("JvWIPAlgorithmSelection.Title"), page));
  l->addWidget(wrapped(bt("JvWIPAlgorithmSelection.Subtitle"), page));
  QString taken = nav_taken_;
  auto* label = new QLabel(cap("lblAlgorithm.Caption", taken), page);
  algorithm_ = new QComboBox(page);
  algorithm_->setObjectName(QStringLiteral("cbxAlgorithm"));
  label->setBuddy(algorithm_);
  description_ = wrapped(QString(), page);
  description_->setObjectName(QStringLiteral("lblDescription"));
  description_->setTextFormat(Qt::PlainText);
  l->addWidget(label);
  l->addWidget(algorithm_);
  l->addWidget(description_);
  l->addStretch(1);
  // The note is shown only when the setup provides one.
  methods_note_ = wrapped(ui::from_bytes(setup_.methods_note), page);
  methods_note_->setObjectName(QStringLiteral("lblMethodsNote"));
  methods_note_->setTextFormat(Qt::PlainText);
  methods_note_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  methods_note_->setVisible(!setup_.methods_note.empty());
  l->addWidget(methods_note_);
  connect(algorithm_, &QComboBox::currentIndexChanged, this, [this] { describe_algorithm(); });
  return page;
}

// Only drive-erase entries carry data, so an invalid value means an overwrite method, the
// separator or no selection.
std::optional<DriveErase> TFrmMain::chosen_drive_erase() const {
  const QVariant v = algorithm_->currentData();
  if (!v.isValid()) return std::nullopt;
  return static_cast<DriveErase>(v.toInt());
}

// A drive erase is described from the first ticked device's capabilities, and nothing is said when
// no device is ticked. For overwrite methods the index maps straight into methods_; other indexes
// give an empty text.
void TFrmMain::describe_algorithm() {
  const int i = algorithm_->currentIndex();
  QStringList lines;
  if (const std::optional<DriveErase> e = chosen_drive_erase()) {
    // What the command does on the first ticked device, as the console's
    // confirmation says it.
    const std::vector<TBlockDisk*> chosen = model_->ticked();
    if (!chosen.empty())
      for (const std::string& s : drive_erase_confirmation_lines(*e, caps_of(*chosen.front())))
        lines << ui::from_bytes(s);
  } else if (i >= 0 && static_cast<std::size_t>(i) < methods_.size()) {
    for (const std::string& s : methods_.at(static_cast<std::size_t>(i)).description) lines << ui::from_bytes(s);
  }
  description_->setText(lines.join(QLatin1Char('\n')));
}

void TFrmMain::offer_drive_erases() {
  // The combo's default model is a QStandardItemModel; only through it can single entries be
  // disabled.
  auto* items = qobject_cast<QStandardItemModel*>(algorithm_->model());
  if (items == nullptr) return;
  const std::vector<TBlockDisk*> chosen = model_->ticked();
  std::vector<std::vector<DriveErase>> reported;
  // What each ticked device reports, queried once per device through the capability cache.
  for (TBlockDisk* d : chosen) reported.push_back(drive_erases_offered(caps_of(*d), d->record()));
  for (int row = 0; row < algorithm_->count(); ++row) {
    const QVariant v = algorithm_->itemData(row);
    if (!v.isValid()) continue;
    const auto e = static_cast<DriveErase>(v.toInt());
    // An erase is enabled only when every ticked device reports it. Devices reporting {A,B} and
    // {B} enable only B, and with nothing ticked all are disabled.
    const bool on = !chosen.empty() && std::all_of(reported.begin(), reported.end(), [e](const std::vector<DriveErase>& r) {
      return std::find(r.begin(), r.end(), e) != r.end();
    });
    items->item(row)->setEnabled(on);
  }
  // A command one of the devices now ticked does not report is not kept.
  if (QStandardItem* it = items->item(algorithm_->currentIndex()); it != nullptr && !it->isEnabled())
    algorithm_->setCurrentIndex(std::clamp(setup_.method_index.value_or(0), 0, std::max(0, static_cast<int>(methods_.size()) - 1)));
  // The description depends on the ticked devices as well, so it is redone even when the selection
  // did not change.
  describe_algorithm();
}

QWidget* TFrmMain::make_options() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("JvWIPOptions"));
  auto* l = new QVBoxLayout(page);
  l->addWidget(ui::make_header(bt("JvWIPOptions.Title"), page));
  QString taken = nav_taken_;
  // The object name is fixed, while the caption comes from the text table with a letter free on
  // this page.
  auto box = [&](const char* name, const char* key) {
    auto* c = new QCheckBox(cap(key, taken), page);
    c->setObjectName(QString::fromLatin1(name));
    return c;
  };
  auto* wipe = new QGroupBox(bt("grpWipeOptions.Caption"), page);
  auto* wl = new QVBoxLayout(wipe);
  allow_abort_ = box("cbAllowUserAbort", "cbAllowUserInterrupt.Caption");
  no_intervention_ = box("cbWipeWithoutIntervention", "cbWipeWithoutInterbention.Caption");
  isaac_ = box("cbUseIsaac", "cbUseIsaac.Caption");
  no_buffering_ = box("cbNoBuffering", "cbNoBuffering.Caption");
  quick_ = box("cbQuickErase", "cbQuickErase.Caption");
  format_ = box("cbFormarPartitions", "cbFormarpartitions.Caption");
  ask_ = box("cbAskDlg", "cbAskDlg.Caption");
  for (QCheckBox* c : {allow_abort_, no_intervention_, isaac_, no_buffering_}) wl->addWidget(c);
  auto* buffer_row = new QHBoxLayout;
  auto* buffer_label = new QLabel(cap("lblOverwriteBuffer.Caption", taken), wipe);
  buffer_ = new QComboBox(wipe);
  buffer_->setObjectName(QStringLiteral("cbbBuffer"));
  buffer_label->setBuddy(buffer_);
  // The item index is the value stored in OverwriteBuffer, so the order of kBufferSizesKb defines
  // what each stored number means.
  for (int kb : kBufferSizesKb) buffer_->addItem(QString::number(kb) + QLatin1Char(' ') + bt("KB"));
  buffer_row->addWidget(buffer_label);
  buffer_row->addWidget(buffer_);
  buffer_row->addStretch(1);
  wl->addLayout(buffer_row);
  for (QCheckBox* c : {quick_, format_, ask_}) wl->addWidget(c);
  l->addWidget(wipe);

  auto* rep = new QGroupBox(bt("grpReportFile.Caption"), page);
  auto* rl = new QVBoxLayout(rep);
  report_ = box("cbGenerateReport", "cbGenerateReport.Caption");
  dod_ = box("cbUseDodReport", "cbUseDodReport.Caption");
  append_ = box("cbAppendLog", "cbAppendLog.Caption");
  for (QCheckBox* c : {report_, dod_, append_}) rl->addWidget(c);
  auto* file_row = new QHBoxLayout;
  auto* file_label = new QLabel(cap("lblLogFile.Caption", taken), rep);
  log_file_ = new QLineEdit(rep);
  log_file_->setObjectName(QStringLiteral("edtLogFileName"));
  file_label->setBuddy(log_file_);
  browse_ = ui::make_button(cap("btnBrowseLog.Caption", taken), rep);
  browse_->setObjectName(QStringLiteral("btnBrowseLog"));
  browse_->setAutoDefault(false);
  file_row->addWidget(file_label);
  file_row->addWidget(log_file_, 1);
  file_row->addWidget(browse_);
  rl->addLayout(file_row);
  l->addWidget(rep);
  l->addStretch(1);
  options_note_ = wrapped(ui::from_bytes(setup_.options_note), page);
  options_note_->setObjectName(QStringLiteral("lblOptionsNote"));
  options_note_->setTextFormat(Qt::PlainText);
  options_note_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  options_note_->setVisible(!setup_.options_note.empty());
  l->addWidget(options_note_);

  // Every control writes its option at once.
  auto bind = [this](QCheckBox* c, bool TFSOptions::*field) {
    connect(c, &QCheckBox::toggled, this, [this, field](bool on) { options_.*field = on; });
  };
  bind(allow_abort_, &TFSOptions::AllowUserAbort);
  bind(no_intervention_, &TFSOptions::WipeWithoutIntervention);
  bind(isaac_, &TFSOptions::UseIsaac);
  bind(no_buffering_, &TFSOptions::NoBuffering);
  bind(quick_, &TFSOptions::QuickEraseCDDVD);
  bind(format_, &TFSOptions::FormatPartitions);
  bind(ask_, &TFSOptions::SHowAskDialog);
  bind(dod_, &TFSOptions::UseDoDLogStyle);
  bind(append_, &TFSOptions::AppendLog);
  connect(buffer_, &QComboBox::currentIndexChanged, this, [this](int i) {
    // -1 comes from a cleared combo; it and any index past the table leave the stored value
    // unchanged.
    if (i >= 0 && i < kBufferSizeCount) options_.OverwriteBuffer = i;
  });
  connect(report_, &QCheckBox::toggled, this, [this](bool on) {
    options_.GenerateReportFile = on;
    // A default report path under the user's data folder is proposed only when reports are turned
    // on and the field is empty, so a chosen path is never replaced.
    if (on && log_file_->text().isEmpty()) {
      // The user's data folder, as the desktop names it.
      const QString folder = ui::from_bytes(system_folders().app_data()) + QStringLiteral("/Velmar Technologies/Velmar Purgo 2006");
      log_file_->setText(folder + QLatin1Char('/') + bt("STDLOGFILE"));
    }
    report_controls();
  });
  // Each change of the field, typed or set in code, updates LogFileName at once.
  connect(log_file_, &QLineEdit::textChanged, this, [this](const QString& t) { options_.LogFileName = ui::to_bytes(t); });
  connect(browse_, &QPushButton::clicked, this, [this] { browse_log(); });
  return page;
}

QWidget* TFrmMain::make_confirmation() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("JvWIPConfirmation"));
  auto* l = new QVBoxLayout(page);
  l->addWidget(ui::make_header(bt("JvWIPConfirmation.Title"), page));
  auto* warning = wrapped(bt("mmTopText.Lines"), page);
  warning->setObjectName(QStringLiteral("mmTopText"));
  l->addWidget(warning);
  memo_ = new QPlainTextEdit(page);
  memo_->setObjectName(QStringLiteral("mmOperations"));
  memo_->setReadOnly(true);
  // No wrapping, so each option stays on one line of the memo.
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_->setTabChangesFocus(true);
  memo_->setMinimumHeight(fontMetrics().height() * 12);
  l->addWidget(memo_, 1);
  notes_ = wrapped(QString(), page);
  notes_->setTextFormat(Qt::PlainText);
  l->addWidget(notes_);
  QString taken = nav_taken_;
  confirm_ = new QCheckBox(cap("cbConfirmWipe.Caption", taken), page);
  confirm_->setObjectName(QStringLiteral("cbConfirmWipe"));
  l->addWidget(confirm_);
  // Ticking or clearing the confirmation enables or disables the wipe button.
  connect(confirm_, &QCheckBox::toggled, this, [this] { update_buttons(); });
  return page;
}

QWidget* TFrmMain::make_wipe() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("JvWIPWipe"));
  auto* l = new QVBoxLayout(page);
  l->addWidget(ui::make_header(bt("JvWIPWipe.Title"), page));
  text_method_ = new QLabel(page);
  text_method_->setObjectName(QStringLiteral("lblTextMethod"));
  text_partial_ = new QLabel(page);
  text_partial_->setObjectName(QStringLiteral("lblTextPartial"));
  partial_ = new QProgressBar(page);
  partial_->setObjectName(QStringLiteral("gPartial"));
  text_global_ = new QLabel(page);
  text_global_->setObjectName(QStringLiteral("lblTextGlobal"));
  global_ = new QProgressBar(page);
  global_->setObjectName(QStringLiteral("gGlobal"));
  for (QWidget* w : std::initializer_list<QWidget*>{text_method_, text_partial_, partial_, text_global_, global_}) l->addWidget(w);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  QString taken = nav_taken_;
  pause_ = ui::make_button(cap("PAUSE", taken), page);
  pause_->setObjectName(QStringLiteral("btnPause"));
  abort_ = ui::make_button(cap("btnAbort.Caption", taken), page);
  abort_->setObjectName(QStringLiteral("btnAbort"));
  // Resume takes Pause's place: it keeps Pause's letter free for itself.
  for (QPushButton* b : {pause_, abort_}) {
    b->setAutoDefault(false);
    row->addWidget(b);
  }
  l->addLayout(row);
  l->addStretch(1);
  timer_ = new QTimer(this);
  // Every 100 ms tick() copies the worker's progress into the bars.
  timer_->setInterval(100);
  connect(timer_, &QTimer::timeout, this, [this] { tick(); });
  connect(pause_, &QPushButton::clicked, this, [this] { toggle_pause(); });
  connect(abort_, &QPushButton::clicked, this, [this] { abort_run(); });
  return page;
}

QWidget* TFrmMain::make_finished() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("JvWIPFinished"));
  auto* l = new QVBoxLayout(page);
  l->addWidget(ui::make_header(bt("JvWIPFinished.Title"), page));
  finished_ = wrapped(QString(), page);
  finished_->setObjectName(QStringLiteral("lblTheSelected"));
  finished_->setTextFormat(Qt::PlainText);
  l->addWidget(finished_);
  finished_files_ = wrapped(QString(), page);
  finished_files_->setTextFormat(Qt::PlainText);
  finished_files_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  l->addWidget(finished_files_);
  QString taken = nav_taken_;
  restart_ = new QRadioButton(cap("rbRestartWizard.Caption", taken), page);
  restart_->setObjectName(QStringLiteral("rbRestartWizard"));
  exit_ = new QRadioButton(cap("rbExitProgram.Caption", taken), page);
  exit_->setObjectName(QStringLiteral("rbExitProgram"));
  // Exit is preselected, so Finish closes the wizard unless the person picks restart.
  exit_->setChecked(true);
  l->addWidget(restart_);
  l->addWidget(exit_);
  l->addStretch(1);
  return page;
}

// The stack index is compared with the page constants throughout, so the order of addWidget in the
// constructor must follow them.
int TFrmMain::page() const { return pages_->currentIndex(); }

QStringList TFrmMain::memo_lines() const { return memo_->toPlainText().split(QLatin1Char('\n')); }

// Each setChecked or setText fires the bound handlers, which write the same value back into
// options_.
void TFrmMain::options_to_controls() {
  allow_abort_->setChecked(options_.AllowUserAbort);
  no_intervention_->setChecked(options_.WipeWithoutIntervention);
  isaac_->setChecked(options_.UseIsaac);
  no_buffering_->setChecked(options_.NoBuffering);
  // A stored buffer index outside the table selects the nearest valid entry.
  buffer_->setCurrentIndex(std::clamp(options_.OverwriteBuffer, 0, kBufferSizeCount - 1));
  quick_->setChecked(options_.QuickEraseCDDVD);
  format_->setChecked(options_.FormatPartitions);
  ask_->setChecked(options_.SHowAskDialog);
  const std::string file = options_.LogFileName;
  log_file_->setText(ui::from_bytes(file));
  // Checked last: an empty file name is filled in only when the person
  // turns reports on.
  report_->setChecked(options_.GenerateReportFile);
  dod_->setChecked(options_.UseDoDLogStyle);
  append_->setChecked(options_.AppendLog);
  // setChecked emits no toggled when the state does not change, so the report controls are enabled
  // or disabled explicitly here.
  report_controls();
}

void TFrmMain::report_controls() {
  const bool on = report_->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{dod_, append_, log_file_, browse_}) w->setEnabled(on);
}

void TFrmMain::browse_log() {
  QFileDialog dlg(this, bt("btnBrowseLog.Title"), log_file_->text());
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  // One language-file text holds all the filters, separated by ";;".
  dlg.setNameFilters(bt("LOGFILEFILTER").split(QStringLiteral(";;")));
  dlg.setDefaultSuffix(QStringLiteral("txt"));
  // A cancelled dialog or an empty selection keeps the current path.
  if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) log_file_->setText(dlg.selectedFiles().first());
}

void TFrmMain::refresh_list(bool keep_ticks) {
  // What the person chose, by the devices themselves: the disk objects
  // are made anew.
  std::vector<fs::BlockDeviceRecord> ticked;
  if (keep_ticks)
    for (const TBlockDisk* d : model_->ticked()) ticked.push_back(d->record());
  std::optional<fs::BlockDeviceRecord> current;
  // The current row is remembered by its device too, since fill() replaces every row.
  if (const QModelIndex at = list_->currentIndex(); at.isValid() && model_->row(at.row()).disk != nullptr)
    current = model_->row(at.row()).disk->record();
  // The cache is keyed by disk pointer, and detection makes new disk objects.
  caps_.clear();  // of the disks listed before
  ++refreshes_;
  list_stale_ = false;
  // A failed detection leaves an empty list and shows the reason; fill() then builds the list from
  // the cleared manager.
  try {
    sink_->detect(setup_.include_loops, setup_.sysfs, true);
  } catch (const std::exception& e) {
    sink_->clear();
    show_error(e);
  }
  model_->fill(*sink_);
  for (int r = 0; r < model_->rowCount(); ++r) {
    // Title rows span both columns.
    list_->setFirstColumnSpanned(r, {}, model_->row(r).kind == DiskListModel::RowKind::title);
    const TBlockDisk* d = model_->row(r).disk;
    if (d == nullptr) continue;
    const auto same = [d](const fs::BlockDeviceRecord& was) { return same_device(was, d->record()); };
    // A device that is now refused (mounted by the system, held) takes no tick.
    if (std::any_of(ticked.begin(), ticked.end(), same)) model_->tick(d, true);
    if (current && same(*current)) list_->setCurrentIndex(model_->index(r, DiskListModel::kName));
  }
  // The size column is refitted to the new list.
  list_->resizeColumnToContents(1);
  update_buttons();
}

void TFrmMain::devices_announced() {
  // Both calls drain the event source; an overflow reported by take_lost counts as a change as
  // well.
  const bool any = !device_events_->take().empty();
  // When the timer is already running it is not restarted, so the refresh comes 500 ms after the
  // first event of a burst.
  if (!device_events_->take_lost() && !any) return;
  // One device brings a burst (the disk, then each partition): read once
  // when it has passed.
  if (!device_timer_->isActive()) device_timer_->start();
}

void TFrmMain::refresh_for_devices() {
  // Never under a run: it writes the disks as they were listed and checks
  // each for a change itself before it opens it. Off the drive page the
  // list is read when the page is shown again.
  if (running_ || page() != kDataSelection) {
    list_stale_ = true;
    return;
  }
  // A window over this one (the disk viewer on a listed disk, a question)
  // still uses the disks: read once it is gone.
  if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != this) {
    // Tried again 500 ms later until the other window has closed.
    device_timer_->start();
    return;
  }
  // Ticks survive a refresh caused by the system, unlike the restart from the Finished page.
  refresh_list(true);
}

void TFrmMain::place_window() {
  const QPoint at(options_.Xposition, options_.Yposition);
  // A place on a screen that is no longer there would leave the window out
  // of reach: the system places it then.
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen->availableGeometry().contains(at)) {
      move(at);
      return;
    }
}

// When the options came from the command line, the stored set is kept unchanged except for the
// window position; otherwise the wizard's current options are kept.
TFSOptions TFrmMain::options_to_keep(const TFSOptions& stored, bool command_line) const {
  TFSOptions keep = command_line ? stored : options_;
  keep.Xposition = options_.Xposition;
  keep.Yposition = options_.Yposition;
  return keep;
}

QString TFrmMain::help_text() const {
  // The help key is made from the page's object name, e.g. "HELP_JvWIPOptions" on the options
  // page.
  const QString key = QStringLiteral("HELP_") + pages_->currentWidget()->objectName();
  QString text = bt(key.toLatin1().constData()).trimmed();
  // A language file that leaves the page without a text still answers.
  if (text.isEmpty()) text = bt("HELP_NOTEXT");
  return text + QStringLiteral("\n\n") + bt("HELP_MORE");
}

void TFrmMain::help() {
  const QString text = help_text();
  // shown_ records every text offered to the person, whether or not a box appears.
  shown_ << text;
  ui::MessageDialog dlg(text, ui::MsgKind::information, ui::kMsgOk, this);
  dlg.setObjectName(QStringLiteral("HelpDialog"));
  dlg.setWindowTitle(ui::without_mnemonic(bt("JvWizard.ButtonHelp.Caption")));
  // A text to read, in lines of a page's width rather than across the screen.
  QLabel* label = dlg.text_label();
  const int avg = label->fontMetrics().averageCharWidth();
  // Between 60 and 75 average characters per line.
  label->setMinimumWidth(avg * 60);
  label->setMaximumWidth(avg * 75);
  dlg.adjustSize();
  dlg.exec();
}

void TFrmMain::selection_changed() {
  const QModelIndex at = list_->currentIndex();
  QStringList lines;
  TBlockDisk* d = nullptr;
  if (at.isValid()) {
    const DiskListModel::Row& r = model_->row(at.row());
    d = r.disk;
    if (d != nullptr) {
      // Only known property ids get a line; any other id is skipped.
      const int n = d->getSortedPropertiesCount();
      for (int i = 0; i < n; ++i) {
        TGenericProperty p;
        d->getProperty(i, p);
        const char* key = p.id == kPropName         ? "PROPERTY_NAME"
                          : p.id == kPropSize       ? "PROPERTY_SIZE"
                          : p.id == kPropOwner      ? "PROPERTY_OWNER"
                          : p.id == kPropFileSystem ? "PROPERTY_FILESYSTEM"
                          : p.id == kPropSerial     ? "PROPERTY_SERIAL"
                          : p.id == kPropReadSpeed  ? "PROPERTY_READSPEED"
                          : p.id == kPropWriteSpeed ? "PROPERTY_WRITESPEED"
                          : p.id == kPropSessions   ? "PROPERTY_SESSIONS"
                          : p.id == kPropErasable   ? "PROPERTY_ERASEABLE"
                          : p.id == kPropDiscKind   ? "PROPERTY_DISCKIND"
                                                    : nullptr;
        if (key == nullptr) continue;
        QString value;
        // The variant decides the format: text as is, yes/no from the table, and integers as
        // speeds with " X", as a plain count of sessions, or otherwise as a size.
        if (const auto* s = std::get_if<std::string>(&p.value)) value = ui::from_bytes(*s);
        else if (const auto* b = std::get_if<bool>(&p.value)) value = bt(*b ? "PROPERTY_YES" : "PROPERTY_NO");
        else if (const auto* v = std::get_if<int64_t>(&p.value))
          value = p.id == kPropReadSpeed || p.id == kPropWriteSpeed ? QString::number(*v) + QStringLiteral(" X")
                  : p.id == kPropSessions                          ? QString::number(*v)
                                                                   : disk_size_text(*v);
        lines << joined(bt(key), value);
      }
      lines << joined(bt("CONSOLE_STORAGE"), ui::from_bytes(storage_kind_text(d->record().kind)));
      for (const std::string& mp : d->mounts()) lines << joined(bt("CONSOLE_MOUNTED"), ui::from_bytes(mp));
    }
    // A refused row has no disk but still shows its reason here.
    if (!r.why.isEmpty()) lines << r.why;
  }
  details_->setText(lines.join(QLatin1Char('\n')));
  // The details box disappears when there is nothing to show.
  details_bar_->setVisible(!lines.isEmpty());
  // The disk viewer reads blocks: not offered for optical discs.
  view_->setEnabled(d != nullptr && d->fKind != DriveKind::optical);
}

void TFrmMain::view_disk() {
  const QModelIndex at = list_->currentIndex();
  if (!at.isValid() || model_->row(at.row()).disk == nullptr) return;
  // The viewer is modal and lives on the stack until exec returns; refresh_for_devices waits while
  // it is open.
  TFrmDiskview viewer(*model_->row(at.row()).disk, this);
  viewer.exec();
}

void TFrmMain::update_buttons() {
  const int p = page();
  // Back is off on the first page and once the wipe has begun.
  back_->setEnabled(p > kWelcome && p != kWipe && p != kFinished);
  finish_->setEnabled(p == kFinished);
  // Next is on for the pages before Confirmation, needs a tick on the drive page and the
  // confirmation box on Confirmation, and is off from the wipe on.
  bool next_on = p < kConfirmation;
  if (p == kDataSelection) next_on = model_->any_ticked();
  if (p == kConfirmation) next_on = confirm_->isChecked();
  next_->setEnabled(next_on);
  // On the Confirmation page Next starts the wipe and says so; Enter never
  // presses it there.
  next_->setText(p == kConfirmation ? bt("CONFIRM_WIPEBUTTON") : next_text_);
  // Enter presses Next only when it is enabled and not on Confirmation, and presses Finish on the
  // last page.
  next_->setDefault(p != kConfirmation && next_on);
  finish_->setDefault(p == kFinished);
  // During the wipe, Cancel means Abort and is available only when Abort is.
  cancel_->setEnabled(p != kWipe || (abort_->isEnabled() && running_));
}

void TFrmMain::show_page(int p) {
  // Leaving the wipe page stops the progress polling.
  if (page() == kWipe && p != kWipe) timer_->stop();
  // The list is read on the first visit and again after a device change seen while the page was
  // hidden.
  if (p == kDataSelection && (model_->rowCount() == 0 || list_stale_)) refresh_list();
  if (p == kAlgorithmSelection) offer_drive_erases();
  // The memo is rebuilt and the confirmation cleared on every arrival, so an earlier confirmation
  // never carries over to changed choices.
  if (p == kConfirmation) {
    fill_memo();
    confirm_->setChecked(false);
  }
  // The run controls are set before the page shows; enable_run_controls repeats this per disk.
  if (p == kWipe) enable_run_controls();
  pages_->setCurrentIndex(p);
  update_buttons();
  if (p == kWipe) {
    text_partial_->clear();
    timer_->start();
    // The run starts once the page is on the screen.
    QTimer::singleShot(0, this, [this] { start_run(); });
  }
  if (p == kFinished) finish_->setFocus();
}

// Collects every reason against the ticked set and shows them in one box. The drive-erase checks
// run only when with_erase is set, which next() does on Confirmation.
bool TFrmMain::chosen_allowed(bool with_erase) {
  const std::vector<TBlockDisk*> chosen = model_->ticked();
  QStringList said;
  for (const Refusal& r : refusals(*sink_, chosen)) said << joined(bt(r.first.c_str()), ui::from_bytes(r.second));
  // The drive's own erase only where the drive reports it and may run it now.
  if (const std::optional<DriveErase> e = chosen_drive_erase(); e && with_erase)
    for (TBlockDisk* d : chosen)
      if (const std::string why = drive_erase_check(*e, *d, caps_[d]); !why.empty())
        said << joined(bt(why.c_str()), ui::from_bytes(d->fName));
  if (said.isEmpty()) return true;
  show_box(said.join(QLatin1Char('\n')), static_cast<int>(ui::MsgKind::error));
  return false;
}

// Capabilities are queried once per disk object and reused until refresh_list clears the cache.
const fs::DriveEraseCaps& TFrmMain::caps_of(const TBlockDisk& d) {
  auto it = caps_.find(&d);
  if (it == caps_.end()) it = caps_.emplace(&d, fs::drive_erase_caps(d.record())).first;
  return it->second;
}

void TFrmMain::next() {
  const int p = page();
  // Enter and direct calls honour the same conditions as the button.
  if (!next_->isEnabled()) return;
  if (p == kDataSelection && !chosen_allowed()) return;
  // A report needs a file name that output_refusal accepts, before the Confirmation page can list
  // it.
  if (p == kOptions && options_.GenerateReportFile) {
    if (options_.LogFileName.empty()) {
      show_box(bt("REPORT_CANNOTCREATE"), static_cast<int>(ui::MsgKind::error));
      return;
    }
    if (const std::string why = output_refusal(options_.LogFileName); !why.empty()) {
      show_box(joined(bt("OUTPUT_REFUSED"), ui::from_bytes(options_.LogFileName + " (" + why + ")")),
               static_cast<int>(ui::MsgKind::error));
      return;
    }
  }
  // The drive-erase checks repeat here because devices can change between the pages.
  if (p == kConfirmation && (!confirm_->isChecked() || !chosen_allowed(true))) return;
  if (p < kFinished) show_page(p + 1);
}

void TFrmMain::back() {
  const int p = page();
  if (!back_->isEnabled()) return;
  if (p > kWelcome) show_page(p - 1);
}

// Restart reads the drives anew without the earlier ticks and returns to the drive page; otherwise
// the wizard closes with accept.
void TFrmMain::finish() {
  if (page() != kFinished) return;
  if (restart_->isChecked()) {
    refresh_list(false);
    show_page(kDataSelection);
    return;
  }
  accept();
}

void TFrmMain::reject() {
  if (running_) {
    // Cancel during a wipe is the Abort button, with its question.
    if (abort_->isEnabled()) abort_run();
    return;
  }
  QDialog::reject();
}

void TFrmMain::done(int r) {
  // Kept for the next start with the options.
  options_.Xposition = pos().x();
  options_.Yposition = pos().y();
  QDialog::done(r);
}

void TFrmMain::closeEvent(QCloseEvent* e) {
  // Closing the window during a run is handled like Cancel, and the window stays open.
  if (running_) {
    e->ignore();
    reject();
    return;
  }
  QDialog::closeEvent(e);
}

void TFrmMain::fill_memo() {
  const QString on = bt("ENABLED"), off = bt("DISABLED");
  auto flag = [&](const char* key, bool v) {
    return QStringLiteral("  ") + ui::without_mnemonic(bt(key)) + QStringLiteral(": ") + (v ? on : off);
  };
  QStringList m;
  m << bt("CONFIRMATION_DRIVESTOWIPE");
  const std::vector<TBlockDisk*> chosen = model_->ticked();
  for (TBlockDisk* d : chosen) {
    m << QStringLiteral("  - ") + ui::from_bytes(d->fCaption);
    // A disc gets only its erase mode; it has neither a size line nor drive-erase lines.
    if (d->fKind == DriveKind::optical) {
      m << QStringLiteral("      ") + bt(options_.QuickEraseCDDVD ? "CONSOLE_OPTICALQUICK" : "CONSOLE_OPTICALFULL");
      continue;
    }
    m << QStringLiteral("      ") + joined(bt("CONFIRMATION_SIZE"), disk_size_text(d->fSize));
    if (const std::optional<DriveErase> e = chosen_drive_erase()) {
      for (const std::string& line : drive_erase_confirmation_lines(*e, caps_of(*d)))
        m << QStringLiteral("      ") + ui::from_bytes(line);
    }
  }
  m << QString();
  m << bt("grpWipeOptions.Caption");
  const int mi = algorithm_->currentIndex();
  m << QStringLiteral("  ") + joined(bt("CONFIRMATION_WIPEALGORITHM"), algorithm_->itemText(mi));
  m << flag("cbAllowUserInterrupt.Caption", options_.AllowUserAbort);
  m << flag("cbWipeWithoutInterbention.Caption", options_.WipeWithoutIntervention);
  // The random source and the buffer shape the overwrite passes; a drive's
  // own erase writes none, so naming them would promise what is not done.
  if (!chosen_drive_erase()) {
    m << flag("cbUseIsaac.Caption", options_.UseIsaac);
    m << flag("cbNoBuffering.Caption", options_.NoBuffering);
    m << QStringLiteral("  ") + ui::without_mnemonic(bt("lblOverwriteBuffer.Caption")) + QStringLiteral(": ") +
             buffer_->itemText(std::clamp(options_.OverwriteBuffer, 0, kBufferSizeCount - 1));
  }
  m << flag("cbQuickErase.Caption", options_.QuickEraseCDDVD);
  m << flag("cbFormarpartitions.Caption", options_.FormatPartitions);
  m << flag("cbAskDlg.Caption", options_.SHowAskDialog);
  // The report section appears only when a report is wanted.
  if (options_.GenerateReportFile) {
    m << QString();
    m << ui::without_mnemonic(bt("grpReportFile.Caption"));
    m << flag("cbUseDodReport.Caption", options_.UseDoDLogStyle);
    m << flag("cbAppendLog.Caption", options_.AppendLog);
    m << QStringLiteral("  ") + ui::without_mnemonic(bt("lblLogFile.Caption")) + QLatin1Char(' ') +
             ui::from_bytes(options_.LogFileName);
  }
  memo_->setPlainText(m.join(QLatin1Char('\n')));
  // What overwriting cannot promise on this storage, and what is mounted.
  QStringList notes;
  for (TBlockDisk* d : chosen)
    for (const std::string& mp : d->mounts())
      notes << joined(bt("CONSOLE_MOUNTED"), ui::from_bytes(d->fName + " " + mp));
  // True when at least one ticked device's storage kind passes `pred`.
  const auto any = [&chosen](auto pred) {
    return std::any_of(chosen.begin(), chosen.end(), [&pred](TBlockDisk* d) { return pred(d->record().kind); });
  };
  // The flash note is given only for overwrite methods.
  if (!chosen_drive_erase() && any(fs::is_flash)) notes << bt("CONSOLE_FLASHNOTE");
  if (any([](fs::StorageKind k) { return k == fs::StorageKind::virtual_disk; })) notes << bt("CONSOLE_VIRTUALNOTE");
  if (any([](fs::StorageKind k) { return k == fs::StorageKind::optical; })) notes << bt("CONSOLE_OPTICALNOTE");
  notes_->setText(notes.join(QLatin1Char('\n')));
  notes_->setVisible(!notes.isEmpty());
}

void TFrmMain::show_error(const std::exception& e) {
  // The wiper's own failures are shown by category: an abort as a warning, everything else as an
  // error.
  if (const auto* x = dynamic_cast<const XException*>(&e)) {
    const bool abort = dynamic_cast<const XAbort*>(x) != nullptr;
    show_box(ui::from_bytes(category_text(*x)), static_cast<int>(abort ? ui::MsgKind::warning : ui::MsgKind::error));
    return;
  }
  // Not one of the wiper's own failures: the log keeps what it said, the
  // person is shown the generic text.
  log_exception_line(blankora_text("UNKNOWN_EXCEPTION") + " " + e.what());
  show_box(bt("Error_generic"), static_cast<int>(ui::MsgKind::error));
}

void TFrmMain::show_box(const QString& text, int kind) {
  // Recorded always; the box appears only when the setup wants boxes.
  shown_ << text;
  if (setup_.boxes) ui::message_box(this, text, static_cast<ui::MsgKind>(kind), ui::kMsgOk);
}

int TFrmMain::ask_question(const QString& text, const QString& caption, int buttons, int kind) {
  // Abort, Retry and Ignore unless the buttons ask for Yes/No or Abort/Retry.
  unsigned set = ui::kMsgAbort | ui::kMsgRetry | ui::kMsgIgnore;
  const auto b = static_cast<Buttons>(buttons);
  if (b == Buttons::yes_no) set = ui::kMsgYes | ui::kMsgNo;
  else if (b == Buttons::abort_retry) set = ui::kMsgAbort | ui::kMsgRetry;
  // The caption is placed under the text in the body.
  ui::MessageDialog dlg(text + QStringLiteral("\n\n") + caption, msg_kind(static_cast<DialogKind>(kind)),
                        set, this);
  // The answer Enter gives never writes more: No, or Abort.
  dlg.set_default(b == Buttons::yes_no ? ui::kMsgNo : ui::kMsgAbort);
  shown_ << dlg.text_label()->text();
  dlg.exec();
  switch (dlg.pressed()) {
    case ui::kMsgYes: return mrYes;
    case ui::kMsgRetry: return mrRetry;
    case ui::kMsgIgnore: return mrIgnore;
    case ui::kMsgAbort: return mrAbort;
    // A dialog closed without a button answers No for yes/no and Abort otherwise.
    default: return b == Buttons::yes_no ? mrNo : mrAbort;
  }
}

bool TFrmMain::ask_go_on(TBlockDisk& d, bool last) {
  // Viewing the disk returns to the same question; only Continue or Abort ends the loop, and
  // Escape counts as Abort.
  for (;;) {
    // The viewer is not offered for optical drives. Another disk still to go makes Abort the
    // default button.
    TAskDlg dlg(d.fKind != DriveKind::optical, !last, this);
    shown_ << bt("ASKDLGTEXT");
    dlg.exec();
    if (dlg.choice() == TAskDlg::kViewDisk) {
      TFrmDiskview viewer(d, this);
      viewer.exec();
      continue;
    }
    return dlg.choice() == TAskDlg::kContinue;
  }
}

void TFrmMain::toggle_pause() {
  if (!running_ || !pause_->isEnabled()) return;
  // The sink applies the new state on its next poll_controls.
  const bool paused = !sink_->pause_wanted;
  sink_->pause_wanted = paused;
  // The Resume/Pause caption avoids Abort's letter as well as the navigation letters.
  QString taken = nav_taken_ + ui::mnemonic_of(abort_->text());
  pause_->setText(ui::with_free_mnemonic(bt(paused ? "RESUME" : "PAUSE"), taken));
  // No abort while paused; resume first.
  abort_->setEnabled(!paused);
  update_buttons();
}

void TFrmMain::abort_run(bool confirmed) {
  if (!running_ || !abort_->isEnabled()) return;
  if (!confirmed) {
    ui::MessageDialog dlg(bt("ABORT_CONFIRM"), ui::MsgKind::confirmation, ui::kMsgYes | ui::kMsgNo, this);
    dlg.set_default(ui::kMsgNo);
    dlg.exec();
    // The run may have ended while the question was open, so `running_` is checked again after the
    // dialog.
    if (dlg.pressed() != ui::kMsgYes || !running_) return;
  }
  abort_->setEnabled(false);
  pause_->setEnabled(false);
  // The pause is lifted so that a held run can reach the abort.
  sink_->pause_wanted = false;
  sink_->abort_wanted = true;
  update_buttons();
}

void TFrmMain::enable_run_controls() {
  // The drive's own erase has no pause, and a stop only where the command
  // honours one.
  const std::optional<DriveErase> erase = chosen_drive_erase();
  // Both need the user-abort option: pause only for overwrite methods, stop only for an erase
  // command that can be stopped.
  pause_->setEnabled(options_.AllowUserAbort && !erase);
  abort_->setEnabled(options_.AllowUserAbort && (!erase || drive_erase_stoppable(*erase)));
}

void TFrmMain::start_run() {
  // Runs once per arrival on the wipe page, queued by show_page.
  if (running_ || page() != kWipe) return;
  // The ticked set is copied once; tick() and the worker use this copy.
  chosen_ = model_->ticked();
  const std::optional<DriveErase> erase = chosen_drive_erase();
  own_erase_run_ = erase.has_value();
  // The overwrite method is not used by the drive's own erase.
  method& m = methods_.at(erase ? 0 : static_cast<std::size_t>(std::max(0, algorithm_->currentIndex())));
  const std::string name = ui::to_bytes(algorithm_->currentText());
  text_global_->setText(bt("OVERALLPROGRESS"));
  text_method_->setText(joined(bt("CONFIRMATION_WIPEALGORITHM"), algorithm_->currentText()));
  partial_->setValue(0);
  global_->setValue(0);
  partial_->setVisible(true);
  // All state from the previous run is reset before the report opens.
  status_ = RunStatus::none;
  wiped_ = false;
  messages_.clear();
  certificate_.clear();
  disks_done_ = 0;
  sink_->abort_wanted = false;
  sink_->pause_wanted = false;
  sink_->permille = 0;
  QString taken = nav_taken_ + ui::mnemonic_of(abort_->text());
  pause_->setText(ui::with_free_mnemonic(bt("PAUSE"), taken));
  enable_run_controls();
  try {
    ReportSetup setup;
    // Questions from the report setup are asked on the GUI thread before the worker starts; cancel
    // gives nullopt.
    setup.input = [this](const std::string& caption, const std::string& prompt) -> std::optional<std::string> {
      bool ok = false;
      const QString a = QInputDialog::getText(this, ui::from_bytes(caption), ui::from_bytes(prompt), QLineEdit::Normal, {}, &ok);
      if (!ok) return std::nullopt;
      return ui::to_bytes(a);
    };
    // The default folder under the user's data folder may not exist yet.
    if (options_.GenerateReportFile && !options_.LogFileName.empty())
      make_folders(ui::to_bytes(QFileInfo(ui::from_bytes(options_.LogFileName)).absolutePath()), 0700);
    report_file_ = std::make_unique<TFSReport>(options_, name, setup);
  } catch (const XAbort& e) {
    status_ = RunStatus::aborted;
    messages_.push_back(category_text(e));
    show_box(ui::from_bytes(category_text(e)), static_cast<int>(ui::MsgKind::warning));
    run_ended();
    return;
  } catch (const XException& e) {
    status_ = RunStatus::error;
    const std::string said = blankora_text("REPORT_CANNOTCREATE") + " " + options_.LogFileName +
                             (e.fSysErrorMsg.empty() ? "" : " (" + e.fSysErrorMsg + ")");
    messages_.push_back(said);
    show_box(ui::from_bytes(said), static_cast<int>(ui::MsgKind::error));
    run_ended();
    return;
  }
  record_ = begin_record(name, m, chosen_, erase.has_value());
  running_ = true;
  worker_done_ = false;
  update_buttons();
  // The worker gets its own copy of the options, so later changes to options_ do not reach the
  // run.
  const TFSOptions options = options_;
  worker_ = std::thread([this, &m, options, erase] {
    RunHooks hooks;
    hooks.ask_after_last = true;
    if (erase) {
      // The drive erase path: progress goes straight to permille, and a stop is seen through
      // abort_wanted.
      hooks.own_erase = [this, e = *erase](std::size_t, TBlockDisk& d, DeviceFact& fact, std::vector<std::string>& msgs,
                                          bool& stopped) {
        DriveEraseConsoleRun how;
        how.out = nullptr;
        how.err = nullptr;
        how.stop = [this] { return sink_->abort_wanted.load(); };
        how.progress = [this](double f, const std::string&) {
          sink_->permille = f < 0 ? -1 : static_cast<int>(std::lround(std::min(1.0, f) * 1000));
        };
        // Shown once, never written anywhere (a temporary drive password).
        how.tell_person = [this](const std::string& text) {
          const QString t = ui::from_bytes(text);
          QMetaObject::invokeMethod(
              this, [this, t] { show_box(t, static_cast<int>(ui::MsgKind::warning)); }, Qt::BlockingQueuedConnection);
        };
        // -1 until the command reports progress; tick() shows a busy bar meanwhile.
        sink_->permille = -1;
        return run_drive_erase_on(e, d, caps_.at(&d), *report_file_, fact, how, msgs, stopped);
      };
    }
    hooks.starts = [this](std::size_t, TBlockDisk& d) {
      const QString text = bt("WIPING").replace(QLatin1String("%s"), ui::from_bytes(d.fCaption));
      sink_->permille = 0;
      // A drive erasing its disc cannot be held; a stop ends the waiting.
      const bool optical = d.fKind == DriveKind::optical;
      // The method line names what this device gets: a disc is erased by
      // its drive, not overwritten with the method.
      const QString how = optical ? bt(options_.QuickEraseCDDVD ? "CONSOLE_OPTICALQUICK" : "CONSOLE_OPTICALFULL")
                                  : algorithm_->currentText();
      // Queued and not awaited: labels only, nothing the worker needs back.
      QMetaObject::invokeMethod(
          this,
          [this, text, optical, how] {
            text_partial_->setText(text);
            text_method_->setText(joined(bt("CONFIRMATION_WIPEALGORITHM"), how));
            if (optical) pause_->setEnabled(false);
            else enable_run_controls();
          },
          Qt::QueuedConnection);
    };
    hooks.ended = [this, options](std::size_t, TBlockDisk&, const RunResult& r, bool) {
      // A stopped disk is not done: the bars stay where the work stopped.
      if (r.status != RunStatus::aborted) ++disks_done_;
      // Shown as they happen, unless nobody is there to press OK.
      if (options.WipeWithoutIntervention) return;
      const int kind = static_cast<int>(r.status == RunStatus::aborted ? ui::MsgKind::warning : ui::MsgKind::error);
      for (const std::string& msg : r.messages) {
        const QString text = ui::from_bytes(msg);
        // Each message blocks the worker until acknowledged, so messages appear in order and one
        // at a time.
        QMetaObject::invokeMethod(this, [this, text, kind] { show_box(text, kind); }, Qt::BlockingQueuedConnection);
      }
    };
    hooks.go_on = [this](std::size_t, TBlockDisk& d, bool last) {
      bool go = false;
      // Blocks the worker until ask_go_on returns the person's choice.
      QMetaObject::invokeMethod(this, [this, &d, last, &go] { go = ask_go_on(d, last); }, Qt::BlockingQueuedConnection);
      return go;
    };
    ChosenResult run;
    try {
      run = run_chosen(*sink_, chosen_, m, options, *report_file_, record_, hooks);
    } catch (const std::exception& e) {
      // Not one of the wiper's own failures: the log keeps what it said,
      // the person is shown the generic text.
      log_exception_line(blankora_text("UNKNOWN_EXCEPTION") + " " + e.what());
      run.result.status = RunStatus::error;
      run.result.messages.push_back(blankora_text("Error_generic"));
      run.wiped = false;
    }
    // Queued to the GUI thread. run_ended joins this thread, so the join can only complete after
    // worker_done_ is set and the lambda returns.
    QMetaObject::invokeMethod(
        this,
        [this, run] {
          status_ = run.result.status;
          wiped_ = run.wiped;
          messages_ = run.result.messages;
          run_ended();
        },
        Qt::QueuedConnection);
    worker_done_ = true;
  });
}

void TFrmMain::run_ended() {
  if (worker_.joinable()) worker_.join();
  running_ = false;
  timer_->stop();
  // Restores the range that a busy bar set to 0..0.
  partial_->setRange(0, 100);
  // A run that did not complete keeps its bars where the work stopped.
  if (wiped_) {
    partial_->setValue(100);
    global_->setValue(100);
  }
  QStringList files;
  if (report_file_ && options_.GenerateReportFile) {
    files << joined(bt("FINISHED_REPORT"), ui::from_bytes(options_.LogFileName));
    // The certificate beside the report, for a run that completed only.
    if (wiped_) {
      QString pdf = ui::from_bytes(options_.LogFileName);
      const QFileInfo fi(pdf);
      // The certificate's name is the report's name with the last suffix replaced: "a.b.txt" gives
      // "a.b.pdf" in the same folder.
      pdf = fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".pdf"));
      const std::string path = ui::to_bytes(pdf);
      std::string why = output_refusal(path);
      // The path is checked by output_refusal first; either failure leaves its reason in `why`.
      if (why.empty() && write_certificate_pdf(record_, report_file_->text(), path, &why)) {
        certificate_ = path;
        files << joined(bt("FINISHED_CERTIFICATE"), pdf);
      } else {
        files << joined(bt("CERTIFICATE_FAILED"), ui::from_bytes(why));
      }
    }
  }
  // Closing the report comes after text() has been read for the certificate.
  report_file_.reset();
  // The completed text needs a wiped run; otherwise an abort gets the stopped text and anything
  // else the error text.
  const char* key = wiped_                          ? "lblTheSelected.Caption"
                    : status_ == RunStatus::aborted ? "lblTheSelected.Caption-Stopped"
                                                    : "lblTheSelected.Caption-Error";
  finished_->setText(bt(key));
  for (const std::string& msg : messages_) files << ui::from_bytes(msg);
  finished_files_->setText(files.join(QLatin1Char('\n')));
  finished_files_->setVisible(!files.isEmpty());
  show_page(kFinished);
  // The Finished page shows before the completion box appears.
  if (wiped_) show_box(bt("WIPECOMPLETED"), static_cast<int>(ui::MsgKind::information));
}

void TFrmMain::tick() {
  // At least 1, so an empty set gives no division by zero.
  const int n = std::max<int>(1, static_cast<int>(chosen_.size()));
  const int pm = sink_->permille;
  // Without progress the disk's share is half a bar: pm 457 gives 46, and pm -1 gives 50.
  int partial = pm < 0 ? 50 : static_cast<int>(std::lround(pm / 10.0));
  // A drive that tells no progress of its own erase: a busy bar.
  const bool busy = pm < 0 && own_erase_run_ && running_;
  partial_->setRange(0, busy ? 0 : 100);
  partial_->setVisible(pm >= 0 || busy);
  const int done = disks_done_;
  // The disk that just ended counts as done, not also as its own 100 %.
  if (done > 0 && partial >= 100) partial = 0;
  // With 3 disks, 1 done and pm 500: (50+100)/3 = 50.
  int global = std::clamp(static_cast<int>(std::lround((partial + 100.0 * done) / n)), 0, 100);
  // A full overall bar fills the disk bar as well.
  if (global == 100) partial = 100;
  partial_->setValue(std::clamp(partial, 0, 100));
  global_->setValue(global);
}

}  // namespace vp::disk
