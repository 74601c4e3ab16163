// SPDX-License-Identifier: GPL-3.0-or-later
// Exports of the system trace family that read and rewrite files: lines of
// text files (shell and tool histories, configuration files), the user's
// name, a program file's version resource.
#include <algorithm>
#include <cerrno>

#include "helperlib/dll_frame.h"
#include "helperlib/traces/backup_rewrite.h"
#include "helperlib/traces/text_lines.h"
#include "helperlib/traces/version_info.h"
#include "platform/foreign_files.h"
#include "platform/paths.h"
#include "platform/read_file.h"

namespace vp::helper {
namespace {

std::string read_line_x(const Params& p) { return read_text_line(p[0], p[1]); }

std::string clear_lines_x(PurgoMsg* sink, const Params& p) {
  const RewriteResult r = rewrite_with_backup(p[0], p[1], drop_lines_containing(p[2]));
  report_rewrite_left(sink, paths::join(p[0], p[1]), r);
  return r.backup;
}

std::string clear_between_x(PurgoMsg* sink, const Params& p) {
  std::string folder, name;
  RewriteResult r;
  // A bare name would be taken in whatever folder the program runs in.
  if (split_file_path(p[0], folder, name)) {
    r = rewrite_with_backup(folder, name, drop_blocks_between(p[1], p[2], p[3] == "1", p[4] == "1"));
  } else {
    r.problem = RewriteProblem::kBadPath;
    r.error = EINVAL;
  }
  report_rewrite_left(sink, p[0], r);
  return r.backup;
}

std::string user_name_x(const Params&) {
  std::string name = current_user_name();
  name.erase(std::remove(name.begin(), name.end(), '\0'), name.end());
  return name;
}

std::string version_x(const Params& p) {
  std::string bytes;
  if (p[0].empty() || !read_regular_file(p[0], kRewriteLimit, bytes).ok()) return {};
  const auto v = read_version_info(bytes);
  return v ? version_info_list(*v) : std::string();
}

}  // namespace
}  // namespace vp::helper

using namespace vp::helper;

VP_HELPER_EXPORT(READ_TEXT_LINE, reads(), at_least(2), read_line_x)
VP_HELPER_REPORTING_EXPORT(CLEAR_TEXT_LINES, changes(), at_least(3), clear_lines_x)
VP_HELPER_REPORTING_EXPORT(CLEAR_TEXT_LINES_BETWEEN, changes(), at_least(5), clear_between_x)
VP_HELPER_EXPORT(GET_USER_NAME, reads(), exactly(0), user_name_x)
VP_HELPER_EXPORT(READ_VERSION_INFO, reads(), at_least(1), version_x)
