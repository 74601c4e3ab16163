// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/options_dialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStringListModel>
#include <QVBoxLayout>

#include "app/purgo_texts.h"
#include "app/rights.h"
#include "app/settings.h"
#include "app/ui/permissions_page.h"
#include "app/ui/security_level_window.h"
#include "app/ui/options_texts.h"
#include "common/texts.h"
#include "job/mask.h"
#include "platform/password_hash.h"
#include "ui/look.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"
#include "ui/translate.h"
#include "wipe/method_list.h"

namespace vp::purgo {

namespace {

// ot reads the options section and st the silent section used by the automation page. Both turn
// the stored bytes into a QString through ui::from_bytes.
QString ot(std::string_view key) { return ui::from_bytes(options_text(key)); }
QString st(std::string_view key) { return ui::from_bytes(silent_text(key)); }

// Switches are stored as "1" or "0". save and shell_changed compare binding values in this same
// form.
std::string on_off(bool on) { return on ? "1" : "0"; }

// The static_cast holds only because add_page gives every page a QVBoxLayout. A page built any
// other way would make this cast wrong.
QVBoxLayout* page_layout(QWidget* page) {
  return static_cast<QVBoxLayout*>(page->layout());
}

// Every control of a page answers to its own Alt+letter: the letters the
// texts bring are taken first, then each other text gets the first free
// letter of its own, in whatever language it is.
void give_mnemonics(QWidget* page) {
  // Letters already given by the texts are gathered from every button and buddied label before any
  // letter is handed out, so a later text's own letter is never taken by an earlier free choice.
  QString taken;
  std::vector<QAbstractButton*> rest;
  std::vector<QLabel*> labels;
  for (QAbstractButton* b : page->findChildren<QAbstractButton*>()) {
    if (!ui::mnemonic_of(b->text()).isEmpty()) taken += ui::mnemonic_of(b->text());
    else rest.push_back(b);
  }
  for (QLabel* l : page->findChildren<QLabel*>()) {
    // A label without a buddy has no control for its Alt+letter to focus, so it neither takes nor
    // receives a letter.
    if (l->buddy() == nullptr) continue;
    if (!ui::mnemonic_of(l->text()).isEmpty()) taken += ui::mnemonic_of(l->text());
    else labels.push_back(l);
  }
  // Buttons get their free letters before labels, so when letters run short the buttons are served
  // first.
  for (QAbstractButton* b : rest) b->setText(ui::with_free_mnemonic(b->text(), taken));
  for (QLabel* l : labels) l->setText(ui::with_free_mnemonic(l->text(), taken));
}

// A mask that the job's EXCLUDE value could not carry as one mask (a quote
// ends the value, ";" parts masks, a line break ends the line), or that the
// run's mask reader would refuse.
bool bad_mask(const QString& mask) {
  // These characters are checked before parsing because the mask reader might accept them, while
  // the stored EXCLUDE value could not carry them; "*.tmp;*.bak" is refused here as one mask.
  if (mask.contains(QLatin1Char('"')) || mask.contains(QLatin1Char(';')) || mask.contains(QLatin1Char('\n')) ||
      mask.contains(QLatin1Char('\r')))
    return true;
  // An empty optional from the reader means the run would refuse this mask.
  return !parse_exclude_masks(ui::to_bytes(mask)).has_value();
}

}  // namespace

// Nothing is written to the settings until save runs. Each build_ call only reads the current
// values and records a binding that save evaluates later.
OptionsDialog::OptionsDialog(Settings& settings, const MethodList& methods, std::string methods_folder,
                             std::function<std::string()> apply_shell, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      methods_(methods),
      methods_folder_(std::move(methods_folder)),
      apply_shell_(std::move(apply_shell)) {
  // By default pick_method runs the security-level window. It returns the chosen file name and the
  // name to show, or an empty pair when nothing was chosen.
  pick_method = [this](const std::string& current) -> std::pair<std::string, std::string> {
    SecurityLevelWindow window(methods_folder_, current, this);
    if (window.exec() != QDialog::Accepted || window.chosen().empty()) return {};
    for (const MethodFile& f : window.files())
      if (f.file_name == window.chosen() && f.loaded)
        return {f.file_name, f.loaded->name.empty() ? f.file_name : f.loaded->name};
    return {window.chosen(), window.chosen()};
  };
  setObjectName(QStringLiteral("TFEraseOptions"));
  setWindowTitle(ot("OPT_CAPTION"));
  titles_ = new QStringListModel(this);
  list_ = new QListView(this);
  list_->setObjectName(QStringLiteral("PageList"));
  list_->setAccessibleName(ot("OPT_PAGES"));
  list_->setModel(titles_);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  stack_ = new QStackedWidget(this);

  // The build order fixes each page's index in stack_ and in titles_. show_page is called with
  // kActions and kPassword, so those constants must match this order.
  build_actions();
  build_confirmations();
  build_policies();
  build_preferences();
  build_security_level();
  build_automation();
  build_general();
  build_password();
  build_priority();
  build_shell();
  build_permissions();
  // Letters are given out per page, so an Alt+letter only has to be unique among the controls of
  // one page.
  for (int i = 0; i < stack_->count(); ++i) give_mnemonics(stack_->widget(i));

  // The list is as wide as its longest title.
  int widest = 0;
  // For example, with a longest title of 120 px and an average character width of 7 px, the list
  // gets at least 149 px and at most 189 px.
  for (const QString& t : titles_->stringList()) widest = std::max(widest, list_->fontMetrics().horizontalAdvance(t));
  list_->setMinimumWidth(widest + 3 * list_->fontMetrics().averageCharWidth() + 8);
  list_->setMaximumWidth(list_->minimumWidth() + 40);
  // The row selected in the list selects the page with the same index. add_page keeps the two
  // indexes equal.
  connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& now) { stack_->setCurrentIndex(now.row()); });

