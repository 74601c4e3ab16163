// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskwiper/ui/certificate.h"

#include <QBuffer>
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

bool write_certificate_pdf(const std::string& report_text, const std::string& pdf_path, std::string* error) {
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
  writer.setCreator(QString::fromStdString(blankora_text("APPTITLE")));

  QString body = QString::fromLatin1(report_text.data(), static_cast<qsizetype>(report_text.size()));
  body.remove(QLatin1Char('\r'));
  QTextDocument doc;
  doc.setDocumentMargin(0);
  const QString html = QStringLiteral(
                           "<h2 style='font-family:DejaVu Sans'>%1</h2>"
                           "<p style='font-family:DejaVu Sans'>%2</p>"
                           "<pre style='font-family:DejaVu Sans Mono; font-size:7pt'>%3</pre>")
                           .arg(QString::fromStdString(blankora_text("CERTIFICATE_TITLE")).toHtmlEscaped(),
                                QString::fromStdString(blankora_text("CERTIFICATE_INTRO")).toHtmlEscaped(),
                                body.toHtmlEscaped());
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
