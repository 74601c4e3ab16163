// SPDX-License-Identifier: GPL-3.0-or-later
// The PDF certificate: written without a display, rendered back with
// pdftoppm, its text read back with pdftotext: the run's facts, UTF-8 names
// as they are, and the report after them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../fs/fs_volume_fixture.h"
#include "../support/temp_dir.h"
#include "diskwiper/ui/certificate.h"

namespace vp::disk {
namespace {

// Skips unless both poppler tools are installed, because the PDF is checked only by extracting its
// text and rendering its page, never by parsing the file here.
TEST(DiskCertificate, APageWithTheReportIsRenderedFromThePdf) {
  if (!fstest::have_tool("pdftoppm") || !fstest::have_tool("pdftotext"))
    GTEST_SKIP() << "pdftoppm / pdftotext not installed (poppler-utils)";
  test_support::TempDir dir("vp-disk-pdf");
  // The report uses CRLF line ends, and one banner line ends in a space. The heading has two
  // spaces before the time but is looked for below with one, so the check does not compare the
  // report byte for byte with what pdftotext gives back.
  const std::string report =
      "*******************************************************************************\r\n"
      "SANITIZING PERFORMED on  12/13/26 12:00:00\r\n\r\nWIPE ALGORITHM:\r\nZero (built-in)\r\n"
      "******************************************************************************* \r\n"
      "Loop device (/dev/loop21)\r\nTotal number of sectors: 131072\r\nWIPE COMPLETED at 12/13/26 12:00:01\r\n";
  WipeRecord record;
  record.product = "Velmar Purgo Diskora";
  record.version = "0.1";
  record.host = "workstation";
  // The operator name holds escaped UTF-8 sequences and must come back from pdftotext unchanged,
  // so the PDF has to keep non-ASCII names as they are.
  record.operator_name = "J\xC3\xBCrgen \xC3\x84\xC3\x96\xC3\x9C (sudo)";
  record.method_name = "Zero verified";
  // Two passes, a pattern and a random one, both marked true. The text checks expect them as "1:
  // pattern 00; read back and compared" and "2: random bytes; read back".
  record.passes = {{1, "pattern", "00", true}, {2, "random", "", true}};
  record.started = "2026-12-13T12:00:00+01:00";
  record.ended = "2026-12-13T12:00:01+01:00";
  DeviceFact d;
  d.path = "/dev/loop21";
  d.caption = "Loop device";
  d.model = "QEMU HARDDISK";
  d.serial = "QM00001";
  // 67108864 bytes are 131072 sectors of 512 bytes, which the certificate prints as "67108864;
  // 131072 x 512".
  d.size_bytes = 67108864;
  d.sectors = 131072;
  d.started = record.started;
  d.ended = record.ended;
  d.outcome = "wiped";
  d.verification = "matched";
  record.devices.push_back(d);
  const std::string pdf = (dir.path / "certificate.pdf").string();
  std::string why;
  // One more UTF-8 line is appended after the report's last CRLF, so text that follows the report
  // also has to reach the page. On failure, why carries the reason into the assertion message.
  ASSERT_TRUE(write_certificate_pdf(record, report + "Media: Sch\xC3\xA4""den \xC3\x84\xC3\x96\xC3\x9C\r\n", pdf, &why)) << why;
  std::string text;
  ASSERT_EQ(fstest::run_tool({"pdftotext", "-layout", pdf, "-"}, &text), 0);
  // Each string only has to appear somewhere in the extracted text. Neither order nor position on
  // the page is checked.
  for (const char* s : {"of Data Sanitization", "SANITIZING PERFORMED on 12/13/26 12:00:00",
                        "Loop device (/dev/loop21)", "Total number of sectors: 131072", "Velmar Purgo Diskora 0.1",
                        "J\xC3\xBCrgen \xC3\x84\xC3\x96\xC3\x9C (sudo)", "Media: Sch\xC3\xA4""den \xC3\x84\xC3\x96\xC3\x9C",
                        "QEMU HARDDISK", "QM00001", "67108864; 131072 x 512", "2026-12-13T12:00:00+01:00",
                        "1: pattern 00; read back and compared", "2: random bytes; read back",
                        "no difference found in the passes read back"})
    EXPECT_NE(text.find(s), std::string::npos) << s << " not in:\n" << text;
  const std::string png = (dir.path / "page").string();
  // Renders at 50 dpi into a single file. With -singlefile, pdftoppm adds only ".png" to the given
  // prefix and no page number, which is the name checked next.
  ASSERT_EQ(fstest::run_tool({"pdftoppm", "-png", "-r", "50", "-singlefile", pdf, png}), 0);
  ASSERT_TRUE(std::filesystem::exists(png + ".png"));
  // A page with text on it is no blank picture.
  EXPECT_GT(std::filesystem::file_size(png + ".png"), 4000u);
  // VP_KEEP_CERTIFICATE=PATH keeps the picture for a person to look at.
  if (const char* keep = std::getenv("VP_KEEP_CERTIFICATE"))
    std::filesystem::copy_file(png + ".png", keep, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace vp::disk
