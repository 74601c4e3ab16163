// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Named data streams of a file or folder. On this system a file's named
// streams are its extended attributes (NTFS streams appear as "user."
// attributes through ntfs-3g). Streams are always addressed by the open
// descriptor and the attribute name, never by a "file:name" path, which
// would be an ordinary and different file name here.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fs_volume.h"

namespace vp::fs {

// Attribute names of the open item.
int list_streams(int fd, std::vector<std::string>& names);
int stream_size(int fd, const std::string& name, uint64_t& size);
int read_stream(int fd, const std::string& name, std::string& value);
// Replaces the value of an existing stream (ENODATA when it is gone).
int rewrite_stream(int fd, const std::string& name, const void* data, size_t n);
// Creates or replaces.
int put_stream(int fd, const std::string& name, const void* data, size_t n);
int remove_stream(int fd, const std::string& name);

// Where the item's named streams are kept outside its own record: ext4's
// attribute block, xfs's attribute blocks, as extents of the attribute
// space. Empty when all are kept in the record; EOPNOTSUPP where the file
// system cannot tell.
int stream_blocks(int fd, std::vector<Extent>& out);

// Stream kinds in the numbering of the stream lister: user attributes are
// alternate data streams (4), security and system ones security data (3),
// trusted ones extended-attribute data (2).
int stream_kind_of_name(const std::string& name);

}  // namespace vp::fs
