// ledconfig-cli batch: one driver after another on one programming tool or several (a head for
// each --port), through the station's pipeline; with --work-order, a station's series of
// scanned units. This file only feeds the pipeline and prints what it says.
#include "base/ToolSettings.h"
#include "cfx/CfxEndpoint.h"
#include "cli/CliCommon.h"
#include "cli/CliLink.h"
#include "cli/Commands.h"
#include "cli/Progress.h"
#include "cli/StopSignals.h"
#include "files/ProfileFile.h"
#include "files/SettingsProfile.h"
#include "labels/LabelPrinter.h"
#include "labels/LabelTemplate.h"
#include "records/ProductionRecord.h"
#include "records/UnitClaims.h"
#include "station/OperatorList.h"
#include "station/ScannerInput.h"
#include "station/StationHead.h"
#include "station/StationMes.h"
#include "station/StationPipeline.h"

#include <QDateTime>
#include <QFileInfo>
#include <QEventLoop>
#include <QJsonDocument>
#include <QSocketNotifier>

#include <memory>
#include <vector>

using namespace CliCommon;

namespace {
// How long a batch waits at its end for the labels still being printed.
const int labelsLimitMs = 60000;

// The options of station mode mean nothing without a work order: given alone, they are refused
// rather than passed over (a technician who names a label queue expects labels).
bool stationOptionsNeedAnOrder(const QCommandLineParser &options)
{
    // Each station option is checked in this order, and only the first one found set is reported.
    for (const char *name : {"quantity", "operator", "scanner", "scanner-baud", "serial-pattern", "rework",
                             "label-queue", "label-template"}) {
        if (options.isSet(QLatin1String(name))) {
            err(QStringLiteral("--%1 needs --work-order NUMBER: it is an option of station mode").arg(QLatin1String(name)));
            return false;
        }
    }
    return true;
}

// The layout of the labels a station prints: the built-in one, or the --label-template file,
// and the queue CUPS must know: both read here, before any driver is touched.
bool labelsOf(const QCommandLineParser &options, SeriesPlan *plan)
{
    // The built-in layout is the default, and a --label-template file loaded below replaces it.
    plan->labelLayout = LabelTemplate::builtIn();
    // A queue given as blanks is refused here rather than treated as no queue.
    if (options.isSet(QStringLiteral("label-queue")) && options.value(QStringLiteral("label-queue")).trimmed().isEmpty()) {
        sayBadValue(QStringLiteral("label-queue"), QStringLiteral("the name of a CUPS queue"), QString());
        return false;
    }
    // A template without a queue is refused, because nothing would use it.
    if (options.isSet(QStringLiteral("label-template")) && !options.isSet(QStringLiteral("label-queue"))) {
        err(QStringLiteral("--label-template needs --label-queue QUEUE: the layout is used only for labels printed "
                           "on a queue"));
        return false;
    }
    QString problem;
    // problem is filled by load only on failure, so it is printed only then.
    if (options.isSet(QStringLiteral("label-template"))
        && !plan->labelLayout.load(options.value(QStringLiteral("label-template")), &problem)) {
        err(problem);
        return false;
    }
    plan->labelQueue = options.value(QStringLiteral("label-queue"));
    // The assignment inside the condition runs only when a queue is named. Its CUPS check is done
    // before any driver is touched, so a misnamed queue stops the batch at once.
    if (!plan->labelQueue.isEmpty() && !(problem = LabelPrinter::queueProblem(plan->labelQueue)).isEmpty()) {
        err(problem);
        return false;
    }
    return true;
}

// A station's series from the options: the work order with its recipe, the serial rule, the
// operator, the labels. False with one line said when something is missing or wrong.
bool openStation(const QCommandLineParser &options, SeriesPlan *plan, QString *operatorName)
{
    // The quantity must be given, and numberOption then demands a whole number of 1 or more.
    if (!options.isSet(QStringLiteral("quantity"))) {
        err(QStringLiteral("--work-order needs --quantity N, the units it makes"));
        return false;
    }
    int quantity = 0;
    if (!numberOption(options, QStringLiteral("quantity"), QStringLiteral("the number of units the work order makes, "
                                                                           "1 or more"), 1, &quantity))
        return false;
    int scannerBaud = 0;   // checked here, used when the scanner's port opens
    if (!numberOption(options, QStringLiteral("scanner-baud"), QStringLiteral("the scanner port's speed in baud, such "
                                                                               "as 9600"), 1, &scannerBaud))
        return false;
    QString problem;
    // The order is opened against the --profile path and the quantity, filling plan->order.
    if (!WorkOrder::open(options.value(QStringLiteral("work-order")), options.value(QStringLiteral("profile")),
                         quantity, &plan->order, &problem)) {
        err(problem);
        return false;
    }
    // The operator must be given, must not be blank, and must sign in against the tool's operator
    // list. operatorName receives the name the list gives back.
    if (!options.isSet(QStringLiteral("operator"))) {
        err(QStringLiteral("--work-order needs --operator NAME: each run records who made it"));
        return false;
    }
    if (options.value(QStringLiteral("operator")).trimmed().isEmpty()) {
        sayBadValue(QStringLiteral("operator"), QStringLiteral("a name or a badge"), QString());
        return false;
    }
    if (!OperatorList(ToolSettings::operators()).signIn(options.value(QStringLiteral("operator")), operatorName,
                                                        &problem)) {
        err(problem);
        return false;
    }
    // The pattern is taken from --serial-pattern, then from the tool's setting, then from the
    // default. An empty --serial-pattern "" also ends at the default, because the emptiness test
    // follows the choice.
    QString pattern = options.isSet(QStringLiteral("serial-pattern")) ? options.value(QStringLiteral("serial-pattern"))
                                                                       : ToolSettings::serialPattern();
    if (pattern.isEmpty())
        pattern = SerialRule::defaultPattern();
    plan->rule = SerialRule(pattern);
    // A pattern that does not parse is refused with the rule's own error text.
    if (!plan->rule.isValid()) {
        err(plan->rule.patternError());
        return false;
    }
    plan->rework = options.isSet(QStringLiteral("rework"));
    // Labels are read last, so their checks run only after every other option has passed.
    return labelsOf(options, plan);
}

// Human-readable lines show RunRecord's local-time text. JSON events use RunRecord::timeText
// instead.
QString nowText()
{
    return RunRecord::localTimeText(QDateTime::currentDateTimeUtc());
}

// Each JSON event is one compact object followed by a newline, so a reader can take one line at a
// time.
QString jsonLine(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
}

// What a batch prints and how it ends: a line (or a JSON object) for every unit, refusal and
// label not printed, the counts at the end, and the exit code all that makes.
class BatchReport
{
public:
    BatchReport(bool json, bool atStation) : json(json), atStation(atStation) {}

