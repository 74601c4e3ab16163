// SPDX-License-Identifier: GPL-3.0-or-later
// blankora: the disk wiper. The wizard window comes later; the console
// front end wipes whole disks and partitions today.
#include <cstdio>
#include <string>
#include <vector>

#include "common/product_version.h"
#include "diskwiper/console.h"
#include "diskwiper/disk_texts.h"
#include "diskwiper/ui/certificate.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("%s\n", vp::version_line("blankora").c_str());
    return 0;
  }
  bool console = false;
  for (const std::string& a : args) console = console || a == "--console" || a == "--help" || a == "/?";
  if (!console) {
    std::fprintf(stderr, "blankora: %s\n", vp::disk::blankora_text("CONSOLE_NOWINDOW").c_str());
    return vp::disk::kExitRefused;
  }
  vp::disk::ConsoleIo io;
  io.write_certificate = vp::disk::write_certificate_pdf;
  return vp::disk::run_console(args, io);
}
