// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The CHECKLIST component of descriptor dialogs: a list of items, each with
// a check box, that the dialog reads and writes as a check-string list. A
// click on an item or its check box (and Space on the current item) tells
// the dialog through the callback it gave.
#include <QListWidget>
#include <string>

#include "lang/dll_abi.h"

namespace vp::helper {

class ChecklistControl : public QListWidget {
  Q_OBJECT
 public:
  // Takes position, size, font and the disabled flag from the component
  // data; the strings in it are read here and not kept.
  ChecklistControl(const XClassComponentData* data, XClassNotify notify, void* context);
  ~ChecklistControl() override;

  // The items of a check-string list replace the list: checked with flag
  // bit 1, selected with bit 2.
  void set_value(const std::string& value);
  // The list as a check-string list.
  std::string value() const;

  // Whether `control` is a live checklist of this library: the dialog hands
  // back whatever pointer it holds, and a stale one must not be used.
  static ChecklistControl* live(void* control);

 private:
  void changed();

  XClassNotify notify_ = nullptr;
  void* context_ = nullptr;
  bool setting_ = false;
  bool notify_posted_ = false;
};

}  // namespace vp::helper
