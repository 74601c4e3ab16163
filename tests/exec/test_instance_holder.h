// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A process of its own that holds named mutexes until told to let go: the
// other instance in single-instance tests.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/named_mutex.h"

namespace vp::testing_support {

// Another process holding named mutexes until told to let go.
class Holder {
 public:
  explicit Holder(std::vector<std::string> names) {
    int ready[2], control[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(control, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(control[1]);
      std::vector<NamedMutex> held(names.size());
      char ok = 'y';
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (held[i].create(names[i]) != NamedMutex::Result::acquired) ok = 'n';
      }
      if (::write(ready[1], &ok, 1) != 1) ::_exit(2);
      char c;
      while (::read(control[0], &c, 1) < 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(control[0]);
    control_ = control[1];
    char ok = 0;
    ready_ = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
    ::close(ready[0]);
  }
  ~Holder() { release(); }
  bool ready() const { return ready_; }
  // Lets go and waits until the process has ended (its locks are gone then).
  void release() {
    if (control_ >= 0) {
      ::close(control_);
      control_ = -1;
    }
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
  int control_ = -1;
  bool ready_ = false;
};

}  // namespace vp::testing_support
