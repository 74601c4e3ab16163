// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The notice for volumes on storage that does not overwrite in place
// (flash, thin or discarding storage, an image on a copy-on-write file
// system): what overwriting cannot promise there and what the user can do.
// Given once per volume and run, in the log and on standard error.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/key_tables.h"
#include "platform/storage_kind.h"

namespace vp {

struct EraseRun;

// The notice for `finding` on the volume at `volume` ("" for kNone).
std::string storage_notice(const fs::StorageFinding& finding, const std::string& volume);

// Looks at the storage under the volume with st_dev `device` the first time
// the run touches it, and gives the notice where it applies.
void note_storage_once(EraseRun& run, uint64_t device, const std::string& volume);

// Throws UnknownTextKey for a key this table does not hold.
std::string storage_text(std::string_view key);
std::vector<KeyDefault> storage_text_keys();

}  // namespace vp
