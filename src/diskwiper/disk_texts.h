// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The disk wiper's texts: section "Blankora" (questions, categories,
// options, the console front end, the wizard window), section "report" (the
// report file) and section "diskView" (the disk viewer).
// Defaults are plain English; a language file may translate them.
#include <string>
#include <string_view>
#include <vector>

#include "common/key_tables.h"
#include "platform/block_device.h"

namespace vp::disk {

std::string blankora_text(std::string_view key);
std::string report_text(std::string_view key);
// Section "diskView": the disk viewer.
std::string disk_view_text(std::string_view key);
// `pattern` with its first "%s" replaced by `s`.
std::string fill(std::string pattern, const std::string& s);
// The kind of storage in words ("solid-state drive (SSD)").
std::string storage_kind_text(fs::StorageKind kind);

std::vector<KeyDefault> blankora_text_keys();
std::vector<KeyDefault> report_text_keys();
std::vector<KeyDefault> disk_view_text_keys();

}  // namespace vp::disk
