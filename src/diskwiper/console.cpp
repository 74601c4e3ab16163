// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskwiper/console.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>

#include "common/language_load.h"
#include "common/product_version.h"
#include "common/string_table.h"
#include "diskwiper/disk_exceptions.h"
#include "diskwiper/disk_manager.h"
#include "diskwiper/disk_texts.h"
#include "diskwiper/drive_erase_console.h"
#include "diskwiper/optical_disk.h"
#include "diskwiper/options.h"
#include "diskwiper/wipe_run.h"
#include "diskwiper/wiper_start.h"
#include "platform/append_file.h"
#include "platform/block_device.h"
#include "platform/console_keys.h"
#include "platform/folders.h"
#include "platform/output_file.h"
#include "platform/registry.h"
#include "platform/terminal.h"
#include "wipe/method_list.h"

namespace vp::disk {

namespace {

using Clock = std::chrono::steady_clock;

std::string human_bytes(double b) {
  const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  int u = 0;
  while (b >= 1024 && u < 4) {
    b /= 1024;
    ++u;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, u == 0 ? "%.0f %s" : "%.1f %s", b, units[u]);
  return buf;
}

std::string human_time(double s) {
  if (!std::isfinite(s) || s < 0) return "--:--";
  const long t = static_cast<long>(s + 0.5);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", t / 3600, (t / 60) % 60, t % 60);
  return buf;
}

struct Choice {
  const char* word;
  int answer;
};

class TConsoleManager : public TDiskManager {
 public:
  TConsoleManager(ConsoleIo& io, bool allow_abort) : io_(io), allow_abort_(allow_abort) {}
  void start_disk() {
    started_ = Clock::now();
    last_print_ = started_ - std::chrono::seconds(10);
  }
  void end_line() {
    if (printed_) std::fputc('\n', io_.out);
    printed_ = false;
  }

  // One question on the terminal: the text, the caption, the words that
  // answer it. With no one to answer, `unanswered`.
  int choose(const std::string& text, const std::string& caption, const std::vector<Choice>& choices, int unanswered) {
    end_line();
    std::fprintf(io_.out, "%s\n  %s\n", text.c_str(), caption.c_str());
    std::string list;
    for (const Choice& c : choices) list += (list.empty() ? "" : "/") + std::string(c.word);
    if (io_.keys_for_question) io_.keys_for_question(true);
    int answer = unanswered;
    for (bool asked = false; !asked;) {
      std::fputs(fill(blankora_text("CONSOLE_ANSWERS"), list).c_str(), io_.out);
      std::fflush(io_.out);
      const std::optional<std::string> line = io_.read_line();
      if (!line) break;
      for (const Choice& c : choices)
        if (*line == c.word || (line->size() == 1 && (*line)[0] == c.word[0])) {
          answer = c.answer;
          asked = true;
          break;
        }
    }
    if (io_.keys_for_question) io_.keys_for_question(false);
    return answer;
  }

 protected:
  int show_question(const std::string& text, const std::string& caption, Buttons buttons, DialogKind) override {
    std::string shown = text;
    if (text == "Error_QueryForceDisMount") shown = blankora_text("Error_QueryForceDisMount_CONSOLE");
    std::vector<Choice> choices;
    if (buttons == Buttons::yes_no) choices = {{"yes", mrYes}, {"no", mrNo}};
    else if (buttons == Buttons::abort_retry) choices = {{"abort", mrAbort}, {"retry", mrRetry}};
    else choices = {{"abort", mrAbort}, {"retry", mrRetry}, {"ignore", mrIgnore}};
    // No one to answer: the safe answer (abort, or no).
    return choose(shown, caption, choices, buttons == Buttons::yes_no ? mrNo : mrAbort);
  }

