// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The metadata journal of a mounted volume: whether it has one inside the
// volume and how large it is. Copies of directory blocks, attribute blocks
// and small files' inode blocks stay in a journal after the items are gone,
// until newer transactions overwrite them.
#include <cstdint>
#include <string>

namespace vp::fs {

struct JournalInfo {
  bool internal = false;   // a journal inside the volume, of a known size
  bool external = false;   // a journal on another device: out of reach here
  uint64_t bytes = 0;      // size of the internal journal
  uint32_t block_size = 0; // the volume's block size
  // xfs: the file that tells where the log is being written now ("cycle:block"
  // in 512-byte blocks), read by log_head().
  std::string head_file;
  // The volume is of the kind but its device cannot be read (a user other
  // than the administrator): the system's error.
  int unreadable = 0;
  // The volume has a journal inside it but runs without it (mounted with
  // "noload", as one with a damaged journal must be): the journal keeps
  // what it held, and nothing written now reaches it.
  bool not_in_use = false;
};

// The log of the xfs volume holding `fd`, from the superblock of its device
// (read-only) and the file system's own status files.
JournalInfo xfs_log_of(int fd);

// Where an xfs log is being written now, in 512-byte blocks counted from the
// log's creation (cycle times the log's size plus the block): the log has
// been overwritten completely once this grew by more than its size.
bool log_head(const JournalInfo& j, uint64_t& position);

// Parses the first 128 bytes of an xfs superblock.
JournalInfo parse_xfs_superblock(const unsigned char* sb, size_t n);

// The journal of the ext4 volume holding `fd`, read from the superblock of
// its device (read-only). Other file systems, or a device that cannot be
// read, give an info with neither flag set. A volume running without the
// journal its superblock names gives `not_in_use`.
JournalInfo ext4_journal_of(int fd);

// True when a removed or renamed entry's name stays in the blocks of the open
// folder `dir`: any xfs folder; an ext4 folder on a kernel that does not yet
// clear removed entries. (Such a cleared block still reaches the disk only
// when written before the folder itself is removed: see flush_to_device.)
bool folder_keeps_old_names(int dir, const std::string& fs_type);

// Writes the journal of the ext4 volume holding `fd` back to the blocks'
// own places and empties it (administrator only). 0, or the error.
int checkpoint_journal(int fd);

// True when the kernel release `release` ("6.1.0-13-amd64") is at least
// major.minor.
bool kernel_at_least(const std::string& release, int major, int minor);

// Parses an ext4 superblock (the 1024 bytes at offset 1024 of the device).
JournalInfo parse_ext4_superblock(const unsigned char* sb, size_t n);

}  // namespace vp::fs
