// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Owners of an sd-bus connection and message: the connection is flushed
// before it closes, so that a call sent last still leaves.
#include <systemd/sd-bus.h>

#include <memory>

namespace vp {

struct SdBusUnref {
  void operator()(sd_bus* b) const { sd_bus_flush_close_unref(b); }
};
struct SdBusMessageUnref {
  void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using SdBus = std::unique_ptr<sd_bus, SdBusUnref>;
using SdBusMessage = std::unique_ptr<sd_bus_message, SdBusMessageUnref>;

}  // namespace vp
