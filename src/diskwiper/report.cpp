// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskwiper/report.h"

#include <cstdio>
#include <ctime>

#include "diskwiper/disk.h"
#include "diskwiper/disk_exceptions.h"
#include "diskwiper/disk_texts.h"
#include "platform/append_file.h"
#include "platform/output_file.h"

namespace vp::disk {

namespace {
const std::string kCrLf = "\r\n";

// Only ASCII a to z change; 8-bit letters from a language file pass through unchanged.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Texts from a language file carry bare line feeds; the report's lines all
// end in CR LF.
std::string crlf(const std::string& t) {
  std::string out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    // A line feed that already follows a CR is left alone, so "a\r\nb" stays as it is and "a\nb"
    // becomes "a\r\nb".
    if (t[i] == '\n' && (i == 0 || t[i - 1] != '\r')) out += '\r';
    out += t[i];
  }
  return out;
}

std::string format_block_of(int64_t block, int64_t count) {
  std::string f = report_text("DOD_BLOCKOF");
  auto put = [&f](int64_t v) {
    // Each call fills the first "%d" that is left, so the block goes into the first and the count
    // into the second: "%d of %d" with 7 and 100 gives "7 of 100". If a placeholder is missing,
    // its value is dropped.
    const std::size_t at = f.find("%d");
    if (at != std::string::npos) f.replace(at, 2, std::to_string(v));
  };
  put(block);
  put(count);
  return f;
}
}  // namespace

std::string report_time_now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  // gmtime_r gives UTC. strftime's %x and %X follow the C locale in force.
  gmtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%x %X", &tm);
  return buf;
}

TFSReport::TFSReport(const TFSOptions& o, const std::string& method_name, ReportSetup setup) : setup_(std::move(setup)) {
  // now gets its default before the early return, so BeginDisk and Finish always have a clock to
  // call.
  if (!setup_.now) setup_.now = report_time_now;
  // Without a report file, style_ stays none and every later write is skipped.
  if (!o.GenerateReportFile || o.LogFileName.empty()) return;
  style_ = o.UseDoDLogStyle ? Style::dod : Style::normal;
  path_ = o.LogFileName;
  // A new report replaces an old one only when appending is off.
  if (!(o.AppendLog && path_exists(path_))) {
    // Writing an empty file creates or truncates the report with mode 0600. All later lines are
    // appended through put().
    const int err = write_output_file(path_, "", 0600);
    if (err != 0) {
      style_ = Style::none;
      throw XException("TFSReport.Create(" + path_ + ") : " + system_message(err), err);
    }
  }
  WriteLine(report_text("REPORT00"));
  WriteLine(report_text("PERFORMEDON") + "  " + setup_.now());
  WriteLine("");
  if (style_ == Style::dod) {
    auto ask = [&](const char* cap, const char* prompt, const char* abort_text) {
      // An empty answer asks again. A cancel, or a missing input function, throws XAbort.
      for (;;) {
        std::optional<std::string> a =
            setup_.input ? setup_.input(report_text(cap), report_text(prompt)) : std::nullopt;
        if (!a) throw XAbort(abort_text, 0);
        if (!a->empty()) return *a;
      }
    };
    const std::string person = ask("INPUT_RESPONSIBLE_CAPTION", "INPUT_RESPONSIBLE_TEXT", "INPUT RESPONSIBLE - User Abort");
    const std::string media = ask("INPUT_MEDIA_CAPTION", "INPUT_MEDIA_TEXT", "INPUT MEDIA TEXT - User Abort");
    WriteLine(report_text("PERSONRESPONSIBLE"));
    WriteLine(person);
    WriteLine(report_text("DESCRIPTIONOFMEDIA"));
    WriteLine(media);
  }
  WriteLine("");
  WriteLine(upper(blankora_text("CONFIRMATION_WIPEALGORITHM")));
  WriteLine(method_name);
  WriteLine("");
  WriteLine(upper(blankora_text("grpWipeOptions.Caption")));
  auto opt = [&](const char* caption, bool on) {
    WriteLine(blankora_text(caption) + ": " + blankora_text(on ? "ENABLED" : "DISABLED"));
  };
  opt("cbAllowUserInterrupt.Caption", o.AllowUserAbort);
  opt("cbWipeWithoutInterbention.Caption", o.WipeWithoutIntervention);
  opt("cbUseIsaac.Caption", o.UseIsaac);
  opt("cbNoBuffering.Caption", o.NoBuffering);
  // The size printed is the KB entry that OverwriteBuffer indexes; index 10, for example, prints
  // 512.
  WriteLine(blankora_text("lblOverwriteBuffer.Caption") + ": " + std::to_string(kBufferSizesKb[o.OverwriteBuffer]) +
            " " + blankora_text("KB"));
  opt("cbQuickErase.Caption", o.QuickEraseCDDVD);
  opt("cbFormarpartitions.Caption", o.FormatPartitions);
  opt("cbAskDlg.Caption", o.SHowAskDialog);
  WriteLine("");
}