  auto* box = new QDialogButtonBox(this);
  ok_ = box->addButton(ot("OPT_OK"), QDialogButtonBox::AcceptRole);
  ok_->setObjectName(QStringLiteral("btnOK"));
  cancel_ = box->addButton(ot("OPT_CANCEL"), QDialogButtonBox::RejectRole);
  cancel_->setObjectName(QStringLiteral("btnCancel"));
  ok_->setDefault(true);
  // OK goes through OptionsDialog::accept, which saves first. Cancel only rejects, so the bindings
  // are never evaluated and nothing is written.
  connect(box, &QDialogButtonBox::accepted, this, &OptionsDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* body = new QHBoxLayout;
  body->addWidget(list_);
  body->addWidget(stack_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addWidget(box);
  show_page(kActions);
}

// Each page gets a header and is appended to stack_ and titles_ at the same moment, so row n of
// the list always names page n of the stack.
QWidget* OptionsDialog::add_page(const char* title_key, const char* object_name) {
  auto* page = new QWidget(stack_);
  page->setObjectName(QString::fromLatin1(object_name));
  auto* l = new QVBoxLayout(page);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(ui::make_header(ot(title_key), page));
  stack_->addWidget(page);
  // The whole list is read, extended and set back, which rebuilds the model with one more title.
  QStringList titles = titles_->stringList();
  titles << ot(title_key);
  titles_->setStringList(titles);
  return page;
}

// The box starts from the stored switch. A binding of the section, the setting name and a getter
// of "1"/"0" is recorded as a switch, so save can write it only if it differs.
QCheckBox* OptionsDialog::check(QWidget* page, const char* key, const char* object_name, SettingsSection& section,
                                const char* setting) {
  auto* c = new QCheckBox(ot(key), page);
  c->setObjectName(QString::fromLatin1(object_name));
  c->setChecked(section.is_on(setting));
  bindings_.push_back({&section, setting, [c] { return on_off(c->isChecked()); }, true});
  page_layout(page)->addWidget(c);
  return c;
}

void OptionsDialog::build_actions() {
  QWidget* p = add_page("PAGE_ACTIONS", "TFrameOptionsActions");
  SettingsSection& eo = settings_.erase_options;
  check(p, "ACT_SLACK", "chkWipeFileSlack", eo, "WipeFileSlack");
  check(p, "ACT_COMPRESSED", "chkWipeCompressedFiles", eo, "WipeCompressedFiles");
  check(p, "ACT_SCRAMBLE", "chkScrambleFileProperties", eo, "ScrambleFileProperties");
  check(p, "ACT_STREAMS", "chkScrambleAlternateData", eo, "ScrambleAlternateData");
  page_layout(p)->addStretch(1);
}

void OptionsDialog::build_confirmations() {
  QWidget* p = add_page("PAGE_CONFIRMATIONS", "TFrameOptionsConfirmations");
  SettingsSection& eo = settings_.erase_options;
  page_layout(p)->addWidget(new QLabel(ot("CONF_HEADER"), p));
  check(p, "CONF_LAUNCH", "chkEraseLaunch", eo, "EraseLaunch");
  check(p, "CONF_FOLDER", "chkFolderTreeErasing", eo, "FolderTreeErasing");
  check(p, "CONF_FILE", "chkFileErasing", eo, "FileErasing");
  check(p, "CONF_SPECIAL", "chkFileErasingType", eo, "FileErasingType");
  check(p, "CONF_RECYCLE", "chkRecycleDestruct", eo, "RecycleDestruct");
  check(p, "CONF_INTERRUPT", "chkEraseInterrupt", eo, "EraseInterrupt");
  check(p, "CONF_RETENTION", "chkConfirmDataRetention", eo, "ConfirmDataRetention");
  page_layout(p)->addStretch(1);
}

void OptionsDialog::build_policies() {
  QWidget* p = add_page("PAGE_POLICIES", "TFrameOptionsPolicies");
  SettingsSection& eo = settings_.erase_options;
  QVBoxLayout* l = page_layout(p);
  auto* row = new QHBoxLayout;
  auto* retention = new QCheckBox(ot("POL_RETENTION"), p);
  retention->setObjectName(QStringLiteral("chkDataRetention"));
  retention->setChecked(eo.is_on("DataRetention"));
  auto* days = new QSpinBox(p);
  days->setObjectName(QStringLiteral("spnEraseOlderThen"));
  days->setAccessibleName(ot("POL_RETENTION"));
  days->setRange(1, 36500);
  // A stored value that is empty, not a number or below 1 shows as 1. A value above 36500 is
  // clamped by the spin box's range, so saving may rewrite it.
  days->setValue(std::max(1, std::atoi(eo.get("ERASEOLDERTHEN").c_str())));
  row->addWidget(retention);
  row->addWidget(days);
  row->addWidget(new QLabel(ot("POL_DAYS"), p));
  row->addStretch(1);
  l->addLayout(row);
  bindings_.push_back({&eo, "DataRetention", [retention] { return on_off(retention->isChecked()); }, true});
  // The day count is bound as a plain value, not a switch, and is saved even while the box is
  // disabled.
  bindings_.push_back({&eo, "ERASEOLDERTHEN", [days] { return std::to_string(days->value()); }});
  // Disabling only mirrors the retention switch; the spin box keeps its value for when retention
  // is turned back on.
  days->setEnabled(retention->isChecked());
  connect(retention, &QCheckBox::toggled, days, &QWidget::setEnabled);

  l->addSpacing(8);
  l->addWidget(ui::make_header(ot("POL_EXCLUDE_HEADER"), p));
  auto* exclude = new QCheckBox(ot("POL_EXCLUDE"), p);
  exclude->setObjectName(QStringLiteral("chkExcludeFiles"));
  exclude->setChecked(eo.is_on("ExcludeFiles"));
  l->addWidget(exclude);
  bindings_.push_back({&eo, "ExcludeFiles", [exclude] { return on_off(exclude->isChecked()); }, true});
  auto* grid = new QGridLayout;
  auto* label = new QLabel(ot("POL_MASK"), p);
  mask_edit_ = new QLineEdit(p);
  mask_edit_->setObjectName(QStringLiteral("edtMask"));
  label->setBuddy(mask_edit_);
  auto* add = new QPushButton(ot("POL_ADD"), p);
  add->setObjectName(QStringLiteral("btnAddMask"));
  auto* remove = new QPushButton(ot("POL_REMOVE"), p);
  remove->setObjectName(QStringLiteral("btnRemoveMask"));
  masks_ = new QStringListModel(this);
  QStringList stored;
  // A stored "*.tmp; *.bak;;" becomes the two entries "*.tmp" and "*.bak". Empty parts are skipped
  // and spaces around each part are trimmed.
  for (const QString& m : ui::from_bytes(eo.get("EXCLUDE")).split(QLatin1Char(';'), Qt::SkipEmptyParts))
    stored << m.trimmed();
  masks_->setStringList(stored);
  auto* view = new QListView(p);
  view->setObjectName(QStringLiteral("lstMasks"));
  view->setAccessibleName(ot("POL_MASKS"));
  view->setModel(masks_);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->addWidget(label, 0, 0);
  grid->addWidget(mask_edit_, 0, 1);
  grid->addWidget(add, 0, 2);
  grid->addWidget(view, 1, 1);
  grid->addWidget(remove, 1, 2, Qt::AlignTop);
  l->addLayout(grid, 1);
  // An empty entry is ignored and a refused one is warned about and kept in the edit. A mask
  // already in the list is not added twice, but the edit is still cleared.
  connect(add, &QPushButton::clicked, this, [this] {
    const QString mask = mask_edit_->text().trimmed();
    if (mask.isEmpty()) return;
    if (bad_mask(mask)) {
      ui::message_box(this, ot("POL_BADMASK"), ui::MsgKind::warning, ui::kMsgOk);
      return;
    }
    if (!masks_->stringList().contains(mask)) {
      masks_->insertRows(masks_->rowCount(), 1);
      masks_->setData(masks_->index(masks_->rowCount() - 1), mask);
    }
    mask_edit_->clear();
  });
  // Pressing Enter in the mask edit acts like the Add button.
  connect(mask_edit_, &QLineEdit::returnPressed, add, &QPushButton::click);
  connect(remove, &QPushButton::clicked, this, [this, view] {
    // Only the current row is removed, and only when there is one.
    if (view->currentIndex().isValid()) masks_->removeRows(view->currentIndex().row(), 1);
  });
  // EXCLUDE only changes when the list did: an untouched stored value
  // (its spacing, say) stays as it was written.
  const std::string original = eo.get("EXCLUDE");
  // For example, with "*.tmp; *.bak" stored, removing "*.bak" writes "*.tmp". Keeping both entries
  // returns the stored string with its space unchanged.
  bindings_.push_back({&eo, "EXCLUDE", [this, original, stored] {
                         const QStringList now = masks_->stringList();
                         return now == stored ? original : ui::to_bytes(now.join(QLatin1Char(';')));
                       }});
  // Turning exclusion off only disables these controls. The masks stay in the list and are still
  // saved.
  auto enable = [label, add, remove, view, this](bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{label, mask_edit_, add, remove, view}) w->setEnabled(on);
  };
  enable(exclude->isChecked());
  connect(exclude, &QCheckBox::toggled, this, enable);
}

void OptionsDialog::build_preferences() {
  QWidget* p = add_page("PAGE_PREFERENCES", "TFrameOptionsPreferences");
  SettingsSection& eo = settings_.erase_options;
  check(p, "PREF_ERRORS", "chkShowErrorBox", eo, "ShowErrorBox");
  check(p, "PREF_STATISTIC", "chkShowStatistic", eo, "ShowStatistic");
  check(p, "PREF_OVERALL", "chkShowOverall", eo, "ShowOverallProcessIndicator");
  check(p, "PREF_INTERRUPT", "chkAllowEraseInterrupt", eo, "AllowEraseInterrupt");
  check(p, "PREF_STEALTH", "chkStealthMode", eo, "StealthMode");
  // "Protect system restore points" is not shown: this system keeps no
  // restore points, and a switch that changes nothing would say otherwise.
  // The stored value stays as it is.
  QVBoxLayout* l = page_layout(p);
  l->addSpacing(8);
  l->addWidget(ui::make_header(ot("PREF_LOG_HEADER"), p));
  // The returned box is kept so that its toggle can enable the log-file controls below.
  QCheckBox* use_log = check(p, "PREF_LOG", "chkUserLogFile", eo, "UserLogFile");
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(ot("PREF_LOGFILE"), p);
  auto* file = new QLineEdit(ui::from_bytes(eo.get("LogFile")), p);
  file->setObjectName(QStringLiteral("edtLogFile"));
  label->setBuddy(file);
  auto* browse = new QPushButton(ot("PREF_BROWSE"), p);
  browse->setObjectName(QStringLiteral("btnBrowseLog"));
  row->addWidget(label);
  row->addWidget(file, 1);
  row->addWidget(browse);
  l->addLayout(row);
  connect(browse, &QPushButton::clicked, this, [this, file] {
    // Overwrite is not confirmed, since choosing an existing log file is a normal choice when the
    // log can be appended to.
    const QString chosen = QFileDialog::getSaveFileName(this, ot("PREF_LOGFILE"), file->text(), QString(), nullptr,
                                                        QFileDialog::DontConfirmOverwrite);
    if (!chosen.isEmpty()) file->setText(chosen);
  });
  // The file name is trimmed before it is compared and stored.
  bindings_.push_back({&eo, "LogFile", [file] { return ui::to_bytes(file->text().trimmed()); }});
  QCheckBox* append = check(p, "PREF_APPEND", "chkAppendToLogFile", eo, "AppendToLogFile");
  QCheckBox* errors = check(p, "PREF_ERRORSONLY", "chkLogErrorsOnly", eo, "LogErrorsOnly");
  auto enable = [label, file, browse, append, errors](bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{label, file, browse, append, errors}) w->setEnabled(on);
  };
  enable(use_log->isChecked());
  connect(use_log, &QCheckBox::toggled, this, enable);
  l->addStretch(1);
}

