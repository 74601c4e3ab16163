// SPDX-License-Identifier: GPL-3.0-or-later
// Exports of the Mozilla family: history files, profile lookup, the old
// binary registry.
#include "helperlib/dll_frame.h"
#include "helperlib/traces/backup_rewrite.h"
#include "helperlib/traces/mozilla_files.h"
#include "platform/paths.h"
#include "platform/read_file.h"

namespace vp::helper {
namespace {

// Rewrites file p[1] in folder p[0], dropping every line that contains "RDF:li>"; whatever could
// not be done is reported under the joined path, and the answer is the backup name.
std::string clear_urls_x(PurgoMsg* sink, const Params& p) {
  const RewriteResult r = rewrite_with_backup(p[0], p[1], [](const std::string& line) {
    return line.find("RDF:li>") == std::string::npos;
  });
  report_rewrite_left(sink, paths::join(p[0], p[1]), r);
  return r.backup;
}

// Both lookups search the profile folder p[0] for a fixed file name.
std::string firefox_history_x(const Params& p) { return find_profile_file(p[0], "history.dat"); }
std::string thunderbird_prefs_x(const Params& p) { return find_profile_file(p[0], "prefs.js"); }

// An empty path or a failed read, with the read bounded by kRewriteLimit, answers ""; a value that
// addv_value does not find also gives "".
std::string mozilla_regvalue_x(const Params& p) {
  std::string bytes;
  if (p[0].empty() || !read_regular_file(p[0], kRewriteLimit, bytes).ok()) return {};
  return addv_value(bytes, p[1]).value_or(std::string());
}

}  // namespace
}  // namespace vp::helper

using namespace vp::helper;

// The reporting form passes the run's sink to clear_urls_x so that a file left unchanged is
// reported.
VP_HELPER_REPORTING_EXPORT(CLEAR_NETSCAPE_URLS, changes(), at_least(2), clear_urls_x)
VP_HELPER_EXPORT(FIND_FIREFOX_HISTORY, reads(), exactly(1), firefox_history_x)
VP_HELPER_EXPORT(FIND_THUNDERBIRD_PREFS, reads(), exactly(1), thunderbird_prefs_x)
VP_HELPER_EXPORT(GET_MOZILLA_REGVALUE, reads(), exactly(2), mozilla_regvalue_x)