    void unitEnded(const UnitEnd &end, int exitCode)
    {
        ++drivers;
        // A pass adds to ok. A failure first keeps its exit code and then adds to failed, so
        // lastFailureCode is the most recent failure's code. For example, failures with codes 3
        // and then 5 leave 5.
        end.passed ? ++ok : (lastFailureCode = exitCode, ++failed);
        const RunRecord &run = end.run;
        // A unit that left no record reports "not-programmed" in place of a run result.
        const QString result = end.recorded ? run.result : QStringLiteral("not-programmed");
        if (json) {
            // A recorded run's JSON is the base object. The keys inserted next replace any of the
            // same name it already holds.
            QJsonObject object = end.recorded ? runJson(run) : QJsonObject();
            object.insert(QStringLiteral("event"), end.passed ? QStringLiteral("unit-passed") : QStringLiteral("unit-failed"));
            object.insert(QStringLiteral("head"), end.head);
            object.insert(QStringLiteral("unit_serial"), end.serial);
            object.insert(QStringLiteral("result"), result);
            object.insert(QStringLiteral("reason"), end.reason);
            // Only an unrecorded unit gets its time here, taken when the line is printed.
            if (!end.recorded)
                object.insert(QStringLiteral("time"), RunRecord::timeText(QDateTime::currentDateTimeUtc()));
            out(jsonLine(object));
            return;
        }
        // When the model has no name, its numeric code stands in.
        const QString model = end.outcome.modelName.isEmpty() ? QString::number(end.outcome.modelCode)
                                                              : end.outcome.modelName;
        // The head column appears only with several heads. It carries its own tab, so a
        // single-head line has one column fewer and no empty field.
        const QString head = multipleHeads ? end.head + QLatin1Char('\t') : QString();
        // The first arg fills %1 to %5, and the chained args fill %6 with attempts and %7 with an
        // optional tab and reason. A station line reads: time, head, serial, model (or "-" if
        // unrecorded), result, attempts, reason.
        if (atStation)
            out(QStringLiteral("%1\t%2%3\t%4\t%5\t%6%7\n")
                    .arg(nowText(), head, oneLine(end.serial), end.recorded ? model : QStringLiteral("-"), result)
                    .arg(end.outcome.attempts)
                    .arg(end.reason.isEmpty() ? QString() : QLatin1Char('\t') + oneLine(end.reason)));
        else
            out(QStringLiteral("%1\t%2%3\t%4\t%5%6\n")
                    .arg(nowText(), head, model, result)
                    .arg(end.outcome.attempts)
                    .arg(end.reason.isEmpty() ? QString() : QLatin1Char('\t') + oneLine(end.reason)));
    }

