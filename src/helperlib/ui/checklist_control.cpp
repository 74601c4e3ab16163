// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/ui/checklist_control.h"

#include <QFont>
#include <QMetaObject>
#include <QPalette>
#include <mutex>
#include <set>

#include "helperlib/checklist_value.h"
#include "ui/text_fit.h"

namespace vp::helper {

namespace {

// Each constructed control registers in this set and leaves it in its destructor; the mutex guards
// each access to the set.
std::mutex g_live_mutex;
std::set<void*>& live_controls() {
  static std::set<void*> controls;
  return controls;
}

// A null pointer or a length of zero or less gives the empty string.
std::string bytes_of(const DllString& s) {
  return s.data != nullptr && s.length > 0 ? std::string(s.data, static_cast<size_t>(s.length)) : std::string();
}

// The colour arrives as the toolkit's 0x00BBGGRR value.
QColor colour_of(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

}  // namespace

ChecklistControl::ChecklistControl(const XClassComponentData* data, XClassNotify notify, void* context)
    : notify_(notify), context_(context) {
  setObjectName(QStringLiteral("CHECKLIST"));
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Sunken);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setFocusPolicy(Qt::StrongFocus);
  if (data != nullptr) {
    // A width or height of zero or less falls back to 200 or 120.
    setGeometry(data->left, data->top, data->width > 0 ? data->width : 200, data->height > 0 ? data->height : 120);
    QFont f = font();
    const std::string family = bytes_of(data->font_name);
    f.setFamily(family.empty() ? QStringLiteral("Arial") : ui::from_bytes(family));
    if (data->font_size > 0) f.setPointSize(data->font_size);
    f.setBold(data->bold != 0);
    f.setItalic(data->italic != 0);
    f.setUnderline(data->underline != 0);
    f.setStrikeOut(data->strikeout != 0);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::Text, colour_of(data->font_color));
    setPalette(p);
    // Only a disabled value of exactly 1 disables the control.
    setEnabled(data->disabled != 1);
  }
  // A check-box click raises both signals; changed() merges them into one notification.
  connect(this, &QListWidget::itemChanged, this, [this] { changed(); });
  connect(this, &QListWidget::itemClicked, this, [this] { changed(); });
  // The control is registered only after the rest of the constructor has run.
  std::lock_guard<std::mutex> lock(g_live_mutex);
  live_controls().insert(this);
}

ChecklistControl::~ChecklistControl() {
  std::lock_guard<std::mutex> lock(g_live_mutex);
  live_controls().erase(this);
}

// Compares the pointer against the registered controls before any cast; nothing is dereferenced to
// decide.
ChecklistControl* ChecklistControl::live(void* control) {
  std::lock_guard<std::mutex> lock(g_live_mutex);
  return live_controls().count(control) ? static_cast<ChecklistControl*>(control) : nullptr;
}

// setting_ silences changed() while the list is rebuilt. Each item's raw bytes go into UserRole,
// where value() reads them back.
void ChecklistControl::set_value(const std::string& value) {
  setting_ = true;
  clear();
  for (const ChecklistItem& it : read_checklist_value(value)) {
    auto* item = new QListWidgetItem(ui::from_bytes(it.text), this);
    item->setData(Qt::UserRole, QByteArray(it.text.data(), static_cast<qsizetype>(it.text.size())));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(it.checked ? Qt::Checked : Qt::Unchecked);
    item->setSelected(it.selected);
  }
  // NoUpdate moves the current item to row 0 without touching the selection just read from the
  // value.
  if (count() > 0) setCurrentRow(0, QItemSelectionModel::NoUpdate);
  setting_ = false;
}

std::string ChecklistControl::value() const {
  std::vector<ChecklistItem> items;
  for (int i = 0; i < count(); ++i) {
    const QListWidgetItem* it = item(i);
    // The item's own bytes: a name that is not valid UTF-8 comes back as it went in.
    const QByteArray raw = it->data(Qt::UserRole).toByteArray();
    items.push_back({std::string(raw.constData(), static_cast<size_t>(raw.size())), it->checkState() == Qt::Checked,
                     it->isSelected()});
  }
  return write_checklist_value(items);
}

// A click on a check box is both a click and a change: the dialog hears of
// it once, after the toolkit has finished with the click.
void ChecklistControl::changed() {
  // notify_posted_ lets one queued notification stand for any number of changes made before it
  // runs. It is cleared before the callback, so a change made inside the callback posts a new one.
  if (setting_ || notify_ == nullptr || notify_posted_) return;
  notify_posted_ = true;
  QMetaObject::invokeMethod(this, [this] {
    notify_posted_ = false;
    notify_(context_, 0, 0);
  }, Qt::QueuedConnection);
}

}  // namespace vp::helper
