#include "cli/Commands.h"
#include "cli/StopSignals.h"

#include "cli/CliCommon.h"
#include "cli/CliLink.h"
#include "cli/DashboardJson.h"
#include "cli/DashboardRequest.h"
#include "cli/Progress.h"
#include "station/OperatorList.h"
#include "labels/LabelTemplate.h"
#include "cli/ValueText.h"
#include "files/ProductList.h"
#include "files/ProfileFile.h"
#include "files/SettingsProfile.h"
#include "base/ToolSettings.h"
#include "link/SerialPortScanner.h"
#include "cfx/CfxPublisher.h"
#include "cfx/MesPublishing.h"
#include "records/CsvExport.h"
#include "records/ProductionRecord.h"
#include "records/RunColumns.h"
#include "records/RunRecordOf.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>
#include <limits>
#include <memory>

namespace CliCommon {

void out(const QString &text)
{
    std::fputs(qPrintable(text), stdout);
    std::fflush(stdout);
}

// Standard output written as it comes, flushed by the caller when a listing is complete.
void write(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

void err(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
}

// The product list, found where the window finds it; false with one line saying what and where.
bool readProducts(QList<ProductRecord> *products)
{
    QString errorText;
    if (ProductList::read(products, &errorText))
        return true;
    err(QStringLiteral("Cannot read the product list %1: %2").arg(ProductList::locate(), errorText));
    return false;
}

// The profile named by --profile; false with one line saying what and where.
bool readProfile(const QCommandLineParser &options, Profile *profile)
{
    const QString path = options.value(QStringLiteral("profile"));
    if (path.isEmpty()) {
        err(QStringLiteral("--profile FILE is needed"));
        return false;
    }
    int parts = 0;
    QString errorText;
    switch (ProfileFile::load(path, profile, &parts, &errorText)) {
    case ProfileFile::LoadResult::Loaded:
        return true;
    case ProfileFile::LoadResult::CannotRead:
        err(QStringLiteral("Cannot read the profile %1: %2").arg(path, errorText));
        return false;
    case ProfileFile::LoadResult::NotAProfile:
        if (parts == Profile::partCount)
            err(QStringLiteral("%1 is not a profile: it is larger than a profile line can be").arg(path));
        else
            err(QStringLiteral("%1 is not a profile: %2 comma-separated fields where a profile has %3, each followed "
                               "by a comma")
                    .arg(path)
                    .arg(qMax(parts - 1, 0))
                    .arg(Profile::fieldCount));
        return false;
    }
    return false;
}

int productIndexOf(const QList<ProductRecord> &products, const Profile &profile)
{
    for (int i = 0; i < products.size(); ++i)
        if (profile.matchesModelCode(products.at(i).modelCode))
            return i;
    return -1;
}

// Ends a command: the record takes what the runs left, then the exit code. A run that no store
// took is never reported as done; runs that wait for the line's server are said.
int finish(ProductionRecord &record, int code)
{
    if (!record.flush(kRecordFlushMs)) {
        err(QStringLiteral("%1 run(s) could not be stored in the production record: %2")
                .arg(qMax(record.unsavedCount(), 1))
                .arg(record.lastError()));
        return code == CliLink::Success ? CliLink::RecordUnavailable : code;
    }
    if (record.unsentCount() > 0)
        err(QStringLiteral("%1 run(s) wait in this station's record file for the line's server: %2")
                .arg(record.unsentCount())
                .arg(record.lastError()));
    return code;
}

// Before a driver is touched: the record must be able to take the run.
bool recordTakesRuns(ProductionRecord &record)
{
    const QString problem = record.storeProblem(kRecordFlushMs);
    if (problem.isEmpty())
        return true;
    err(QStringLiteral("The production record cannot store runs, so no driver is touched: %1").arg(problem));
    return false;
}

bool optionSet(const QCommandLineParser &options, const QString &name)
{
    return options.optionNames().contains(name);
}

// One line for an option whose value is not what it takes: the option, what it wants, and
// what it was given, an empty value said as such.
void sayBadValue(const QString &option, const QString &wanted, const QString &given)
{
    err(given.isEmpty() ? QStringLiteral("--%1 needs %2; it was given empty").arg(option, wanted)
                        : QStringLiteral("--%1 needs %2; \"%3\" is not one").arg(option, wanted, given));
}

// The whole number an option gives, at least smallest; false with one line when it is none.
bool numberOption(const QCommandLineParser &options, const QString &option, const QString &wanted, int smallest,
                  int *number)
{
    bool ok = false;
    *number = options.value(option).trimmed().toInt(&ok);
    if (ok && *number >= smallest)
        return true;
    sayBadValue(option, wanted, options.value(option));
    return false;
}

// Text fields of the record on one line: a line break or tab in a name does not break it.
QString oneLine(QString text)
{
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return text;
}

QVector<int> allColumns()
{
    QVector<int> columns;
    for (int i = 0; i < RunColumns::all().size(); ++i)
        columns << i;
    return columns;
}

// The columns of a log line, in the order written.
struct LogColumns
{
    int time = RunColumns::indexOf("time");
    int station = RunColumns::indexOf("station");
    int operatorName = RunColumns::indexOf("operator");
    int modelCode = RunColumns::indexOf("model_code");
    int action = RunColumns::indexOf("action");
    int result = RunColumns::indexOf("result");
    int attempts = RunColumns::indexOf("attempts");
    int unitSerial = RunColumns::indexOf("unit_serial");
    int workOrder = RunColumns::indexOf("work_order");
    int reason = RunColumns::indexOf("reason");

    QVector<int> all() const
    {
        return {time, station, operatorName, modelCode, action, result, attempts, unitSerial, workOrder, reason};
    }
};

// Text of the record on one line (as oneLine): each control character, C1 ones too, a space.
void appendOneLine(const RunFields::Field &field, QByteArray *out)
{
    const char *text = field.text;
    int plain = 0;
    for (int i = 0; i < field.size; ++i) {
        const uchar c = uchar(text[i]);
        const bool c1 = c == 0xC2 && i + 1 < field.size && uchar(text[i + 1]) >= 0x80 && uchar(text[i + 1]) <= 0x9F;
        if (c >= 0x20 && c != 0x7F && !c1)
            continue;
        out->append(text + plain, i - plain);
        out->append(' ');
        i += c1 ? 1 : 0;
        plain = i + 1;
    }
    out->append(text + plain, field.size - plain);
}

// A text field of a log line: on one line, "-" when empty.
void appendLogField(const RunFields::Field &field, QByteArray *out)
{
    if (field.size == 0)
        out->append('-');
    else
        appendOneLine(field, out);
}

// A run of the log as a line: local time, station, operator, model, action, result, attempts,
// unit serial, work order, reason.
void appendLogLine(const LogColumns &columns, const RunFields &run, QByteArray *out)
{
    const RunFields::Field &time = run[columns.time];
    out->append(RunRecord::localTimeText(RunRecord::timeFromText(QString::fromLatin1(time.text, time.size))).toLatin1());
    out->append("  ", 2);
    appendOneLine(run[columns.station], out);
    out->append("  ", 2);
    appendLogField(run[columns.operatorName], out);
    out->append("  ", 2);
    if (run[columns.modelCode].number < 0)
        out->append('-');
    else
        RunWriter::number(run[columns.modelCode].number, out);
    out->append("  ", 2);
    out->append(run[columns.action].text, run[columns.action].size);
    out->append("  ", 2);
    out->append(run[columns.result].text, run[columns.result].size);
    out->append("  ", 2);
    RunWriter::number(run[columns.attempts].number, out);
    out->append("  ", 2);
    appendLogField(run[columns.unitSerial], out);
    out->append("  ", 2);
    appendLogField(run[columns.workOrder], out);
    if (run[columns.reason].size > 0) {
        out->append("  ", 2);
        appendOneLine(run[columns.reason], out);
    }
    out->append('\n');
}

// A run as JSON: the record's columns by name, times in UTC, an unknown number as null.
QJsonObject runJson(const RunRecord &run)
{
    QJsonObject object;
    for (const RunColumn &column : RunColumns::all()) {
        const QVariant value = column.get(run);
        const QString name = QString::fromLatin1(column.name);
        switch (column.kind) {
        case RunColumn::Kind::Text:
            object.insert(name, value.toString());
            break;
        case RunColumn::Kind::Time:
            object.insert(name, RunRecord::timeText(value.toDateTime()));
            break;
        case RunColumn::Kind::Number:
        case RunColumn::Kind::RowNumber:
            object.insert(name, value.toLongLong() < 0 ? QJsonValue() : QJsonValue(value.toLongLong()));
            break;
        }
    }
    return object;
}

QJsonObject summaryJson(const RecordSummary &summary)
{
    QJsonArray groups;
    for (const YieldGroup &group : summary.groups) {
        QJsonObject object = DashboardJson::yield(group.yield, group.retried);
        object.insert(QStringLiteral("station"), group.station);
        object.insert(QStringLiteral("modelCode"), group.modelCode < 0 ? QJsonValue() : QJsonValue(group.modelCode));
        object.insert(QStringLiteral("modelName"), group.modelName);
        groups.append(object);
    }
    int retried = 0;
    for (const YieldGroup &group : summary.groups)
        retried += group.retried;
    QJsonObject object = DashboardJson::yield(summary.yield, retried);
    object.insert(QStringLiteral("allRuns"), summary.runs);
    if (summary.refusedScans >= 0)
        object.insert(QStringLiteral("refusedScans"), summary.refusedScans);
    object.insert(QStringLiteral("groups"), groups);
    return object;
}

int noInterface(const QCommandLineParser &options, const CliLink &link, ProductionRecord &record)
{
    if (!link.linkProblem().isEmpty())
        err(link.linkProblem());
    else if (optionSet(options, QStringLiteral("nfc")))
        err(QStringLiteral("No NFC reader found"));
    else if (optionSet(options, QStringLiteral("port")))
        err(QStringLiteral("No programming tool at %1").arg(options.value(QStringLiteral("port"))));
    else
        err(QStringLiteral("No programming tool found"));
    return finish(record, CliLink::NoInterface);
}

void showReadProgress(CliLink &link, Progress &progress)
{
    QObject::connect(&link.session(), &DriverSession::readProgress, &link,
                     [&progress](int value, const QString &label) {
                         progress.step(value, DriverSession::readSteps, label);
                     });
}

// A retry as the session knows it: a write the driver refused, or an answer that was no valid one.
QString retryLine(const DriverSession &session)
{
    const QString why = session.lastRetryCause() == RetryCause::Refused ? QStringLiteral("refused")
                                                                         : QStringLiteral("no valid answer");
    return QStringLiteral("%1, retry %2 ...").arg(why).arg(session.retryCount());
}

void showProgramProgress(CliLink &link, Progress &progress, Waits waits)
{
    auto previous = std::make_shared<int>(-1);
    QObject::connect(&link.session(), &DriverSession::batchStateChanged, &link,
                     [&progress, &link, previous, waits](int state) {
        // Every watch query that finds no driver says "waiting" again: told once a wait.
        const bool stillWaiting = state == *previous && state == int(DriverSession::BatchState::Waiting);
        *previous = state;
        if (state == int(DriverSession::BatchState::Programming))
            progress.line(QStringLiteral("programming ..."));
        else if (state == int(DriverSession::BatchState::Retrying))
            progress.line(retryLine(link.session()));
        else if (state == int(DriverSession::BatchState::Waiting) && !stillWaiting && waits == Waits::Told)
            progress.line(QStringLiteral("waiting for the next driver ..."));
    });
}

// Reads the attached driver as the window does; exit code Success when it was read.
int readDriver(CliLink &link, Progress &progress)
{
    bool ended = false;
    const RunOutcome outcome = link.runAndWait([&link] { link.session().read(); }, kReadLimitMs, &ended);
    progress.finish();
    if (!ended) {
        err(QStringLiteral("The read did not end within %1 s").arg(kReadLimitMs / 1000));
        return CliLink::NoDriver;
    }
    if (outcome.result != RunOutcome::Result::Ok)
        err(QStringLiteral("Read: %1").arg(link.describe(outcome)));
    return link.exitCodeFor(outcome);
}

QString modelNameOf(const QList<ProductRecord> &products, quint16 modelCode)
{
    const int index = ProductRecord::indexOfModel(products, modelCode);
    return index >= 0 ? products.at(index).name : QString();
}
}

using namespace CliCommon;

// ---------------------------------------------------------------------------

int Commands::ports(const QCommandLineParser &options)
{
    QJsonArray tools;
    QString text;
    for (const SerialPortEntry &port : SerialPortScanner::availablePorts()) {
        if (!SerialPortScanner::isProgrammingTool(port))
            continue;
        tools.append(QJsonObject{{QStringLiteral("port"), port.portName},
                                 {QStringLiteral("serialNumber"), port.serialNumber},
                                 {QStringLiteral("location"), port.systemLocation}});
        text += QStringLiteral("programming tool: %1 (serial number %2)\n").arg(port.portName, port.serialNumber);
    }
    const NfcReaderLibrary library;
    const bool nfc = QFileInfo(library.filePath()).isFile();
    if (options.isSet(QStringLiteral("json"))) {
        const QJsonObject object{{QStringLiteral("tools"), tools}, {QStringLiteral("nfcLibrary"), nfc},
                                 {QStringLiteral("nfcLibraryPath"), library.filePath()}};
        out(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
        return CliLink::Success;
    }
    if (tools.isEmpty())
        text += QStringLiteral("no programming tool\n");
    text += nfc ? QStringLiteral("NFC reader library: %1\n").arg(library.filePath())
                : QStringLiteral("NFC reader library: none (%1)\n").arg(library.filePath());
    out(text);
    return CliLink::Success;
}

int Commands::read(const QCommandLineParser &options)
{
    QList<ProductRecord> products;
    if (!readProducts(&products))
        return CliLink::Usage;
    ProductionRecord record;
    const bool overNfc = options.isSet(QStringLiteral("nfc"));
    CliLink link(products, options.value(QStringLiteral("port")), overNfc, &record);
    if (!link.link())
        return noInterface(options, link, record);
    Progress progress;
    showReadProgress(link, progress);
    const int code = readDriver(link, progress);
    if (code != CliLink::Success)
        return finish(record, code);
    const DriverValues &values = link.session().valuesRead();
    const QString modelName = modelNameOf(products, values.modelCode);
    QList<QPair<QString, QString>> named = ValueText::named(values, modelName);
    if (overNfc)   // a tag holds only the model code and the current
        named = {named.at(0), named.at(1), {QStringLiteral("outputCurrent"), QString::number(qint16(values.settings.outputCurrent))}};
    if (options.isSet(QStringLiteral("json"))) {
        QJsonObject object = ValueText::json(values, modelName);
        if (overNfc)
            object = QJsonObject{{QStringLiteral("modelCode"), values.modelCode}, {QStringLiteral("modelName"), modelName},
                                 {QStringLiteral("outputCurrent"), qint16(values.settings.outputCurrent)}};
        out(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
    } else {
        for (const auto &value : named)
            out(QStringLiteral("%1: %2\n").arg(value.first, value.second));
    }
    return finish(record, CliLink::Success);
}

int Commands::program(const QCommandLineParser &options)
{
    Profile profile;
    QList<ProductRecord> products;
    if (!readProfile(options, &profile) || !readProducts(&products))
        return CliLink::Usage;
    ProductionRecord record;
    if (!recordTakesRuns(record))
        return CliLink::RecordUnavailable;
    CliLink link(products, options.value(QStringLiteral("port")), options.isSet(QStringLiteral("nfc")), &record);
    if (!link.link())
        return noInterface(options, link, record);
    Progress progress;
    showReadProgress(link, progress);
    showProgramProgress(link, progress, Waits::NotTold);
    // Read first, as the window does: the driver's model and the values a profile leaves as held.
    const int readCode = readDriver(link, progress);
    if (readCode != CliLink::Success)
        return finish(record, readCode);
    const DriverValues held = link.session().valuesRead();
    const int index = ProductRecord::indexOfModel(products, held.modelCode);
    if (index < 0 || !profile.matchesModelCode(held.modelCode)) {
        err(QStringLiteral("Model mismatch: the driver is %1, the profile is for %2")
                .arg(held.modelCode)
                .arg(profile.modelCode));
        record.add(RunRecordOf::outcome(link.turnedAway(held.modelCode, profile.modelCode)));
        return finish(record, CliLink::ModelMismatch);
    }
    DriverSettings settings;
    QString problem;
    if (!SettingsProfile::toSettings(profile, products.at(index), held.settings, &settings, &problem)) {
        err(QStringLiteral("The profile cannot be programmed: %1").arg(problem));
        return finish(record, CliLink::Usage);
    }
    link.session().setVerifyAfterProgramming(!options.isSet(QStringLiteral("no-verify")));
    bool ended = false;
    const RunOutcome outcome = link.runAndWait([&] { link.session().program(settings); }, kProgramLimitMs, &ended);
    if (!ended) {
        err(QStringLiteral("The program run did not end within %1 s").arg(kProgramLimitMs / 1000));
        return finish(record, CliLink::NoDriver);
    }
    record.store(kRecordFlushMs);   // in a store before the line reports it (finish says if not)
    out(QStringLiteral("%1 %2 %3 attempts %4\n")
            .arg(QString::number(held.modelCode), RunOutcome::resultText(outcome.result),
                 products.at(index).name)
            .arg(outcome.attempts));
    if (outcome.result != RunOutcome::Result::Ok)
        err(QStringLiteral("Program: %1").arg(link.describe(outcome)));
    return finish(record, link.exitCodeFor(outcome));
}

int Commands::resetHours(const QCommandLineParser &options)
{
    QList<ProductRecord> products;
    if (!readProducts(&products))
        return CliLink::Usage;
    ProductionRecord record;
    if (!recordTakesRuns(record))
        return CliLink::RecordUnavailable;
    CliLink link(products, options.value(QStringLiteral("port")), false, &record);
    if (!link.link())
        return noInterface(options, link, record);
    // The driver is read first: a model the product list does not know is not reset, and the
    // reset is recorded with the driver's model and the hours it had.
    Progress progress;
    const int identified = readDriver(link, progress);
    if (identified != CliLink::Success)
        return finish(record, identified);
    const quint16 modelCode = link.session().valuesRead().modelCode;
    if (!options.isSet(QStringLiteral("yes"))) {
        std::fprintf(stderr, "Reset the LED module working hours of the driver %s (model %u) on %s? [y/N] ",
                     qPrintable(modelNameOf(products, modelCode)), unsigned(modelCode),
                     qPrintable(link.session().tool().portName));
        std::fflush(stderr);
        const QString answer = QTextStream(stdin).readLine().trimmed().toLower();
        if (answer != QLatin1String("y") && answer != QLatin1String("yes")) {
            err(QStringLiteral("Nothing was reset"));
            return finish(record, CliLink::Success);
        }
    }
    bool ended = false;
    const RunOutcome outcome = link.runAndWait([&link] { link.session().resetHours(); }, kReadLimitMs, &ended);
    if (!ended) {
        err(QStringLiteral("The reset did not end within %1 s").arg(kReadLimitMs / 1000));
        return finish(record, CliLink::NoDriver);
    }
    if (outcome.result == RunOutcome::Result::Ok)
        out(QStringLiteral("LED module hours reset\n"));
    else
        err(QStringLiteral("Reset: %1").arg(outcome.result == RunOutcome::Result::Failed
                                                ? QStringLiteral("the driver refused it")
                                                : link.describe(outcome)));
    return finish(record, link.exitCodeFor(outcome));
}

int Commands::log(const QCommandLineParser &options)
{
    if (options.isSet(QStringLiteral("csv")) && options.isSet(QStringLiteral("json"))) {
        err(QStringLiteral("--csv and --json cannot be given together: choose one"));
        return CliLink::Usage;
    }
    RecordFilter filter;
    for (const QString &bound : {QStringLiteral("since"), QStringLiteral("until")}) {
        if (!options.isSet(bound))
            continue;
        const QString text = options.value(bound);
        // Local time unless the text names its zone (Z or an offset); a date alone is local midnight.
        const QDateTime time = DashboardRequest::timeOf(text);
        if (!time.isValid()) {
            sayBadValue(bound, QStringLiteral("a date such as 2026-12-01 or a time such as 2026-12-01T06:00"), text);
            return CliLink::Usage;
        }
        (bound == QLatin1String("since") ? filter.from : filter.to) = time;
    }
    filter.station = options.value(QStringLiteral("station"));
    filter.unitSerial = options.value(QStringLiteral("serial"));
    filter.workOrder = options.value(QStringLiteral("work-order"));
    if (options.isSet(QStringLiteral("model"))) {
        if (!numberOption(options, QStringLiteral("model"), QStringLiteral("a model code"),
                          std::numeric_limits<int>::min(), &filter.modelCode))
            return CliLink::Usage;
    }
    if (options.isSet(QStringLiteral("result"))) {
        const QString result = options.value(QStringLiteral("result"));
        if (!RunRecord::results().contains(result)) {
            sayBadValue(QStringLiteral("result"),
                        QStringLiteral("one of %1").arg(RunRecord::results().join(QStringLiteral(", "))), result);
            return CliLink::Usage;
        }
        filter.results = QStringList{result};
    }
    if (options.isSet(QStringLiteral("action"))) {
        const QString action = options.value(QStringLiteral("action"));
        if (!RunRecord::actions().contains(action)) {
            sayBadValue(QStringLiteral("action"),
                        QStringLiteral("one of %1").arg(RunRecord::actions().join(QStringLiteral(", "))), action);
            return CliLink::Usage;
        }
        filter.action = action;
    }
    return listRuns(filter, options.isSet(QStringLiteral("csv")) ? LogFormat::Csv
                            : options.isSet(QStringLiteral("json"))   ? LogFormat::Json
                                                                       : LogFormat::Lines);
}

// The runs are written as they are read, so a listing of any length holds none of them; what
// comes before the first run (the CSV header, the JSON's opening) waits for it, so that a
// record that cannot be read writes nothing on standard output. Each run is written straight
// from the bytes the record gives, into a buffer written out a piece at a time.
int Commands::listRuns(const RecordFilter &filter, LogFormat format)
{
    ProductionRecord record;
    bool begun = false;
    const auto begin = [&] {
        if (begun)
            return;
        begun = true;
        if (format == LogFormat::Csv)
            write(CsvExport::headerBytes());
        else if (format == LogFormat::Json)
            write("{\"runs\": [\n");
    };
    const LogColumns logColumns;
    const QVector<int> columns = format == LogFormat::Lines ? logColumns.all() : allColumns();
    constexpr int pieceBytes = 1 << 16;
    QByteArray buffer;
    buffer.reserve(pieceBytes + 4096);
    int listed = 0;
    const RecordExport outcome = record.eachRow(filter, columns, [&](const RunFields &run) {
        begin();
        if (format == LogFormat::Csv) {
            RunWriter::csvLine(run, &buffer);
        } else if (format == LogFormat::Json) {
            if (listed > 0)
                buffer.append(",\n", 2);
            RunWriter::jsonObject(run, &buffer);
        } else {
            appendLogLine(logColumns, run, &buffer);
        }
        if (buffer.size() >= pieceBytes) {
            write(buffer);
            buffer.resize(0);
        }
        ++listed;
        return true;
    });
    write(buffer);
    if (!outcome.error.isEmpty()) {
        std::fflush(stdout);
        err(QStringLiteral("Cannot read the production record: %1").arg(outcome.error));
        return CliLink::RecordUnreadable;
    }
    if (!outcome.notice.isEmpty())
        err(outcome.notice);
    begin();
    if (format == LogFormat::Csv) {
        std::fflush(stdout);
        return CliLink::Success;
    }
    const RecordLookup summary = record.summaryOf(filter, kRecordLimitMs);
    if (!summary.error.isEmpty()) {
        std::fflush(stdout);
        err(QStringLiteral("Cannot read the production record: %1").arg(summary.error));
        return CliLink::RecordUnreadable;
    }
    if (format == LogFormat::Json) {
        const QJsonObject object = summaryJson(summary.summary);
        write("\n], \"summary\": " + QJsonDocument(object).toJson(QJsonDocument::Compact) + "}\n");
    } else {
        for (const QString &line : summary.summary.lines())
            write((oneLine(line) + QLatin1Char('\n')).toUtf8());
    }
    std::fflush(stdout);
    return CliLink::Success;
}

MesPublishing *Commands::publishing = nullptr;

namespace {
// Waits up to timeoutMs for everything to be sent. A try to reach the broker that fails ends
// one wait of the publisher's (CfxPublisher::waitUntilSent), not this one: the publisher tries
// again after its back-off, and the next wait sees that try. Only a problem that needs someone
// (a refused login, a refused message) ends it before the time is up.
bool sendWithin(MesPublishing &mes, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        const int triesBefore = mes.engine()->status().failedTries;
        if (mes.finish(int(left)))
            return true;
        const CfxPublisher::Status now = mes.engine()->status();
        if (now.lasting || now.failedTries == triesBefore)
            return false;   // the time is up, or nothing more will come of waiting
    }
}
}

// Sends what waits in the record's cfx_outbox to the MES broker and ends: 0 once all of it was
// accepted, else the code of an unreachable record server (the broker is a line server too)
// with the reason on standard error; the runs that were not sent stay in the outbox.
int Commands::publish(const QCommandLineParser &options)
{
    int seconds = 0;
    if (!numberOption(options, QStringLiteral("timeout"), QStringLiteral("a number of seconds, 1 or more"), 1, &seconds))
        return CliLink::Usage;
    MesPublishing mes;
    if (!mes.enabled()) {
        err(QStringLiteral("No MES broker is set (the setting cfx/broker): nothing is published"));
        return CliLink::Usage;
    }
    Progress progress;
    progress.line(QStringLiteral("publishing to %1, address %2 ...").arg(mes.settings().broker, mes.settings().address));
    const bool sent = sendWithin(mes, seconds * 1000);
    const CfxPublisher::Status status = mes.engine()->status();
    progress.finish();
    if (options.isSet(QStringLiteral("json")))
        out(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("sent"), status.accepted},
                                                        {QStringLiteral("waiting"), qMax(status.waiting, 0)},
                                                        {QStringLiteral("problem"), status.problem}})
                                  .toJson(QJsonDocument::Compact))
            + QLatin1Char('\n'));
    else
        out(QStringLiteral("messages sent %1, runs waiting %2\n").arg(status.accepted).arg(qMax(status.waiting, 0)));
    if (sent)
        return CliLink::Success;
    if (status.lasting)
        err(status.problem);
    else if (status.problem.isEmpty())
        err(QStringLiteral("Not everything was sent within %1 s; the rest waits in the outbox").arg(seconds));
    else
        err(QStringLiteral("Not everything was sent within %1 s: %2").arg(seconds).arg(status.problem));
    return CliLink::RecordUnavailable;
}
