/*
 * Shows progress on standard error: a bar redrawn in place when standard error is a terminal,
 * otherwise a plain "value/maximum label" line for each step. line() ends any bar before it
 * prints, and the static quiet flag silences every instance.
 */
#include "cli/Progress.h"

#include <cstdio>
#include <unistd.h>

bool Progress::quiet = false;

Progress::Progress()
    : terminal(::isatty(STDERR_FILENO) == 1)
{
}

void Progress::setQuiet(bool silent)
{
    quiet = silent;
}

void Progress::step(int value, int maximum, const QString &text)
{
    if (quiet)
        return;
    // An empty label at the last step becomes "done".
    const QString label = text.isEmpty() && value >= maximum ? QStringLiteral("done") : text;
    if (!terminal) {
        line(QStringLiteral("%1/%2 %3").arg(value).arg(maximum).arg(label));
        return;
    }
    const int width = 24;
    // Step 3 of 12 fills 24*3/12 = 6 of the 24 places; a maximum of 0 gives an empty bar instead
    // of a division by zero.
    const int filled = maximum > 0 ? width * value / maximum : 0;
    const QString bar = QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('.'));
    std::fprintf(stderr, "\r[%s] %2d/%d %-40s", qPrintable(bar), value, maximum, qPrintable(label));
    std::fflush(stderr);
    barShown = true;
}

void Progress::line(const QString &text)
{
    if (quiet)
        return;
    finish();
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
}

void Progress::finish()
{
    if (barShown)
        std::fprintf(stderr, "\n");
    barShown = false;
}