TFSReport::~TFSReport() {
  // Finish does nothing when it was already called, so this adds the failed line only to a report
  // that was never closed.
  try {
    // Closed without being told how the run ended: it did not complete.
    Finish(Outcome::failed);
  } catch (...) {
    // A report that cannot be closed must not end the program here.
  }
}

void TFSReport::put(const std::string& bytes) {
  if (style_ == Style::none) return;
  // all_ grows before the append, so text() holds these bytes even when the append then throws.
  all_ += bytes;
  const int err = append_output_file(path_, bytes);
  if (err != 0) throw XException("TFSReport.Write(" + path_ + ") : " + system_message(err), err);
}

// Line feeds inside text become CR LF, and one more CR LF ends the line.
void TFSReport::WriteLine(const std::string& text) { put(crlf(text) + kCrLf); }

void TFSReport::BeginDisk(const TDisk& disk) {
  WriteLine(report_text("STARS"));
  WriteLine(disk.fCaption);
  WriteLine(report_text("TOTALNUMBEROFSECTORS") + std::to_string(disk.fBlockCount));
  WriteLine(report_text("SANITIZINGSTARTEDAT") + setup_.now());
  WriteLine(report_text("LINES"));
  WriteLine("");
}

std::string dump_block(const std::vector<uint8_t>& b) {
  std::string out;
  char buf[32];
  for (std::size_t line = 0; line < b.size(); line += 16) {
    // Each line starts with the offset of its first byte as eight hex digits, so the second line
    // of a block reads 00000010.
    std::snprintf(buf, sizeof buf, "%08zX: ", line);
    out += buf;
    for (std::size_t i = 0; i < 16; ++i) {
      // The "- " separates bytes 0 to 7 from bytes 8 to 15.
      if (i == 8) out += "- ";
      if (line + i < b.size()) {
        std::snprintf(buf, sizeof buf, "%02X ", b[line + i]);
        out += buf;
      } else {
        // A short last line is padded with three spaces for each missing byte, so its character
        // column lines up with the full lines above.
        out += "   ";
      }
    }
    for (std::size_t i = 0; i < 16 && line + i < b.size(); ++i) {
      const uint8_t c = b[line + i];
      // Tab, LF and CR are replaced so that no byte of the block can break the report's CR LF
      // lines.
      out += (c == 0x00 || c == 0x09 || c == 0x0A || c == 0x0D || c == 0x60) ? '?' : static_cast<char>(c);
    }
    out += kCrLf;
  }
  return out;
}

void TFSReport::BadBlock(const TDisk& disk) {
  if (style_ != Style::dod) return;
  const std::string eq = report_text("EQUALS");
  std::string s = kCrLf + eq + kCrLf;
  s += crlf(report_text("DOD_WARNING")) + kCrLf;
  s += format_block_of(disk.fCurrentBlock, disk.fBlockCount) + kCrLf;
  // What the medium holds there may be the very data the wipe was to
  // destroy: the report shows what the pass meant to write instead.
  if (disk.fIntendedBlock.empty()) {
    // When no intended bytes were recorded, this text takes the place of the hex dump.
    s += report_text("DOD_RANDOMDATA") + kCrLf;
  } else {
    s += report_text("DOD_INTENDED") + kCrLf;
    s += dump_block(disk.fIntendedBlock);
  }
  s += eq + kCrLf + kCrLf;
  put(s);
}

void TFSReport::Finish(Outcome outcome) {
  // finished_ is set before the style check, so a second call, including the destructor's, writes
  // nothing, even for an inactive report.
  if (finished_) return;
  finished_ = true;
  if (style_ == Style::none) return;
  const char* key = outcome == Outcome::completed ? "SANITIZECOMPLETEDAT"
                    : outcome == Outcome::stopped ? "SANITIZESTOPPEDAT"
                                                  : "SANITIZEFAILEDAT";
  WriteLine(report_text(key) + setup_.now());
  WriteLine(report_text("STARS"));
}

}  // namespace vp::disk
