// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The folders a definition walks for profiles (~/.config/chromium,
// ~/.var/app/org.mozilla.firefox/.mozilla/firefox, ...) before anything in
// them is erased. A folder of the home that is a link, or that belongs to
// another account than the home's owner (a Flatpak folder copied in by
// another user, a profile linked to someone else's home), is not the
// user's own: nothing in it is erased, and the run hears of it as an item
// left, so that it does not end as done.
#include <string>

namespace vp {
class PurgoMsg;
}

namespace vp::helper {

enum class FolderVerdict {
  kOwn,       // a folder of the home's owner, reached without links
  kMissing,   // nothing there: nothing to do, nothing to say
  kLink,      // the folder, or a folder on the way, is a link
  kForeign,   // the folder belongs to another account
  kNoAccess,  // cannot be opened
};

// `home` is the folder whose owner counts as the user (HOME).
FolderVerdict check_user_folder(const std::string& folder, const std::string& home);

// The script's answer: "1" own, "0" missing, else "LINK", "FOREIGN" or
// "NO ACCESS", each reported to the sink. Links inside the folder that lead
// to a folder (a profile that is another user's) are reported as left too;
// the walk passes over them as it passes over every link.
std::string user_folder_answer(PurgoMsg* sink, const std::string& folder, const std::string& home);

}  // namespace vp::helper
