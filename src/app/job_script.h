// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The job scripts purgo writes for silent: their names, their folder and
// their content. Every path goes through the script writer's one quoting
// function, so a name can never end a string constant early or add a line.
#include <functional>
#include <string>
#include <vector>

#include "lang/options.h"

namespace vp::purgo {

enum class EntryKind { drive, folder, file };

struct ScriptEntry {
  EntryKind kind = EntryKind::file;
  std::string path;
};

// Which form the Recycle Bin lines take: with data retention only the items
// older than `days` days are erased, through the helper library.
struct RecycleLines {
  // The bins (Trash folders), sorted: what the helper library's
  // older-than export takes.
  std::vector<std::string> bins;
  // The bins' "files" and "info" folders that exist: their contents are
  // erased item by item, the bins themselves stay usable.
  std::vector<std::string> folders;
  bool retention = false;
  std::string days;
};

struct GoodChoices {
  bool recycle = false;  // Recycle Bin part (bin not empty, wanted)
  RecycleLines recycle_lines;
  bool deleted_info = false;
  std::vector<std::string> volumes;  // mount points, in order
  bool slack = false;
  bool free_space = false;
  bool properties = false;
};

// The mail programs whose deleted messages the deleted e-mail job reaches.
enum class MailClient { thunderbird, evolution, kmail, claws };

// The deleted e-mail job: the store of one mail program below `root`
// (Thunderbird: the folder that holds profiles.ini; the others: the folder
// of their local mail) handed to the helper library, which compacts mbox
// folders, empties the Trash when `empty_trash`, and answers with what the
// job erases (deleted messages' files, old folder files, indexes).
struct MailChoices {
  MailClient client = MailClient::thunderbird;
  std::string root;
  bool empty_trash = false;
};

// "Main" + 4 digits + ".wjb" and its kin. The number is drawn by `draw`
// (a value below 10000).
std::string script_name(std::string_view kind, unsigned number);

// Script texts (CR LF line ends). `path` is the script's own full path for
// its first line. Throw ScriptTextError for a path that cannot be written.
std::string main_script(const std::string& path, const std::string& method, const std::vector<ScriptEntry>& entries,
                        const JobOptions& options);
std::string rcyl_script(const std::string& path, const std::string& method, const RecycleLines& bins,
                        const JobOptions& options);
std::string good_script(const std::string& path, const std::string& method, const GoodChoices& good,
                        const JobOptions& options);

std::string mail_script(const std::string& path, const std::string& method, const MailChoices& mail,
                        const JobOptions& options);

// The option block as the script writer lays it out.
std::string options_block(const JobOptions& options);

// Writes a new script named `kind` + number + ".wjb" into `folder` (mode
// 0600, never over an existing file: a taken name draws again). `text_for`
// makes the content for the chosen path. Returns the path; throws
// std::runtime_error naming the folder and the reason when it cannot.
std::string write_new_script(const std::string& folder, std::string_view kind,
                             const std::function<std::string(const std::string& path)>& text_for,
                             const std::function<unsigned()>& draw);

// A number below 10000 from the system's random source.
unsigned draw_script_number();

}  // namespace vp::purgo
