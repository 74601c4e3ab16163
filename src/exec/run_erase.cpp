// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/run_erase.h"

#include "common/texts.h"
#include "exec/run_texts.h"
#include "lang/model.h"
#include "job/purgo_msg.h"
#include "wipe/erase_run.h"
#include "platform/fs_handle.h"
#include "platform/volume.h"
#include "wipe/entry_fill.h"
#include "exec/erase_settings.h"
#include "wipe/file_slack.h"
#include "wipe/free_space.h"
#include "wipe/scramble_journal.h"
#include "wipe/journal_turnover.h"
#include "wipe/temp_records.h"
#include "wipe/method.h"
#include "wipe/registry_erase.h"
#include "wipe/target_expand.h"

namespace vp {

namespace {

// Adapts the four optional callbacks of the setup to EraseLogLines. A missing warning callback
// sends warnings to the error one. A missing notice callback goes through warning, then to error.
// Items and errors with no callback are dropped.
class LogLines : public vp::EraseLogLines {
 public:
  LogLines(std::function<void(const std::string&)> item, std::function<void(const std::string&)> error,
           std::function<void(const std::string&)> warning, std::function<void(const std::string&)> notice)
      : item_(std::move(item)), error_(std::move(error)), warning_(std::move(warning)), notice_(std::move(notice)) {}
  void item(const std::string& line) override {
    if (item_) item_(line);
  }
  void error(const std::string& line) override {
    if (error_) error_(line);
  }
  void warning(const std::string& line) override {
    if (warning_) warning_(line);
    else if (error_) error_(line);
  }
  void notice(const std::string& line) override {
    if (notice_) notice_(line);
    else warning(line);
  }

 private:
  std::function<void(const std::string&)> item_;
  std::function<void(const std::string&)> error_;
  std::function<void(const std::string&)> warning_;
  std::function<void(const std::string&)> notice_;
};

// File-system targets are group 0, registry targets 1, free space 2, and any other type 3.
// group_for_erasing erases in that order.
int group_of(int32_t type) {
  switch (type) {
    case kTargetFiles:
    case kTargetFolder:
    case kTargetFilesAndFolders:
    case kTargetSingleFile:
    case kTargetSubFiles:
    case kTargetFileSlack:
      return 0;
    case kTargetRegKey:
    case kTargetRegValue:
      return 1;
    case kTargetFreeSpace:
    case kTargetFreeSpaceFull:
      return 2;
    default:
      return 3;
  }
}

// A missing argument gives an empty string, so short argument lists never index past the end.
std::string arg(const eitem& e, size_t i) { return i < e.args.size() ? e.args[i] : std::string(); }

}  // namespace

// Makes four passes, one per group, so the original order is kept within each group. [free space
// A, file B, key C, file D] becomes [B, D, C, A].
eitemlist group_for_erasing(const eitemlist& list) {
  eitemlist out;
  out.reserve(list.size());
  for (int g = 0; g < 4; ++g)
    for (const eitem& e : list)
      if (group_of(e.type) == g) out.push_back(e);
  return out;
}

struct EraseStage::Impl {
  EraseStageSetup setup;
  LogLines log;
  EraseRun run;
  TargetExpander expander;
  RunStats* stats = nullptr;
  std::vector<Leftover> extra_not_erased;
  std::unique_ptr<TempRecords> records;
  std::unique_ptr<ScrambleJournal> journal;
  std::unique_ptr<RegisteredFolderWiper> entry_wiper;

  // Members are built in declaration order, so log and expander read the setup already moved in.
  // expander keeps run by reference. Its method callback ignores the name it gets and always
  // returns the job's method.
  explicit Impl(EraseStageSetup s)
      : setup(std::move(s)),
        log(setup.log_item, setup.log_error, setup.log_warning, setup.log_notice),
        expander(run, [this](const std::string&) -> method& { return *setup.job_method; }) {
    // Without a registry, records and journal stay null. The entry wiper and the free-space wipe
    // then get no records, and run.journal stays unset.
    if (setup.registry != nullptr) {
      const TempRecordKeys keys = TempRecordKeys::for_mode(setup.stealth, setup.network);
      records = std::make_unique<TempRecords>(*setup.registry, keys);
      journal = std::make_unique<ScrambleJournal>(*setup.registry, keys.scrambling);
      run.journal = journal.get();
    }
    entry_wiper = std::make_unique<RegisteredFolderWiper>(run, records.get());
    run.entry_wiper = entry_wiper.get();
    run.sink = setup.sink;
    run.log = &log;
    // RunSink writes each report's reason into the log with the question.
    run.sink_logs_reports = true;
    run.poll_stop = setup.stopped;
    // The expander hands every target it does not erase itself back to other_target and
    // other_count.
    expander.other_targets = [this](const eitem& e, method& m) { other_target(e, m); };
    expander.other_count = [this](const eitem& e) { other_count(e); };
    expander.trash_folders = setup.trash_folders;
    run.counted_file = setup.counted_file;
    run.counted_folder = setup.counted_folder;
  }

