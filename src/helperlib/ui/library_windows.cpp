// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/ui/library_windows.h"

#include <QLabel>
#include <QPushButton>
#include <cstdio>
#include <memory>

#include "helperlib/ads_finder.h"
#include "helperlib/find_file.h"
#include "helperlib/helper_texts.h"
#include "helperlib/stream_startup.h"
#include "helperlib/ui/gui_host.h"
#include "helperlib/ui/keep_window.h"
#include "helperlib/ui/search_window.h"
#include "helperlib/ui/stream_finder_window.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"

namespace vp::helper {

namespace {

// Looks up a helper text by key and converts its bytes to a QString.
QString text_of(const char* key) { return ui::from_bytes(helper_text(key)); }

// A window made and destroyed on the window thread while the work that it
// shows runs on the calling thread.
template <typename W>
class WindowOnItsThread {
 public:
  // run_on_window_thread waits until the lambda has run, so capturing the arguments and this by
  // reference stays valid.
  template <typename... Args>
  explicit WindowOnItsThread(Args... args) {
    run_on_window_thread([&] {
      // Created on the window thread and owned here as a raw pointer; the destructor deletes it on
      // that same thread.
      w_ = new W(args...);
      w_->setWindowModality(Qt::ApplicationModal);
      // Shows work that goes on: not a question a stop signal may close.
      w_->setProperty("vpShowsWork", true);
      w_->show();
      w_->raise();
      w_->activateWindow();
    });
  }
  // Blocks until the window is gone, so no queued update can reach a deleted window after this
  // returns.
  ~WindowOnItsThread() {
    run_on_window_thread([this] { delete w_; });
  }
  WindowOnItsThread(const WindowOnItsThread&) = delete;
  WindowOnItsThread& operator=(const WindowOnItsThread&) = delete;
  // Calls made through this pointer run on the caller's thread, so only the members meant for any
  // thread are used that way below.
  W* operator->() const { return w_; }

 private:
  W* w_ = nullptr;
};

// Yes erases the whole file and Retry retries; any other value, No included, leaves the file as it
// is.
KeepQuestions::CannotKeep ask_cannot_keep(const std::string& path) {
  unsigned pressed = 0;
  run_on_window_thread([&] {
    auto box = make_cannot_keep_box(path);
    box->exec();
    pressed = box->pressed();
  });
  if (pressed == ui::kMsgYes) return KeepQuestions::CannotKeep::kEraseWhole;
  if (pressed == ui::kMsgRetry) return KeepQuestions::CannotKeep::kRetry;
  return KeepQuestions::CannotKeep::kLeave;
}

}  // namespace

std::unique_ptr<ui::MessageDialog> make_cannot_keep_box(const std::string& path) {
  // The message is built as the first text, then the path in quotes, then the second text.
  const QString text =
      text_of("DLL_ADS_KEEP_CANT") + " \"" + ui::from_bytes(path) + "\". " + text_of("DLL_ADS_KEEP_ERASE");
  auto box = std::make_unique<ui::MessageDialog>(text, ui::MsgKind::error, ui::kMsgYes | ui::kMsgNo | ui::kMsgRetry);
  // Enter leaves the file as it is; erasing it whole is a named choice.
  box->set_button_text(ui::kMsgYes, text_of("DLL_ADS_KEEP_ERASEBTN"));
  box->set_default(ui::kMsgNo);
  return box;
}

// The icon is error only for kError; a plain message gets the information kind, and its icon is
// then hidden below.
std::unique_ptr<ui::MessageDialog> make_message_box(MessageKind kind, const std::string& text) {
  auto box = std::make_unique<ui::MessageDialog>(
      ui::from_bytes(text), kind == MessageKind::kError ? ui::MsgKind::error : ui::MsgKind::information, ui::kMsgOk);
  const char* caption = kind == MessageKind::kInformation ? "DLL_MESSAGE_INFO"
                        : kind == MessageKind::kError     ? "DLL_MESSAGE_ERROR"
                                                          : "DLL_MESSAGE_PLAIN";
  box->setWindowTitle(text_of(caption));
  // A plain message has no icon: the kind is what the icon would say.
  if (kind == MessageKind::kPlain)
    for (QLabel* label : box->findChildren<QLabel*>())
      if (label != box->text_label() && !label->pixmap().isNull()) label->hide();
  return box;
}

std::string find_with_window(const std::string& name, const std::string& folder) {
  // Without windows the search runs with an empty watch, so nothing can stop it.
  if (!windows_available()) return find_first(name, folder, FindWatch{});
  // The window is shown before the search starts and destroyed on the window thread when this
  // function returns.
  WindowOnItsThread<SearchWindow> window(text_of("DLL_FIND_CAPTION"), static_cast<QWidget*>(nullptr));
  FindWatch watch;
  // Called for each folder; returning true ends the search, which is how Stop takes effect.
  watch.searching = [&](const std::string& f) {
    window->set_folder(f);
    let_windows_work();
    return window->stopped();
  };
  return find_first(name, folder, watch);
}

void show_message_window(MessageKind kind, const std::string& text) {
  if (!windows_available()) return show_message(kind, text);
  // The caller waits until the box is closed.
  run_on_window_thread([&] { make_message_box(kind, text)->exec(); });
}

std::string show_stream_finder(const std::string& settings) {
  AdsFinder& finder = library_ads_finder();
  // The settings are loaded even without windows, and the answer is then CANCEL.
  finder.setup(settings);
  if (!windows_available()) return "CANCEL";
  bool ok = false;
  run_on_window_thread([&] {
    // The window edits finder.settings() in place, so `ok` records only which way it was closed.
    StreamFinderWindow window(finder.settings());
    ok = window.exec() == QDialog::Accepted;
  });
  return ok ? "OK" : "CANCEL";
}

std::string next_stream_file_with_window() {
  AdsFinder& finder = library_ads_finder();
  // Without windows the finder runs with no questions set.
  if (!windows_available()) return finder.next_file_to_erase(KeepQuestions{});
  // The window of the file being kept, a new one for each attempt; gone
  // when the next file is returned.
  std::unique_ptr<WindowOnItsThread<KeepWindow>> window;
  KeepQuestions ask;
  ask.cannot_keep = ask_cannot_keep;
  ask.starting = [&](const std::string& path) {
    // The previous window is destroyed before the new one is made, so two keeping windows are
    // never on screen at once.
    window.reset();
    window = std::make_unique<WindowOnItsThread<KeepWindow>>(path, static_cast<QWidget*>(nullptr));
  };
  ask.copying = [&](int percent) {
    // A report that arrives before any file has started goes on without asking.
    if (!window) return KeepQuestions::During::kGoOn;
    (*window)->set_percent(percent);
    let_windows_work();
    return (*window)->answer();
  };
  // When this returns, `window` goes out of scope and the last keeping window is destroyed.
  return finder.next_file_to_erase(ask);
}

void say_stream_startup_once() {
  const std::string message = take_stream_startup_message();
  // An empty message means there is nothing to tell.
  if (message.empty()) return;
  if (!windows_available()) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return;
  }
  run_on_window_thread([&] { ui::message_box(nullptr, ui::from_bytes(message), ui::MsgKind::error, ui::kMsgOk); });
}

}  // namespace vp::helper
