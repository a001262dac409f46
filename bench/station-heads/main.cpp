// Benchmark: one ledconfig-cli batch driving N programming tools at once, against the same N
// tools each driven by a batch process of its own. Prints its tables with the goals; checks none.
#include "HeadsRun.h"

#include "files/Profile.h"
#include "files/ProfileFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
const double kCorePerHeadGoal = 1.0;    // % of a core
const double kMemoryPerHeadGoal = 10.0; // MB per added head
const double kPaceChangeGoal = 10.0;    // % after a head is pulled out

// Ratio goals exist only for 4, 8 and 16 heads; the 0 for any other count tells printGoals to give
// no ratio verdict.
double ratioGoal(int heads)
{
    switch (heads) {
    case 4: return 3.6;
    case 8: return 7.5;
    case 16: return 14.0;
    default: return 0;
    }
}

// Tables go to standard output, flushed at once so they stay in order with the progress lines on
// standard error when both reach the same terminal.
void say(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

void progress(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

// What a station programs: model 4102, every setting away from its default.
Profile stationProfile()
{
    Profile profile;
    profile.modelCode = 4102;
    profile.currentMode = 1;
    profile.currentValue = 950;
    profile.mtpEnabled = true;
    profile.deratingStart = 7.5;
    profile.deratingEnd = 5.0;
    profile.mtpMinLevel = 40;
    profile.cloEnabled = true;
    profile.cloTimer = {0, 10, 20, 40, 60, 80, 90, 100};
    profile.cloLevel = {70, 75, 80, 85, 90, 95, 98, 100};
    profile.dimFunction = 1;
    profile.dimEndMode = 1;
    profile.minDimLevel = 30;
    profile.startDimVoltage = 8.0;
    profile.endDimVoltage = 1.5;
    profile.outputOverride = true;
    profile.powerOnHour = 19;
    profile.stepLevels = {90, 80, 70, 60, 50};
    profile.stepDurations = {1.0, 2.5, 4.0, 1.5, 3.0};
    return profile;
}

// Returns an empty list, which main rejects, when any part is not a whole number of 1 or more.
// Example: "1,4,,8" gives 1, 4, 8, as empty parts are skipped, while "1,x" gives nothing.
QList<int> headCounts(const QString &text)
{
    QList<int> counts;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int count = part.trimmed().toInt(&ok);
        if (!ok || count < 1)
            return {};
        counts.append(count);
    }
    return counts;
}

// A fixed English locale keeps "." as the decimal point whatever the system locale is.
QString number(double value, int decimals = 0)
{
    return QLocale(QLocale::English).toString(value, 'f', decimals);
}

struct SizeFigures
{
    int heads;
    RunFigures run;
};

// Drivers an hour, ratio to one head, CPU and memory per head, for every size measured.
void printTable(const QString &title, const QList<SizeFigures> &sizes, int seconds)
{
    say(QString());
    say(title);
    say(QString());
    say(QStringLiteral("| Heads | Drivers passed | Failed | Drivers/hour | Ratio to 1 head | % of a core per head "
                       "| MB resident | MB per added head |"));
    say(QStringLiteral("|---|---|---|---|---|---|---|---|"));
    // The one-head run is the base for the ratio and for memory per added head; when it is absent
    // or failed, those columns show "-". With several one-head entries, the last good one is used.
    const SizeFigures *one = nullptr;
    for (const SizeFigures &size : sizes)
        if (size.heads == 1 && size.run.problem.isEmpty())
            one = &size;
    for (const SizeFigures &size : sizes) {
        const RunFigures &run = size.run;
        if (!run.problem.isEmpty()) {
            say(QStringLiteral("| %1 | %2 | | | | | | |").arg(size.heads).arg(run.problem));
            continue;
        }
        // Drivers an hour come from the passed count over the whole planned time: 56 passed in 60
        // s gives 3360.
        const double perHour = run.passed() * 3600.0 / seconds;
        // CPU seconds over measured seconds as a percent, split over the heads: 1.2 s over 58 s
        // with 4 heads gives about 0.52 %.
        const double corePerHead = run.measuredSeconds > 0 ? 100.0 * run.cpuSeconds / run.measuredSeconds / size.heads : 0;
        QString ratio = QStringLiteral("-");
        QString perAddedHead = QStringLiteral("-");
        // Example: 56 passed against 15 for one head gives 3.73x.
        if (one && one->run.passed() > 0)
            ratio = number(double(run.passed()) / one->run.passed(), 2) + QLatin1Char('x');
        // Memory above the one-head run, shared over the added heads: 60 MiB against 30 MiB with 4
        // heads gives 10.00.
        if (one && size.heads > 1)
            perAddedHead = number((run.peakResidentMiB - one->run.peakResidentMiB) / (size.heads - 1), 2);
        say(QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 |")
                .arg(size.heads)
                .arg(run.passed())
                .arg(run.failed())
                .arg(number(perHour), ratio, number(corePerHead, 2), number(run.peakResidentMiB, 1), perAddedHead));
    }
}

// Prints a line of verdicts for each size that ran without a problem, using the same figures and
// formulas as printTable.
void printGoals(const QList<SizeFigures> &sizes)
{
    const SizeFigures *one = nullptr;
    for (const SizeFigures &size : sizes)
        if (size.heads == 1 && size.run.problem.isEmpty())
            one = &size;
    say(QString());
    for (const SizeFigures &size : sizes) {
        const RunFigures &run = size.run;
        if (!run.problem.isEmpty())
            continue;
        QStringList verdicts;
        // The ratio verdict is given only for sizes with a goal and a usable one-head run that
        // passed at least one driver.
        if (ratioGoal(size.heads) > 0 && one && one->run.passed() > 0) {
            const double ratio = double(run.passed()) / one->run.passed();
            verdicts << QStringLiteral("ratio %1x, goal >= %2x: %3")
                            .arg(number(ratio, 2), number(ratioGoal(size.heads), 1),
                                 ratio >= ratioGoal(size.heads) ? QStringLiteral("met") : QStringLiteral("NOT met"));
        }
        const double corePerHead = run.measuredSeconds > 0 ? 100.0 * run.cpuSeconds / run.measuredSeconds / size.heads : 0;
        verdicts << QStringLiteral("%1 % of a core per head, goal <= %2 %: %3")
                        .arg(number(corePerHead, 2), number(kCorePerHeadGoal, 0),
                             corePerHead <= kCorePerHeadGoal ? QStringLiteral("met") : QStringLiteral("NOT met"));
        if (one && size.heads > 1) {
            const double perHead = (run.peakResidentMiB - one->run.peakResidentMiB) / (size.heads - 1);
            verdicts << QStringLiteral("%1 MB per added head, goal <= %2 MB: %3")
                            .arg(number(perHead, 2), number(kMemoryPerHeadGoal, 0),
                                 perHead <= kMemoryPerHeadGoal ? QStringLiteral("met") : QStringLiteral("NOT met"));
        }
        say(QStringLiteral("%1 heads: %2").arg(size.heads).arg(verdicts.join(QStringLiteral("; "))));
    }
}

// Each size is a full runHeads of its own, run one after another from a copy of the base plan, so
// sizes never share drivers or batches.
QList<SizeFigures> measureSizes(const RunPlan &base, const QList<int> &counts, bool separate)
{
    QList<SizeFigures> sizes;
    for (int heads : counts) {
        RunPlan plan = base;
        plan.heads = heads;
        plan.separateProcesses = separate;
        progress(QStringLiteral("%1 head(s), %2, %3 s ...")
                     .arg(heads)
                     .arg(separate ? QStringLiteral("a batch process each") : QStringLiteral("one batch process"))
                     .arg(plan.seconds));
        sizes.append(SizeFigures{heads, runHeads(plan)});
    }
    return sizes;
}

// Four heads, the last one's tool pulled out in the middle of a run after a third of the time:
// the other heads' failed runs and their pace before and after.
void pullOut(const RunPlan &base)
{
    // The head count and the pulled head are fixed here; the driver pace and the run time come
    // from the base plan.
    RunPlan plan = base;
    plan.heads = 4;
    plan.pullOutHead = 4;
    progress(QStringLiteral("4 heads, head 4 pulled out in a run after %1 s of %2 s ...")
                 .arg(plan.seconds / 3)
                 .arg(plan.seconds));
    const RunFigures run = runHeads(plan);
    say(QString());
    say(QStringLiteral("A tool pulled out: 4 heads in one batch process, %1 s; HEAD-4's virtual driver killed in "
                       "the middle of a run, at %2 s")
            .arg(plan.seconds)
            .arg(number(run.pullOutMs / 1000.0, 1)));
    say(QString());
    if (!run.problem.isEmpty()) {
        say(run.problem);
        return;
    }
    say(QStringLiteral("| Head | Passed | Failed | Drivers/hour before | Drivers/hour after | Change |"));
    say(QStringLiteral("|---|---|---|---|---|---|"));
    // Used as the exclusive end of the after span, plus one, so that a unit stamped exactly at
    // endMs still counts.
    const qint64 endMs = qint64(plan.seconds) * 1000;
    int othersFailed = 0;
    double worstChange = 0;
    bool paceKnown = true;
    // Before covers [0, pullOutMs) and after covers [pullOutMs, endMs]; each leaves out the head's
    // first passed unit, and either is -1 with fewer than two units in range.
    for (int head = 1; head <= plan.heads; ++head) {
        const double before = run.headPacePerHour(head, 0, run.pullOutMs);
        const double after = run.headPacePerHour(head, run.pullOutMs, endMs + 1);
        QString change = QStringLiteral("-");
        // Only the other heads count towards the goals; the pulled head's row shows its figures
        // with no change.
        if (head != plan.pullOutHead) {
            othersFailed += run.failed(head);
            if (before > 0 && after > 0) {
                // Example: 900 before and 855 after gives -5.0 %; worstChange keeps the largest
                // absolute change.
                const double percent = 100.0 * (after - before) / before;
                worstChange = std::max(worstChange, std::abs(percent));
                change = (percent >= 0 ? QStringLiteral("+") : QString()) + number(percent, 1) + QStringLiteral(" %");
            } else {
                // A head with no measurable pace on either side makes the pace goal not met,
                // whatever worstChange says.
                paceKnown = false;
            }
        }
        say(QStringLiteral("| HEAD-%1%2 | %3 | %4 | %5 | %6 | %7 |")
                .arg(head)
                .arg(head == plan.pullOutHead ? QStringLiteral(" (pulled out)") : QString())
                .arg(run.passed(head))
                .arg(run.failed(head))
                .arg(before > 0 ? number(before) : QStringLiteral("-"), after > 0 ? number(after) : QStringLiteral("-"),
                     change));
    }
    say(QString());
    say(QStringLiteral("Failed runs on the other heads: %1, goal 0: %2")
            .arg(othersFailed)
            .arg(othersFailed == 0 ? QStringLiteral("met") : QStringLiteral("NOT met")));
    say(QStringLiteral("Largest change of pace on the other heads: %1 %, goal within %2 %: %3")
            .arg(number(worstChange, 1), number(kPaceChangeGoal, 0),
                 paceKnown && worstChange <= kPaceChangeGoal ? QStringLiteral("met") : QStringLiteral("NOT met")));
}
}

