// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A question before purgo erases without a list to confirm (the Recycle
// Bin): Yes and No, with No where Enter and the focus are.
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace vp::ui {
class MessageDialog;
}

namespace vp::purgo {

// The dialog, not yet shown.
std::unique_ptr<ui::MessageDialog> make_erase_question(const std::string& text, QWidget* parent = nullptr);

// Shows the question where a display can be reached: true for Yes, false
// for anything else; nothing when no window can be shown.
std::optional<bool> ask_erase_in_window(const std::string& text);

// An information box where a display can be reached; false when none can.
bool inform_in_window(const std::string& text);

}  // namespace vp::purgo
