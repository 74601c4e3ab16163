// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/stream_startup.h"

#include <atomic>

#include "helperlib/helper_texts.h"
#include "wipe/streams.h"

namespace vp::helper {

std::string stream_startup_message(const StreamLister& lister) {
  if (lister.stream_aware()) return {};
  return helper_text("DLL_STREAMUTILS_ERRORLOADING") + " \"libbackup.so\"";
}

std::string take_stream_startup_message() {
  static std::atomic<bool> said{false};
  // exchange sets the flag and returns its old value, so only the first caller on any thread gets
  // past here; every later call is empty, even when the first message was empty.
  if (said.exchange(true)) return {};
  return stream_startup_message(process_stream_lister());
}

}  // namespace vp::helper
