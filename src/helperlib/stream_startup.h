// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stream finder's word at start: without the stream library every file
// holds its main data only and the finder can list nothing, so the user is
// told once why. (Reading `user.*` attributes needs no privilege here, so the
// missing-privilege message has no cause on this system.)
#include <string>

namespace vp {
class StreamLister;
}

namespace vp::helper {

// "Error loading "libbackup.so"" when `lister` has no stream library; empty
// when it has one.
std::string stream_startup_message(const StreamLister& lister);

// The process lister's message the first time it is asked for, empty after.
std::string take_stream_startup_message();

}  // namespace vp::helper
