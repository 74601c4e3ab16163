// SPDX-License-Identifier: GPL-3.0-or-later
// The library's answer to "what does this export change?" (dll_abi.h),
// from the declarations every export makes where it is defined.
#include "helperlib/dll_frame.h"

namespace {
std::string effect_x(const vp::helper::Params& p) { return vp::helper::effect_answer(p[0]); }
}  // namespace

using namespace vp::helper;

VP_HELPER_EXPORT(VP_EXPORT_EFFECT, reads(), exactly(1), effect_x)
