/*
 * Helps tests inspect printed labels: the print queue and output folder come from environment
 * variables, new PDFs in that folder are found once whole, and a page is rendered with pdftoppm
 * and its QR code decoded with ZXingReader. outputOf() runs these programs and gives empty output
 * when a program is missing, fails or takes over a minute.
 */
#include "support/PrintedLabels.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace {
const int programWaitMs = 60000;

// A PDF is whole once its trailer's end mark is written.
bool isWholePdf(const QString &path)
{
    QFile file(path);
    // A file under 64 bytes counts as not yet whole.
    if (!file.open(QIODevice::ReadOnly) || file.size() < 64)
        return false;
    // Only the last 64 bytes are searched, so the end mark counts only near the end of the file.
    file.seek(file.size() - 64);
    return file.read(64).contains("%%EOF");
}
}

namespace PrintedLabels {
QString queue()
{
    return qEnvironmentVariable("LEDCONFIG_TEST_LABEL_QUEUE");
}

QString outputFolder()
{
    return qEnvironmentVariable("LEDCONFIG_TEST_LABEL_OUTPUT");
}

QByteArray outputOf(const QString &program, const QStringList &arguments)
{
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        qWarning("%s is not installed (see scripts/install-deps.sh)", qPrintable(program));
        return {};
    }
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(programWaitMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return {};
    }
    return process.readAllStandardOutput();
}

QString decodedCode(const QString &imagePath)
{
    // Empty when ZXingReader is missing or fails.
    return QString::fromUtf8(outputOf(QStringLiteral("ZXingReader"),
                                      {QStringLiteral("-format"), QStringLiteral("QRCode"), QStringLiteral("-bytes"), imagePath}));
}

QStringList pdfsIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
}

QString newWholePdf(const QString &folder, const QStringList &earlier)
{
    // The first new, whole PDF in directory order wins; one still being written is passed over
    // until a later call.
    for (const QString &name : pdfsIn(folder)) {
        const QString path = QDir(folder).filePath(name);
        if (!earlier.contains(name) && isWholePdf(path))
            return path;
    }
    return {};
}

// Sleeps instead of running the event loop, so it suits waiting on other processes, not on this
// process's own timers.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.hasExpired(timeoutMs))
            return false;
        QThread::msleep(100);
    }
    return true;
}

QString codeOnPage(const QString &pdf, const QString &pagePrefix, int dotsPerInch)
{
    // The render's result is not checked: a failed render leaves no PNG, and decoding then gives
    // an empty code.
    outputOf(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dotsPerInch),
                                          QStringLiteral("-singlefile"), pdf, pagePrefix});
    // With -singlefile, pdftoppm renders only the first page, to the prefix plus .png.
    return decodedCode(pagePrefix + QStringLiteral(".png"));
}
} // namespace PrintedLabels
