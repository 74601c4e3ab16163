// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the exports show, with a window where the program can have one and
// the headless fall-back where it cannot (no display, or a program without
// window toolkit): FIND searches without a window, messages go to standard
// error, the stream finder answers "CANCEL" and keeping questions leave the
// file as it is.
#include <memory>
#include <string>

#include "helperlib/message_box.h"

namespace vp::ui {
class MessageDialog;
}

namespace vp::helper {

// FIND in its search window with Stop.
std::string find_with_window(const std::string& name, const std::string& folder);

// The box SHOW_MESSAGE shows: the kind's caption, an icon for information
// and error (none for a plain message), one OK button.
std::unique_ptr<ui::MessageDialog> make_message_box(MessageKind kind, const std::string& text);

// The question after a copy that failed: Yes, No, Retry.
std::unique_ptr<ui::MessageDialog> make_cannot_keep_box(const std::string& path);

// SHOW_MESSAGE: a message box with one OK button; returns when it is closed.
void show_message_window(MessageKind kind, const std::string& text);

// ADS_FINDER_SHOW: loads `settings` and shows the finder modally; "OK" when
// closed with OK, else "CANCEL".
std::string show_stream_finder(const std::string& settings);

// ADS_FINDER_GET_FILE_TO_ERASE with the keeping window and its questions.
std::string next_stream_file_with_window();

// Tells the stream library's start-up message once (a box, or standard
// error without windows).
void say_stream_startup_once();

}  // namespace vp::helper
