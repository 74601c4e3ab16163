// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/target_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/texts.h"
#include "dialogs/dialog_texts.h"
#include "job/target_entry.h"
#include "lang/normalize.h"
#include "lang/writer.h"
#include "ui/look.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"

namespace vp::dialogs {

namespace {

// st reads the shared SILENT table, dt the three keys of this module's own table; dt throws for
// any key that table lacks.
QString st(const char* key) { return ui::from_bytes(silent_text(key)); }
QString dt(const char* key) { return ui::from_bytes(dialog_text(key)); }

// OK (the default button) and Cancel at the bottom right.
void add_ok_cancel(QDialog* d, QVBoxLayout* layout) {
  auto* box = new QDialogButtonBox(d);
  QPushButton* ok = box->addButton(st("GENERIC_BTN_OK"), QDialogButtonBox::AcceptRole);
  box->addButton(st("GENERIC_BTN_CANCEL"), QDialogButtonBox::RejectRole);
  // Enter triggers OK, and OK reaches the subclass's accept below, which validates the input and
  // can keep the dialog open.
  ok->setDefault(true);
  // Connecting to &QDialog::accept dispatches virtually, so AddFilesDialog, AddRegDialog and
  // NewAreaDialog run their own accept overrides.
  QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
  layout->addSpacing(6);
  layout->addWidget(box);
}

void error_box(QWidget* parent, const QString& text) { ui::message_box(parent, text, ui::MsgKind::error, ui::kMsgOk); }

// The user target text, or nothing (and the user told why) for a name that
// cannot stand in a definition file line.
std::optional<std::string> checked_target_text(QWidget* parent, int32_t type, const std::vector<std::string>& args) {
  try {
    // A ScriptTextError means the arguments cannot be written as a definition-file line; the user
    // sees the fixed message followed by the error's text on a new line, and the caller gets
    // nothing.
    return user_target_text(type, args);
  } catch (const ScriptTextError& e) {
    error_box(parent, dt("ADDTARGET_CANNOTWRITE") + QStringLiteral("\n") + ui::from_bytes(e.text()));
    return std::nullopt;
  }
}

// Leading and trailing spaces are dropped from folder, key, filter and area name; the registry
// value name is read untrimmed instead.
QString trimmed_text(const QLineEdit* e) { return e->text().trimmed(); }

}  // namespace

// ---- Taddtarget -------------------------------------------------------------

AddTargetDialog::AddTargetDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AddTargetDialog"));
  setWindowTitle(st("ADDTARGET_CAPTION"));
  auto* layout = new QVBoxLayout(this);
  // The order of the keys must match the Choice values 0 to 3, because choice() casts the index of
  // the checked button to Choice.
  for (const char* key : {"ADDTARGET_SINGLEFILE", "ADDTARGET_SOMEFILE", "ADDTARGET_FOLDER", "ADDTARGET_REGISTRY"}) {
    auto* b = new QRadioButton(st(key), this);
    layout->addWidget(b);
    choices_.push_back(b);
  }
  choices_[kSomeFiles]->setChecked(true);
  choices_[kSomeFiles]->setFocus();
  add_ok_cancel(this, layout);
  // Fixed at the size the layout asks for, so the window cannot be resized; the other dialogs here
  // do the same.
  setFixedSize(sizeHint());
}

AddTargetDialog::Choice AddTargetDialog::choice() const {
  for (size_t i = 0; i < choices_.size(); ++i)
    if (choices_[i]->isChecked()) return static_cast<Choice>(i);
  // Falls back to kSomeFiles, the preselected choice, when no button is checked.
  return kSomeFiles;
}

// ---- TAddFiles --------------------------------------------------------------

