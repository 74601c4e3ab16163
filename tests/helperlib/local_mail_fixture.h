// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The local stores of Evolution, KMail and Claws Mail, laid by hand in the
// exact forms the programs write (maildir names with their ":2,<flags>"
// info, Evolution's X-Evolution header, MH numbers with Claws Mail's mark
// file), each message holding a marker a raw image can be searched for.
// A process of a chosen name stands in for the running program.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../support/mail_program_turn.h"
#include "trace_fixtures.h"

namespace vp::testing {

// kDeleted goes on every run; kTrash only when the Trash is emptied.
enum class MailFate { kKept, kDeleted, kTrash };

struct LocalMailFile {
  LocalMailFile(std::string r, std::string b, MailFate f, std::string c = {}, bool m = false)
      : rel(std::move(r)), bytes(std::move(b)), fate(f), compacted(std::move(c)), mbox(m) {}
  std::string rel;  // inside the store
  std::string bytes;
  MailFate fate = MailFate::kKept;
  std::string compacted;  // an mbox folder: what stays of it when its messages go
  bool mbox = false;
};

struct LocalMailCase {
  const char* name;
  const char* export_name;  // the helper library's function
  const char* program;      // the running program that holds the store
  std::string root;         // below the home's data folder
  std::vector<LocalMailFile> files;
};

inline bool mail_goes(const LocalMailFile& f, bool empty_trash) {
  return f.fate == MailFate::kDeleted || (f.fate == MailFate::kTrash && empty_trash);
}

// What the file holds after a run: nullopt when it is erased.
inline std::optional<std::string> mail_after(const LocalMailFile& f, bool empty_trash) {
  if (!mail_goes(f, empty_trash)) return f.bytes;
  if (f.mbox) return f.compacted;
  return std::nullopt;
}

// One message as a file of its own; `marker` names it in the body too.
inline std::string mail_message(const std::string& marker) {
  return "From: a@example.org\nTo: b@example.org\nSubject: " + marker + "\n\n" + std::string(300, 'm') + " " +
         marker + "-BODY\n";
}

inline std::string evolution_mbox_message(const std::string& marker, const std::string& flags) {
  return "From - Mon Dec 14 07:00:00 2026\nX-Evolution: 0000" + flags.substr(0, 4) + "-" + flags + "\n" +
         mail_message(marker) + "\n";
}

inline std::string claws_marks(const std::vector<std::pair<uint32_t, uint32_t>>& marks) {
  std::string s;
  le32(s, 0, 2);
  for (const auto& [number, flags] : marks) {
    le32(s, s.size(), number);
    le32(s, s.size(), flags);
  }
  return s;
}

// `tag` starts every marker, so that stores of one image stay apart.
inline std::vector<LocalMailCase> local_mail_cases(const std::string& tag = "") {
  auto m = [&](const char* what) { return mail_message(tag + what); };
  const std::string mbox_kept = evolution_mbox_message(tag + "EVO-MBOX-KEPT", "0010");
  const std::string mbox_gone = evolution_mbox_message(tag + "EVO-MBOX-GONE", "0012");
  using F = MailFate;
  return {
      // Evolution's Trash shows the messages flagged deleted: they can be
      // taken back, so they go with the Trash only.
      {"Evolution",
       "EVOLUTION_DELETED_MAIL",
       "evolution",
       "evolution/mail/local",
       {{"cur/1765696800.M1P10.host:2,S", m("EVO-KEPT-1"), F::kKept},
        {"cur/1765696801.M2P10.host:2,ST", m("EVO-GONE-1"), F::kTrash},
        {"new/1765696802.M3P10.host", m("EVO-KEPT-2"), F::kKept},
        {".Work/cur/1765696803.M4P10.host:2,T", m("EVO-GONE-2"), F::kTrash},
        {".Work/cur/1765696804.M5P10.host:2,RS", m("EVO-KEPT-3"), F::kKept},
        {".Work/cur/1765696805.M6P10.host:2,Sab", m("EVO-KEPT-4"), F::kKept}}},
      {"EvolutionMbox",
       "EVOLUTION_DELETED_MAIL",
       "evolution",
       "evolution/mail/local",
       {{"Inbox", mbox_kept + mbox_gone, F::kTrash, mbox_kept, true},
        {"Sent", evolution_mbox_message(tag + "EVO-MBOX-SENT", "0010"), F::kKept}}},
      // KMail: "T" is deleted and not yet expunged; "trash" is the Trash.
      {"KMail",
       "KMAIL_DELETED_MAIL",
       "kmail",
       "local-mail",
       {{"inbox/cur/1765696800.R11.host:2,S", m("KMAIL-KEPT-1"), F::kKept},
        {"inbox/cur/1765696801.R12.host:2,ST", m("KMAIL-GONE-1"), F::kDeleted},
        {"inbox/new/1765696802.R13.host", m("KMAIL-KEPT-2"), F::kKept},
        {"trash/cur/1765696803.R14.host:2,S", m("KMAIL-TRASH-1"), F::kTrash},
        {"trash/new/1765696804.R15.host", m("KMAIL-TRASH-2"), F::kTrash},
        {".inbox.directory/lists/cur/1765696805.R16.host:2,T", m("KMAIL-GONE-2"), F::kDeleted},
        {".inbox.directory/lists/cur/1765696806.R17.host:2,FS", m("KMAIL-KEPT-3"), F::kKept}}},
      // Claws Mail: the Trash folder, and numbers marked deleted (0x08).
      {"Claws",
       "CLAWS_DELETED_MAIL",
       "claws-mail",
       "Mail",
       {{"inbox/1", m("CLAWS-KEPT-1"), F::kKept},
        {"inbox/2", m("CLAWS-GONE-1"), F::kDeleted},
        {"inbox/.claws_mark", claws_marks({{1, 0x02}, {2, 0x08}}), F::kKept},
        {"inbox/lists/7", m("CLAWS-KEPT-2"), F::kKept},
        {"trash/3", m("CLAWS-TRASH-1"), F::kTrash},
        {"trash/4", m("CLAWS-TRASH-2"), F::kTrash},
        {"trash/.claws_cache", "cache naming " + tag + "CLAWS-TRASH-CACHE", F::kTrash},
        {"trash/.claws_mark", claws_marks({{3, 0x02}, {4, 0x00}}), F::kTrash},
        {"trash/.mh_sequences", "unseen: 4\n", F::kKept}}},
  };
}

// A child process that the system lists under `name` while it lives.
class ProgramRunning {
 public:
  explicit ProgramRunning(const std::string& name) : turn_(test_support::MailProgramTurn::alone) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
      for (;;) ::pause();
    }
    const std::string comm = "/proc/" + std::to_string(pid_) + "/comm";
    for (int i = 0; i < 200; ++i) {
      std::ifstream in(comm);
      std::string seen;
      std::getline(in, seen);
      if (seen == name.substr(0, 15)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~ProgramRunning() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  ProgramRunning(const ProgramRunning&) = delete;
  ProgramRunning& operator=(const ProgramRunning&) = delete;

 private:
  test_support::MailProgramTurn turn_;
  pid_t pid_ = -1;
};

}  // namespace vp::testing
