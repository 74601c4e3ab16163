// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/traces/mozilla_mail.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "helperlib/traces/mozilla_files.h"
#include "platform/fs_handle.h"
#include "platform/paths.h"
#include "platform/read_file.h"

namespace vp::helper {
namespace {

struct StatusHeader {
  std::string_view name;  // with the line end before it
  bool uid_first;         // "<uid>-<flags>"
  unsigned deleted;
};

StatusHeader header_of(MboxDialect d) {
  if (d == MboxDialect::kEvolution) return {"\nX-Evolution:", true, 0x0002};
  return {"\nX-Mozilla-Status:", false, 0x0008};
}

struct Message {
  size_t begin;
  size_t end;
};

// A message starts with "From " at the start of the file or after a line
// end; Thunderbird escapes such lines inside a body as ">From ".
std::vector<Message> split_messages(std::string_view b) {
  std::vector<Message> out;
  size_t pos = 0;
  while (pos < b.size()) {
    const size_t at = b.find("\nFrom ", pos);
    const size_t next = at == std::string_view::npos ? b.size() : at + 1;
    out.push_back({pos, next});
    pos = next;
  }
  return out;
}

// The header block of a message: up to the first empty line.
std::string_view headers_of(std::string_view msg) {
  for (size_t at = 0; at < msg.size();) {
    size_t nl = msg.find('\n', at);
    if (nl == std::string_view::npos) return msg;
    std::string_view line = msg.substr(at, nl - at);
    if (line.empty() || line == "\r") return msg.substr(0, at);
    at = nl + 1;
  }
  return msg;
}

// -1: the header is there but no number; 0: no header (Thunderbird has not
// seen the message yet, it counts as kept); else the flags + 1.
// One hex number of at most eight digits at `p`; -1 when there is none.
long hex_at(std::string_view s, size_t& p) {
  long v = 0;
  size_t digits = 0;
  for (; p < s.size() && digits < 9; ++p, ++digits) {
    const char c = s[p];
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) break;
    v = v * 16 + d;
  }
  if (digits == 0 || digits > 8) return -1;
  return v;
}

long status_of(std::string_view headers, const StatusHeader& h) {
  const size_t at = headers.find(h.name);
  if (at == std::string_view::npos) return 0;
  size_t p = at + h.name.size();
  while (p < headers.size() && (headers[p] == ' ' || headers[p] == '\t')) ++p;
  if (h.uid_first) {
    if (hex_at(headers, p) < 0 || p >= headers.size() || headers[p] != '-') return -1;
    ++p;
  }
  const long v = hex_at(headers, p);
  return v < 0 ? -1 : v + 1;
}

}  // namespace

StoreOutcome compact_mbox(std::string& bytes, MboxDrop drop, int64_t& removed, MboxDialect dialect) {
  const StatusHeader header = header_of(dialect);
  removed = 0;
  if (bytes.empty()) return StoreOutcome::kDone;
  if (!bytes.starts_with("From ")) return StoreOutcome::kCorrupt;
  const std::string_view all(bytes);
  std::string kept;
  kept.reserve(bytes.size());
  int64_t gone = 0;
  for (const Message& m : split_messages(all)) {
    const std::string_view msg = all.substr(m.begin, m.end - m.begin);
    const long status = status_of(headers_of(msg), header);
    if (status < 0) return StoreOutcome::kCorrupt;
    const bool expunged = status > 0 && ((static_cast<unsigned long>(status - 1) & header.deleted) != 0);
    if (drop == MboxDrop::kAll || expunged) {
      ++gone;
      continue;
    }
    kept.append(msg);
  }
  removed = gone;
  bytes = std::move(kept);
  return StoreOutcome::kDone;
}

bool starts_as_mbox(int dir, const std::string& name) {
  fs::Fd fd;
  char head[5] = {};
  size_t got = 0;
  return fs::open_for_reading(dir, name, fd) == 0 && fs::read_at(fd.get(), head, sizeof head, 0, got) == 0 &&
         got == sizeof head && std::string_view(head, got) == "From ";
}

ImageEdit mbox_edit(MboxDrop drop, bool keep_untouched, MboxDialect dialect) {
  return [drop, keep_untouched, dialect](std::string& bytes, StoreResult& r) {
    int64_t removed = 0;
    const StoreOutcome o = compact_mbox(bytes, drop, removed, dialect);
    r.removed = removed;
    if (removed > 0) r.removed_by["messages"] = removed;
    r.unchanged = keep_untouched && removed == 0;
    return o;
  };
}