    // Said on standard error too, which --quiet never silences.
    void scanRefused(const QString &scan, const QString &reason, const QString &station)
    {
        err(QStringLiteral("%1 refused: %2").arg(oneLine(scan), oneLine(reason)));
        if (json) {
            out(jsonLine(QJsonObject{{QStringLiteral("event"), QStringLiteral("scan-refused")},
                                     {QStringLiteral("time"), RunRecord::timeText(QDateTime::currentDateTimeUtc())},
                                     {QStringLiteral("station"), station},
                                     {QStringLiteral("scan"), scan},
                                     {QStringLiteral("reason"), reason}}));
            return;
        }
        // A refused scan keeps the unit line's columns: "-" for the head, the scan where the
        // serial goes, "-" for the model, "refused" as the result and 0 attempts.
        const QString head = multipleHeads ? QStringLiteral("-\t") : QString();
        out(QStringLiteral("%1\t%2%3\t-\trefused\t0\t%4\n").arg(nowText(), head, oneLine(scan), oneLine(reason)));
    }

    void labelNotPrinted(const QString &serial, const QString &reason)
    {
        err(StationPipeline::labelNotPrintedText(serial, reason));
        if (json)
            out(jsonLine(QJsonObject{{QStringLiteral("event"), QStringLiteral("label-not-printed")},
                                     {QStringLiteral("unit_serial"), serial},
                                     {QStringLiteral("reason"), reason}}));
    }

    void orderComplete(const QString &workOrder, int made, int quantity, const QString &text)
    {
        // Once set, completed makes exitCode report OrderComplete unless a unit failed or a scan
        // was refused.
        completed = true;
        err(text);
        if (json)
            out(jsonLine(QJsonObject{{QStringLiteral("event"), QStringLiteral("order-complete")},
                                     {QStringLiteral("work_order"), workOrder},
                                     {QStringLiteral("made"), made},
                                     {QStringLiteral("quantity"), quantity}}));
    }

    // Refused: the scans refused other than for an order that had all its units.
    void summary(int refused)
    {
        // The refused count appears in JSON and at a station. The plain line without an order has
        // no refusal column.
        if (json)
            out(jsonLine(QJsonObject{{QStringLiteral("event"), QStringLiteral("summary")},
                                     {QStringLiteral("drivers"), drivers},
                                     {QStringLiteral("ok"), ok},
                                     {QStringLiteral("failed"), failed},
                                     {QStringLiteral("refused"), refused}}));
        else if (atStation)
            out(QStringLiteral("drivers %1, ok %2, failed %3, refused %4\n").arg(drivers).arg(ok).arg(failed).arg(refused));
        else
            out(QStringLiteral("drivers %1, ok %2, failed %3\n").arg(drivers).arg(ok).arg(failed));
    }

    // A station's series: any unit not passed or scan refused (other than for an order that
    // had all its units) says so, else a complete order does; without an order, the last
    // failure's own code.
    int exitCode(int scansRefused) const
    {
        // Without an order, the code is Success unless some unit failed.
        if (!atStation)
            return lastFailureCode;
        // Failures and refusals outrank a completed order. An order completed with one refused
        // scan still exits UnitsNotPassed.
        if (failed > 0 || scansRefused > 0)
            return CliLink::UnitsNotPassed;
        return completed ? CliLink::OrderComplete : CliLink::Success;
    }

