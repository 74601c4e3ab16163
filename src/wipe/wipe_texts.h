// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts of the wipe engine that the Windows product never needed: what a
// mount point, a swapped path, a file left at zero bytes or a copy-on-write
// volume mean for the item at hand. They live in the string table's section
// "SILENT" like every other text, so a language file can translate them; the
// defaults carry the "*" mark of untranslated texts.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/key_tables.h"
#include "platform/code_file.h"

namespace vp {

// Throws UnknownTextKey for a key this table does not hold.
std::string wipe_text(std::string_view key);

// The reason line of an item that was not erased: the error kind's text, two
// blanks, "-", two blanks and the system's message for `err`.
std::string wipe_reason(int32_t kind, int err);

// Why a definition, add-on or method file was not read: the text, the
// refused file, folder or link, its owner's name and its mode.
std::string untrusted_code_text(const UntrustedItem& u);

class method;

// Where a write pass stood when it failed, for the log line of the error, as
// shred words it: "pass 2/3 (random): error writing at offset 4096". The
// pass is the method's current one, counted among the passes that write.
std::string write_error_detail(const method& m, uint64_t offset);
// The same when the flush after the pass failed: "pass 2/3 (random): error
// flushing the pass to the device".
std::string flush_error_detail(const method& m);

// Every key of this table with its built-in text (for the language file's
// source check).
std::vector<KeyDefault> wipe_text_keys();

}  // namespace vp
