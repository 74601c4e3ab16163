// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskwiper/ui/certificate.h"

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QTextDocument>
#include <memory>

#include "diskwiper/disk_texts.h"
#include "platform/append_file.h"
#include "platform/output_file.h"

namespace vp::disk {

namespace {

// A console run has no application object; the text layout needs one (for
// its fonts), and no display: the offscreen platform serves.
void ensure_gui_application() {
  if (QGuiApplication::instance() != nullptr) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt's own notes (a missing runtime folder and the like) are no concern of
  // a console run; a failure to write the file is reported by the caller.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  static int argc = 1;
  static char name[] = "blankora";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

bool write_certificate_pdf(const WipeRecord& record, const std::string& report_text, const std::string& pdf_path,
                           std::string* error) {
  ensure_gui_application();
  // Made in memory and written as a whole through the platform's output
  // writer: the PDF writer itself would open the name as it finds it,
  // following a link or writing into a device node.
  QBuffer pdf;
  pdf.open(QIODevice::WriteOnly);
  QPdfWriter writer(&pdf);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setResolution(300);
  writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
  writer.setTitle(QString::fromStdString(blankora_text("CERTIFICATE_TITLE")));
  writer.setCreator(QString::fromStdString(record.product + " " + record.version));

  auto q = [](const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toHtmlEscaped(); };
  QString body = QString::fromUtf8(report_text.data(), static_cast<qsizetype>(report_text.size()));
  body.remove(QLatin1Char('\r'));
  QString facts;
  for (const auto& [label, value] : wipe_record_lines(record)) {
    if (label.empty()) {
      facts += QStringLiteral("<tr><td colspan='2'>&nbsp;</td></tr>");
      continue;
    }
    facts += QStringLiteral("<tr><td style='padding-right:12px'><b>%1</b></td><td>%2</td></tr>").arg(q(label), q(value));
  }
  QTextDocument doc;
  doc.setDocumentMargin(0);
  // No ligatures: a certificate's words must be found and copied from the
  // PDF letter by letter ("fi" stays two letters).
  QFont plain(QStringLiteral("DejaVu Sans"));
  plain.setStyleStrategy(QFont::PreferNoShaping);
  doc.setDefaultFont(plain);
  const QString html = QStringLiteral(
                           "<h2>%1</h2>"
                           "<p style='font-size:10pt'>%2</p>"
                           "<table style='font-size:10pt'>%3</table>"
                           "<h3>%4</h3>"
                           "<pre style='font-family:DejaVu Sans Mono; font-size:7pt'>%5</pre>")
                           .arg(q(blankora_text("CERTIFICATE_TITLE")), q(blankora_text("CERTIFICATE_INTRO")), facts,
                                q(blankora_text("CERT_ANNEX")), body.toHtmlEscaped());
  doc.setHtml(html);
  QPainter painter;
  if (!painter.begin(&writer)) {
    if (error) *error = "cannot write " + pdf_path;
    return false;
  }
  const QRectF page = writer.pageLayout().paintRectPixels(writer.resolution());
  // Lay the text out at the page's width in the writer's own units.
  const double scale = writer.resolution() / 96.0;
  doc.setPageSize(QSizeF(page.width() / scale, page.height() / scale));
  painter.scale(scale, scale);
  const int pages = doc.pageCount();
  for (int p = 0; p < pages; ++p) {
    if (p > 0) writer.newPage();
    painter.save();
    painter.translate(0, -p * doc.pageSize().height());
    doc.drawContents(&painter, QRectF(0, p * doc.pageSize().height(), doc.pageSize().width(), doc.pageSize().height()));
    painter.restore();
  }
  painter.end();
  const QByteArray& bytes = pdf.data();
  if (bytes.isEmpty()) {
    if (error) *error = "cannot write " + pdf_path;
    return false;
  }
  if (const int e = write_output_file(pdf_path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), 0644)) {
    if (error) *error = pdf_path + ": " + system_message(e);
    return false;
  }
  return true;
}

}  // namespace vp::disk