// Checks the options, writes the station profile into a temporary folder, then measures every head
// count in one batch, and optionally again as separate batches and with a pull-out.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "One ledconfig-cli batch with N heads against N virtual drivers at 1200 baud, a fresh driver put on "
        "after each: drivers passed, CPU and memory per head. Prints its tables and goals."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("heads"), QStringLiteral("The head counts measured (1,4,8,16)."),
                      QStringLiteral("LIST"), QStringLiteral("1,4,8,16")});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("How long each size runs (60)."),
                      QStringLiteral("S"), QStringLiteral("60")});
    parser.addOption({QStringLiteral("series"), QStringLiteral("A fresh driver on each tool every this many seconds (4)."),
                      QStringLiteral("SECONDS"), QStringLiteral("4")});
    parser.addOption({QStringLiteral("swap"), QStringLiteral("How long each tool stays empty in a swap (500)."),
                      QStringLiteral("MS"), QStringLiteral("500")});
    parser.addOption({QStringLiteral("pull-out"), QStringLiteral("Also run 4 heads with one tool pulled out in the "
                                                                 "middle of a run after a third of the time.")});
    parser.addOption({QStringLiteral("separate"), QStringLiteral("Also run each size as a batch process a head.")});
    parser.addOption({QStringLiteral("units"), QStringLiteral("Tell each unit's ending on standard error as it "
                                                              "arrives.")});
    parser.process(application);

    const QList<int> counts = headCounts(parser.value(QStringLiteral("heads")));
    bool secondsOk = false;
    bool seriesOk = false;
    bool swapOk = false;
    RunPlan plan;
    // The success of each conversion is checked below, together with its range.
    plan.seconds = parser.value(QStringLiteral("seconds")).toInt(&secondsOk);
    plan.seriesSeconds = parser.value(QStringLiteral("series")).toDouble(&seriesOk);
    plan.swapMs = parser.value(QStringLiteral("swap")).toInt(&swapOk);
    plan.tellUnits = parser.isSet(QStringLiteral("units"));
    // Bad options give exit code 2. The swap must be shorter than a series: --series 4 allows
    // --swap up to 3999.
    if (counts.isEmpty() || !secondsOk || plan.seconds < 3 || !seriesOk || !swapOk || plan.swapMs < 0
        || plan.swapMs >= plan.seriesSeconds * 1000) {
        progress(QStringLiteral("--heads takes counts of 1 or more separated by commas, --seconds 3 or more, and "
                                "--swap a time shorter than --series"));
        return 2;
    }
    // Both programs are expected next to this benchmark's own binary.
    const QDir bin(QCoreApplication::applicationDirPath());
    plan.cliProgram = bin.filePath(QStringLiteral("ledconfig-cli"));
    plan.driverProgram = bin.filePath(QStringLiteral("virtual-driver"));
    // folder lives until main returns, so the profile stays on disk for every run.
    QTemporaryDir folder;
    plan.profilePath = folder.filePath(QStringLiteral("station.txt"));
    QString problem;
    // Exit code 1 when the profile cannot be written; the message adds whatever save put in
    // problem.
    if (!folder.isValid() || !ProfileFile::save(plan.profilePath, stationProfile(), &problem)) {
        progress(QStringLiteral("cannot write the profile: %1").arg(problem));
        return 1;
    }

    say(QStringLiteral("Each tool: virtual driver, model 4102, 1200 baud paced, a fresh driver every %1 s after a "
                       "%2 ms swap; %3 s a size.")
            .arg(number(plan.seriesSeconds, 1))
            .arg(plan.swapMs)
            .arg(plan.seconds));
    // The combined-batch sizes are always measured; --separate and --pull-out each add a further
    // set of runs.
    const QList<SizeFigures> together = measureSizes(plan, counts, false);
    printTable(QStringLiteral("One batch process, a head for each tool:"), together, plan.seconds);
    printGoals(together);
    if (parser.isSet(QStringLiteral("separate"))) {
        const QList<SizeFigures> separate = measureSizes(plan, counts, true);
        printTable(QStringLiteral("A batch process for each tool (for comparison; CPU and memory of all of them):"),
                   separate, plan.seconds);
    }
    if (parser.isSet(QStringLiteral("pull-out")))
        pullOut(plan);
    return 0;
}