  // Pause and stop are offered exactly when the user may abort.
  void poll_controls() override {
    if (!allow_abort_) return;
    if (take_stop_signal() != StopSignal::none) {
      // Ctrl-C also ends a pause: the abort takes effect as it ends.
      request_abort(blankora_text("USERABORTMESSAGE"));
      set_paused(false);
      return;
    }
    // The formatter runs on its own and cannot be held, nor can a drive
    // erasing its disc: no pause then.
    const bool formatting =
        disk() != nullptr && (!disk()->fFormattingAs.empty() || disk()->fKind == DriveKind::optical);
    if (take_pause_signal()) {
      if (formatting) {
        // The tool is stopped with the rest of the process, as the shell asked.
        stop_until_continued();
      } else {
        const auto at = Clock::now();
        end_line();
        std::fprintf(io_.out, "%s\n", blankora_text("CONSOLE_STOPPED").c_str());
        std::fflush(io_.out);
        // The terminal as the shell left it while the process is stopped.
        if (io_.keys_for_question) io_.keys_for_question(true);
        stop_until_continued();
        if (io_.keys_for_question) io_.keys_for_question(false);
        if (!paused()) started_ += Clock::now() - at;
        std::fprintf(io_.out, "%s\n", blankora_text("CONSOLE_RESUMED").c_str());
        std::fflush(io_.out);
      }
    }
    if (!io_.poll_key) return;
    for (std::optional<char> key = io_.poll_key(); key; key = io_.poll_key()) {
      if ((*key != 'p' && *key != 'P') || formatting) continue;
      set_paused(!paused());
      if (paused()) {
        paused_at_ = Clock::now();
        end_line();
        std::fprintf(io_.out, "%s\n", blankora_text("CONSOLE_PAUSED").c_str());
      } else {
        // The time of the pause counts for neither the rate nor the time left.
        started_ += Clock::now() - paused_at_;
        std::fprintf(io_.out, "%s\n", blankora_text("CONSOLE_RESUMED").c_str());
      }
      std::fflush(io_.out);
    }
  }

  void show_progress() override {
    const TDisk* d = disk();
    if (d == nullptr) return;
    if (!d->fFormattingAs.empty()) {
      if (!formatting_shown_) {
        end_line();
        std::fprintf(io_.out, "%s\n", fill(fill(blankora_text("CONSOLE_FORMATTING"), d->fName), d->fFormattingAs).c_str());
        std::fflush(io_.out);
      }
      formatting_shown_ = true;
      return;
    }
    formatting_shown_ = false;
    if (d->fMethod == nullptr) return;
    const auto now = Clock::now();
    if (d->fKind == DriveKind::optical) {
      // The drive erases on its own: what runs and how long it has taken.
      if (fProgress >= 0 || now - last_print_ < std::chrono::milliseconds(1000)) return;
      last_print_ = now;
      const auto* cd = dynamic_cast<const TCDDVDDisk*>(d);
      const std::string how = blankora_text(cd != nullptr && cd->fQuickErase ? "CONSOLE_OPTICALQUICK" : "CONSOLE_OPTICALFULL");
      const std::string line = fill(fill(fill(blankora_text("CONSOLE_BLANKING"), d->fName), how),
                                    human_time(std::chrono::duration<double>(now - started_).count()));
      std::fprintf(io_.out, "\r%s   ", line.c_str());
      std::fflush(io_.out);
      printed_ = true;
      return;
    }
    const bool last = fProgress >= 1.0;
    if (!last && now - last_print_ < std::chrono::milliseconds(1000)) return;
    last_print_ = now;
    const double secs = std::chrono::duration<double>(now - started_).count();
    const double total_bytes = static_cast<double>(d->fSize) * d->fMethod->count;
    const double done = fProgress * total_bytes;
    const double rate = secs > 0 ? done / secs : 0;
    const double left = rate > 0 ? (total_bytes - done) / rate : -1;
    std::string line = blankora_text("CONSOLE_PROGRESS");
    char buf[512];
    std::snprintf(buf, sizeof buf, "%s", d->fName.c_str());
    line = fill(line, buf);
    auto put_int = [&line](int v) {
      const std::size_t at = line.find("%d");
      if (at != std::string::npos) line.replace(at, 2, std::to_string(v));
    };
    // The read-back of a verified pass is an entry of its own in the count.
    put_int(d->fMethod->current + (d->fVerifying ? 1 : 0));
    put_int(d->fMethod->count);
    put_int(static_cast<int>(std::lround(fProgress * 100)));
    line.replace(line.find("%%"), 2, "%");
    line = fill(line, human_bytes(rate));
    line = fill(line, human_time(left));
    std::fprintf(io_.out, "\r%s   ", line.c_str());
    std::fflush(io_.out);
    printed_ = true;
  }

