// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The deleted messages of the Linux mail programs that keep one file per
// message (maildir, MH) or an mbox of their own:
//
// - Evolution (~/.local/share/evolution/mail/local): maildir folders (the
//   Inbox in the folder itself, the others as ".Name" beside it) whose
//   deleted messages carry the "T" flag in their file names, and the older
//   mbox folders whose deleted messages carry bit 0x0002 in X-Evolution.
//   Evolution's Trash is no folder but these very messages: they are still
//   shown there and can be taken back, so they go only when the Trash is to
//   be emptied.
// - KMail (~/.local/share/local-mail): maildir folders, subfolders in
//   ".Name.directory"; a file flagged "T" is a message deleted and not yet
//   expunged (no longer shown); the top folder "trash" is the Trash.
// - Claws Mail (~/Mail): MH folders, one numbered file per message; a
//   message is deleted by moving it to the top folder "trash"; a number
//   marked deleted in ".claws_mark" (bit 0x08) is one not yet removed. The
//   Trash's ".claws_cache" and ".claws_mark" name its messages and go with
//   them (Claws Mail builds both anew from the folder).
//
// Nothing is rewritten here for maildir and MH: each message file is whole,
// so the answer lists the files for the script to erase with the wipe
// engine. Evolution's mbox folders are compacted as Thunderbird's are.
#include <string>
#include <vector>

#include "helperlib/traces/browser_stores.h"

namespace vp::helper {

enum class LocalMailClient { kEvolution, kKMail, kClaws };

// Whether the program (or, for KMail, the Akonadi resource that serves its
// folders) runs for this user, or Evolution's ".running" file in the data
// folder two levels above `root` names a live process.
bool local_mail_in_use(LocalMailClient client, const std::string& root);

// The files the script erases, each ended by a zero byte: deleted messages
// (and with `empty_trash` the Trash's), and the old files of compacted mbox
// folders. A running program leaves the whole store as it is: nothing is
// listed, the store goes to `left` and is reported to `sink`, as is every
// mbox folder that stays (no mbox, no access). No link is followed.
std::string local_deleted_mail(PurgoMsg* sink, LocalMailClient client, const std::string& root, bool empty_trash,
                               std::vector<StoreResult>* left = nullptr);

}  // namespace vp::helper