void OptionsDialog::build_security_level() {
  QWidget* p = add_page("PAGE_SECURITY", "TFrameOptionsSecurityLevel");
  SettingsSection& eo = settings_.erase_options;
  QVBoxLayout* l = page_layout(p);
  // method_ holds the stored method file name. The binding below reads it at save time, so the
  // chooser only has to change method_.
  method_ = eo.get("CurrentMethod");
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(ot("SEC_CURRENT"), p));
  method_label_ = new QLabel(p);
  method_label_->setObjectName(QStringLiteral("lblMethod"));
  QFont bold = method_label_->font();
  bold.setBold(true);
  method_label_->setFont(bold);
  row->addWidget(method_label_, 1);
  l->addLayout(row);
  auto* change = new QPushButton(ot("SEC_CHANGE"), p);
  change->setObjectName(QStringLiteral("btnChangeMethod"));
  auto* change_row = new QHBoxLayout;
  change_row->addWidget(change);
  change_row->addStretch(1);
  l->addLayout(change_row);
  connect(change, &QPushButton::clicked, this, &OptionsDialog::open_method_chooser);
  bindings_.push_back({&eo, "CurrentMethod", [this] { return method_; }});
  show_method_name();
  l->addSpacing(8);
  check(p, "SEC_ISAAC", "chkUseIsaac", eo, "UseIsaac");
  check(p, "SEC_NOBUFFER", "chkNoBuffering", eo, "NoBuffering");
  auto* buffer_row = new QHBoxLayout;
  auto* label = new QLabel(ot("SEC_BUFFER"), p);
  auto* buffer = new QComboBox(p);
  buffer->setObjectName(QStringLiteral("cmbDiskBuffer"));
  label->setBuddy(buffer);
  // Item i shows 1 << i, filled into the SEC_KB text: index 0 shows 1 and index 9 shows 512. The
  // index, not the size, is what gets stored.
  for (int i = 0; i <= 9; ++i) buffer->addItem(ui::from_bytes(fill(options_text("SEC_KB"), {std::to_string(1 << i)})));
  const int stored = std::atoi(eo.get("DiskBuffer").c_str());
  // An empty or out-of-range value such as "12" selects 9. Because atoi gives 0 for text like "x",
  // such a value selects index 0 instead.
  buffer->setCurrentIndex(stored >= 0 && stored <= 9 && !eo.get("DiskBuffer").empty() ? stored : 9);
  bindings_.push_back({&eo, "DiskBuffer", [buffer] { return std::to_string(buffer->currentIndex()); }});
  buffer_row->addWidget(label);
  buffer_row->addWidget(buffer);
  buffer_row->addStretch(1);
  l->addLayout(buffer_row);
  l->addStretch(1);
}

