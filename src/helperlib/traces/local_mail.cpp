// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/traces/local_mail.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string_view>

#include "helperlib/traces/mozilla_mail.h"
#include "platform/file_holders.h"
#include "platform/fs_handle.h"
#include "platform/paths.h"
#include "platform/process_id.h"
#include "platform/read_file.h"

namespace vp::helper {
namespace {

// Deep enough for any folder tree a person makes; a bound all the same.
constexpr int kMaxDepth = 32;
// A mark file whose first word is not this version is ignored, and then no message counts as
// marked.
constexpr uint32_t kClawsMarkVersion = 2;
constexpr uint32_t kClawsDeleted = 0x08;

// Claws Mail names each message file by its number alone; an empty name does not count.
bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The maildir info after ":2," holds the flags, upper-case letters in
// order; "T" is trashed (a lower-case letter is a keyword of its own).
bool maildir_trashed(std::string_view name) {
  // The last ":2," counts, and any "T" after it: "17.host:2,ST" is trashed, "17.host:2,S" is not.
  const size_t at = name.rfind(":2,");
  return at != std::string_view::npos && name.find('T', at + 3) != std::string_view::npos;
}

// The numbers that Claws Mail's mark file says are deleted: a version word,
// then pairs of message number and flags, in the machine's byte order.
std::set<std::string> claws_marked_deleted(const std::string& folder) {
  std::set<std::string> out;
  std::string bytes;
  // A missing file, one over 16 MiB or one shorter than the version word gives an empty set;
  // trailing bytes short of a whole pair are skipped.
  if (!read_regular_file(paths::join(folder, ".claws_mark"), size_t{16} << 20, bytes).ok() || bytes.size() < 4)
    return out;
  uint32_t version = 0;
  std::memcpy(&version, bytes.data(), 4);
  if (version != kClawsMarkVersion) return out;
  for (size_t at = 4; at + 8 <= bytes.size(); at += 8) {
    uint32_t number = 0, flags = 0;
    std::memcpy(&number, bytes.data() + at, 4);
    std::memcpy(&flags, bytes.data() + at + 4, 4);
    // A pair (5, 0x0A) has the 0x08 bit, so "5" is taken.
    if ((flags & kClawsDeleted) != 0) out.insert(std::to_string(number));
  }
  return out;
}

// Shared by every level of visit: files gathers whole paths to erase, mboxes paths relative to the
// root for rewrite_store.
struct Walk {
  LocalMailClient client;
  bool empty_trash;
  std::vector<std::string> files;
  std::vector<std::string> mboxes;  // inside the root
};

bool is_trash(const Walk& w, const std::string& rel) {
  // rel is relative to the root, so only a top-level "trash" counts; Evolution has no Trash folder
  // at all.
  return w.client != LocalMailClient::kEvolution && rel == "trash";
}

struct Entry {
  std::string name;
  fs::ItemKind kind;
};

std::vector<Entry> entries_of(int dir) {
  std::vector<fs::DirEntry> names;
  std::vector<Entry> out;
  if (fs::list_folder(dir, names) != 0) return out;
  for (const fs::DirEntry& e : names) {
    fs::ItemInfo info;
    if (e.name == "." || e.name == ".." || fs::info_at(dir, e.name, info) != 0) continue;
    out.push_back({e.name, info.kind});
  }
  // Entries whose info cannot be read are dropped, and the sort keeps the answer's order stable.
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return out;
}

// The messages of one maildir sub folder ("cur" or "new").
void maildir_part(Walk& w, int folder, const std::string& path, const char* part, bool trash) {
  fs::Fd sub;
  if (fs::open_folder_at(folder, part, sub) != 0) return;
  // Evolution's flagged messages are its Trash, so they go only when the Trash is emptied; for the
  // others a "T" always means deleted.
  const bool flagged_go = w.client != LocalMailClient::kEvolution || w.empty_trash;
  for (const Entry& e : entries_of(sub.get())) {
    if (e.kind != fs::ItemKind::kFile) continue;
    if ((trash && w.empty_trash) || (flagged_go && maildir_trashed(e.name)))
      w.files.push_back(paths::join(paths::join(path, part), e.name));
  }
}

void visit(Walk& w, int dir, const std::string& path, const std::string& rel, int depth) {
  const std::vector<Entry> entries = entries_of(dir);
  const bool trash = is_trash(w, rel);
  // A folder counts as maildir when it holds a "cur" folder.
  const bool maildir = std::any_of(entries.begin(), entries.end(), [](const Entry& e) {
    return e.name == "cur" && e.kind == fs::ItemKind::kFolder;
  });
  if (w.client != LocalMailClient::kClaws && maildir) {
    maildir_part(w, dir, path, "cur", trash);
    maildir_part(w, dir, path, "new", trash);
  }
  if (w.client == LocalMailClient::kClaws) {
    const bool whole = trash && w.empty_trash;
    // Emptying the Trash takes all of it, so the mark file need not be read.
    const std::set<std::string> marked = whole ? std::set<std::string>{} : claws_marked_deleted(path);
    for (const Entry& e : entries) {
      if (e.kind != fs::ItemKind::kFile) continue;
      const bool message = all_digits(e.name);
      if ((message && (whole || marked.count(e.name) > 0)) ||
          (whole && (e.name == ".claws_cache" || e.name == ".claws_mark")))
        w.files.push_back(paths::join(path, e.name));
    }
  }
  for (const Entry& e : entries) {
    const std::string sub_rel = rel.empty() ? e.name : rel + "/" + e.name;
    if (e.kind == fs::ItemKind::kFile) {
      // Evolution mbox folders are only compacted when the Trash is emptied, and a file inside a
      // maildir is never taken as one.
      if (w.client == LocalMailClient::kEvolution && w.empty_trash && !maildir && starts_as_mbox(dir, e.name))
        w.mboxes.push_back(sub_rel);
      continue;
    }
    // At the depth bound subfolders are not entered.
    if (e.kind != fs::ItemKind::kFolder || depth >= kMaxDepth) continue;
    // A maildir's own parts were handled above and are not walked as folders.
    if (maildir && (e.name == "cur" || e.name == "new" || e.name == "tmp")) continue;
    fs::Fd sub;
    if (fs::open_folder_at(dir, e.name, sub) == 0) visit(w, sub.get(), paths::join(path, e.name), sub_rel, depth + 1);
  }
}

std::vector<std::string> program_names(LocalMailClient client) {
  switch (client) {
    case LocalMailClient::kEvolution: return {"evolution"};
    // The kernel keeps 15 bytes of "akonadi_maildir_resource".
    case LocalMailClient::kKMail: return {"kmail", "akonadi_maildir"};
    case LocalMailClient::kClaws: return {"claws-mail"};
  }
  return {};
}

}  // namespace

bool local_mail_in_use(LocalMailClient client, const std::string& root) {
  if (!own_programs_running(program_names(client)).empty()) return true;
  if (client != LocalMailClient::kEvolution) return false;
  // Evolution keeps its process number in ".running" while it runs.
  const std::string data = paths::parent(paths::parent(paths::without_trailing_separator(root)));
  std::string pid;
  if (!read_regular_file(paths::join(data, ".running"), 64, pid).ok()) return false;
  long n = 0;
  // Only the leading digits count; an empty file, a zero, or a number past 2^30 counts as not
  // running.
  for (char c : pid) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    if (n > 1L << 30) return false;
  }
  return n > 0 && process_exists(n);
}

