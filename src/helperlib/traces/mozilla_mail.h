// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Thunderbird's local mail folders: one mbox file per folder, each message
// begun by a "From " line. Deleting a message only sets the expunged flag
// (0x0008) in its X-Mozilla-Status header; its bytes stay in the file until
// Thunderbird compacts the folder. Compacting here writes the folder anew
// without those messages (or without any, for a Trash being emptied), and
// the old file is left under a backup name for the script to erase with the
// wipe engine.
#include <cstdint>
#include <string>
#include <vector>

#include "helperlib/traces/browser_stores.h"

namespace vp::helper {

enum class MboxDrop { kExpunged, kAll };

// Whose status header tells a deleted message: Thunderbird's
// "X-Mozilla-Status: <flags>" (expunged 0x0008) or Evolution's
// "X-Evolution: <uid>-<flags>" (deleted 0x0002).
enum class MboxDialect { kMozilla, kEvolution };

// Compacts the mbox in `bytes`: messages flagged expunged (or all of them)
// are taken out, every kept message stays byte for byte. kCorrupt, with
// `bytes` untouched, for anything that is not an mbox as the program writes
// it (no "From " line first, a status header that is no hex number).
StoreOutcome compact_mbox(std::string& bytes, MboxDrop drop, int64_t& removed,
                          MboxDialect dialect = MboxDialect::kMozilla);

// Whether the file `name` in the folder `dir` begins as an mbox does
// ("From "); read without following a link.
bool starts_as_mbox(int dir, const std::string& name);

// The edit rewrite_store applies to a mail folder; `keep_untouched`: a
// folder with nothing to drop is not written at all.
ImageEdit mbox_edit(MboxDrop drop, bool keep_untouched, MboxDialect dialect = MboxDialect::kMozilla);

// Compacts profile/folder (a path inside the profile, such as
// "Mail/Local Folders/Inbox") on the terms of rewrite_store: nothing while
// Thunderbird holds the profile, the new file complete and flushed before
// the old one is renamed to its backup name.
StoreResult compact_mail_folder(const std::string& profile, const std::string& folder, MboxDrop drop,
                                StoreWork work = StoreWork::kClean);

// Every mail folder of the profiles that root/profiles.ini names (the mbox
// files below each profile's "Mail" folder and the offline copies of IMAP
// folders below "ImapMail", subfolders in their ".sbd" folders; no link is
// followed), compacted where anything goes: a folder named "Trash" in an
// account's top folder is emptied whole when `empty_trash` (for an IMAP
// account only the copy on this machine; the server keeps its own). The answer lists, each ended by a zero byte, what the
// script erases with the wipe engine: the old files under their backup
// names and the folders' indexes (".msf", which name the deleted messages
// too; Thunderbird builds a missing one anew from the folder). `left` gets
// every folder that stays as it was (held profile, no mbox, no access),
// which is also reported to `sink`.
std::string compact_deleted_mail(PurgoMsg* sink, const std::string& root, bool empty_trash,
                                 std::vector<StoreResult>* left = nullptr);

}  // namespace vp::helper