void OptionsDialog::show_method_name() {
  // The method list is only searched when a method is named.
  const method* m = method_.empty() ? nullptr : methods_.lookup(method_);
  QString name;
  // The name the chooser returned wins. Then comes the list's method name or file name, then the
  // stored name itself, and the SEC_NONE text only when no method is stored.
  if (!method_shown_.empty()) name = ui::from_bytes(method_shown_);
  else if (m != nullptr) name = ui::from_bytes(m->name.empty() ? m->filename : m->name);
  else name = method_.empty() ? ot("SEC_NONE") : ui::from_bytes(method_);
  method_label_->setText(name);
}

void OptionsDialog::choose_method(const std::string& file_name, const std::string& shown) {
  // Jobs name the method in upper case, as the readers look it up.
  std::string upper = file_name;
  // Only ASCII letters are raised, so "abc.x" becomes "ABC.X" and any other bytes are left
  // unchanged.
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  method_ = upper;
  method_shown_ = shown;
  show_method_name();
}

void OptionsDialog::open_method_chooser() {
  // An empty file name means the chooser was cancelled, and the current method stays.
  const auto [file, shown] = pick_method(method_);
  if (!file.empty()) choose_method(file, shown);
}

void OptionsDialog::build_automation() {
  QWidget* p = add_page("PAGE_AUTOMATION", "TFrameAutomation");
  SettingsSection& cf = settings_.configurations;
  QVBoxLayout* l = page_layout(p);
  // group1 and group2 are separate parent widgets, so their radio buttons form two groups that
  // exclude within themselves only.
  auto* group1 = new QWidget(p);
  auto* l1 = new QVBoxLayout(group1);
  l1->setContentsMargins(0, 0, 0, 0);
  auto radio = [](const char* key, const char* name, QWidget* parent, QVBoxLayout* to) {
    auto* r = new QRadioButton(st(key), parent);
    r->setObjectName(QString::fromLatin1(name));
    to->addWidget(r);
    return r;
  };
  l->addWidget(new QLabel(st("AUTO_GROUPBOX1"), p));
  QRadioButton* restart_now = radio("AUTO_RADIORESTARTNOW", "RadioRestartNow", group1, l1);
  auto* shutdown_instead = new QCheckBox(st("AUTO_CHECKBEFORERESTART"), group1);
  shutdown_instead->setObjectName(QStringLiteral("CheckBeforeRestart"));
  auto* indent = new QHBoxLayout;
  indent->addSpacing(20);
  indent->addWidget(shutdown_instead);
  l1->addLayout(indent);
  QRadioButton* later = radio("AUTO_RADIORESTARTLATER", "RadioRestartLater", group1, l1);
  QRadioButton* no_restart = radio("AUTO_RADIONORESTART", "RadioNoRestart", group1, l1);
  QRadioButton* dialog = radio("AUTO_RADIORESTARTDIALOG", "RadioRestartDialog", group1, l1);
  l->addWidget(group1);
  l->addSpacing(8);
  l->addWidget(new QLabel(st("AUTO_GROUPBOX2"), p));
  auto* group2 = new QWidget(p);
  auto* l2 = new QVBoxLayout(group2);
  l2->setContentsMargins(0, 0, 0, 0);
  QRadioButton* shutdown = radio("AUTO_RADIOSHUTDOWN", "RadioShutdown", group2, l2);
  QRadioButton* auto_close = radio("AUTO_RADIOAUTOCLOSE", "RadioAutoClose", group2, l2);
  QRadioButton* nothing = radio("AUTO_RADIONOTHING", "RadioNothing", group2, l2);
  l->addWidget(group2);
  l->addStretch(1);
  // As the progress window's Automation Options show them: where several
  // are on, the later rows win.
  dialog->setChecked(true);
  // If both AutorRestart and DontSheduleLockedFiles are "1", "no restart" ends up checked. Saving
  // then writes AutorRestart as "0".
  if (cf.is_on("AutorRestart")) restart_now->setChecked(true);
  if (cf.is_on("SheduleLockedFiles")) later->setChecked(true);
  if (cf.is_on("DontSheduleLockedFiles")) no_restart->setChecked(true);
  // The shutdown box only shows as ticked when "restart now" is also the chosen row.
  shutdown_instead->setChecked(restart_now->isChecked() && cf.is_on("SHUTDOWNINSTEADRESTART"));
  shutdown_instead->setEnabled(restart_now->isChecked());
  connect(restart_now, &QRadioButton::toggled, shutdown_instead, &QCheckBox::setEnabled);
  // The second group also starts from a default that the stored switches below may replace.
  nothing->setChecked(true);
  if (cf.is_on("AUTOSHUTDOWN")) shutdown->setChecked(true);
  if (cf.is_on("AutoCloseProgressBox")) auto_close->setChecked(true);
  bindings_.push_back({&cf, "AutorRestart", [restart_now] { return on_off(restart_now->isChecked()); }, true});
  bindings_.push_back({&cf, "SheduleLockedFiles", [later] { return on_off(later->isChecked()); }, true});
  bindings_.push_back({&cf, "DontSheduleLockedFiles", [no_restart] { return on_off(no_restart->isChecked()); }, true});
  // Shutdown-instead is saved as on only together with "restart now". A tick left in the disabled
  // box is not stored.
  bindings_.push_back({&cf, "SHUTDOWNINSTEADRESTART", [restart_now, shutdown_instead] {
                         return on_off(restart_now->isChecked() && shutdown_instead->isChecked());
                       }, true});
  bindings_.push_back({&cf, "AUTOSHUTDOWN", [shutdown] { return on_off(shutdown->isChecked()); }, true});
  bindings_.push_back({&cf, "AutoCloseProgressBox", [auto_close] { return on_off(auto_close->isChecked()); }, true});
}

