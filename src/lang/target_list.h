// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The target list: the hand-off from a program run to the wipe engine. ERASE
// statements and user targets append entries in execution order; the run
// controller walks the list after the run.
//
// Entries whose arguments could make the engine erase something nobody
// named (an empty or relative path, a variable reference that named no
// variable, a zero byte, ".." above the root) never enter the list: they go to `refused` with the reason and
// the script line, so the controller can log them and report the run as
// not completed.
#include <cstdint>
#include <string>
#include <vector>

#include "lang/model.h"

namespace vp {

enum class RefuseReason : int32_t {
  kNone = 0,
  kEmptyArgument = 1,      // a path, drive or key that is empty
  kRelativePath = 2,       // would be resolved against the current folder
  kUnresolvedReference = 3,  // still holds a variable reference that named nothing
  kUnknownType = 4,
  kEmptyReference = 5,     // a variable reference in it stood for an empty value
  kUnpassableByte = 6,     // a byte the system cannot take in a path (a zero byte)
  kAboveRoot = 7,          // ".." components climb above the root folder
};

struct RefusedEntry {
  eitem item;
  RefuseReason reason = RefuseReason::kNone;
  int32_t arg_index = -1;  // argument that was refused
};

// Decides whether an entry may be handed to the wipe engine. No argument may
// hold a zero byte (the system would take the path up to it: another file).
// Paths, masks and drives must be non-empty, free of unresolved references,
// and paths and drives absolute without climbing above the root; registry
// keys must be non-empty and resolved (a value name may be empty: that is
// the key's default value).
RefuseReason check_entry(const eitem& item, int32_t* arg_index = nullptr);

// Paths and drives of an accepted entry as their text reads (see
// paths::resolve_dots): "/srv/x/lnk/.." becomes "/srv/x", so a link in the
// path cannot turn ".." into its destination's parent.
void resolve_entry_paths(eitem& item);

class StackOBJ;

// Index of the first argument (before expansion) holding a reference to a
// variable whose value is empty; -1 when none. "\\P\\/cache" with P empty
// would otherwise become "/cache", a folder nobody named.
int32_t empty_reference_arg(int32_t type, const paramlist& raw, const StackOBJ& stack);

class TargetList {
 public:
  void clear();
  // Both append a checked entry or record it as refused; true when appended.
  // `empty_ref_arg` is empty_reference_arg() of the arguments as written.
  bool add_erase_entry(int32_t type, paramlist args, std::string method, bool forced,
                       int32_t line_no, int32_t empty_ref_arg = -1);
  bool add_user_target_entry(int32_t type, paramlist args, std::string method, int32_t line_no,
                             int32_t empty_ref_arg = -1);

  // The area the entries added from now on belong to.
  void set_current_area(int32_t area) { area_ = area; }

  const eitemlist& entries() const { return entries_; }
  const std::vector<RefusedEntry>& refused() const { return refused_; }
  size_t size() const { return entries_.size() + refused_.size(); }

 private:
  bool add(eitem item, int32_t empty_ref_arg);
  eitemlist entries_;
  std::vector<RefusedEntry> refused_;
  int32_t area_ = -1;
};

}  // namespace vp
