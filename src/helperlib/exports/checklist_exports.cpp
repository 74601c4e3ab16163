// SPDX-License-Identifier: GPL-3.0-or-later
// The CHECKLIST component of descriptor dialogs: XCLASS_CHECKLIST_CREATE,
// _DESTROY, _GETVALUE and _SETVALUE. The dialog calls them on its window
// thread; a control pointer that is not a live checklist of this library is
// ignored rather than used.
#include "helperlib/dll_frame.h"
#include "helperlib/ui/checklist_control.h"
#include "helperlib/ui/gui_host.h"

using vp::helper::ChecklistControl;

#define VP_XCLASS_EXPORT extern "C" __attribute__((visibility("default")))

// Without windows there is nothing to create: the dialog's component stays
// empty, as it does for any failure here.
VP_XCLASS_EXPORT void* XCLASS_CHECKLIST_CREATE(const vp::XClassComponentData* data, vp::XClassNotify notify,
                                               void* context) {
  if (!vp::helper::windows_available()) return nullptr;
  ChecklistControl* control = nullptr;
  try {
    vp::helper::run_on_window_thread([&] { control = new ChecklistControl(data, notify, context); });
  } catch (...) {
    return nullptr;
  }
  return control;
}

VP_XCLASS_EXPORT void XCLASS_CHECKLIST_DESTROY(void* control) {
  vp::helper::run_on_window_thread([control] { delete ChecklistControl::live(control); });
}

VP_XCLASS_EXPORT void XCLASS_CHECKLIST_GETVALUE(void* control, vp::DllResult* result) {
  std::string value;
  vp::helper::run_on_window_thread([&] {
    if (ChecklistControl* c = ChecklistControl::live(control)) value = c->value();
  });
  if (result != nullptr) vp::helper::set_result(result, std::move(value));
}

VP_XCLASS_EXPORT void XCLASS_CHECKLIST_SETVALUE(void* control, int32_t length, const char* bytes) {
  const std::string value = bytes != nullptr && length > 0 ? std::string(bytes, static_cast<size_t>(length)) : std::string();
  vp::helper::run_on_window_thread([&] {
    if (ChecklistControl* c = ChecklistControl::live(control)) c->set_value(value);
  });
}