void OptionsDialog::build_general() {
  QWidget* p = add_page("PAGE_GENERAL", "TFrameConfigGeneral");
  SettingsSection& cf = settings_.configurations;
  check(p, "GEN_ADDBOX", "chkAutoOpenAddBox", cf, "AutoOpenAddBox");
  check(p, "GEN_ICONS", "chkAssociationIcons", cf, "AssociationIcons");
  check(p, "GEN_DUPLICATES", "chkWarnDuplicates", cf, "WarnDuplicates");
  check(p, "GEN_ONTOP", "chkAlwaysOnTop", cf, "AlwaysOnTop");
  check(p, "GEN_SAVE", "chkSaveOnExit", cf, "SaveOnExit");
  page_layout(p)->addStretch(1);
}

void OptionsDialog::build_password() {
  QWidget* p = add_page("PAGE_PASSWORD", "TFrameConfigPassword");
  QVBoxLayout* l = page_layout(p);
  use_password_ = new QCheckBox(ot("PW_USE"), p);
  use_password_->setObjectName(QStringLiteral("chkUsePassword"));
  // A password counts as set whenever Reserved20 holds anything.
  use_password_->setChecked(!settings_.configurations.get("Reserved20").empty());
  l->addWidget(use_password_);
  auto* grid = new QGridLayout;
  auto* new_label = new QLabel(ot("PW_NEW"), p);
  password_ = new QLineEdit(p);
  password_->setObjectName(QStringLiteral("edtPassword"));
  password_->setEchoMode(QLineEdit::Password);
  new_label->setBuddy(password_);
  auto* again_label = new QLabel(ot("PW_AGAIN"), p);
  password_again_ = new QLineEdit(p);
  password_again_->setObjectName(QStringLiteral("edtPasswordAgain"));
  password_again_->setEchoMode(QLineEdit::Password);
  again_label->setBuddy(password_again_);
  grid->addWidget(new_label, 0, 0);
  grid->addWidget(password_, 0, 1);
  grid->addWidget(again_label, 1, 0);
  grid->addWidget(password_again_, 1, 1);
  l->addLayout(grid);
  // The note is added only when a password is already stored, since only then can empty fields
  // keep it.
  if (use_password_->isChecked()) {
    auto* keep = new QLabel(ot("PW_KEEP"), p);
    keep->setWordWrap(true);
    l->addWidget(keep);
  }
  l->addStretch(1);
  auto enable = [new_label, again_label, this](bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{new_label, password_, again_label, password_again_})
      w->setEnabled(on);
  };
  enable(use_password_->isChecked());
  connect(use_password_, &QCheckBox::toggled, this, enable);
}

