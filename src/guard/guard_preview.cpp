// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard/guard_preview.h"

#include <map>
#include <set>

#include "guard/package.h"
#include "job/purgo_msg.h"
#include "lang/interp.h"
#include "lang/model.h"
#include "lang/reader_errors.h"
#include "lang/target_describe.h"
#include "lang/normalize.h"
#include "common/texts.h"

namespace vp::guard {

namespace {

// The sink of a preview: answers no question (there is none to ask: nothing
// is erased), keeps the reports of work a library would leave undone and
// the rows its counting exports tell.
class PreviewSink : public PurgoMsg {
 public:
  explicit PreviewSink(GuardPreview& out) : out_(out) {}
  void ReportError() override {
    // A store held by its program, a link, a damaged store: the real run
    // would report the same and leave it.
    std::string line = operation_text;
    if (!current_object.empty()) line += (line.empty() ? "" : ": ") + current_object;
    if (!line.empty()) out_.problems.push_back(line);
  }
  void PreviewRows(const std::string& store, const std::string& what, const std::string& key,
                   int64_t count) override {
    rows.push_back({store, what, key, count});
    rows_area.push_back(interp != nullptr ? interp->current_area() : -1);
  }
  std::vector<vp::guard::PreviewRows> rows;
  std::vector<int32_t> rows_area;
  const Interpreter* interp = nullptr;

 private:
  GuardPreview& out_;
};

std::string args_text(const eitem& e) {
  std::string out;
  for (const std::string& a : e.args) out += (out.empty() ? "" : ", ") + a;
  return out;
}

}  // namespace

uint64_t AreaPreview::bytes() const {
  uint64_t sum = 0;
  for (const PreviewFile& f : files) sum += f.bytes;
  return sum;
}

int64_t AreaPreview::row_count() const {
  int64_t sum = 0;
  for (const auto& r : rows) sum += r.count;
  return sum;
}

void make_preview_loader(DllLoader& loader, GuardPreview& into) {
  PreviewCalls calls;
  calls.refused = [&into](const std::string& library, const std::string& function) {
    into.refused.push_back(library + "." + function);
  };
  calls.told = [&into](const std::string& text) {
    if (!text.empty()) into.told.push_back(text);
  };
  loader.set_preview(std::move(calls));
}

GuardPreview preview_job_text(const std::string& job_text, DllLoader& loader, const PreviewStages& stages) {
  GuardPreview out;
  if (!loader.preview()) {
    out.error = "the library loader is not a preview loader";
    return out;
  }
  if (!stages.complete()) {
    out.error = "the preview has no identification stage";
    return out;
  }
  Program program;
  if (program.load_text(job_text) != kErrNone) {
    out.error = interp_error_text(program.error_code) + " (line " + std::to_string(program.error_line) + ")";
    return out;
  }
  Interpreter interp(std::move(program));
  interp.set_library_loader(&loader);
  PreviewSink sink(out);
  // The rows a counting export tells belong to the area running it.
  sink.interp = &interp;
  const int32_t code = interp.run(&sink);
  if (code != kErrTerminatedNormally)
    out.problems.push_back(interp_error_text(code) + " (line " + std::to_string(interp.error_line()) + ")");
  const eitemlist& entries = interp.targets().entries();
  for (const RefusedEntry& r : interp.targets().refused())
    out.problems.push_back("refused entry: " + args_text(r.item) + " (line " + std::to_string(r.item.line_no) + ")");

  // A job that names "/" or the program's own files is refused whole by the
  // real run: nothing of it would be erased.
  for (const std::string& r : stages.refusals(entries)) {
    out.job_refused = true;
    out.problems.push_back("refused job: " + r);
  }

  const Program& p = interp.program();
  std::map<int32_t, size_t> slot;  // area -> index in out.areas
  auto area_slot = [&](int32_t area) -> AreaPreview& {
    auto it = slot.find(area);
    if (it != slot.end()) return out.areas[it->second];
    AreaPreview a;
    if (area >= 0 && static_cast<size_t>(area) < p.areas.size()) {
      a.name = p.areas[static_cast<size_t>(area)].name;
      a.caption = p.areas[static_cast<size_t>(area)].full_name;
    }
    slot[area] = out.areas.size();
    out.areas.push_back(std::move(a));
    return out.areas.back();
  };
  // Every checked area is listed, also one that would erase nothing.
  for (size_t i = 0; i < p.areas.size(); ++i)
    if (p.areas[i].checked && !p.areas[i].removed) area_slot(static_cast<int32_t>(i));
  if (out.job_refused) return out;

  for (size_t i = 0; i < sink.rows.size(); ++i) area_slot(sink.rows_area[i]).rows.push_back(sink.rows[i]);

  // Identification as silent runs it, in the order the erase would take
  // the entries; an item two entries name is the first one's.
  const eitemlist grouped = stages.order(entries);
  std::set<std::string> seen;
  auto counted_file = [&](size_t entry, const std::string& path, uint64_t bytes) {
    if (entry < grouped.size() && seen.insert(path).second)
      area_slot(grouped[entry].area).files.push_back({path, bytes});
  };
  auto counted_folder = [&](size_t entry, const std::string& path) {
    if (entry < grouped.size() && seen.insert(path + "/").second) area_slot(grouped[entry].area).folders.push_back(path);
  };
  std::string bad_mask;
  if (!stages.identify(grouped, p.options, counted_file, counted_folder, &bad_mask)) {
    out.problems.push_back("EXCLUDE mask does not parse: " + bad_mask);
    out.job_refused = true;
    return out;
  }
  for (const eitem& e : grouped) {
    switch (e.type) {
      case kTargetFiles:
      case kTargetSubFiles:
      case kTargetFolder:
      case kTargetFilesAndFolders:
      case kTargetSingleFile:
        break;
      default:
        area_slot(e.area).others.push_back(describe_user_target(e.type, e.args.empty() ? std::string() : e.args[0], e.args.size() > 1 ? e.args[1] : std::string()));
        break;
    }
  }
  return out;
}

GuardPreview preview_package(Package& package, const JobOptions& options, const std::set<std::string>& excluded,
                             const PreviewStages& stages) {
  GuardPreview out;
  std::string text;
  try {
    text = package.job_text(options, excluded, false);
  } catch (const ScriptTextError& e) {
    out.error = std::string("a definition file path cannot be written into a job: ") + e.what();
    return out;
  }
  DllLoader loader = DllLoader::standard();
  GuardPreview collected;
  make_preview_loader(loader, collected);
  out = preview_job_text(text, loader, stages);
  out.refused.insert(out.refused.end(), collected.refused.begin(), collected.refused.end());
  out.told.insert(out.told.end(), collected.told.begin(), collected.told.end());
  return out;
}

}  // namespace vp::guard
