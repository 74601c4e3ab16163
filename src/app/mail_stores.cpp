// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mail_stores.h"

#include "app/good_job.h"
#include "platform/paths.h"
#include "platform/read_file.h"

namespace vp::purgo {
namespace {

// An absolute HOME from the environment wins, then the given home if it is absolute. If neither is
// absolute the result is empty, and find_mail_stores then returns no stores.
std::string home_of(const FolderInputs& in) {
  if (in.env) {
    if (auto h = in.env("HOME"); h && paths::is_absolute(*h)) return *h;
  }
  return paths::is_absolute(in.home) ? in.home : std::string();
}

// Uses XDG_DATA_HOME when it is absolute; otherwise home plus ".local/share", for example
// "/home/u/.local/share".
std::string data_home(const FolderInputs& in, const std::string& home) {
  if (in.env) {
    if (auto d = in.env("XDG_DATA_HOME"); d && paths::is_absolute(*d)) return *d;
  }
  return paths::join(home, ".local/share");
}

// The value of `attr` in the first element of folderlist.xml that holds
// `marker`: Claws Mail writes one <folder type="mh" ... path="Mail"> per
// MH mailbox.
std::string attribute_after(const std::string& xml, std::string_view marker, std::string_view attr) {
  // The attribute must come before the '>' that closes the marker's element. For example, <folder
  // type="mh" name="x" path="Mail"> yields "Mail", but a path attribute in a later element is not
  // taken.
  const size_t at = xml.find(marker);
  if (at == std::string::npos) return {};
  const size_t end = xml.find('>', at);
  const std::string key = std::string(attr) + "=\"";
  const size_t v = xml.find(key, at);
  if (v == std::string::npos || (end != std::string::npos && v > end)) return {};
  const size_t close = xml.find('"', v + key.size());
  if (close == std::string::npos) return {};
  return xml.substr(v + key.size(), close - v - key.size());
}

std::string claws_mailbox(const std::string& home) {
  std::string xml;
  if (!read_regular_file(paths::join(home, ".claws-mail/folderlist.xml"), size_t{4} << 20, xml).ok()) return {};
  std::string path = attribute_after(xml, "type=\"mh\"", "path");
  // An XML entity in the name is more than this reading takes on.
  if (path.empty() || path.find('&') != std::string::npos || paths::has_parent_reference(path)) path = "Mail";
  return paths::is_absolute(path) ? path : paths::join(home, path);
}

}  // namespace

std::vector<MailStore> find_mail_stores(const FolderInputs& in) {
  std::vector<MailStore> out;
  const std::string home = home_of(in);
  if (home.empty()) return out;
  // Only the first root that holds profiles.ini counts, with the plain folder checked before the
  // snap one, so at most one Thunderbird store is listed.
  for (const char* below : {".thunderbird", "snap/thunderbird/common/.thunderbird"}) {
    const std::string root = paths::join(home, below);
    if (item_exists(paths::join(root, "profiles.ini"))) {
      out.push_back({MailClient::thunderbird, root});
      break;
    }
  }
  const std::string data = data_home(in, home);
  // Evolution, KMail and Claws Mail follow in that order, each added only when its folder exists.
  // The list therefore holds at most one store per client.
  if (const std::string r = paths::join(data, "evolution/mail/local"); item_exists(r))
    out.push_back({MailClient::evolution, r});
  if (const std::string r = paths::join(data, "local-mail"); item_exists(r)) out.push_back({MailClient::kmail, r});
  if (const std::string r = claws_mailbox(home); !r.empty() && item_exists(r)) out.push_back({MailClient::claws, r});
  return out;
}

}  // namespace vp::purgo