// On success, out holds what Reserved20 should contain: empty when no password is used, the stored
// value, or a new hash. A false return stops save before anything is written.
bool OptionsDialog::password_value(std::string& out) {
  const std::string stored = settings_.configurations.get("Reserved20");
  if (!use_password_->isChecked()) {
    out.clear();
    return true;
  }
  const QString a = password_->text();
  const QString b = password_again_->text();
  // Both fields left empty keep the stored hash, so an existing password need not be typed again.
  if (a.isEmpty() && b.isEmpty() && !stored.empty()) {
    out = stored;
    return true;
  }
  // This also covers both fields being empty with no stored password. The password page is shown
  // so the warning points at the fields.
  if (a.isEmpty() || a != b) {
    show_page(kPassword);
    ui::message_box(this, ot("PW_MISMATCH"), ui::MsgKind::warning, ui::kMsgOk);
    return false;
  }
  // Only the hash is kept, never the typed text. If hashing fails, the save is refused.
  std::optional<std::string> hash = hash_password(ui::to_bytes(a));
  if (!hash) {
    show_page(kPassword);
    ui::message_box(this, ot("PW_FAILED"), ui::MsgKind::error, ui::kMsgOk);
    return false;
  }
  out = *hash;
  return true;
}

void OptionsDialog::build_priority() {
  QWidget* p = add_page("PAGE_PRIORITY", "TFrameConfigPriority");
  QVBoxLayout* l = page_layout(p);
  auto* group = new QButtonGroup(p);
  const char* keys[] = {"PRIO_IDLE", "PRIO_NORMAL", "PRIO_HIGH", "PRIO_REALTIME"};
  const char* names[] = {"rbIdle", "rbNormal", "rbHigh", "rbRealtime"};
  for (int i = 0; i < 4; ++i) {
    auto* r = new QRadioButton(ot(keys[i]), p);
    r->setObjectName(QString::fromLatin1(names[i]));
    group->addButton(r, i);
    l->addWidget(r);
  }
  const std::string stored = settings_.erase_options.get("PRIORITY");
  // Only one digit from 0 to 3 is accepted: "2" selects High, while "12", "" and "x" select
  // Normal.
  const int index = stored.size() == 1 && stored[0] >= '0' && stored[0] <= '3' ? stored[0] - '0' : 1;
  group->button(index)->setChecked(true);
  // The saved value is the button's id, which is its position 0 to 3 from addButton.
  bindings_.push_back({&settings_.erase_options, "PRIORITY", [group] { return std::to_string(group->checkedId()); }});
  l->addStretch(1);
}

