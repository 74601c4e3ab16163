// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The components of a descriptor dialog. Each is built from what the reader
// kept of its attribute lines (t_component) and may be bound to one of the
// area's variables: load shows the variable's value, every change the user
// makes is stored straight back. Positions and sizes are scaled from 96 dots
// per inch to the dialog's when the control is built.
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/dialog_env.h"
#include "lang/descriptor.h"
#include "lang/dll_component.h"

class QWidget;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace vp {
class Interpreter;
}

namespace vp::dialogs {

class DescriptorDialog;

class Tview {
 public:
  Tview(const t_component& c, DescriptorDialog& dialog);
  virtual ~Tview() = default;
  Tview(const Tview&) = delete;
  Tview& operator=(const Tview&) = delete;

  // Shows `value`; returns the value as the control now holds it.
  virtual std::string set_value(const std::string& value);
  virtual std::string get_value();
  // Called by the control on every change the user makes.
  virtual void changed();
  virtual void build(QWidget* parent) = 0;
  // The bound variable (every area variable of that name) gets get_value().
  void store();
  // set_value from the bound variable, whose value becomes what the control
  // holds.
  void load();

  const t_component& component() const { return c_; }
  // The control built for the component (null before build).
  QWidget* control() const { return control_; }

 protected:
  // Geometry (scaled), font and enabled state of the settings block `s`.
  void place(QWidget* w, const ComponentSettings& s) const;
  QString title() const;

  // A copy: the area's component list may grow while the window is open.
  const t_component c_;
  DescriptorDialog& dialog_;
  QWidget* control_ = nullptr;
  std::string value_;
  bool store_enabled_ = true;
};

class textbox : public Tview {
 public:
  using Tview::Tview;
  void build(QWidget* parent) override;
};

class editbox : public Tview {
 public:
  using Tview::Tview;
  std::string set_value(const std::string& value) override;
  std::string get_value() override;
  void build(QWidget* parent) override;
  QPushButton* browse_button() const { return browse_; }
  void browse();

 private:
  QLineEdit* edit_ = nullptr;
  QPushButton* browse_ = nullptr;
};

class button : public Tview {
 public:
  using Tview::Tview;
  void build(QWidget* parent) override;
  virtual void click();
};

class okbutton : public button {
 public:
  using button::button;
  void build(QWidget* parent) override;
  void click() override;
};

class cancelbutton : public button {
 public:
  using button::button;
  void click() override;
};

class checkbox : public Tview {
 public:
  using Tview::Tview;
  std::string set_value(const std::string& value) override;
  std::string get_value() override;
  void build(QWidget* parent) override;

 private:
  QCheckBox* box_ = nullptr;
};

class radiogroup : public Tview {
 public:
  using Tview::Tview;
  std::string set_value(const std::string& value) override;
  std::string get_value() override;
  void build(QWidget* parent) override;
  const std::vector<QRadioButton*>& buttons() const { return buttons_; }

 private:
  std::vector<QRadioButton*> buttons_;
};

// A list of the system's drives by mount point. Its value is the mount point
// of the selected drive; a value naming a listed mount point selects it.
class drivecombo : public Tview {
 public:
  using Tview::Tview;
  std::string set_value(const std::string& value) override;
  std::string get_value() override;
  void build(QWidget* parent) override;

 private:
  QComboBox* combo_ = nullptr;
  std::vector<std::string> drives_;
};

class targeteditor : public Tview {
 public:
  using Tview::Tview;
  void build(QWidget* parent) override;
  // Lists the area's targets again (from empty).
  void refresh_list();
  void remove_selected();
  void add_target();
  QTreeWidget* list() const { return list_; }
  QPushButton* add_button() const { return add_; }
  QPushButton* remove_button() const { return remove_; }

 private:
  QTreeWidget* list_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* remove_ = nullptr;
  std::vector<int32_t> rows_;  // row -> target index
};

// A control made by a library through its XCLASS exports.
class ExternalComponent : public Tview {
 public:
  using Tview::Tview;
  std::string set_value(const std::string& value) override;
  std::string get_value() override;
  void changed() override;
  void build(QWidget* parent) override;
  // The library's control, or null when it could not be made.
  QWidget* hosted() const { return hosted_; }

 private:
  static void notify(void* context, int32_t, int32_t);
  std::optional<XClassBinding> binding_;
  QWidget* hosted_ = nullptr;
};

// The component object for a component's kind.
std::unique_ptr<Tview> make_view(const t_component& c, DescriptorDialog& dialog);

}  // namespace vp::dialogs
