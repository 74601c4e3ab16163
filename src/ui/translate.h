#pragma once
// The form translator: replaces the texts of a window's widgets with the
// string table's texts for them. The section is the window's object name,
// the key each widget's object name; a key the table does not hold leaves the
// text as it is. Hints are looked up under name + ".HINT".
#include <QString>

class QWidget;

namespace vp::ui {

// Kinds of widgets the translator handles, in the order they are tested.
enum TranslateKind : unsigned {
  kTrForm = 1u << 0,
  kTrLabel = 1u << 1,
  kTrButton = 1u << 2,
  kTrRadioButton = 1u << 3,
  kTrCheckBox = 1u << 4,
  kTrEdit = 1u << 5,
  kTrGroupBox = 1u << 6,
  kTrAll = 0xFFFFFFFFu,
};

struct TranslateOptions {
  unsigned supported = kTrAll;
  bool include_hint = true;
};

// Translates `form` and every named widget it owns, in creation order.
// Returns the number of texts that changed.
int translate_form(QWidget* form, const TranslateOptions& options = {});

}  // namespace vp::ui
