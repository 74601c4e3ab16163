// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window of an area's descriptor block: its components in source order,
// each bound to an area variable. The variables change as the user edits;
// OK keeps them, Cancel (the button, Escape, the window's close box, or
// FORM_CANCEL from a handler) puts back what they held when the dialog
// opened, the global variables included.
#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/dialog_env.h"
#include "dialogs/views.h"

namespace vp {
class Interpreter;
struct t_area;
}

namespace vp::dialogs {

class DescriptorDialog : public QDialog {
  Q_OBJECT
 public:
  // Builds the window and its controls (hidden) for area `area`, which must
  // have a descriptor.
  DescriptorDialog(Interpreter& interp, int32_t area, DialogEnv env, QWidget* parent = nullptr);
  ~DescriptorDialog() override;

  Interpreter& interpreter() { return interp_; }
  int32_t area_index() const { return area_; }
  t_area& area();
  const DialogEnv& env() const { return env_; }
  int dpi() const { return dpi_; }
  int scaled(int value) const { return scale_to_dpi(value, dpi_); }
  const std::vector<std::unique_ptr<Tview>>& views() const { return views_; }

  // Takes the saved copies of the area variables and the globals.
  void save_variables();
  // Every component loads its variable again.
  void refresh();
  // Runs an event handler of the area (none for an empty name), refreshes,
  // and accepts or cancels when the handler asked to.
  void run_button_handler(const std::string& target);
  // OK: the variables' values are kept; the window closes.
  void accept_dialog();
  // Cancel: the variables get their saved values back; the window closes.
  void cancel_dialog();
  // Runs the add-target wizard and appends what it gives to the area;
  // true when a target was added.
  bool add_target();

  void reject() override;

 private:
  // Places come from the definition file, measured with one font; a text
  // that needs more lines with the fonts of this desktop gets them, and
  // what lies below it moves down.
  void grow_to_texts();
  // What the area's variables hold now becomes what Cancel goes back to.
  void keep_area_values();
  Interpreter& interp_;
  int32_t area_;
  DialogEnv env_;
  int dpi_ = 96;
  std::vector<std::unique_ptr<Tview>> views_;
  bool closing_ = false;
};

enum class EditResult {
  kNoDialog,   // the area has neither a descriptor dialog nor the standard editor
  kAccepted,   // closed with OK (or a handler's FORM_OK)
  kCancelled,  // closed with Cancel; the variables are as before
  kEdited,     // the standard editor was shown (it changes targets, not variables)
};

// Opens the area for editing: the standard editor for a "STANDARD" area,
// else its descriptor dialog, shown modally after its ONSHOW handler (which
// may accept or cancel it before it shows).
EditResult edit_area(Interpreter& interp, int32_t area, const DialogEnv& env, QWidget* parent = nullptr);

}  // namespace vp::dialogs
