// SPDX-License-Identifier: GPL-3.0-or-later
// The PDF certificate: written without a display, rendered back with
// pdftoppm, its text read back with pdftotext.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../fs/fs_volume_fixture.h"
#include "../support/temp_dir.h"
#include "diskwiper/ui/certificate.h"

namespace vp::disk {
namespace {

TEST(DiskCertificate, APageWithTheReportIsRenderedFromThePdf) {
  if (!fstest::have_tool("pdftoppm") || !fstest::have_tool("pdftotext"))
    GTEST_SKIP() << "pdftoppm / pdftotext not installed (poppler-utils)";
  test_support::TempDir dir("vp-disk-pdf");
  const std::string report =
      "*******************************************************************************\r\n"
      "SANITIZING PERFORMED on  12/13/26 12:00:00\r\n\r\nWIPE ALGORITHM:\r\nZero (built-in)\r\n"
      "******************************************************************************* \r\n"
      "Loop device (/dev/loop21)\r\nTotal number of sectors: 131072\r\nWIPE COMPLETED at 12/13/26 12:00:01\r\n";
  const std::string pdf = (dir.path / "certificate.pdf").string();
  std::string why;
  ASSERT_TRUE(write_certificate_pdf(report, pdf, &why)) << why;
  std::string text;
  ASSERT_EQ(fstest::run_tool({"pdftotext", "-layout", pdf, "-"}, &text), 0);
  for (const char* s : {"of Data Sanitization", "SANITIZING PERFORMED on 12/13/26 12:00:00",
                        "Loop device (/dev/loop21)", "Total number of sectors: 131072"})
    EXPECT_NE(text.find(s), std::string::npos) << s << " not in:\n" << text;
  const std::string png = (dir.path / "page").string();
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
