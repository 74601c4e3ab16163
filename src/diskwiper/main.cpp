// SPDX-License-Identifier: GPL-3.0-or-later
// blankora: the disk wiper. The wizard window where there is a display;
// the console front end (--console) wipes whole disks and partitions
// without one, over SSH or from a script.
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/language_load.h"
#include "common/product_version.h"
#include "common/string_table.h"
#include "diskwiper/console.h"
#include "diskwiper/disk_exceptions.h"
#include "diskwiper/disk_texts.h"
#include "diskwiper/options.h"
#include "diskwiper/ui/certificate.h"
#include "diskwiper/ui/wizard.h"
#include "diskwiper/wiper_start.h"
#include "platform/append_file.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "ui/look.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"
#include "wipe/method_list.h"

namespace {

bool has_display() {
  const vp::EnvLookup env = vp::process_environment();
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    if (const std::optional<std::string> s = env(v); s && !s->empty()) return true;
  return false;
}

int run_wizard(int argc, char** argv, const std::vector<std::string>& args) {
  QApplication app(argc, argv);
  vp::ui::apply_plain_look(app);
  const vp::SystemFolders& folders = vp::system_folders();
  vp::load_language_file(vp::language_file_path(folders), vp::string_table());
  if (vp::path_exists(folders.program + "/MKLOG.INI")) vp::disk::set_exception_log("except.log");
  const auto box = [](const std::string& text, vp::ui::MsgKind kind) {
    vp::ui::message_box(nullptr, vp::ui::from_bytes(text), kind, vp::ui::kMsgOk);
  };
  vp::MethodList methods;
  vp::disk::WizardSetup setup;
  if (std::optional<vp::MethodError> err = vp::disk::load_wiper_methods(methods, folders, setup.methods_note)) {
    box(err->message(), vp::ui::MsgKind::error);
    return vp::disk::kExitMethodFile;
  }
  std::unique_ptr<vp::Registry> reg = vp::Registry::open_default();
  vp::disk::TFSOptions stored;
  if (reg) {
    stored.load(*reg);
    setup.options_note = vp::disk::options_store_problem(*reg);
  }
  // Said where a person starting it from a terminal reads it too.
  for (const std::string* note : {&setup.methods_note, &setup.options_note})
    if (!note->empty()) std::fprintf(stderr, "blankora: %s\n", note->c_str());
  // A command line sets the options of this run only; what was stored is
  // written back as it was.
  vp::disk::TFSOptions options = stored;
  const vp::disk::CommandLine cl = vp::disk::parse_command_line(args, options, static_cast<int>(methods.size()));
  for (const std::string& bad : cl.invalid)
    box(vp::disk::blankora_text("ERR_INVALIDPARAMETER") + " " + bad, vp::ui::MsgKind::error);
  setup.include_loops = cl.loops;
  setup.devices = cl.devices;
  setup.method_index = cl.method_index;
  vp::disk::TFrmMain window(methods, options, setup);
  window.show();
  app.exec();
  // Said once: a store that could not be used at the start was said then.
  if (reg && !window.options_to_keep(stored, cl.any_argument).save(*reg) && setup.options_note.empty())
    std::fprintf(stderr, "blankora: %s %s\n", vp::disk::blankora_text("CONSOLE_OPTIONSNOTSAVED").c_str(),
                 reg->last_error().c_str());
  switch (window.last_status()) {
    case vp::disk::RunStatus::aborted: return vp::disk::kExitAborted;
    case vp::disk::RunStatus::error: return vp::disk::kExitNotWiped;
    default: return vp::disk::kExitWiped;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Whatever else the line holds: nothing is loaded or opened for it.
  if (std::find(args.begin(), args.end(), "--version") != args.end()) {
    std::printf("%s\n", vp::version_line("blankora").c_str());
    return 0;
  }
  bool console = false;
  for (const std::string& a : args) console = console || a == "--console" || a == "--help" || a == "/?";
  if (!console) {
    if (has_display()) return run_wizard(argc, argv, args);
    std::fprintf(stderr, "blankora: %s\n", vp::disk::blankora_text("CONSOLE_NOWINDOW").c_str());
    return vp::disk::kExitRefused;
  }
  vp::disk::ConsoleIo io;
  io.write_certificate = vp::disk::write_certificate_pdf;
  return vp::disk::run_console(args, io);
}