  // Logs the type number and the arguments joined by ", ". Type 42 with arguments a and b gives "…
  // 42 (a, b)". The target is then counted as unsupported.
  void not_built(const eitem& e) {
    std::string what;
    for (const std::string& a : e.args) what += (what.empty() ? "" : ", ") + a;
    run.log_error(run_text("RUN_NOTBUILT") + " " + std::to_string(e.type) + (what.empty() ? "" : " (" + what + ")"));
    if (stats) ++stats->unsupported_targets;
  }

  // Names the object as the key, or as key\value for a value, and puts it on the sink before
  // erasing, so progress shows it.
  void registry_target(const eitem& e) {
    const bool is_key = e.type == kTargetRegKey;
    const std::string key = arg(e, 0);
    const std::string object = is_key ? key : key + "\\" + arg(e, 1);
    if (setup.sink != nullptr) {
      setup.sink->stage_text = silent_text("ERASE_ERASINGREGKEYS");
      setup.sink->current_object = object;
      setup.sink->operation_code = kOpRegistry;
      setup.sink->item_fraction = 0.0;
    }
    RegEraseOutcome out;
    // Having no registry is handled as a refusal, with its own reason text.
    if (setup.registry == nullptr) {
      out.result = RegEraseResult::refused;
      out.detail = run_text("RUN_NOREGISTRY");
    } else {
      out = is_key ? erase_registry_key(*setup.registry, key) : erase_registry_value(*setup.registry, key, arg(e, 1));
    }
    switch (out.result) {
      case RegEraseResult::deleted:
        if (stats) ++stats->erased_registry;
        break;
      // A key or value that is already gone is neither counted nor reported as not erased.
      case RegEraseResult::absent:
        break;
      case RegEraseResult::no_such_root:
        run.log_item(run_text("RUN_REGNOSTORE") + " " + object);
        break;
      // Only a refusal makes the item not erased. A refused root key gets a fixed reason instead
      // of the detail.
      case RegEraseResult::refused:
        run.log_error(run_text("RUN_REGREFUSED") + " " + object + "  -  " +
                      (out.root_key ? run_text("RUN_REGROOTREFUSED") : out.detail));
        extra_not_erased.push_back({object, false, {}});
        break;
    }
    if (setup.sink != nullptr) setup.sink->ReportProgress();
  }

  void other_target(const eitem& e, method& m) {
    switch (e.type) {
      case kTargetRegKey:
      case kTargetRegValue:
        registry_target(e);
        return;
      case kTargetFreeSpace:
      case kTargetFreeSpaceFull: {
        bool erased = false;
        // A replacement free-space wipe reports only whether it succeeded. No bytes are added for
        // it.
        if (setup.free_space) {
          erased = setup.free_space(e, m);
        } else {
          FreeSpaceOptions opt;
          opt.full = e.type == kTargetFreeSpaceFull;
          opt.records = records.get();
          opt.fill_reserve = setup.fill_file_system_reserve;
          const FreeSpaceResult r = wipe_free_space(run, arg(e, 0), m, opt);
          erased = r.erased();
          if (stats) stats->bytes_written += r.bytes_written;
        }
        if (erased) {
          if (stats) ++stats->free_drives_done;
        } else if (!run.stopped()) {
          extra_not_erased.push_back({arg(e, 0), false, {}});
        }
        return;
      }
      case kTargetFileSlack: {
        FileSlackOptions opt;
        opt.wipe_system_files = setup.wipe_system_files_slack;
        const FileSlackResult r = wipe_slack(run, arg(e, 0), m, opt);
        if (stats) stats->bytes_written += r.bytes_written;
        if (!r.completed() && !r.stopped) extra_not_erased.push_back({arg(e, 0), false, {}});
        return;
      }
      default:
        not_built(e);
        return;
    }
  }

