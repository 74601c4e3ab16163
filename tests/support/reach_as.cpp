// SPDX-License-Identifier: GPL-3.0-or-later
// reach_as PROGRAM ARGS...: runs PROGRAM (a full path, argv[0] = PROGRAM)
// where another account can reach the source and build trees, even when they
// lie in a private folder (see reachable_tree.h). Run as root, in front of
// setpriv.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "reachable_tree.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: reach_as PROGRAM [ARGS...]\n");
    return 2;
  }
  std::string why;
  if (!vp::test_support::make_tree_reachable(&why)) {
    std::fprintf(stderr, "reach_as: the build cannot be made reachable: %s\n", why.c_str());
    return 125;
  }
  ::execv(argv[1], argv + 1);
  std::perror(argv[1]);
  return 127;
}
