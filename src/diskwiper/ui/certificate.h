// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The certificate of a wipe run as a PDF: the run's facts (product, machine,
// operator, method and passes, per device its model, serial, size, times,
// result and verification) under a title, then the report as written, for
// a person to file or sign.
#include <string>

#include "diskwiper/wipe_record.h"

namespace vp::disk {

// Writes the certificate of `record` with `report_text` (the report as
// written, UTF-8, CR LF lines) to `pdf_path`. Works without a display.
// False with the reason in *error.
bool write_certificate_pdf(const WipeRecord& record, const std::string& report_text, const std::string& pdf_path,
                           std::string* error);

}  // namespace vp::disk
