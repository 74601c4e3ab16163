// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Privacy Guard's catalog: every definition file of the user's folder
// loaded into one package, its areas sorted into categories, the user's own
// areas in User.Def, and the packed job that silent runs: the checked areas
// of all files, one program after the other, then the option block.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "guard/app_list.h"
#include "lang/area_new.h"
#include "lang/dll_call.h"
#include "lang/interp.h"
#include "lang/options.h"

namespace vp::guard {

struct DefEntry {
  std::unique_ptr<Interpreter> program;
  std::string path;
};

// One area as a list shows it.
struct AreaItem {
  int32_t def = -1;   // entry of the definition list
  int32_t area = -1;  // area of that entry's program
  std::string caption;
  std::string path;
  bool shown_as_installed = true;
};

// A definition file that was left out because it does not read.
// LoadProblem::code of a file or folder not read because another account
// could have written it (its text says which, with owner and mode).
inline constexpr int32_t kProblemUntrusted = -2;

struct LoadProblem {
  std::string path;
  int32_t line = 0;
  int32_t code = 0;
  std::string text;
};

struct Category {
  std::string_view tab;          // the tab's caption
  std::string_view filter;       // FILTER value of its areas ("" = Custom)
  std::string_view setting_key;  // "Desktop\PrivacyGuard" key that shows the tab
  std::string_view description_key;
};
// Windows, Browsers, Applications, Peer2Peer, News && Email Readers, Custom.
const std::vector<Category>& categories();

class Package {
 public:
  // Loads every *.def of `folder` (any letter case), by name order so that
  // the catalog and the job are the same on every file system. A file that
  // does not read is left out and reported; the others load. With `apps`,
  // each area declaring APPFILTER_KEYS and APPFILTER_VISIBLE gets "1", "0"
  // or "2" (filter unreadable). With `run_oncreate`, the ONCREATE handlers
  // run. Each EXTERNAL component's library class is bound while its file is
  // read: a library or class that is not there leaves the file out with
  // code 45 at the XCLASS line, as a dialog built from it would miss its
  // control.
  std::vector<LoadProblem> load(const std::string& folder, const TAppList* apps, bool run_oncreate);
  // Before load: the programs call the libraries as a preview does (see
  // DllLoader::set_preview), their handlers included.
  void set_preview(PreviewCalls calls) { library_loader().set_preview(std::move(calls)); }

  const std::vector<DefEntry>& definitions() const { return defs_; }
  std::vector<DefEntry>& definitions() { return defs_; }
  const std::string& user_definition_path() const { return user_path_; }

  // The areas whose FILTER is `category` (normalised: upper case; "" for
  // Custom), installed ones first, each group by caption (letter case
  // ignored). Removed areas are not listed.
  std::vector<AreaItem> list_category(std::string_view category) const;

  t_area& area_of(const AreaItem& item);
  // Ticks or clears an area as a click does (ticking runs its ONCHECK
  // handler, which may refuse); returns the area's state afterwards.
  bool set_checked(const AreaItem& item, bool checked);

  // A new area of the user's own in User.Def (made when missing), checked;
  // nothing when the user cancels.
  std::optional<AreaItem> add_custom_area(const AskFullName& ask, const RandomWord& random = {});
  // The area is no longer listed nor written.
  void remove_custom_area(const AreaItem& item);

  // Writes every definition file back; the paths that could not be written,
  // each with the reason.
  std::vector<std::string> save_all() const;

  // The packed job: for each file with a checked area, ";$File <path>", its
  // checked areas, ".END"; then the option block of `options`, then
  // SELFDESTROY when asked. Areas of the categories in `excluded` (FILTER
  // values) are left out for this job only, their check marks kept. Throws
  // ScriptTextError for a path that cannot be written into a script.
  std::string job_text(const JobOptions& options, const std::set<std::string>& excluded, bool self_destroy);
  // The number of areas job_text would write.
  int32_t checked_count(const std::set<std::string>& excluded) const;

 private:
  // The libraries the programs call and their components come from (the
  // standard folders), made when first needed. Before defs_: the programs
  // keep pointers to it.
  DllLoader& library_loader();
  std::unique_ptr<DllLoader> loader_;
  std::vector<DefEntry> defs_;
  std::string user_path_;
};

// The text of a load problem for the user: file, line, what is wrong.
std::string describe(const LoadProblem& p);

}  // namespace vp::guard
