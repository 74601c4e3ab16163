// SPDX-License-Identifier: GPL-3.0-or-later
// The counting walk (identification): what the erase walk will meet, so the
// progress display can reach its end. Erases nothing.
#include <algorithm>
#include <cerrno>

#include "common/texts.h"
#include "job/mask.h"
#include "platform/look_pool.h"
#include "wipe/erase_file.h"
#include "wipe/target_expand.h"

namespace vp {

void TargetExpander::count_file(int dir, const std::string& name, const std::string& path, fs::FsKind kind,
                                const fs::ItemInfo* known) {
  fs::ItemInfo info;
  if (known != nullptr)
    info = *known;
  else if (fs::info_at(dir, name, info) != 0)
    info = fs::ItemInfo{};
  if (info.kind == fs::ItemKind::kLink || info.kind == fs::ItemKind::kSpecial || info.kind == fs::ItemKind::kFolder)
    return;
  if (!file_passes_filter(run_, no_filter_, path, info.modified)) return;
  ++run_.identified_files;
  run_.identified_bytes += info.size;
  if (run_.counted_file) run_.counted_file(run_.counting_entry, path, info.size);
  run_.total_weight += file_weight(info.size, kind);
  note_linked_name(run_, info, dir, name);
}

namespace {

// The counting walk only adds up, so it may visit a folder's entries in any
// order: in the order of their inodes, the records read from a volume not
// in the cache lie one after the other instead of all over it (a listing
// comes in the order of the names' hashes).
void in_inode_order(WalkFrame& f) {
  std::sort(f.entries.begin(), f.entries.end(),
            [](const fs::DirEntry& a, const fs::DirEntry& b) { return a.inode < b.inode; });
}

// Helpers looking at files (look_pool.h). Their looks wait for the disk,
// not for a processor, so there are more of them than processors.
constexpr unsigned kLookThreads = 8;
// Batches out at a time: what the walk holds beyond the folders it is in.
constexpr size_t kLookBatchesOut = 64;

}  // namespace

void TargetExpander::count_looked(const fs::LookBatch& b) {
  const auto kind = static_cast<fs::FsKind>(b.folder->tag);
  for (size_t i = 0; i < b.names.size(); ++i) {
    const fs::ItemInfo none;
    count_file(b.folder->dir.get(), b.names[i], join_path(b.folder->path, b.names[i]), kind,
               b.err[i] == 0 ? &b.info[i] : &none);
  }
}

void TargetExpander::count_tree(const std::string& folder, const std::string& mask, bool subfolders,
                                bool all_files, bool folder_weights, bool top_weight) {
  NamedItem named;
  WalkFrame root;
  if (folder.empty() || folder[0] != '/' || resolve_target(folder, named) != 0 || named.item_error != 0 ||
      open_named_frame(named, folder, root) != 0)
    return;
  // A folder's files are handed to the look pool in batches as the walk
  // enters it, and counted on this thread when their looks come back, while
  // the walk lists the folders below. Counting only adds up, so the order in
  // which the batches come back changes no total. The descriptor of a folder
  // stays open until its last batch is counted.
  if (!look_pool_) look_pool_ = std::make_unique<fs::LookPool>(kLookThreads, kLookBatchesOut);
  auto count_back = [&](bool wait) {
    while (auto b = look_pool_->take(wait)) count_looked(*b);
  };
  struct Settle {
    TargetExpander& self;
    // A stopped walk leaves no batch behind for the next one to count.
    ~Settle() {
      while (self.look_pool_->take(true)) {
      }
    }
  } settle{*this};
  std::vector<WalkFrame> stack;
  // The folder's files go out in batches and leave the listing, in one pass
  // over it: the walk goes on through the folders and the entries whose kind
  // the listing did not tell. Where the folder's descriptor cannot be shared,
  // its files stay and are looked at one by one below.
  auto enter = [&](WalkFrame&& frame) {
    in_inode_order(frame);
    std::shared_ptr<fs::LookFolder> folder;
    std::unique_ptr<fs::LookBatch> batch;
    auto hand_out = [&] {
      if (auto done = look_pool_->submit(std::move(batch))) count_looked(*done);
    };
    bool shared = true;
    std::vector<fs::DirEntry> rest;
    for (fs::DirEntry& e : frame.entries) {
      if (shared && e.kind == fs::ItemKind::kFile && (all_files || match_name_mask(mask, e.name))) {
        if (!folder) {
          folder = std::make_shared<fs::LookFolder>();
          shared = fs::duplicate(frame.dir.get(), folder->dir) == 0;
          folder->path = frame.path;
          folder->tag = static_cast<int>(frame.fs_kind);
        }
        if (shared) {
          if (!batch) {
            batch = std::make_unique<fs::LookBatch>();
            batch->folder = folder;
          }
          batch->names.push_back(std::move(e.name));
          if (batch->names.size() >= fs::LookPool::kBatchNames) hand_out();
          continue;
        }
      }
      rest.push_back(std::move(e));
    }
    if (batch) hand_out();
    frame.entries = std::move(rest);
    count_back(false);
    stack.push_back(std::move(frame));
  };
  enter(std::move(root));
  while (!stack.empty()) {
    if (run_.stopped()) return;
    WalkFrame& f = stack.back();
    if (f.next < f.entries.size()) {
      const fs::DirEntry e = f.entries[f.next++];
      // The listing tells the kind on most file systems: links, device
      // nodes and the like are passed over without asking for them, and
      // only a file is asked for its size (one look per file, the whole
      // cost of this walk). Where the listing does not tell, that one look
      // says what the entry is too.
      fs::ItemInfo seen;
      const fs::ItemInfo* known = nullptr;
      fs::ItemKind k = e.kind;
      if (k == fs::ItemKind::kMissing) {
        if (fs::info_at(f.dir.get(), e.name, seen) != 0) seen = fs::ItemInfo{};
        known = &seen;
        k = seen.kind;
      }
      if (k == fs::ItemKind::kLink || k == fs::ItemKind::kSpecial) continue;
      if (k == fs::ItemKind::kFolder) {
        if (!subfolders) continue;
        WalkFrame child;
        if (open_child_frame(f, e.name, child) == 0) enter(std::move(child));
        continue;
      }
      if (all_files || match_name_mask(mask, e.name))
        count_file(f.dir.get(), e.name, join_path(f.path, e.name), f.fs_kind, known);
      continue;
    }
    bool is_top = stack.size() == 1;
    const std::string done_path = run_.counted_folder ? stack.back().path : std::string();
    stack.pop_back();
    if (folder_weights && (!is_top || top_weight) && !run_.stopped()) {
      run_.total_weight += 1000;
      // Its files are counted once their looks come back; the folder goes after them.
      if (run_.counted_folder) run_.counted_folder(run_.counting_entry, done_path);
    }
  }
  count_back(true);
}

void TargetExpander::count_entry(const eitem& e) {
  auto a = [&](size_t i) { return i < e.args.size() ? e.args[i] : std::string(); };
  switch (e.type) {
    case kTargetSingleFile: {
      NamedItem named;
      std::string p = a(0);
      if (!p.empty() && p[0] == '/' && resolve_target(p, named) == 0)
        count_file(named.parent.get(), named.last, trim_path(p), fs::volume_of(named.parent.get()).kind);
      break;
    }
    case kTargetFiles: count_tree(a(1), a(0), false, false, false, false); break;
    case kTargetSubFiles: count_tree(a(1), a(0), true, false, false, false); break;
    case kTargetFolder: count_tree(a(0), "*", true, true, true, true); break;
    case kTargetFilesAndFolders: count_tree(a(0), "*", true, true, true, false); break;
    case kTargetRegKey:
    case kTargetRegValue:
      ++run_.identified_registry;
      run_.total_weight += 100;
      break;
    case kTargetEmptyRecycleBin: break;
    default:
      if (other_count) other_count(e);
      break;
  }
}

void TargetExpander::count(const eitemlist& list) {
  run_.identified_files = run_.identified_bytes = run_.identified_registry = run_.total_weight = 0;
  run_.linked_names.clear();
  run_.linked_names_seen.clear();
  identified_.clear();
  // Every named target is resolved here once and what it is recorded; the
  // erase meets the same items or leaves them.
  identifying_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{identifying_};
  run_.counting_entry = 0;
  for (const auto& e : list) {
    if (run_.stopped()) break;
    count_entry(e);
    ++run_.counting_entry;
    if (run_.sink != nullptr) {
      run_.sink->stage_text = silent_text("EXEC_IDENTIFYING") + " (" +
                              std::to_string(run_.identified_files + run_.identified_registry) + ")";
      run_.sink->current_object.clear();
      run_.sink->operation_code = kOpFiles;
      run_.sink->ReportProgress();
    }
  }
}

}  // namespace vp