StoreResult compact_mail_folder(const std::string& profile, const std::string& folder, MboxDrop drop,
                                StoreWork work) {
  // The export answers with the old file for the script to erase, so the
  // folder is written even when nothing goes.
  return rewrite_store(profile, folder, Browser::kMozilla, mbox_edit(drop, false), work);
}

namespace {

// The mbox files of `rel` (a folder inside the profile) and its ".sbd"
// subfolders, as paths inside the profile; `top` marks the account folder.
void mail_folders(int dir, const std::string& rel, bool top, std::vector<std::pair<std::string, bool>>& out) {
  std::vector<fs::DirEntry> names;
  if (fs::list_folder(dir, names) != 0) return;
  std::vector<std::string> files;
  for (const fs::DirEntry& e : names) {
    fs::ItemInfo info;
    if (e.name == "." || e.name == ".." || fs::info_at(dir, e.name, info) != 0) continue;
    const std::string path = rel + "/" + e.name;
    if (info.kind == fs::ItemKind::kFolder && e.name.ends_with(".sbd")) {
      fs::Fd sub;
      if (fs::open_folder_at(dir, e.name, sub) == 0) mail_folders(sub.get(), path, false, out);
      continue;
    }
    if (info.kind != fs::ItemKind::kFile) continue;
    files.push_back(e.name);
  }
  // A mail folder is the file beside its index, or one without an index
  // yet that begins as an mbox does.
  for (const std::string& f : files) {
    if (f.ends_with(".msf")) continue;
    if (std::find(files.begin(), files.end(), f + ".msf") != files.end() || starts_as_mbox(dir, f))
      out.emplace_back(rel + "/" + f, top && f == "Trash");
  }
}

}  // namespace

std::string compact_deleted_mail(PurgoMsg* sink, const std::string& root, bool empty_trash,
                                 std::vector<StoreResult>* left) {
  std::string ini;
  if (root.empty() || !paths::is_absolute(root) ||
      !read_regular_file(paths::join(root, "profiles.ini"), size_t{1} << 20, ini).ok())
    return {};
  std::string out;
  for (const std::string& profile : profile_folders(ini, paths::without_trailing_separator(root))) {
    if (!paths::is_absolute(profile) || !paths::is_passable(profile)) continue;
    fs::Fd prof;
    if (fs::open_folder(profile, prof) != 0) continue;
    std::vector<std::pair<std::string, bool>> folders;
    // Local folders, and the copies of IMAP folders kept for offline use:
    // a message deleted on the server stays in the copy, flagged, until
    // the copy is compacted.
    for (const char* kind : {"Mail", "ImapMail"}) {
      fs::Fd mail;
      std::vector<fs::DirEntry> accounts;
      if (fs::open_folder_at(prof.get(), kind, mail) != 0 || fs::list_folder(mail.get(), accounts) != 0) continue;
      for (const fs::DirEntry& a : accounts) {
        fs::Fd acc;
        if (a.name == "." || a.name == ".." || fs::open_folder_at(mail.get(), a.name, acc) != 0) continue;
        mail_folders(acc.get(), std::string(kind) + "/" + a.name, true, folders);
      }
    }
    std::sort(folders.begin(), folders.end());
    for (const auto& [folder, trash] : folders) {
      const MboxDrop drop = trash && empty_trash ? MboxDrop::kAll : MboxDrop::kExpunged;
      // A folder with nothing to drop is left as it is, index and all.
      const StoreResult r = rewrite_store(profile, folder, Browser::kMozilla, mbox_edit(drop, true));
      if (r.outcome == StoreOutcome::kDone && r.removed > 0) {
        out += r.backup;
        out += '\0';
        const std::string index = paths::join(profile, folder) + ".msf";
        fs::Fd dir;
        std::string last;
        fs::ItemInfo info;
        if (fs::open_parent(index, dir, last) == 0 && fs::info_at(dir.get(), last, info) == 0 &&
            info.kind == fs::ItemKind::kFile) {
          out += index;
          out += '\0';
        }
        continue;
      }
      if (r.outcome == StoreOutcome::kDone) continue;
      report_store_left(sink, r);
      if (left) left->push_back(r);
    }
  }
  return out;
}

}  // namespace vp::helper
