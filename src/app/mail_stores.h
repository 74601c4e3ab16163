// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the mail programs of this account keep their local mail: the
// stores the deleted e-mail wizard offers.
#include <string>
#include <vector>

#include "app/job_script.h"
#include "platform/folders.h"

namespace vp::purgo {

struct MailStore {
  MailClient client = MailClient::thunderbird;
  std::string root;
};

// The stores found, in the order Thunderbird, Evolution, KMail, Claws Mail:
// Thunderbird's profiles.ini folder (Debian's ~/.thunderbird, or the snap's
// copy), Evolution's $XDG_DATA_HOME/evolution/mail/local, KMail's
// $XDG_DATA_HOME/local-mail, and the MH mailbox that Claws Mail's
// folderlist.xml names (~/Mail unless it says otherwise).
std::vector<MailStore> find_mail_stores(const FolderInputs& in);

}  // namespace vp::purgo
