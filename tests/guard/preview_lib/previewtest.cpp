// SPDX-License-Identifier: GPL-3.0-or-later
// A library for the preview's tests: exports that write a file, declared
// in each of the ways an export can be (and one not declared at all), and
// the query that answers for the declarations.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "helperlib/dll_frame.h"

namespace {

using vp::helper::Params;

std::string write_mark(const Params& p) {
  const int fd = ::open(p[0].c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  return fd >= 0 ? "DONE" : "ERROR";
}
// What the twin counts: the file "counted" beside the one the real export
// would write, whose path it answers with, as a store export answers with
// the file the script erases next.
std::string counted_beside(const Params& p) {
  write_mark(p);
  return p[0].substr(0, p[0].rfind('/') + 1) + "counted";
}
std::string counted_only(const Params& p) { return p[0].substr(0, p[0].rfind('/') + 1) + "counted"; }
std::string effect_x(const Params& p) { return vp::helper::effect_answer(p[0]); }

}  // namespace

using namespace vp::helper;

VP_HELPER_EXPORT(DECLARED_WRITE, changes(), exactly(1), write_mark)
VP_HELPER_EXPORT(TWINNED_WRITE, counted_by("TWINNED_WRITE_PREVIEW"), exactly(1), counted_beside)
VP_HELPER_EXPORT(TWINNED_WRITE_PREVIEW, reads(), exactly(1), counted_only)
VP_HELPER_EXPORT(VP_EXPORT_EFFECT, reads(), exactly(1), effect_x)

// Declared by nothing: a preview must take it for one that changes.
extern "C" __attribute__((visibility("default"))) void UNDECLARED_WRITE(vp::PurgoMsg*, int32_t last_index,
                                                                         const vp::DllParam* params,
                                                                         vp::DllResult* result) {
  vp::helper::run_export(last_index, params, result, exactly(1), write_mark);
}