 private:
  ConsoleIo& io_;
  bool allow_abort_;
  Clock::time_point started_{}, last_print_{}, paused_at_{};
  bool printed_ = false;
  bool formatting_shown_ = false;
};

void say(std::FILE* f, const std::string& key, const std::string& detail = "") {
  std::fprintf(f, "blankora: %s%s%s\n", blankora_text(key).c_str(), detail.empty() ? "" : " ", detail.c_str());
}

// The files the run writes for a person, checked before anything is
// wiped: a name that would take the report or the certificate into a
// device, a FIFO or through a link is refused while nothing is done yet.
bool outputs_usable(std::FILE* f, const std::vector<std::string>& paths) {
  bool usable = true;
  for (const std::string& path : paths) {
    if (const std::string why = output_refusal(path); !why.empty()) {
      say(f, "OUTPUT_REFUSED", path + " (" + why + ")");
      usable = false;
    }
  }
  return usable;
}

}  // namespace

int run_console(const std::vector<std::string>& args, ConsoleIo io) {
  const SystemFolders& folders = system_folders();
  load_language_file(language_file_path(folders), string_table());
  if (path_exists(folders.program + "/MKLOG.INI")) set_exception_log("except.log");

  MethodList methods;
  std::string note;
  std::FILE* err = io.err ? io.err : stderr;
  if (std::optional<MethodError> e = load_wiper_methods(methods, folders, note)) {
    std::fprintf(err, "blankora: %s\n", e->message().c_str());
    return kExitMethodFile;
  }
  if (!note.empty()) std::fprintf(err, "blankora: %s\n", note.c_str());
  std::unique_ptr<Registry> reg = Registry::open_default();
  return run_console_stored(args, std::move(io), methods, reg.get());
}

int run_console_stored(const std::vector<std::string>& args, ConsoleIo io, MethodList& methods, Registry* reg) {
  TFSOptions stored;
  if (reg) stored.load(*reg);
  std::FILE* err = io.err ? io.err : stderr;
  const int code = run_console_with(args, std::move(io), methods, stored);
  // The run's own result stands; a store that cannot be written is said.
  if (reg && !stored.save(*reg)) say(err, "CONSOLE_OPTIONSNOTSAVED", reg->last_error());
  return code;
}

int run_console_with(const std::vector<std::string>& args, ConsoleIo io, MethodList& methods, TFSOptions options) {
  if (!io.read_line) io.read_line = [] { return read_stdin_line(); };
  const CommandLine cl = parse_command_line(args, options, static_cast<int>(methods.size()));
  for (const std::string& bad : cl.invalid) say(io.err, "ERR_INVALIDPARAMETER", bad);
  if (!cl.invalid.empty()) return kExitRefused;
  const std::optional<DriveErase> drive_erase = drive_erase_by_name(cl.drive_erase);
  if (drive_erase && cl.method_index) {
    say(io.err, "CONSOLE_METHODBOTH", "/M" + std::to_string(*cl.method_index) + " --method=" + cl.drive_erase);
    return kExitRefused;
  }
  if (cl.version) {
    std::fprintf(io.out, "%s\n", version_line("blankora").c_str());
    return kExitWiped;
  }
  if (cl.help) {
    std::fputs(blankora_text("CONSOLE_HELP").c_str(), io.out);
    return kExitWiped;
  }
  if (cl.list) {
    // What /M and the device arguments can name.
    for (std::size_t i = 0; i < methods.size(); ++i) {
      const method& lm = methods.at(i);
      std::fprintf(io.out, "/M%zu\t%s\n", i, lm.name.empty() ? "Zero (built-in)" : lm.name.c_str());
    }
    TConsoleManager lister(io, false);
    lister.detect(cl.loops);
    for (const auto& d : lister.disks())
      std::fprintf(io.out, "%s\t%s\t%lld\t%s\n", d->fName.c_str(), d->fCaption.c_str(), static_cast<long long>(d->fSize),
                   (d->fKind == DriveKind::optical ? optical_list_text(dynamic_cast<TUnivCDDVD&>(*d))
                                                   : drive_erase_list_text(d->record()))
                       .c_str());
    return kExitWiped;
  }
  if (!cl.pdf.empty() && (!options.GenerateReportFile || !io.write_certificate)) {
    say(io.err, "CONSOLE_PDFNEEDSREPORT");
    return kExitRefused;
  }
  if (cl.devices.empty()) {
    say(io.err, "CONSOLE_NODEVICE");
    return kExitRefused;
  }
  if (!outputs_usable(io.err, {options.GenerateReportFile ? options.LogFileName : std::string(), cl.pdf, cl.json}))
    return kExitRefused;

  TConsoleManager manager(io, options.AllowUserAbort);
  manager.detect(cl.loops, "/sys", false);
  std::vector<TBlockDisk*> chosen;
  bool refused = false;
  for (const std::string& path : cl.devices) {
    std::string why;
    TBlockDisk* d = manager.find(path, why);
    if (d == nullptr) {
      say(io.err, why, path);
      refused = true;
      continue;
    }
    if (std::find(chosen.begin(), chosen.end(), d) == chosen.end()) chosen.push_back(d);
  }
  for (const Refusal& r : refusals(manager, chosen)) {
    say(io.err, r.first, r.second);
    refused = true;
  }
  // The drive's own erase only where the drive reports it, never guessed through.
  std::vector<fs::DriveEraseCaps> caps(chosen.size());
  for (std::size_t i = 0; drive_erase && i < chosen.size(); ++i)
    if (const std::string why = drive_erase_check(*drive_erase, *chosen[i], caps[i]); !why.empty()) {
      say(io.err, why, chosen[i]->fName + " (--method=" + cl.drive_erase + ")");
      refused = true;
    }
  if (refused) return kExitRefused;
  // Asked once: the confirmation says what the drive reported.
  for (std::size_t i = 0; !drive_erase && i < chosen.size(); ++i)
    if (chosen[i]->fKind != DriveKind::optical) caps[i] = fs::drive_erase_caps(chosen[i]->record());
  for (TBlockDisk* d : chosen) {
    try {
      d->init();
    } catch (const XException&) {
      // Shown with its defaults; opening it for the wipe measures again and
      // says what fails.
    }
  }

  method& m = methods.at(static_cast<std::size_t>(cl.method_index.value_or(0)));
  const std::string method_name = drive_erase ? blankora_text("METHOD_DRIVEERASE") + " " + cl.drive_erase
                                  : m.name.empty()  ? "Zero (built-in)"
                                                    : m.name;

  // The confirmation, as the wizard's last page says it.
  std::fprintf(io.out, "%s\n\n%s\n", blankora_text("mmTopText.Lines").c_str(),
               blankora_text("CONFIRMATION_DRIVESTOWIPE").c_str());
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    TBlockDisk* d = chosen[i];
    if (d->fKind == DriveKind::optical) {
      std::fprintf(io.out, "  %s\n    %s\n", d->fCaption.c_str(),
                   blankora_text(options.QuickEraseCDDVD ? "CONSOLE_OPTICALQUICK" : "CONSOLE_OPTICALFULL").c_str());
      continue;
    }
    std::fprintf(io.out, "  %s  %s %s (%lld)\n", d->fCaption.c_str(), blankora_text("CONFIRMATION_SIZE").c_str(),
                 human_bytes(static_cast<double>(d->fSize)).c_str(), static_cast<long long>(d->fSize));
    std::fprintf(io.out, "    %s %s\n", blankora_text("CONSOLE_STORAGE").c_str(), storage_kind_text(d->record().kind).c_str());
    if (const std::string cmds = drive_erase_text(d->record(), caps[i]); !cmds.empty())
      std::fprintf(io.out, "    %s %s\n", blankora_text("CONSOLE_DRIVEERASE").c_str(), cmds.c_str());
    const std::vector<std::string> mounted = d->mounts();
    for (const std::string& mp : mounted) std::fprintf(io.out, "    %s %s\n", blankora_text("CONSOLE_MOUNTED").c_str(), mp.c_str());
    if (drive_erase) print_drive_erase_confirmation(io.out, *drive_erase, caps[i]);
  }
  // What overwriting cannot promise on this storage, said before the
  // person agrees, once per run.
  auto any_of_kind = [&chosen](auto pred) {
    return std::any_of(chosen.begin(), chosen.end(), [&pred](TBlockDisk* d) { return pred(d->record().kind); });
  };
  if (!drive_erase && any_of_kind(fs::is_flash)) std::fprintf(io.out, "%s\n", blankora_text("CONSOLE_FLASHNOTE").c_str());
  if (any_of_kind([](fs::StorageKind k) { return k == fs::StorageKind::virtual_disk; }))
    std::fprintf(io.out, "%s\n", blankora_text("CONSOLE_VIRTUALNOTE").c_str());
  if (any_of_kind([](fs::StorageKind k) { return k == fs::StorageKind::optical; }))
    std::fprintf(io.out, "%s\n", blankora_text("CONSOLE_OPTICALNOTE").c_str());
  std::fprintf(io.out, "%s %s\n\n", blankora_text("CONFIRMATION_WIPEALGORITHM").c_str(), method_name.c_str());
  if (!cl.yes) {
    std::fputs(blankora_text("CONSOLE_TYPEYES").c_str(), io.out);
    std::fflush(io.out);
    const std::optional<std::string> answer = io.read_line();
    if (!is_terminal(StdStream::in)) std::fputc('\n', io.out);
    if (!answer || *answer != "yes") {
      say(io.err, "CONSOLE_NOTCONFIRMED");
      return kExitNotConfirmed;
    }
  }

