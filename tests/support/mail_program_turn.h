// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The mail programs are recognised by name among the account's processes,
// so a stand-in "claws-mail" started by one test holds the stores of every
// other test running beside it. Tests that start a stand-in take the turn
// alone; tests whose run must see no mail program share it.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vp::test_support {

class MailProgramTurn {
 public:
  enum Kind { shared, alone };
  explicit MailProgramTurn(Kind kind) {
    fd_ = ::open("/tmp/vp-test-mail-programs.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ >= 0) ::flock(fd_, kind == alone ? LOCK_EX : LOCK_SH);
  }
  ~MailProgramTurn() {
    if (fd_ >= 0) ::close(fd_);
  }
  MailProgramTurn(const MailProgramTurn&) = delete;
  MailProgramTurn& operator=(const MailProgramTurn&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace vp::test_support
