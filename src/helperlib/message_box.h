// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SHOW_MESSAGE without windows (no display): the message goes to standard
// error, the only place a headless run has; the caption word tells its kind.
#include <string>

namespace vp::helper {

enum class MessageKind { kPlain, kInformation, kError };

// Kind from SHOW_MESSAGE's second parameter: first byte "I" or "E" (either
// case); anything else is a plain message.
MessageKind message_kind(const std::string& kind);

// The line shown for a message: caption, ": ", text.
std::string message_line(MessageKind kind, const std::string& text);

void show_message(MessageKind kind, const std::string& text);

}  // namespace vp::helper
