// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/list_filler.h"

#include <QElapsedTimer>
#include <QMimeDatabase>

#include "app/command_line.h"
#include "platform/paths.h"
#include "ui/text_fit.h"

namespace vp::purgo {

namespace {

// A batch is handed over this often, or when it is this big: the rows show
// while the walk goes on, and the window never gets more than it can take
// in one turn of its loop.
constexpr qint64 kBatchMs = 100;
constexpr std::size_t kBatchRows = 2000;

bool unsafe_path(const std::string& path) {
  const std::string key = path_refusal(path);
  // A double quote is doubled by the job writer: it names the file exactly.
  return !key.empty() && key != "CL_QUOTE_PATH";
}

std::string mime_of(const QMimeDatabase& db, const EraseListEntry& e) {
  if (e.attr == "DIR" || e.type == "Drive") return "inode/directory";
  // By the name only: reading the contents of 100,000 files to name
  // their type would take longer than the walk.
  return db.mimeTypeForFile(ui::from_bytes(e.full_path), QMimeDatabase::MatchExtension).name().toStdString();
}

}  // namespace

ListFiller::ListFiller(QObject* parent) : QObject(parent) {
  qRegisterMetaType<std::shared_ptr<vp::purgo::FoundRows>>("std::shared_ptr<vp::purgo::FoundRows>");
}

ListFiller::~ListFiller() {
  stop_ = true;
  wait();
}

void ListFiller::wait() {
  if (thread_) thread_->wait();
}

bool ListFiller::launch(Work work) {
  if (running()) return false;
  wait();
  stop_ = false;
  thread_.reset(QThread::create([this, work = std::move(work)] { run(work); }));
  thread_->start();
  return true;
}

bool ListFiller::start(std::vector<AddItem> items) {
  auto unsafe = std::make_shared<FoundRows>();
  return launch([this, items = std::move(items), unsafe](EraseList& staging, std::string& current,
                                                              const std::function<void()>& tick) {
    for (const AddItem& item : items) {
      if (stop_) break;
      const bool mask = item.text.find_first_of("*?") != std::string::npos;
      std::string path = mask && item.text.starts_with('-') ? item.text.substr(1) : item.text;
      if (mask) path = paths::parent(path);
      if (unsafe_path(path) || (item.drive && unsafe_path(item.text))) {
        unsafe->unsafe.push_back(item.text);
        continue;
      }
      current = paths::parent(item.text);
      if (item.drive) staging.add(item.text, true, item.drive_name);
      else staging.add_by_mask(item.text);
      tick();
    }
    if (!unsafe->unsafe.empty()) Q_EMIT found(unsafe);
  });
}

bool ListFiller::start_search(std::string folder, std::vector<std::string> masks, bool subfolders) {
  return launch([folder = std::move(folder), masks = std::move(masks), subfolders](EraseList& staging, std::string& current,
                                                                                    const std::function<void()>&) {
    current = folder;
    staging.add_by_masks(folder, masks, subfolders);
  });
}

void ListFiller::run(const Work& work) {
  const QMimeDatabase db;
  EraseList staging;
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0;
  qulonglong count = 0;
  std::string current;
  auto hand_over = [&](bool force) {
    const std::size_t pending = staging.entries().size() + staging.exceptions().size();
    if (pending == 0 || (!force && pending < kBatchRows && clock.elapsed() - last < kBatchMs)) return;
    auto batch = std::make_shared<FoundRows>();
    batch->rows = staging.take_entries();
    batch->refused = staging.exceptions();
    staging.clear_exceptions();
    batch->mime_types.reserve(batch->rows.size());
    for (const EraseListEntry& e : batch->rows) batch->mime_types.push_back(mime_of(db, e));
    count += batch->rows.size();
    Q_EMIT found(batch);
    if (clock.elapsed() - last >= kBatchMs) {
      last = clock.elapsed();
      Q_EMIT progress(count, ui::from_bytes(current));
    }
  };
  staging.set_walk_check([&](const std::string& folder) {
    current = folder;
    hand_over(false);
    return !stop_.load();
  });
  work(staging, current, [&] { hand_over(false); });
  hand_over(true);
  Q_EMIT finished(stop_.load());
}

}  // namespace vp::purgo