void OptionsDialog::build_shell() {
  QWidget* p = add_page("PAGE_SHELL", "TFrameConfigShell");
  SettingsSection& cf = settings_.configurations;
  // The file manager's menu has one entry for files and folders alike.
  auto* files = new QCheckBox(ot("SHELL_FILES"), p);
  files->setObjectName(QStringLiteral("chkContextFiles"));
  // The box is on if either stored switch is on. Both bindings write its single value, so the two
  // switches are saved equal.
  files->setChecked(cf.is_on("PurgoInContextFiles") || cf.is_on("PurgoInContextFolders"));
  page_layout(p)->addWidget(files);
  bindings_.push_back({&cf, "PurgoInContextFiles", [files] { return on_off(files->isChecked()); }, true});
  bindings_.push_back({&cf, "PurgoInContextFolders", [files] { return on_off(files->isChecked()); }, true});
  check(p, "SHELL_TRASH", "chkContextRecycleBin", cf, "PurgoInContextRecycleBin");
  check(p, "SHELL_AUTOCLOSE", "chkAutoCloseFromShell", cf, "AutoCloseFromShell");
  auto* note = new QLabel(ot("SHELL_NOTE"), p);
  note->setWordWrap(true);
  page_layout(p)->addWidget(note);
  page_layout(p)->addStretch(1);
}

