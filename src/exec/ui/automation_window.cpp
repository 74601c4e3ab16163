// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/ui/automation_window.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/texts.h"
#include "ui/look.h"
#include "ui/text_fit.h"

namespace vp {

namespace {
// Every caption here except Cancel comes from the silent text table by key, with its bytes turned
// into a QString.
QString st(const char* key) { return ui::from_bytes(silent_text(key)); }

}  // namespace

// Copies the six automation fields of the job options in the order the struct declares them, so
// the window can start from what the running job does now.
AutomationChoice AutomationChoice::of(const JobOptions& o) {
  return AutomationChoice{o.auto_restart, o.sl_files, o.nsl_files, o.shutdown_instead_restart, o.auto_shutdown,
                          o.auto_close};
}

// Writes back only these six fields. Every other job option keeps its value, so accepting the
// window changes nothing else in the job.
void AutomationChoice::apply(JobOptions& o) const {
  o.auto_restart = auto_restart;
  o.sl_files = sl_files;
  o.nsl_files = nsl_files;
  o.shutdown_instead_restart = shutdown_instead_restart;
  o.auto_shutdown = auto_shutdown;
  o.auto_close = auto_close;
}

// Radio buttons that share a group box parent are exclusive, so each of the two groups holds
// exactly one choice. The object names let widgets be found by name with findChild.
AutomationWindow::AutomationWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TFormAutoClose"));
  setWindowTitle(st("AUTO_CAPTION"));
  auto* group1 = new QGroupBox(st("AUTO_GROUPBOX1"), this);
  group1->setObjectName(QStringLiteral("GroupBox1"));
  restart_now = new QRadioButton(st("AUTO_RADIORESTARTNOW"), group1);
  restart_now->setObjectName(QStringLiteral("RadioRestartNow"));
  restart_later = new QRadioButton(st("AUTO_RADIORESTARTLATER"), group1);
  restart_later->setObjectName(QStringLiteral("RadioRestartLater"));
  no_restart = new QRadioButton(st("AUTO_RADIONORESTART"), group1);
  no_restart->setObjectName(QStringLiteral("RadioNoRestart"));
  restart_dialog = new QRadioButton(st("AUTO_RADIORESTARTDIALOG"), group1);
  restart_dialog->setObjectName(QStringLiteral("RadioRestartDialog"));
  shutdown_instead = new QCheckBox(st("AUTO_CHECKBEFORERESTART"), group1);
  shutdown_instead->setObjectName(QStringLiteral("CheckBeforeRestart"));
  auto* l1 = new QVBoxLayout(group1);
  l1->addWidget(restart_now);
  // The shutdown box sits in an indented row under "restart now" because it only applies to that
  // choice.
  auto* indent = new QHBoxLayout;
  indent->addSpacing(20);
  indent->addWidget(shutdown_instead);
  l1->addLayout(indent);
  l1->addWidget(restart_later);
  l1->addWidget(no_restart);
  l1->addWidget(restart_dialog);
  auto* group2 = new QGroupBox(st("AUTO_GROUPBOX2"), this);
  group2->setObjectName(QStringLiteral("GroupBox2"));
  shutdown = new QRadioButton(st("AUTO_RADIOSHUTDOWN"), group2);
  shutdown->setObjectName(QStringLiteral("RadioShutdown"));
  auto_close = new QRadioButton(st("AUTO_RADIOAUTOCLOSE"), group2);
  auto_close->setObjectName(QStringLiteral("RadioAutoClose"));
  nothing = new QRadioButton(st("AUTO_RADIONOTHING"), group2);
  nothing->setObjectName(QStringLiteral("RadioNothing"));
  auto* l2 = new QVBoxLayout(group2);
  l2->addWidget(shutdown);
  l2->addWidget(auto_close);
  l2->addWidget(nothing);
  // The texts carry no mnemonic: each choice gets its own free letter, in
  // whatever language the texts are.
  QString taken;
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
           restart_now, restart_later, no_restart, restart_dialog, shutdown_instead, shutdown, auto_close, nothing})
    b->setText(ui::with_free_mnemonic(b->text(), taken));
  auto* hint = new QLabel(st("AUTO_LBLTOCHANGEAUTO"), this);
  hint->setObjectName(QStringLiteral("lblToChangeAuto"));
  hint->setWordWrap(true);
  auto* box = new QDialogButtonBox(this);
  QPushButton* ok = box->addButton(ui::from_bytes(silent_text("GENERIC_BTN_OK")), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("btnOK"));
  // The Cancel text comes from the general texts, while OK comes from the silent texts.
  QPushButton* cancel = box->addButton(ui::from_bytes(general_text("ButtonCancel")), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  ok->setDefault(true);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Shutting down instead of restarting only means something with an
  // automatic restart.
  connect(restart_now, &QRadioButton::toggled, shutdown_instead, &QCheckBox::setEnabled);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group1);
  layout->addWidget(group2);
  layout->addWidget(hint);
  layout->addWidget(box);
  // With a fixed size constraint the dialog takes its size hint and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // All-false defaults check restart_dialog and nothing, and leave shutdown_instead unchecked and
  // disabled.
  load(AutomationChoice{});
}

// Each group's fallback button is checked first, then each flagged button in turn. Because the
// buttons are exclusive, the last call wins. With auto_restart and nsl_files both true, no_restart
// ends checked.
void AutomationWindow::load(const AutomationChoice& c) {
  restart_dialog->setChecked(true);
  if (c.auto_restart) restart_now->setChecked(true);
  if (c.sl_files) restart_later->setChecked(true);
  if (c.nsl_files) no_restart->setChecked(true);
  shutdown_instead->setChecked(c.auto_restart && c.shutdown_instead_restart);
  // Set directly because toggled only fires on a change. At construction restart_now starts
  // unchecked and stays unchecked, so without this line the box would stay enabled.
  shutdown_instead->setEnabled(restart_now->isChecked());
  nothing->setChecked(true);
  if (c.auto_shutdown) shutdown->setChecked(true);
  if (c.auto_close) auto_close->setChecked(true);
}

AutomationChoice AutomationWindow::choice() const {
  AutomationChoice c;
  c.auto_restart = restart_now->isChecked();
  c.sl_files = restart_later->isChecked();
  c.nsl_files = no_restart->isChecked();
  // A checked box left over while another restart choice is selected does not count.
  // restart_dialog and nothing map to all their flags being false.
  c.shutdown_instead_restart = c.auto_restart && shutdown_instead->isChecked();
  c.auto_shutdown = shutdown->isChecked();
  c.auto_close = auto_close->isChecked();
  return c;
}

}  // namespace vp
