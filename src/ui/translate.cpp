#include "ui/translate.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>

#include "common/string_table.h"
#include "ui/text_fit.h"

namespace vp::ui {

namespace {

QString look_up(const QString& section, const QString& key, const QString& current) {
  const std::string found = lookup(to_bytes(section), to_bytes(key), to_bytes(current));
  return from_bytes(found);
}

// Sets the text when the table holds another one; counts the change.
template <typename Set>
void replace(const QString& section, const QString& key, const QString& current, Set set, int& changed) {
  const QString text = look_up(section, key, current);
  if (text == current) return;
  set(text);
  ++changed;
}

}  // namespace

int translate_form(QWidget* form, const TranslateOptions& options) {
  if (form == nullptr || form->objectName().isEmpty()) return 0;
  const QString section = form->objectName();
  const unsigned kinds = options.supported;
  int changed = 0;
  auto hint = [&](QWidget* w) {
    if (!options.include_hint || w->objectName().isEmpty()) return;
    replace(section, w->objectName() + QStringLiteral(".HINT"), w->toolTip(),
            [w](const QString& t) { w->setToolTip(t); }, changed);
  };
  if (kinds & kTrForm)
    replace(section, section, form->windowTitle(), [form](const QString& t) { form->setWindowTitle(t); }, changed);
  hint(form);
  for (QWidget* w : form->findChildren<QWidget*>()) {
    const QString name = w->objectName();
    if (name.isEmpty() || name.startsWith(QStringLiteral("qt_"))) continue;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      if (kinds & kTrLabel)
        replace(section, name, label->text(), [label](const QString& t) { label->setText(t); }, changed);
    } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
      if (kinds & kTrRadioButton)
        replace(section, name, radio->text(), [radio](const QString& t) { radio->setText(t); }, changed);
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
      if (kinds & kTrCheckBox)
        replace(section, name, check->text(), [check](const QString& t) { check->setText(t); }, changed);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      if (kinds & kTrButton)
        replace(section, name, button->text(), [button](const QString& t) { button->setText(t); }, changed);
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      if (kinds & kTrEdit)
        replace(section, name, edit->text(), [edit](const QString& t) { edit->setText(t); }, changed);
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
      if (kinds & kTrGroupBox)
        replace(section, name, group->title(), [group](const QString& t) { group->setTitle(t); }, changed);
    }
    hint(w);
  }
  return changed;
}

}  // namespace vp::ui
