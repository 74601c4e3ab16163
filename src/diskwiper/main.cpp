// blankora: the disk wiper. Not built yet: it says so and fails, so that nobody
// takes a silent exit for work done.
#include <cstdio>

int main() {
  std::fputs("blankora: not available yet in this version; use silent with a job script\n", stderr);
  return 1;
}
