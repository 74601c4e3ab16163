// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The certificate of a wipe run as a PDF page: the report's content under
// a title, for a person to file or sign.
#include <string>

namespace vp::disk {

// Writes `report_text` (the report as written, CR LF lines) to `pdf_path`.
// Works without a display. False with the reason in *error.
bool write_certificate_pdf(const std::string& report_text, const std::string& pdf_path, std::string* error);

}  // namespace vp::disk