    int driverCount() const { return drivers; }
    // Set by the caller after construction, once the number of heads is known.
    bool multipleHeads = false;

private:
    const bool json;
    const bool atStation;
    int drivers = 0;
    int ok = 0;
    int failed = 0;
    int lastFailureCode = CliLink::Success;
    bool completed = false;
};

// What the factory's MES may ask of and do to the batch's station: its heads, the work order's
// recipe while the series with an order is open, the lock.
CfxStation stationForMes(StationPipeline &pipeline)
{
    CfxStation station;
    // Every lambda holds the pipeline by reference, so the CfxStation must not outlive it. In
    // batch the endpoint is declared after the pipeline and is destroyed before it.
    station.headCount = [&pipeline] { return int(pipeline.heads().size()); };
    station.activeRecipe = [&pipeline](CfxRecipe *recipe) {
        // No recipe is reported between series or during a series without a work order.
        if (!pipeline.isOpen() || !pipeline.plan().hasOrder())
            return false;
        // The recipe name is the profile's file name without its directory. The revision is the
        // order's recipe hash.
        recipe->name = QFileInfo(pipeline.plan().order.profilePath).fileName();
        recipe->revision = pipeline.plan().order.recipeHash;
        return true;
    };
    station.lock = [&pipeline](const QString &reason) { pipeline.lock(reason); };
    station.unlock = [&pipeline] { pipeline.unlock(); };
    return station;
}

// Takes the MES's requests while the batch runs, when cfx/listen is set; a listener that cannot
// start is said, and the batch goes on without it.
void takeMesRequests(CfxEndpoint &endpoint, const CfxSettings &settings)
{
    // Without cfx/listen the endpoint is never started.
    if (!settings.listening())
        return;
    if (endpoint.start())
        err(QStringLiteral("Taking the MES's requests on %1 (port %2)").arg(settings.listen).arg(endpoint.port()));
    else
        err(endpoint.problem());
}

bool allToolsGone(const StationPipeline &pipeline)
{
    // The test is true only when every head reports ToolGone. One head still present keeps the
    // batch going.
    for (const StationHead *head : pipeline.heads())
        if (head->state() != StationHead::State::ToolGone)
            return false;
    return true;
}
}