  // Only free-space targets are counted. A folder that cannot be opened is skipped without
  // counting the drive. Free bytes are added only when the volume's space could be read.
  void other_count(const eitem& e) {
    if ((e.type != kTargetFreeSpace && e.type != kTargetFreeSpaceFull) || stats == nullptr) return;
    fs::Fd dir;
    if (fs::open_folder(arg(e, 0), dir) != 0) return;
    ++stats->identified_drives;
    fs::VolumeSpace space;
    if (fs::volume_space(dir.get(), space) == 0)
      stats->identified_free_bytes += fs::fillable_bytes(space, fs::may_use_reserve());
  }
};

EraseStage::EraseStage(EraseStageSetup setup) : impl_(std::make_unique<Impl>(std::move(setup))) {}
EraseStage::~EraseStage() = default;

// With no options, the run keeps its current settings and this returns true. Otherwise the
// settings are rebuilt, and a bad mask is passed back through bad_mask.
bool EraseStage::settings_ok(std::string* bad_mask) {
  if (impl_->setup.options == nullptr) return true;
  std::optional<EraseSettings> s = settings_from_options(*impl_->setup.options, bad_mask);
  if (!s) return false;
  impl_->run.settings = std::move(*s);
  return true;
}

// The expander fills the counters of run. They are copied into stats afterwards.
void EraseStage::identify(const eitemlist& list, RunStats& stats) {
  impl_->stats = &stats;
  impl_->expander.count(list);
  stats.identified_files = impl_->run.identified_files;
  stats.identified_bytes = impl_->run.identified_bytes;
  stats.identified_registry = impl_->run.identified_registry;
  stats.total_weight = impl_->run.total_weight;
}

void EraseStage::erase(const eitemlist& list, RunStats& stats) {
  impl_->stats = &stats;
  // Cleared so that a second erase on the same stage does not list the failures of the first
  // again.
  impl_->extra_not_erased.clear();
  impl_->expander.erase(list);
  // Copies of the erased names and attributes in the volumes' journals.
  turn_over_journals(impl_->run, impl_->records.get());
  report_name_residue(impl_->run);
  stats.wiped_files = impl_->run.erased_files;
  stats.bytes_written = impl_->run.erased_bytes;
  stats.copies_may_remain += impl_->run.copies_may_remain;
  stats.done_weight = impl_->run.done_weight;
  // Keeps the identified count from falling below the erased count, for example when files
  // appeared after identify.
  if (stats.identified_files < stats.wiped_files) stats.identified_files = stats.wiped_files;
  not_erased_.clear();
  // Failures of the run come first, then those of registry, free-space and slack targets. All of
  // them are added to items_not_erased.
  for (const NotErasedItem& item : impl_->run.not_erased) not_erased_.push_back({item.path, item.schedulable, item.why});
  for (const Leftover& item : impl_->extra_not_erased) not_erased_.push_back(item);
  stats.items_not_erased += not_erased_.size();
}

// Progress over the whole job is the finished weight plus the finished share of the current file's
// size.
double EraseStage::file_progress(const std::string& object, double item_fraction) {
  const EraseRun& run = impl_->run;
  if (object != current_object_) {
    // The weight of the item now under way, looked up once per item.
    current_object_ = object;
    current_weight_ = 0;
    fs::Fd parent;
    std::string last;
    fs::ItemInfo info;
    if (!object.empty() && fs::open_parent(object, parent, last) == 0 && fs::info_at(parent.get(), last, info) == 0 &&
        info.kind == fs::ItemKind::kFile)
      current_weight_ = info.size;
  }
  // The comparison also maps NaN to 0.
  if (!(item_fraction >= 0.0)) item_fraction = 0.0;
  if (item_fraction > 1.0) item_fraction = 1.0;
  const double done = static_cast<double>(run.done_weight) + static_cast<double>(current_weight_) * item_fraction;
  // total is at least 1 and at least done, so the result stays below 1.0. Done weight 600, a file
  // of 400 at 0.5 and a total of 1000 give 800/1000 × 0.9999 = 0.79992.
  const double total = std::max(static_cast<double>(std::max<uint64_t>(run.total_weight, 1)), done);
  return done / total * 0.9999;
}

// Counts the targets with the default method and no sink or registry. The statistics are thrown
// away; callers get the counts only through the two callbacks. It returns false only when the
// settings are rejected.
bool identify_for_preview(const eitemlist& grouped, const JobOptions& options,
                          const std::function<void(size_t, const std::string&, uint64_t)>& counted_file,
                          const std::function<void(size_t, const std::string&)>& counted_folder,
                          std::string* bad_mask) {
  EraseStageSetup setup;
  method fallback = method::make_default();
  setup.job_method = &fallback;
  setup.options = &options;
  setup.counted_file = counted_file;
  setup.counted_folder = counted_folder;
  EraseStage stage(std::move(setup));
  if (!stage.settings_ok(bad_mask)) return false;
  RunStats stats;
  stage.identify(grouped, stats);
  return true;
}

}  // namespace vp
