// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/message_box.h"

#include "helperlib/helper_texts.h"
#include <cstdio>

namespace vp::helper {

MessageKind message_kind(const std::string& kind) {
  if (kind.empty()) return MessageKind::kPlain;
  switch (kind.front()) {
    case 'I':
    case 'i': return MessageKind::kInformation;
    case 'E':
    case 'e': return MessageKind::kError;
    default: return MessageKind::kPlain;
  }
}

std::string message_line(MessageKind kind, const std::string& text) {
  const char* key = kind == MessageKind::kInformation ? "DLL_MESSAGE_INFO"
                    : kind == MessageKind::kError     ? "DLL_MESSAGE_ERROR"
                                                      : "DLL_MESSAGE_PLAIN";
  return helper_text(key) + ": " + text;
}

void show_message(MessageKind kind, const std::string& text) {
  const std::string line = message_line(kind, text);
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace vp::helper