// Reads and checks the profile, products, options and record before linking any tool. It then
// links one CliLink per port, gives the pipeline one head per link, and connects the pipeline's
// signals to the report. An event loop runs until seriesEnded. The exit code is the one a handler
// set when a tool, port or scanner was lost, and otherwise the report's.
int Commands::batch(const QCommandLineParser &options)
{
    Profile profile;
    QList<ProductRecord> products;
    if (!readProfile(options, &profile) || !readProducts(&products))
        return CliLink::Usage;
    // Zero means no limit: the series runs until stopped, until the order completes, or until
    // input ends.
    int count = 0;   // 0: until stopped
    if (options.isSet(QStringLiteral("count"))
        && !numberOption(options, QStringLiteral("count"), QStringLiteral("a whole number of drivers, 1 or more"), 1,
                         &count))
        return CliLink::Usage;
    const bool atStation = options.isSet(QStringLiteral("work-order"));
    SeriesPlan plan;
    QString operatorName;
    // A station opens the work order and its options. Otherwise the station-only options are
    // refused.
    if (atStation ? !openStation(options, &plan, &operatorName) : !stationOptionsNeedAnOrder(options))
        return CliLink::Usage;
    plan.productIndex = productIndexOf(products, profile);
    // An index of 0 or less is taken as the model not being in the list.
    if (plan.productIndex <= 0) {
        err(QStringLiteral("The profile's model %1 is not in the product list").arg(profile.modelCode));
        return CliLink::NoDriver;
    }
    QString problem;
    if (!SettingsProfile::toSettings(profile, products.at(plan.productIndex), DriverSettings(), &plan.settings,
                                     &problem)) {
        err(QStringLiteral("The profile cannot be programmed: %1").arg(problem));
        return CliLink::Usage;
    }
    QStringList ports = options.values(QStringLiteral("port"));
    if (ports.isEmpty())
        ports << QString();   // the tool found as the window finds it
    // removeDuplicates returns how many it dropped. For example, --port A --port A drops 1 and is
    // refused before any tool is opened.
    if (ports.removeDuplicates() > 0) {
        err(QStringLiteral("--port names the same programming tool twice"));
        return CliLink::Usage;
    }
    ProductionRecord record;
    // The record must take runs before any tool is linked, so a batch never programs units it
    // cannot record.
    if (!recordTakesRuns(record))
        return CliLink::RecordUnavailable;

    std::vector<std::unique_ptr<CliLink>> links;
    for (const QString &port : ports) {
        // The first port that cannot be linked ends the batch with noInterface's code. The links
        // already made are destroyed with the vector.
        links.push_back(std::make_unique<CliLink>(products, port, false, nullptr));
        if (!links.back()->link())
            return noInterface(options, *links.back(), record);
    }
    std::unique_ptr<UnitClaims> claims;
    // Unit claims are made only at a station. Without an order, the pipeline gets a null pointer.
    if (atStation)
        claims = std::make_unique<UnitClaims>(record.settings());
    StationPipeline pipeline(record, claims.get());
    pipeline.setOperator(operatorName);
    std::unique_ptr<StationMes> stationMes;
    // StationMes is made only when the command has a publisher.
    if (publishing)
        stationMes = std::make_unique<StationMes>(*publishing, pipeline, record);
    Progress progress;
    QHash<QString, CliLink *> linkOfHead;
    for (const std::unique_ptr<CliLink> &link : links) {
        const QString tool = link->session().tool().portName;
        // Each head's name maps to its link, so the unitEnded handler can ask the right link for
        // an outcome's exit code.
        linkOfHead.insert(pipeline.addHead(link->session(), tool)->name(), link.get());
        showProgramProgress(*link, progress, Waits::Told);
    }
    const bool json = options.isSet(QStringLiteral("json"));
    BatchReport report(json, atStation);
    report.multipleHeads = links.size() > 1;

    // Ctrl-C and SIGTERM end a batch after the drivers in hand.
    StopSignals::watch();
    QEventLoop loop;
    int exitCode = -1;
    // The notifier wakes the event loop when a stop signal makes the read end readable. take()
    // then consumes it, and the pipeline is ended from inside the loop.
    QSocketNotifier stopNotifier(StopSignals::readEnd(), QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &loop, [&] {
        StopSignals::take();
        progress.line(QStringLiteral("stopping after the driver in hand ..."));
        pipeline.end();
    });
    // seriesEnded is the only thing that quits the loop. Every stop path goes through pipeline.end
    // or finish and waits for it.
    QObject::connect(&pipeline, &StationPipeline::seriesEnded, &loop, &QEventLoop::quit);
    QObject::connect(&pipeline, &StationPipeline::unitAdmitted, &loop, [&](StationHead *head, const QString &serial) {
        progress.line(links.size() > 1 ? QStringLiteral("unit %1: put its driver on %2").arg(serial, head->name())
                                       : QStringLiteral("unit %1: put its driver on the tool").arg(serial));
    });
    QObject::connect(&pipeline, &StationPipeline::unitEnded, &loop, [&](const UnitEnd &end) {
        // A unit's line says it is done: its run is in a store first, so a batch killed right
        // after the line has lost nothing it reported.
        if (end.recorded && !record.store(kRecordFlushMs))
            err(QStringLiteral("This run is not stored yet: %1").arg(record.lastError()));
        CliLink *link = linkOfHead.value(end.head);
        // A recorded unit with a known link gets that link's code for its outcome. Otherwise the
        // code is NoDriver.
        report.unitEnded(end, end.recorded && link ? link->exitCodeFor(end.outcome) : CliLink::NoDriver);
        // With --count 3, the third ended unit ends the series. The >= test also covers units
        // still in hand that end afterwards.
        if (count > 0 && report.driverCount() >= count)
            pipeline.end();
    });
    QObject::connect(&pipeline, &StationPipeline::scanRefused, &loop, [&](const QString &scan, const QString &reason) {
        report.scanRefused(scan, reason, record.settings().station);
    });
    QObject::connect(&pipeline, &StationPipeline::driverTurnedAway, &loop,
                     [](StationHead *, const QString &text) { err(text); });
    QObject::connect(&pipeline, &StationPipeline::labelNotPrinted, &loop,
                     [&](const QString &serial, const QString &reason) { report.labelNotPrinted(serial, reason); });
    QObject::connect(&pipeline, &StationPipeline::orderComplete, &loop, [&](const QString &text) {
        // The count made is read from the pipeline when the order reports complete.
        report.orderComplete(plan.order.number, pipeline.unitsMade(), plan.order.quantity, text);
        pipeline.finish(true);
    });
    QObject::connect(&pipeline, &StationPipeline::stationProblem, &loop, [](const QString &text) { err(text); });
    QObject::connect(&pipeline, &StationPipeline::lockChanged, &loop, [](bool locked, const QString &reason) {
        err(locked ? StationPipeline::lockedText(reason)
                   : QStringLiteral("Station unlocked by the MES (it was locked: %1)").arg(reason));
    });
    QObject::connect(&pipeline, &StationPipeline::headChanged, &loop, [&](StationHead *) {
        // This check runs only while a series is open, so heads changing after it ends do not set
        // an exit code.
        if (pipeline.isOpen() && allToolsGone(pipeline)) {
            err(QStringLiteral("The programming tool is gone"));
            // Any handler-set exitCode of 0 or more takes the place of the report's code at the
            // end.
            exitCode = CliLink::NoInterface;
            pipeline.end();
        }
    });
    for (const std::unique_ptr<CliLink> &link : links)
        QObject::connect(&link->session(), &DriverSession::portPermissionDenied, &loop, [&, raw = link.get()] {
            err(raw->linkProblem());
            exitCode = CliLink::NoInterface;
            pipeline.end();
        });

    ScannerInput scanner;
    const QString scannerPort = options.value(QStringLiteral("scanner"));
    if (atStation) {
        // Scans go straight to the pipeline, which decides whether to admit or refuse them.
        QObject::connect(&scanner, &ScannerInput::scanned, &pipeline, &StationPipeline::scan);
        QObject::connect(&scanner, &ScannerInput::ended, &loop, [&] {
            // Standard input ending is a normal end of scans. Only a lost scanner port is an error
            // with its own exit code.
            if (!scannerPort.isEmpty()) {
                err(QStringLiteral("The scanner on %1 is gone").arg(scannerPort));
                exitCode = CliLink::ScannerGone;
            }
            pipeline.finish(true);
        });
        if (!scannerPort.isEmpty()) {
            // The baud rate was already checked by numberOption in openStation.
            if (!scanner.openPort(scannerPort, options.value(QStringLiteral("scanner-baud")).trimmed().toInt(),
                                  &problem)) {
                err(problem);
                return finish(record, CliLink::Usage);
            }
        }
    }
    const CfxSettings mesSettings = CfxSettings::load();
    // The endpoint is declared after the pipeline, which its lambdas refer to, so it is destroyed
    // first.
    CfxEndpoint mesRequests(mesSettings, stationForMes(pipeline));
    takeMesRequests(mesRequests, mesSettings);
    if (!pipeline.start(plan, &problem)) {
        err(problem);
        return finish(record, CliLink::Usage);
    }
    // With no --scanner, scans are read from standard input, opened only once the pipeline has
    // started.
    if (atStation && scannerPort.isEmpty())
        scanner.openStandardInput();
    // The loop runs only when start left a series open. Otherwise the batch goes straight to its
    // summary.
    if (pipeline.isOpen())
        loop.exec();
    progress.finish();
    // Labels still printing are waited for at most labelsLimitMs, 60 seconds. After that they are
    // reported, not awaited.
    if (!pipeline.waitForLabels(labelsLimitMs))
        err(QStringLiteral("Labels were still being printed when the batch ended"));
    report.summary(pipeline.refusedCount());
    // A stop reason set by a handler wins. Otherwise the report's code is used, given the scans
    // the pipeline refused.
    return finish(record, exitCode >= 0 ? exitCode : report.exitCode(pipeline.refusedCount()));
}