AddFilesDialog::AddFilesDialog(DialogEnv env, QWidget* parent) : QDialog(parent), env_(std::move(env)) {
  setObjectName(QStringLiteral("AddFilesDialog"));
  setWindowTitle(st("ADDFILES_CAPTION"));
  auto* layout = new QVBoxLayout(this);
  subfolder_ = new QRadioButton(st("ADDFILES_SUBFOLDER"), this);
  all_files_ = new QRadioButton(st("ADDFILES_ALLFILES"), this);
  matching_ = new QRadioButton(st("ADDFILES_FILES_MATCHING_FILTER"), this);
  filter_ = new QLineEdit(QStringLiteral("*.*"), this);
  layout->addWidget(subfolder_);
  layout->addWidget(all_files_);
  auto* filter_row = new QHBoxLayout;
  filter_row->addWidget(matching_);
  filter_row->addWidget(filter_, 1);
  layout->addLayout(filter_row);
  all_files_->setChecked(true);

  layout->addSpacing(8);
  auto* folder_label = new QLabel(st("ADDFILES_FOLDER"), this);
  layout->addWidget(folder_label);
  folder_ = new QLineEdit(this);
  folder_->setMinimumWidth(360);
  folder_label->setBuddy(folder_);
  auto* browse = new QPushButton(QStringLiteral("..."), this);
  browse->setAutoDefault(false);
  // The browse button is about as wide as it is high: its own hinted height plus 8 pixels.
  browse->setFixedWidth(browse->sizeHint().height() + 8);
  auto* folder_row = new QHBoxLayout;
  folder_row->addWidget(folder_, 1);
  folder_row->addWidget(browse);
  layout->addLayout(folder_row);
  subfolders_ = new QCheckBox(st("ADDFILES_SUBFOLDERS"), this);
  subfolders_->setChecked(true);
  layout->addWidget(subfolders_);
  add_ok_cancel(this, layout);

  // The filter counts only for the third choice; the subfolder box not for
  // the first, which takes every subfolder anyway.
  auto sync = [this] {
    filter_->setEnabled(matching_->isChecked());
    subfolders_->setEnabled(!subfolder_->isChecked());
  };
  // Each switch of choice emits toggled twice, once for the button turned off and once for the one
  // turned on; sync just reads the current state, so calling it twice does no harm.
  for (QRadioButton* b : {subfolder_, all_files_, matching_}) connect(b, &QRadioButton::toggled, this, sync);
  // Run once so the initial choice, all files, starts with the filter disabled and the subfolder
  // box enabled.
  sync();
  connect(browse, &QPushButton::clicked, this, [this] {
    // A cancelled picker leaves the typed folder as it was.
    if (auto f = pick_folder(env_, this)) folder_->setText(ui::from_bytes(*f));
  });
  setFixedSize(sizeHint());
}

// Returning without calling QDialog::accept keeps the dialog open with the input untouched, and
// text_ stays empty until a target is built.
void AddFilesDialog::accept() {
  const std::string folder = ui::to_bytes(trimmed_text(folder_));
  // An empty folder would name the current folder of whatever program runs
  // the job: refused rather than guessed.
  if (folder.empty()) {
    error_box(this, dt("ADDFILES_NOFOLDER"));
    folder_->setFocus();
    return;
  }
  std::optional<std::string> text;
  if (subfolder_->isChecked()) {
    // The first choice takes only the folder; the filter and the subfolder box are not used for
    // it.
    text = checked_target_text(this, kTargetFilesAndFolders, {folder});
  } else {
    std::string mask = "*.*";
    if (matching_->isChecked()) {
      mask = ui::to_bytes(trimmed_text(filter_));
      // A filter that is empty after trimming means all files: with "  " typed, the mask is "*.*",
      // just as for the second choice.
      if (mask.empty()) mask = "*.*";
    }
    // The subfolder box chooses between kTargetSubFiles and kTargetFiles; the mask comes before
    // the folder in the arguments.
    text = checked_target_text(this, subfolders_->isChecked() ? kTargetSubFiles : kTargetFiles, {mask, folder});
  }
  // A name that cannot be written keeps the dialog open, after checked_target_text has shown the
  // error.
  if (!text) return;
  text_ = *text;
  QDialog::accept();
}

// ---- TAddReg ----------------------------------------------------------------

