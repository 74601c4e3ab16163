// The helper library as the review of the shipped definition files sees the
// world: HOME is "/srv/reviewer", every file and folder exists and every
// folder holds one subfolder "PROFILE", so that running a definition file
// reaches every path it can name. The list functions work as the real ones.
#include <string>

#include "helperlib/dll_frame.h"

namespace {

using vp::helper::Params;

std::string expand(const Params& p) {
  std::string s = p[0];
  const std::string var = "%HOME%";
  for (size_t at = s.find(var); at != std::string::npos; at = s.find(var, at)) s.replace(at, var.size(), "/srv/reviewer");
  return s;
}
std::string concat(const Params& p) {
  std::string out;
  for (const auto& s : p) out += s;
  return out;
}
std::string yes(const Params&) { return "1"; }
std::string one_subfolder(const Params&) { return std::string("PROFILE") + '\0'; }
std::string first(const Params& p) { return p[0].substr(0, p[0].find('\0')); }
std::string rest(const Params& p) {
  const size_t z = p[0].find('\0');
  return z == std::string::npos ? std::string() : p[0].substr(z + 1);
}

}  // namespace

using namespace vp::helper;

VP_HELPER_EXPORT(EXPANDENVIROMENTSTRINGS, exactly(1), expand)
VP_HELPER_EXPORT(CONCATSTR, any_count(), concat)
VP_HELPER_EXPORT(FILE_EXISTS, exactly(1), yes)
VP_HELPER_EXPORT(DIRECTORY_EXISTS, exactly(1), yes)
VP_HELPER_EXPORT(GET_DIR_SUBDIRS, at_least(1), one_subfolder)
VP_HELPER_EXPORT(STRS_GET_FIRST, exactly(1), first)
VP_HELPER_EXPORT(STRS_DEL_FIRST, exactly(1), rest)
