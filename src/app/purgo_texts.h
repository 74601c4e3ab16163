// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts of purgo without its windows: the command line, job building and
// launch, the rights check, shell integration. Looked up by key like every
// other text, so a language file can translate them.
#include <span>
#include <string>
#include <string_view>

#include "common/key_tables.h"

namespace vp::purgo {

inline constexpr std::string_view kPurgoSection = "PURGO";
inline constexpr std::string_view kMessagesSection = "MESSAGES";
inline constexpr std::string_view kRightsSection = "FRIGHTFRAME";
// The title the product's messages name it by.
inline constexpr std::string_view kProductTitle = "Velmar Purgo 2006";

std::string text(std::string_view key);           // section PURGO
std::string message_text(std::string_view key);   // section MESSAGES
std::string right_text(std::string_view key);     // section FRIGHTFRAME

std::span<const KeyDefault> purgo_text_keys();
std::span<const KeyDefault> message_text_keys();
std::span<const KeyDefault> right_text_keys();

// A text with every "%s" replaced, in order, by the given values.
std::string fill(std::string pattern, std::initializer_list<std::string_view> values);

}  // namespace vp::purgo