AddRegDialog::AddRegDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AddRegDialog"));
  setWindowTitle(st("ADDREGISTRY_CAPTION"));
  auto* layout = new QVBoxLayout(this);
  auto* key_label = new QLabel(st("ADDREGISTRY_KEY"), this);
  key_ = new QLineEdit(this);
  key_->setMinimumWidth(420);
  key_label->setBuddy(key_);
  layout->addWidget(key_label);
  layout->addWidget(key_);
  layout->addSpacing(6);
  whole_key_ = new QRadioButton(st("ADDREGISTRY_DELETEKEY"), this);
  one_value_ = new QRadioButton(st("ADDREGISTRY_DELETEVALUE"), this);
  value_ = new QLineEdit(this);
  layout->addWidget(whole_key_);
  layout->addWidget(one_value_);
  layout->addWidget(value_);
  whole_key_->setChecked(true);
  auto sync = [this] { value_->setEnabled(one_value_->isChecked()); };
  connect(one_value_, &QRadioButton::toggled, this, sync);
  sync();
  add_ok_cancel(this, layout);
  setFixedSize(sizeHint());
}

void AddRegDialog::accept() {
  // Only the key is required; with the whole-key choice the value field is ignored even when it
  // holds text.
  const std::string key = ui::to_bytes(trimmed_text(key_));
  if (key.empty()) {
    error_box(this, dt("ADDREGISTRY_NOKEY"));
    key_->setFocus();
    return;
  }
  // A value name is taken as typed: the empty name is the key's default value.
  std::optional<std::string> text =
      one_value_->isChecked() ? checked_target_text(this, kTargetRegValue, {key, ui::to_bytes(value_->text())})
                              : checked_target_text(this, kTargetRegKey, {key});
  // As in AddFilesDialog, an unwritable key or value keeps the dialog open for correction.
  if (!text) return;
  text_ = *text;
  QDialog::accept();
}

// ---- TNewArea ---------------------------------------------------------------

NewAreaDialog::NewAreaDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("NewAreaDialog"));
  setWindowTitle(st("ADDAREA_CAPTION"));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(st("ADDAREA_ENTERNAME"), this);
  name_ = new QLineEdit(this);
  name_->setMinimumWidth(340);
  label->setBuddy(name_);
  layout->addWidget(label);
  layout->addWidget(name_);
  add_ok_cancel(this, layout);
  setFixedSize(sizeHint());
}

// accept and ask_area_name read the name through the same trimming, so the name returned is the
// one that was checked.
std::string NewAreaDialog::name() const { return ui::to_bytes(trimmed_text(name_)); }

void NewAreaDialog::accept() {
  if (name().empty()) {
    error_box(this, st("ADDAREA_PLEASEENTER"));
    name_->setFocus();
    return;
  }
  QDialog::accept();
}

// ---- the wizard -------------------------------------------------------------

std::optional<std::string> ask_user_target(QWidget* parent, const DialogEnv& env) {
  AddTargetDialog choose(parent);
  // Cancelling the first step ends the wizard; no second dialog is opened.
  if (choose.exec() != QDialog::Accepted) return std::nullopt;
  switch (choose.choice()) {
    case AddTargetDialog::kSingleFile:
      // For a single file and for a folder, a cancelled picker or an unwritable name both give
      // nothing, and the wizard does not reopen.
      if (auto f = pick_file(env, parent)) return checked_target_text(parent, kTargetSingleFile, {*f});
      return std::nullopt;
    case AddTargetDialog::kSomeFiles: {
      AddFilesDialog d(env, parent);
      if (d.exec() != QDialog::Accepted) return std::nullopt;
      // The dialog has already checked the text in its accept, so no further check is needed here.
      return d.target_text();
    }
    case AddTargetDialog::kFolder:
      if (auto f = pick_folder(env, parent)) return checked_target_text(parent, kTargetFolder, {*f});
      return std::nullopt;
    case AddTargetDialog::kRegistry: {
      AddRegDialog d(parent);
      if (d.exec() != QDialog::Accepted) return std::nullopt;
      return d.target_text();
    }
  }
  // Reached only for a Choice value outside the four listed cases.
  return std::nullopt;
}

std::optional<std::string> ask_area_name(QWidget* parent) {
  NewAreaDialog d(parent);
  if (d.exec() != QDialog::Accepted) return std::nullopt;
  return d.name();
}

}  // namespace vp::dialogs
