// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/views.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/texts.h"
#include "dialogs/area_targets.h"
#include "dialogs/descriptor_dialog.h"
#include "dialogs/std_area_editor.h"
#include "lang/interp.h"
#include "ui/text_fit.h"

namespace vp::dialogs {

namespace {

// The caption of a browse button: a sign, the same in every language.
constexpr char kBrowseCaption[] = "...";

// Unpacks an int whose low byte is red, next byte green and third byte blue; the top byte is
// ignored. 0x00FF0000 becomes QColor(0, 0, 255).
QColor windows_colour(int32_t bgr) {
  const auto v = static_cast<uint32_t>(bgr);
  return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

}  // namespace

Tview::Tview(const t_component& c, DescriptorDialog& dialog) : c_(c), dialog_(dialog) {}

// The base stores the value as it is; the subclasses write it into their control and return what
// the control reads back, and load stores that result into the variable.
std::string Tview::set_value(const std::string& value) {
  value_ = value;
  return value_;
}

std::string Tview::get_value() { return value_; }

// store_enabled_ is false while load writes a value into the control, so the signals that write
// raises do not store it back.
void Tview::changed() {
  if (store_enabled_) store();
}

// A component with no variable name is bound to nothing. Every variable of the area with that name
// gets the value, so duplicate names all change together.
void Tview::store() {
  const std::string& name = c_.settings.variable;
  if (name.empty()) return;
  const std::string v = get_value();
  for (t_variable& var : dialog_.area().vars)
    if (var.name == name) var.value = v;
}

void Tview::load() {
  const std::string& name = c_.settings.variable;
  if (name.empty()) return;
  store_enabled_ = false;
  // The variable takes the value the view gives back, so a value the control cannot show becomes
  // whatever the control then holds.
  for (t_variable& var : dialog_.area().vars)
    if (var.name == name) var.value = set_value(var.value);
  store_enabled_ = true;
}

QString Tview::title() const { return ui::from_bytes(c_.settings.title); }

void Tview::place(QWidget* w, const ComponentSettings& s) const {
  // The positions are written for 96 dots per inch and scaled by the dialog.
  w->setGeometry(dialog_.scaled(s.left), dialog_.scaled(s.top), dialog_.scaled(s.width), dialog_.scaled(s.height));
  // A block never described (a target editor's button without its SET
  // line) has no size: no control is shown for it.
  if (s.width <= 0 || s.height <= 0) w->hide();
  // The widget's current font is the base: an empty font name or a size of 0 or less keeps its
  // family or size, while the four style flags are always set.
  QFont f = w->font();
  if (!s.font_name.empty()) f.setFamily(ui::from_bytes(s.font_name));
  if (s.font_size > 0) f.setPointSize(s.font_size);
  f.setBold(s.bold != 0);
  f.setItalic(s.italic != 0);
  f.setUnderline(s.underline != 0);
  f.setStrikeOut(s.strikeout != 0);
  w->setFont(f);
  // A font colour of 0 leaves the palette unchanged; any other value colours the window, edit and
  // button text alike.
  if (s.font_color != 0) {
    QPalette p = w->palette();
    const QColor colour = windows_colour(s.font_color);
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::ButtonText, colour);
    w->setPalette(p);
  }
  // The enabled state always comes from the component's own settings, not from s, so a target
  // editor's list and buttons share one disabled flag.
  w->setEnabled(c_.settings.disabled == 0);
}

// ---- textbox ----------------------------------------------------------------

void textbox::build(QWidget* parent) {
  auto* label = new QLabel(title(), parent);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Plain text, so a title is never read as rich text.
  label->setTextFormat(Qt::PlainText);
  place(label, c_.settings);
  control_ = label;
}

// ---- editbox ----------------------------------------------------------------

std::string editbox::set_value(const std::string& value) {
  if (edit_ != nullptr) edit_->setText(ui::from_bytes(value));
  return get_value();
}

std::string editbox::get_value() { return edit_ != nullptr ? ui::to_bytes(edit_->text()) : value_; }

void editbox::build(QWidget* parent) {
  // The edit starts with the title as its text; textChanged also fires for set_value, when
  // store_enabled_ then suppresses the store.
  edit_ = new QLineEdit(title(), parent);
  place(edit_, c_.settings);
  control_ = edit_;
  QObject::connect(edit_, &QLineEdit::textChanged, edit_, [this] { changed(); });
  if (!c_.browse_file && !c_.browse_dir) return;
  browse_ = new QPushButton(QString::fromLatin1(kBrowseCaption), parent);
  browse_->setAutoDefault(false);
  // place sets the font, the enabled state and the hiding; the geometry is then replaced by the
  // square below.
  place(browse_, c_.settings);
  // A square as high as the edit box, just right of it.
  const QRect r = edit_->geometry();
  // The square is as high as the edit box and starts 2 pixels right of its right edge.
  browse_->setGeometry(r.right() + 2, r.top(), r.height(), r.height());
  QObject::connect(browse_, &QPushButton::clicked, browse_, [this] { browse(); });
}

void editbox::browse() {
  // With both flags set, the file picker runs first and then the folder picker, whose choice, when
  // one is made, replaces the file.
  if (c_.browse_file) {
    if (auto f = pick_file(dialog_.env(), &dialog_)) edit_->setText(ui::from_bytes(*f));
  }
  if (c_.browse_dir) {
    if (auto d = pick_folder(dialog_.env(), &dialog_)) edit_->setText(ui::from_bytes(*d));
  }
}

// ---- buttons ----------------------------------------------------------------

void button::build(QWidget* parent) {
  auto* b = new QPushButton(title(), parent);
  b->setAutoDefault(false);
  place(b, c_.settings);
  control_ = b;
  QObject::connect(b, &QPushButton::clicked, b, [this] { click(); });
}

// The handler is given to the dialog by name; what it runs depends on the dialog.
void button::click() { dialog_.run_button_handler(c_.event_handler); }

void okbutton::build(QWidget* parent) {
  button::build(parent);
  static_cast<QPushButton*>(control_)->setDefault(true);
}

void okbutton::click() { dialog_.accept_dialog(); }

void cancelbutton::click() { dialog_.cancel_dialog(); }

// ---- checkbox ---------------------------------------------------------------

std::string checkbox::set_value(const std::string& value) {
  if (box_ != nullptr) {
    // A value equal to neither check_val nor uncheck_val leaves the box as it is, and get_value
    // then reports the box's actual state.
    if (value == c_.check_val) box_->setChecked(true);
    else if (value == c_.uncheck_val) box_->setChecked(false);
  }
  return get_value();
}

std::string checkbox::get_value() {
  if (box_ == nullptr) return value_;
  return box_->isChecked() ? c_.check_val : c_.uncheck_val;
}

void checkbox::build(QWidget* parent) {
  box_ = new QCheckBox(title(), parent);
  place(box_, c_.settings);
  control_ = box_;
  QObject::connect(box_, &QCheckBox::toggled, box_, [this] { changed(); });
}

// ---- radiogroup -------------------------------------------------------------

std::string radiogroup::set_value(const std::string& value) {
  // Buttons and items are paired by index up to the shorter list, and the first item whose value
  // matches is checked; when no item matches, the selection stays.
  for (size_t i = 0; i < buttons_.size() && i < c_.items.size(); ++i) {
    if (c_.items[i].value == value) {
      buttons_[i]->setChecked(true);
      break;
    }
  }
  return get_value();
}

std::string radiogroup::get_value() {
  // control_ is set in build, so before build the stored value_ answers.
  if (control_ == nullptr) return value_;
  for (size_t i = 0; i < buttons_.size() && i < c_.items.size(); ++i)
    if (buttons_[i]->isChecked()) return c_.items[i].value;
  // An empty string when no button is checked.
  return {};
}

void radiogroup::build(QWidget* parent) {
  auto* box = new QGroupBox(title(), parent);
  place(box, c_.settings);
  control_ = box;
  auto* layout = new QVBoxLayout(box);
  auto* group = new QButtonGroup(box);
  group->setExclusive(true);
  for (const RadioItem& item : c_.items) {
    auto* b = new QRadioButton(ui::from_bytes(item.caption), box);
    group->addButton(b);
    layout->addWidget(b);
    buttons_.push_back(b);
    QObject::connect(b, &QRadioButton::toggled, b, [this](bool on) {
      // Only the button turned on calls changed, so each switch stores once and not twice.
      if (on) changed();
    });
  }
  layout->addStretch(1);
}

// ---- drivecombo -------------------------------------------------------------

std::string drivecombo::set_value(const std::string& value) {
  // An empty or unknown value leaves the current drive as it is.
  if (combo_ != nullptr && !value.empty()) {
    for (size_t i = 0; i < drives_.size(); ++i) {
      if (drives_[i] == value) {
        combo_->setCurrentIndex(static_cast<int>(i));
        break;
      }
    }
  }
  return get_value();
}

std::string drivecombo::get_value() {
  if (combo_ == nullptr) return value_;
  const int i = combo_->currentIndex();
  // With no drives the index is -1, and the value is an empty string.
  return i >= 0 && static_cast<size_t>(i) < drives_.size() ? drives_[static_cast<size_t>(i)] : std::string();
}

void drivecombo::build(QWidget* parent) {
  combo_ = new QComboBox(parent);
  // The drive list is read once, at build, and the combo's indices follow its order.
  drives_ = drives_of(dialog_.env());
  for (const std::string& d : drives_) combo_->addItem(ui::from_bytes(d));
  place(combo_, c_.settings);
  control_ = combo_;
  QObject::connect(combo_, &QComboBox::currentIndexChanged, combo_, [this] { changed(); });
}

// ---- targeteditor -----------------------------------------------------------

void targeteditor::build(QWidget* parent) {
  list_ = make_target_list(parent);
  // The list and the two buttons are placed by their own blocks; a block without a size hides its
  // control, as place shows.
  place(list_, c_.blocks[kEditorList]);
  control_ = list_;
  const QString add_text = ui::from_bytes(silent_text("GENERIC_ADD"));
  const QString remove_text = ui::from_bytes(silent_text("GENERIC_REMOVE"));
  add_ = new QPushButton(add_text, parent);
  add_->setAutoDefault(false);
  place(add_, c_.blocks[kEditorAdd]);
  remove_ = new QPushButton(remove_text, parent);
  remove_->setAutoDefault(false);
  place(remove_, c_.blocks[kEditorRemove]);
  QObject::connect(add_, &QPushButton::clicked, add_, [this] { add_target(); });
  QObject::connect(remove_, &QPushButton::clicked, remove_, [this] { remove_selected(); });
  refresh_list();
}

void targeteditor::refresh_list() {
  if (list_ == nullptr) return;
  // The area comes from the dialog, so the same list serves any area the dialog edits.
  rows_ = fill_target_list(list_, dialog_.interpreter(), dialog_.area_index());
}

void targeteditor::remove_selected() {
  const int32_t target = current_target(list_, rows_);
  if (target < 0) return;
  remove_target(dialog_.interpreter().program(), dialog_.area_index(), target);
  refresh_list();
}

void targeteditor::add_target() {
  // The wizard and the append run in the dialog; the list is refilled only when it reports a
  // target added.
  if (dialog_.add_target()) refresh_list();
}

// ---- ExternalComponent ------------------------------------------------------

std::string ExternalComponent::set_value(const std::string& value) {
  if (binding_ && hosted_ != nullptr) binding_->set(hosted_, value);
  return get_value();
}

std::string ExternalComponent::get_value() {
  // With no binding or no hosted control, for example without a loader or after a failed create,
  // the stored value_ answers.
  if (!binding_ || hosted_ == nullptr) return value_;
  return binding_->value_of(hosted_);
}

void ExternalComponent::changed() {
  if (!store_enabled_) return;  // the dialog is showing a value, not the user
  store();
  // A component with an event handler runs it after each change the user makes.
  if (!c_.event_handler.empty()) dialog_.run_button_handler(c_.event_handler);
}

// Static, so it can be passed to the library as a plain function; context is the this handed to
// create, and the two numbers are ignored.
void ExternalComponent::notify(void* context, int32_t, int32_t) { static_cast<ExternalComponent*>(context)->changed(); }

void ExternalComponent::build(QWidget* parent) {
  auto* host = new QWidget(parent);
  place(host, c_.settings);
  control_ = host;
  // Without a loader the empty host stays in place and the component keeps its value in value_.
  if (dialog_.env().loader == nullptr) return;
  binding_ = bind_xclass(*dialog_.env().loader, c_.xclass);
  if (!binding_) return;
  const ComponentSettings& s = c_.settings;
  // An empty string is passed as a null pointer with length 0; any other one points at the
  // settings' own bytes.
  auto str = [](const std::string& v) { return DllString{v.empty() ? nullptr : v.data(), static_cast<int32_t>(v.size()), 0}; };
  XClassComponentData d{};
  d.disabled = s.disabled;
  d.variable = str(s.variable);
  d.value = str(s.value);
  // The library's control sits at the host's origin, so left and top are 0 and the size is the
  // host's size after scaling.
  d.left = 0;
  d.top = 0;
  d.height = host->height();
  d.width = host->width();
  d.font_size = s.font_size;
  d.font_color = static_cast<uint32_t>(s.font_color);
  d.font_name = str(s.font_name);
  d.underline = s.underline;
  d.strikeout = s.strikeout;
  d.bold = s.bold;
  d.italic = s.italic;
  d.title = str(s.title);
  void* made = nullptr;
  // Any exception from the library's create counts as a failure, like a null result: the binding
  // is dropped and the host stays empty.
  try {
    made = binding_->create(&d, &ExternalComponent::notify, this);
  } catch (...) {
    made = nullptr;
  }
  if (made == nullptr) {
    binding_.reset();
    return;
  }
  // The library's control is a widget of the same toolkit in this process:
  // it becomes the host's child and takes the focus the host is given.
  hosted_ = static_cast<QWidget*>(made);
  // Made a child of the host, so it moves and hides with the host and is deleted with it.
  hosted_->setParent(host);
  hosted_->move(0, 0);
  hosted_->show();
  // Focus given to the host passes on to the hosted control, and the host takes its focus policy
  // so it can take focus in the same way.
  host->setFocusProxy(hosted_);
  host->setFocusPolicy(hosted_->focusPolicy());
}

// ---- factory ----------------------------------------------------------------

std::unique_ptr<Tview> make_view(const t_component& c, DescriptorDialog& dialog) {
  switch (c.kind) {
    case ComponentKind::kTextBox:
      return std::make_unique<textbox>(c, dialog);
    case ComponentKind::kEditBox:
      return std::make_unique<editbox>(c, dialog);
    case ComponentKind::kButton:
      return std::make_unique<button>(c, dialog);
    case ComponentKind::kOkButton:
      return std::make_unique<okbutton>(c, dialog);
    case ComponentKind::kCancelButton:
      return std::make_unique<cancelbutton>(c, dialog);
    case ComponentKind::kCheckBox:
      return std::make_unique<checkbox>(c, dialog);
    case ComponentKind::kRadioGroup:
      return std::make_unique<radiogroup>(c, dialog);
    case ComponentKind::kDriveCombo:
      return std::make_unique<drivecombo>(c, dialog);
    case ComponentKind::kTargetEditor:
      return std::make_unique<targeteditor>(c, dialog);
    case ComponentKind::kExternal:
      return std::make_unique<ExternalComponent>(c, dialog);
  }
  // Reached only for a kind outside the enum, which is then shown as a text box.
  return std::make_unique<textbox>(c, dialog);
}

}  // namespace vp::dialogs
