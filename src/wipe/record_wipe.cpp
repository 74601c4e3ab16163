// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/record_wipe.h"

#include <cerrno>
#include <chrono>
#include <deque>
#include <vector>

#include "common/texts.h"
#include "platform/fill_file.h"
#include "platform/fs_handle.h"
#include "platform/kill_point.h"
#include "platform/paths.h"
#include "wipe/file_mngr.h"
#include "wipe/free_space_holder.h"
#include "wipe/leftovers.h"
#include "wipe/random.h"
#include "wipe/run_random.h"
#include "wipe/temp_names.h"
#include "wipe/temp_records.h"

namespace vp {

namespace {

constexpr size_t kRandomBytes = 4096;
constexpr int kRedraws = 64;

void show(EraseRun& run, const std::string& stage, const std::string& object, double fraction) {
  PurgoMsg* sink = run.sink;
  if (sink == nullptr) return;
  sink->operation_code = kOpFreeSpaceFollowUp;
  sink->stage_text = stage;
  sink->current_object = object;
  sink->item_fraction = 0.5 + fraction / 2;
  sink->ReportProgress();
}

struct Node {
  size_t parent = 0;  // index of the folder holding it (itself for the top)
  std::string name;
  std::string path;
};

// Opens the folder of node `i` level by level from the parent folder's
// descriptor, never by its path: the parent may be open to other users, and
// a folder of the tree swapped for a link or a mount must not lead the
// creation and removal of folders anywhere else.
int open_node(int parent, uint64_t device, const std::vector<Node>& nodes, size_t i, fs::Fd& out) {
  std::vector<size_t> chain;
  for (size_t k = i;; k = nodes[k].parent) {
    chain.push_back(k);
    if (k == 0) break;
  }
  fs::Fd cur;
  int at = parent;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    fs::Fd next;
    if (int err = fs::open_folder_at(at, nodes[*it].name, next)) return err;
    fs::ItemInfo info;
    if (int err = fs::info_of(next.get(), info)) return err;
    if (info.device != device) return EXDEV;
    cur = std::move(next);
    at = cur.get();
  }
  out = std::move(cur);
  return 0;
}

}  // namespace

RecordWipeResult wipe_file_records(EraseRun& run, const std::string& parent, SpaceHolder& holder,
                                   TempRecords* records, uint64_t limit) {
  RecordWipeResult out;
  std::vector<uint8_t> data(kRandomBytes);
  for (auto& b : data) b = static_cast<uint8_t>(rng_of(run).below(256));
  StandardGenerator* g = &rng_of(run);
  RandomBelow draw = [g](uint32_t bound) { return g->below(bound); };

  fs::Fd pdir;
  if (fs::open_folder(paths::without_trailing_separator(parent), pdir) != 0) return out;
  fs::ItemInfo pinfo;
  if (fs::info_of(pdir.get(), pinfo) != 0) return out;
  std::string top_name;
  std::string record;
  for (;;) {
    int err = EEXIST;
    for (int i = 0; i < kRedraws && err == EEXIST; ++i) {
      top_name = make_fill_folder_name(draw);
      // Recorded before it exists: a process killed at any later moment
      // leaves a tree the next start knows of.
      if (records) record = records->add_record_folder(paths::join(parent, top_name), draw);
      err = fs::create_fill_folder(pdir.get(), top_name);
      if (err != 0 && records) {
        records->drop_record_folder(record);
        record.clear();
      }
    }
    if (err == 0) break;
    if (err == ENOSPC) return out;  // not even one record left to take
    if (!run.ask_retry(kErrorCreateFolder, paths::join(parent, top_name), err)) return out;
  }
  kill_point("record-folder");
  const std::string top_path = paths::join(parent, top_name);

  while (!holder.take_up()) {
    if (!run.ask_retry(kErrorOpenVolume, parent, ENOSPC)) break;
  }
  // Allocation: breadth first, every created folder joins the queue.
  const std::string allocating = silent_text("ERASE_ALLOCATIONMFT");
  std::vector<Node> nodes{{0, top_name, top_path}};
  size_t head = 0;
  bool ended = false;
  while (!ended && head < nodes.size() && !run.stopped()) {
    fs::Fd dir;
    if (int err = open_node(pdir.get(), pinfo.device, nodes, head, dir)) {
      if (!run.ask_retry(kErrorFindFolder, nodes[head].path, err)) break;
      continue;
    }
    uint64_t made = 0;
    while (nodes.size() < limit && !run.stopped()) {
      const std::string name = std::to_string(made);
      if (fs::create_fill_folder(dir.get(), name) != 0) break;
      nodes.push_back({head, name, paths::join(nodes[head].path, name)});
      ++made;
      ++out.allocated;
      if (out.allocated % 256 == 0) show(run, allocating + " (" + std::to_string(out.allocated) + ")", nodes[head].path, 0);
    }
    // A folder that cannot take even "0": the records are used up.
    if (made == 0 || nodes.size() >= limit) ended = true;
    else ++head;
  }
  holder.release();

  // Swap: each folder left in the queue (none got subfolders) becomes a file
  // of random bytes, taking over its record.
  const std::string wiping = silent_text("ERASE_WIPINGMFT");
  const size_t leaves = nodes.size() - head;
  size_t length = kRandomBytes;
  for (size_t i = head; i < nodes.size() && !run.stopped(); ++i) {
    if (i == 0) continue;  // the top folder holds the tree; it goes last
    const Node& n = nodes[i];
    fs::Fd dir;
    if (open_node(pdir.get(), pinfo.device, nodes, n.parent, dir) != 0) continue;
    for (;;) {
      int err = fs::remove_folder_at(dir.get(), n.name);
      if (err == 0 || err == ENOENT) break;
      if (!run.ask_retry(kErrorRemoveFolder, n.path, err)) break;
    }
    const std::string file = n.name + ".tmp";
    fs::Fd f;
    for (;;) {
      int err = fs::create_fill_file(dir.get(), file, f);
      if (err == 0) break;
      if (!run.ask_retry(kErrorCreateFile, n.path + ".tmp", err)) break;
    }
    if (!f.valid()) continue;
    fs::set_all_times(f.get(), random_past_time(run));
    while (length > 0) {
      size_t w = 0;
      if (fs::write_some(f.get(), data.data(), length, 0, w) == 0) break;
      fs::cut_to(f.get(), 0);
      --length;
    }
    fs::flush_data(f.get());
    ++out.rewritten;
    if (out.rewritten % 64 == 0)
      show(run, wiping, n.path, 0.33 + 0.34 * progress_fraction(static_cast<double>(i - head), static_cast<double>(leaves)));
  }
  out.stopped = run.stopped();

  // The tree goes in every case, after a stop too.
  show(run, silent_text("ERASE_ERASETMP"), top_path, 0.67);
  LeftoverStats stats;
  const TreeRemoval gone = remove_record_tree(top_path, stats);
  if (gone == TreeRemoval::removed && records && !record.empty()) records->drop_record_folder(record);
  out.completed = !out.stopped && gone == TreeRemoval::removed;
  show(run, silent_text("ERASE_ERASETMP"), top_path, 1);
  return out;
}

}  // namespace vp