std::string local_deleted_mail(PurgoMsg* sink, LocalMailClient client, const std::string& root, bool empty_trash,
                               std::vector<StoreResult>* left) {
  if (root.empty() || !paths::is_absolute(root) || !paths::is_passable(root)) return {};
  const std::string top = paths::without_trailing_separator(root);
  fs::Fd dir;
  if (fs::open_folder(top, dir) != 0) return {};
  auto stays = [&](StoreResult r) {
    report_store_left(sink, r);
    if (left) left->push_back(std::move(r));
  };
  // Checked before the walk: a program in use leaves everything, and only the locked store is
  // reported.
  if (local_mail_in_use(client, top)) {
    StoreResult r;
    r.outcome = StoreOutcome::kLocked;
    r.store = top;
    stays(r);
    return {};
  }
  Walk w{client, empty_trash, {}, {}};
  visit(w, dir.get(), top, "", 0);
  std::string out;
  for (const std::string& f : w.files) {
    out += f;
    out += '\0';
  }
  for (const std::string& m : w.mboxes) {
    // Only a rewrite that removed messages lists its backup for erasing; any other outcome keeps
    // the mbox and reports it.
    const StoreResult r = rewrite_store(top, m, Browser::kNone, mbox_edit(MboxDrop::kExpunged, true, MboxDialect::kEvolution));
    if (r.outcome == StoreOutcome::kDone) {
      if (r.removed > 0) {
        out += r.backup;
        out += '\0';
      }
      continue;
    }
    stays(r);
  }
  return out;
}

}  // namespace vp::helper
