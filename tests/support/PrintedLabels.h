// Labels as the test command's CUPS queue prints them (scripts/test-cups.sh): the PDF files
// its printer writes, turned into page images (pdftoppm) and their code read (ZXingReader).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace PrintedLabels {
// The queue and its output folder from the environment; empty when the server is not there.
QString queue();
QString outputFolder();

// Runs a program to its end and returns its standard output; empty when it failed.
QByteArray outputOf(const QString &program, const QStringList &arguments);
// The bytes of the QR code in an image file, as ZXingReader reads them.
QString decodedCode(const QString &imagePath);
QStringList pdfsIn(const QString &folder);
// A whole PDF in folder that is not among earlier, or an empty text.
QString newWholePdf(const QString &folder, const QStringList &earlier);
// Waits, checking every 100 ms, until done() or the time is up.
bool waitUntil(const std::function<bool()> &done, int timeoutMs);
// The code on the first page of a PDF, read at dotsPerInch; pagePrefix names the page image.
QString codeOnPage(const QString &pdf, const QString &pagePrefix, int dotsPerInch);
} // namespace PrintedLabels
