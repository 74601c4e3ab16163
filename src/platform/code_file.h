// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files that are code to the programs - definition files, AddOns.ini, method
// files - and the folders that hold them. They decide what is erased, so one
// is read only where no account but the running one (or root) can have put
// it there or changed it, as ssh treats its configuration: root reads only
// root's.
#include <cstdint>
#include <optional>
#include <string>

namespace vp {

struct UntrustedItem {
  std::string path;  // the file, folder or link refused
  uint32_t owner = 0;
  uint32_t mode = 0;  // the type and permission bits as the system gives them
};

// The accounts whose files count: the running (effective) user and root.
bool trusted_owner(uint32_t uid);

// `folder` and every folder above it, as named and as resolved: each owned
// by a trusted account and writable by nobody else (a sticky folder, as
// /tmp, is fine: others cannot replace what a trusted account put there,
// and what lies below is checked in turn). A symbolic link on the way is
// followed only when a trusted account owns it. Nothing when trusted.
std::optional<UntrustedItem> untrusted_folder(const std::string& folder);

// The same check with the owners that count chosen: root alone
// (`root_only`), else the running user and root. A folder that does not
// exist (yet) is not refused here.
std::optional<UntrustedItem> folder_not_kept_by(const std::string& folder, bool root_only);

// The opened file itself: a regular file, owned by a trusted account, not
// writable by group or others.
std::optional<UntrustedItem> untrusted_open_file(int fd, const std::string& path);

// Both for `path`: its folders, then the file, opened without following a
// final link unless a trusted account owns that link (its target's folders
// are checked then too). A file that cannot be opened is not refused here:
// the reader reports that in its own words. Nothing when trusted. Once the
// folders are trusted nobody else can swap the file, so the reader's own
// open after this check finds the file that was checked.
std::optional<UntrustedItem> untrusted_code_file(const std::string& path);

// The owner's account name (its number where it has none) and the mode in
// octal ("0666"), for the message that names a refused item.
std::string owner_name(uint32_t uid);
std::string mode_text(uint32_t mode);

}  // namespace vp