  install_stop_signals();
  if (options.AllowUserAbort) install_pause_signal();
  std::unique_ptr<TFSReport> report;
  try {
    ReportSetup setup;
    setup.input = [&io](const std::string& caption, const std::string& prompt) -> std::optional<std::string> {
      std::fprintf(io.out, "%s - %s ", caption.c_str(), prompt.c_str());
      std::fflush(io.out);
      return io.read_line();
    };
    report = std::make_unique<TFSReport>(options, method_name, setup);
  } catch (const XAbort& e) {
    std::fprintf(io.err, "blankora: %s\n", category_text(e).c_str());
    return kExitAborted;
  } catch (const XException& e) {
    std::fprintf(io.err, "blankora: %s %s (%s)\n", blankora_text("REPORT_CANNOTCREATE").c_str(), options.LogFileName.c_str(),
                 e.fSysErrorMsg.c_str());
    return kExitRefused;
  }

  // Single keys from the terminal while the wipe runs, lines for questions.
  std::unique_ptr<ConsoleKeys> keys;
  if (!io.poll_key && options.AllowUserAbort) {
    keys = std::make_unique<ConsoleKeys>();
    io.poll_key = [&keys] { return keys->poll(); };
    io.keys_for_question = [&keys](bool lines) {
      if (lines) keys->suspend();
      else keys->resume();
    };
  }
  // The drive's own erase has no pause; the confirmation said whether it stops.
  if (!drive_erase && options.AllowUserAbort && is_terminal(StdStream::in))
    std::fprintf(io.out, "%s\n", blankora_text("CONSOLE_KEYS").c_str());
  WipeRecord record = begin_record(method_name, m, chosen, drive_erase.has_value());
  RunHooks hooks;
  if (drive_erase) {
    hooks.own_erase = [&](std::size_t i, TBlockDisk& d, DeviceFact& fact, std::vector<std::string>& msgs, bool& stopped) {
      DriveEraseConsoleRun how;
      how.out = io.out;
      how.err = io.err;
      const bool may_stop = options.AllowUserAbort;
      how.stop = [may_stop] { return may_stop && take_stop_signal() != StopSignal::none; };
      return run_drive_erase_on(*drive_erase, d, caps[i], *report, fact, how, msgs, stopped);
    };
  }
  hooks.starts = [&](std::size_t, TBlockDisk& d) {
    manager.start_disk();
    std::fprintf(io.out, "%s\n", fill(blankora_text("WIPING"), d.fCaption).c_str());
  };
  hooks.ended = [&](std::size_t, TBlockDisk& d, const RunResult& r, bool clean) {
    manager.end_line();
    for (const std::string& msg : r.messages) std::fprintf(io.err, "blankora: %s\n", msg.c_str());
    if (r.status == RunStatus::completed && !d.fSkippedBlocks.empty())
      std::fprintf(io.err, "blankora: %s %zu\n", blankora_text("CONSOLE_SKIPPED").c_str(), d.fSkippedBlocks.size());
    if (d.fVerifyDifferences > 0)
      std::fprintf(io.err, "blankora: %s %llu\n", blankora_text("CONSOLE_VERIFYAT").c_str(),
                   static_cast<unsigned long long>(d.fFirstDifference));
    say(clean ? io.out : io.err, clean ? "CONSOLE_DISKDONE" : "CONSOLE_DISKFAILED", d.fName);
  };
  // There is no disk viewer to offer here, and after the last disk there is
  // nothing left to decide.
  hooks.go_on = [&](std::size_t, TBlockDisk&, bool) {
    return manager.choose(blankora_text("ASKDLGTEXT"), blankora_text("ASKDLGCAPTION"),
                          {{"continue", mrOk}, {"abort", mrAbort}}, mrAbort) == mrOk;
  };
  const ChosenResult run = run_chosen(manager, chosen, m, options, *report, record, hooks);
  const bool wiped = run.wiped;
  const RunResult& result = run.result;
  int code = wiped ? kExitWiped : result.status == RunStatus::aborted ? kExitAborted : kExitNotWiped;
  // A certificate says the media were sanitized: never for a run that did
  // not complete. The report says what happened.
  if (!cl.pdf.empty() && !wiped) {
    say(io.err, "CERTIFICATE_NOTWRITTEN");
  } else if (!cl.pdf.empty()) {
    std::string why;
    if (!io.write_certificate(record, report->text(), cl.pdf, &why)) {
      say(io.err, "CERTIFICATE_FAILED", why);
      code = kExitNotWiped;
    }
  }
  // The facts for programs are written whatever the end, aborted runs too.
  if (!cl.json.empty()) {
    record.exit_code = code;
    if (const int e = write_output_file(cl.json, wipe_record_json(record), 0644); e != 0) {
      say(io.err, "JSON_FAILED", cl.json + " (" + system_message(e) + ")");
      if (code == kExitWiped) code = kExitNotWiped;
    }
  }
  if (code == kExitAborted) return code;
  std::fprintf(io.out, "%s\n", blankora_text(code == kExitWiped ? "WIPECOMPLETED" : "lblTheSelected.Caption-Error").c_str());
  return code;
}

}  // namespace vp::disk
