// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Adding to the erase list off the window's thread: a mask over a folder of
// 100,000 files, or a drop of as many paths, is walked by a worker that
// hands its rows over in batches, says how far it got, and stops when asked.
#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/erase_list.h"

namespace vp::purgo {

struct AddItem {
  std::string text;  // a path or a mask ("-" before it: no subfolders)
  bool drive = false;
  std::string drive_name;
};

// Rows found by a walk, with the MIME type name of each (for its type text
// and icon), and the paths that were refused on the way.
struct FoundRows {
  std::vector<EraseListEntry> rows;
  std::vector<std::string> mime_types;
  std::vector<RefusedPath> refused;
  // Paths refused by the path rules (root folder, "..", line breaks),
  // which the job writer could never name safely.
  std::vector<std::string> unsafe;
};

class ListFiller : public QObject {
  Q_OBJECT
 public:
  explicit ListFiller(QObject* parent = nullptr);
  ~ListFiller() override;

  // Starts a walk over the items; false while one runs.
  bool start(std::vector<AddItem> items);
  // Starts a search of `folder` for the files whose names match any of
  // `masks`; false while a walk runs.
  bool start_search(std::string folder, std::vector<std::string> masks, bool subfolders);
  void stop() { stop_ = true; }
  bool running() const { return thread_ != nullptr && thread_->isRunning(); }
  // Waits for the walk to end (for tests and for closing the window).
  void wait();

 Q_SIGNALS:
  void found(std::shared_ptr<vp::purgo::FoundRows> rows);
  void progress(qulonglong count, QString folder);
  // After the last batch; `stopped` when Stop ended it early.
  void finished(bool stopped);

 private:
  // One walk on the worker: `current` names where it is, `tick` hands over
  // what was found so far.
  using Work = std::function<void(EraseList& staging, std::string& current, const std::function<void()>& tick)>;
  bool launch(Work work);
  void run(const Work& work);
  std::unique_ptr<QThread> thread_;
  std::atomic<bool> stop_{false};
};

}  // namespace vp::purgo