void OptionsDialog::build_permissions() {
  QWidget* p = add_page("PAGE_PERMISSIONS", "TFrameRights");
  // Its changes are written when they are made, as the store of the whole
  // machine takes them: OK and Cancel of this dialog do not hold them.
  rights_ = std::make_unique<Rights>(settings_.registry());
  permissions_ = new PermissionsPage(*rights_, PermissionsPage::Facts::of_this_process(), p);
  page_layout(p)->addWidget(permissions_, 1);
}

OptionsDialog::~OptionsDialog() = default;

// Each context-menu binding is compared with its stored switch in "1"/"0" form, where an empty
// stored value counts as off.
bool OptionsDialog::shell_changed() const {
  for (const Binding& b : bindings_)
    if (b.section == &settings_.configurations &&
        (b.name == "PurgoInContextFiles" || b.name == "PurgoInContextFolders" ||
         b.name == "PurgoInContextRecycleBin") &&
        b.value() != on_off(b.section->is_on(b.name)))
      return true;
  return false;
}

void OptionsDialog::show_page(int page) {
  // An index outside the pages is ignored.
  if (page < 0 || page >= stack_->count()) return;
  // The list and the stack are both set, so a call from code, such as the password check, moves
  // the selection too.
  list_->setCurrentIndex(titles_->index(page));
  stack_->setCurrentIndex(page);
}

int OptionsDialog::current_page() const { return stack_->currentIndex(); }

QWidget* OptionsDialog::page(int page) const { return stack_->widget(page); }

QAbstractItemView* OptionsDialog::page_list() const { return list_; }

bool OptionsDialog::save() {
  std::string password;
  if (!password_value(password)) return false;
  // The change is measured before the loop below writes, since afterwards the bindings would match
  // the store.
  const bool shell = shell_changed();
  // Old store errors are forgotten first, so settings_.error() below reports only failures from
  // this save.
  for (SettingsSection* s : settings_.all()) s->forget_store_error();
  for (const Binding& b : bindings_) {
    const std::string now = b.value();
    const std::string stored = b.section->get(b.name);
    // A switch without a stored value is off: writing "0" there changes
    // nothing the person chose.
    const std::string before = b.is_switch && stored.empty() ? std::string("0") : stored;
    // Unchanged values are not written, so untouched settings keep their stored form.
    if (now != before) b.section->set_string(b.name, now);
  }
  if (password != settings_.configurations.get("Reserved20")) settings_.configurations.set_string("Reserved20", password);
  if (const std::string error = settings_.error(); !error.empty()) {
    // A store failure is reported, but save still returns true and the dialog closes.
    ui::message_box(this, ui::from_bytes(fill(options_text("OPT_STORE_FAILED"), {error, "purgo"})),
                    ui::MsgKind::error, ui::kMsgOk);
  }
  // The shell is applied only when a context-menu switch changed and a callback was given. A
  // non-empty error from the callback is shown without stopping the save.
  if (shell && apply_shell_) {
    if (const std::string error = apply_shell_(); !error.empty())
      ui::message_box(this, ui::from_bytes(fill(options_text("SHELL_FAILED"), {error})), ui::MsgKind::error,
                      ui::kMsgOk);
  }
  return true;
}

void OptionsDialog::accept() {
  // The dialog stays open only when save refuses, that is, when the password check fails.
  if (save()) QDialog::accept();
}

}  // namespace vp::purgo
