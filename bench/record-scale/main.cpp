// Benchmark: the production record at the size of a year of a line (about 5 million runs a
// station). Times ledconfig-cli log (a day, a model, the whole year as CSV) and the Production
// Log window (opening, changing a filter) against the same queries in plain sqlite3 and psql,
// with the peak memory of each, and prints them against the goals.
#include "ChildRun.h"
#include "RecordFiller.h"

#include "cfx/CfxPublisher.h"
#include "cfx/CfxSettings.h"
#include "dialogs/Prompt.h"
#include "dialogs/ProductionLog.h"
#include "records/MesOutbox.h"
#include "records/ProductionRecord.h"
#include "records/RecordQuery.h"
#include "records/RecordSchema.h"
#include "records/RunRecord.h"
#include "records/RunTableModel.h"
#include "records/RunsTable.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <QEventLoop>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

namespace {
const int windowWaitMs = 600000;

void say(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

void progress(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

QString seconds(double value)
{
    return QString::number(value, 'f', 3) + QStringLiteral(" s");
}

// Where the record is and how the plain client reaches it.
struct Engine
{
    QString name;                       // "SQLite" or "PostgreSQL"
    QString connection;                 // the benchmark's own QtSql connection
    RecordSettings settings;            // for the tool and ledconfig-cli
    QString client;                     // sqlite3 or psql
    QStringList clientArguments;        // before the statements
    QString csvClientArguments;         // how the client writes CSV
};

QSqlDatabase open(const Engine &engine)
{
    if (engine.settings.hasServer()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), engine.connection);
        db.setHostName(engine.settings.serverHost);
        db.setPort(engine.settings.serverPort);
        db.setDatabaseName(engine.settings.serverDatabase);
        db.setUserName(engine.settings.serverUser);
        db.open();
        return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), engine.connection);
    db.setDatabaseName(engine.settings.file);
    db.open();
    return db;
}

// A fresh record of count runs: the runs written into tables of the last version before the
// tables made from the runs (choices, hourly counts), then brought up to date as a station's
// record is when the tool is updated, which fills those tables and times that step too.
// Some program runs are a station's, with a unit serial and a work order: one run in 500, ten
// units an order, so that a serial's story and an order's runs can be looked up.
bool giveUnits(QSqlDatabase db)
{
    const bool postgres = RecordSchema::isPostgres(db);
    const QString serial = postgres ? QStringLiteral("'SN-' || lpad(CAST(id AS text), 8, '0')")
                                    : QStringLiteral("printf('SN-%08d', id)");
    const QString order = postgres ? QStringLiteral("'WO-' || lpad(CAST(id / 5000 AS text), 5, '0')")
                                   : QStringLiteral("printf('WO-%05d', id / 5000)");
    QSqlQuery update(db);
    if (update.exec(QStringLiteral("UPDATE runs SET unit_serial = %1, work_order = %2 WHERE id % 500 = 0 AND "
                                   "action = 'program'")
                        .arg(serial, order)))
        return true;
    progress(QStringLiteral("cannot give runs their units (%1)").arg(update.lastError().text()));
    return false;
}

// A record kept from an earlier run of the benchmark (the file given), brought up to date as an
// update of the tool does; false when there is none.
bool reuse(const Engine &engine)
{
    if (engine.settings.hasServer() || !QFileInfo::exists(engine.settings.file))
        return false;
    QSqlDatabase db = open(engine);
    int version = 0;
    QSqlError error;
    QElapsedTimer clock;
    clock.start();
    if (!db.isOpen() || RecordSchema::prepare(db, &version, &error) != RecordSchema::Outcome::Ready) {
        progress(QStringLiteral("%1: the kept record %2 cannot be used (%3); made anew")
                     .arg(engine.name, engine.settings.file, error.text()));
        return false;
    }
    say(QStringLiteral("%1: the record kept in %2 used (brought up to date in %3)")
            .arg(engine.name, engine.settings.file, seconds(clock.nsecsElapsed() / 1e9)));
    return true;
}

bool build(const Engine &engine, qint64 count, int days)
{
    if (reuse(engine))
        return true;
    QSqlDatabase db = open(engine);
    if (!db.isOpen()) {
        progress(QStringLiteral("%1: cannot open (%2)").arg(engine.name, db.lastError().text()));
        return false;
    }
    QSqlQuery drop(db);
    const QStringList tables = RecordSchema::tablesOf(RecordSchema::currentVersion) << QStringLiteral("schema_version");
    for (const QString &table : tables)
        drop.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
    int version = 0;
    QSqlError error;
    const int before = 3;
    if (RecordSchema::prepare(db, &version, &error, before) != RecordSchema::Outcome::Ready) {
        progress(QStringLiteral("%1: cannot make the tables (%2)").arg(engine.name, error.text()));
        return false;
    }
    progress(QStringLiteral("%1: writing %2 runs over %3 days").arg(engine.name).arg(count).arg(days));
    QString problem;
    if (!RecordFiller::fill(db, count, days, &problem)) {
        progress(QStringLiteral("%1: cannot write the runs (%2)").arg(engine.name, problem));
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    if (RecordSchema::prepare(db, &version, &error) != RecordSchema::Outcome::Ready) {
        progress(QStringLiteral("%1: cannot bring the tables up to date (%2)").arg(engine.name, error.text()));
        return false;
    }
    say(QStringLiteral("%1: the tables of version %2 brought to version %3 in %4")
            .arg(engine.name)
            .arg(before)
            .arg(RecordSchema::currentVersion)
            .arg(seconds(clock.nsecsElapsed() / 1e9)));
    if (!giveUnits(db))
        return false;
    if (engine.settings.hasServer())
        QSqlQuery(db).exec(QStringLiteral("ANALYZE"));   // what the server's autovacuum does by itself
    return true;
}

// The conditions of a filter as plain SQL text, for the plain client.
QString whereOf(const RecordFilter &filter)
{
    QStringList conditions;
    if (filter.from.isValid())
        conditions << QStringLiteral("time >= '%1'").arg(RunRecord::timeText(filter.from));
    if (filter.to.isValid())
        conditions << QStringLiteral("time < '%1'").arg(RunRecord::timeText(filter.to));
    if (filter.modelCode != RecordFilter::anyModel)
        conditions << QStringLiteral("model_code = %1").arg(filter.modelCode);
    // The benchmark's serials and orders need no quoting; a prefix as a range of the index.
    const QList<QPair<QString, QString>> texts{{QStringLiteral("unit_serial"), filter.unitSerial},
                                               {QStringLiteral("work_order"), filter.workOrder}};
    for (const auto &text : texts) {
        if (text.second.isEmpty())
            continue;
        if (RecordFilter::isPrefix(text.second))
            conditions << QStringLiteral("%1 >= '%2' AND %1 < '%3'")
                              .arg(text.first, RecordFilter::prefixOf(text.second),
                                   RecordQuery::prefixEnd(RecordFilter::prefixOf(text.second)));
        else
            conditions << QStringLiteral("%1 = '%2'").arg(text.first, text.second);
    }
    return conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
}

// What the tool reads for a filter, written out plainly: the runs (at most limit), their count
// and their yield by station and model.
QString plainLookUp(const RecordFilter &filter, int limit, bool choices, bool postgres = false)
{
    const QString where = whereOf(filter);
    // A unit's or an order's runs: the action kept out of SQLite's choice of index, as the tool does.
    const bool fewRuns = !filter.unitSerial.isEmpty() || !filter.workOrder.isEmpty();
    const QString programs = (where.isEmpty() ? QStringLiteral(" WHERE ") : where + QStringLiteral(" AND "))
                             + (fewRuns && !postgres ? QStringLiteral("+action") : QStringLiteral("action"))
                             + QStringLiteral(" = 'program' AND attempts > 0");
    QString sql = QStringLiteral("SELECT %1 FROM runs%2 ORDER BY time DESC, id DESC%3; ")
                      .arg(RunsTable::selectedColumns(), where,
                           limit > 0 ? QStringLiteral(" LIMIT %1").arg(limit) : QString());
    sql += QStringLiteral("SELECT COUNT(*) FROM runs%1; ").arg(where);
    sql += QStringLiteral("SELECT station, model_code, MAX(model_name), COUNT(*), "
                          "SUM(CASE WHEN result = 'ok' THEN 1 ELSE 0 END), "
                          "SUM(CASE WHEN result = 'ok' AND attempts = 1 THEN 1 ELSE 0 END) FROM runs%1 "
                          "GROUP BY station, model_code;")
               .arg(programs);
    if (choices)
        sql += QStringLiteral(" SELECT station FROM stations; SELECT model_code, MAX(model_name) FROM models "
                              "GROUP BY model_code;");
    return sql;
}

ChildRun plain(const Engine &engine, const QString &sql, bool csv = false)
{
    QStringList arguments = engine.clientArguments;
    if (engine.client == QLatin1String("sqlite3")) {
        if (csv)
            arguments.prepend(QStringLiteral("-csv"));
        arguments << sql;
    } else {
        arguments << QStringLiteral("-c")
                  << (csv ? QStringLiteral("COPY (%1) TO STDOUT WITH CSV HEADER").arg(QString(sql).remove(QLatin1Char(';')))
                          : sql);
    }
    return ChildRun::of(engine.client, arguments);
}

// ledconfig-cli log with the settings that point it at the engine's record.
ChildRun cliLog(const QString &cli, const QString &configHome, const QStringList &options)
{
    return ChildRun::of(cli, QStringList{QStringLiteral("log")} + options,
                        {{QStringLiteral("XDG_CONFIG_HOME"), configHome}});
}

void useSettings(const QString &configHome, const RecordSettings &settings)
{
    QSettings stored(QDir(configHome).filePath(QStringLiteral("Corvane/ledconfig.conf")), QSettings::IniFormat);
    stored.clear();
    stored.setValue(QStringLiteral("record/file"), settings.file);
    if (settings.hasServer()) {
        stored.setValue(QStringLiteral("record/server/host"), settings.serverHost);
        stored.setValue(QStringLiteral("record/server/port"), settings.serverPort);
        stored.setValue(QStringLiteral("record/server/database"), settings.serverDatabase);
        stored.setValue(QStringLiteral("record/server/user"), settings.serverUser);
    }
}

QString megabytes(long kiB)
{
    return QString::number(kiB / 1024.0, 'f', 1) + QStringLiteral(" MB");
}

// One line of the table: ours against plain, with the goal and whether it is met.
void compare(const QString &what, const ChildRun &ours, const ChildRun &plainRun, double timeFactor,
             double timeLimit, long memoryLimitKiB)
{
    const double ratio = plainRun.seconds > 0 ? ours.seconds / plainRun.seconds : 0;
    QStringList goals;
    bool met = ours.ok && plainRun.ok;
    if (timeFactor > 0) {
        goals << QStringLiteral("<= %1 x plain").arg(timeFactor);
        met = met && ratio <= timeFactor;
    }
    if (timeLimit > 0) {
        goals << QStringLiteral("<= %1 s").arg(timeLimit);
        met = met && ours.seconds <= timeLimit;
    }
    if (memoryLimitKiB > 0) {
        goals << QStringLiteral("peak <= %1").arg(megabytes(memoryLimitKiB));
        met = met && ours.peakKiB <= memoryLimitKiB;
    }
    // The CPU time too: on a shared machine it follows the work, where the wall time also
    // follows the others' load and which of the two found the file in the page cache.
    const QString cpu = ours.cpuSeconds > 0 && plainRun.cpuSeconds > 0
                            ? QStringLiteral(" | cpu %1 / %2 = %3 x")
                                  .arg(seconds(ours.cpuSeconds), seconds(plainRun.cpuSeconds))
                                  .arg(ours.cpuSeconds / plainRun.cpuSeconds, 0, 'f', 2)
                            : QString();
    say(QStringLiteral("  %1 | %2 %3 | plain %4 %5 | %6 x | %7 | %8%9")
            .arg(what.leftJustified(34), seconds(ours.seconds).rightJustified(10), megabytes(ours.peakKiB).rightJustified(9),
                 seconds(plainRun.seconds).rightJustified(10), megabytes(plainRun.peakKiB).rightJustified(9))
            .arg(ratio, 5, 'f', 2)
            .arg(goals.join(QStringLiteral(", ")), met ? QStringLiteral("met") : QStringLiteral("NOT MET"), cpu));
}

// Waits, handling events, until done() or the limit.
bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < windowWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// The window opened on the record, and the model filter changed: until the rows and summary show.
void measureWindow(const Engine &engine)
{
    ProductionRecord record(engine.settings);
    ProductionLog log(&record);
    auto *runs = qobject_cast<RunTableModel *>(log.findChild<QTableView *>(QStringLiteral("runTableView"))->model());
    auto *summary = log.findChild<QLabel *>(QStringLiteral("summaryLabel"));
    int answers = 0;
    int figures = 0;
    QObject::connect(&record, &ProductionRecord::lookedUp, &log, [&answers] { ++answers; });
    QObject::connect(&record, &ProductionRecord::figuresRead, &log, [&figures] { ++figures; });

    QElapsedTimer clock;
    clock.start();
    log.show();
    const bool shown = waitFor([&] { return answers > 0 && runs->rowCount() > 0 && !summary->text().isEmpty(); });
    ChildRun opened;
    opened.ok = shown;
    opened.seconds = clock.nsecsElapsed() / 1e9;
    // The charts' figures come after the runs; the filter is changed once they are in.
    ChildRun charted;
    charted.ok = waitFor([&] { return figures > 0; });
    charted.seconds = clock.nsecsElapsed() / 1e9;
    const RecordFilter openFilter = log.filter();

    auto *models = log.findChild<QComboBox *>(QStringLiteral("modelComboBox"));
    const int model = models->findData(RecordFiller::modelCodes[1]);
    const int before = answers;
    clock.restart();
    models->setCurrentIndex(model);
    const bool changed = waitFor([&] { return answers > before && runs->rowCount() > 0; });
    ChildRun filtered;
    filtered.ok = changed && model >= 0;
    filtered.seconds = clock.nsecsElapsed() / 1e9;
    const RecordFilter modelFilter = log.filter();

    const ChildRun plainOpen = plain(engine, plainLookUp(openFilter, ProductionLog::pageSize, true));
    compare(QStringLiteral("window opens (last 30 days)"), opened, plainOpen, 0, 0.5, 0);
    compare(QStringLiteral("window: its charts shown"), charted, plainOpen, 0, 0, 0);
    compare(QStringLiteral("window filter: one model"), filtered,
            plain(engine, plainLookUp(modelFilter, ProductionLog::pageSize, true)), 0, 0.5, 0);
}

// ledconfig-cli serve on the record the settings name; its address, or an empty one.
QUrl startServe(QProcess &serve, const QString &cli, const QString &configHome)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    serve.setProcessEnvironment(environment);
    serve.start(cli, {QStringLiteral("serve"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    const QRegularExpression address(QStringLiteral("(http://\\S+/)"));
    QString printed;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < windowWaitMs && serve.state() != QProcess::NotRunning) {
        serve.waitForReadyRead(100);
        printed += QString::fromUtf8(serve.readAllStandardOutput());
        const QRegularExpressionMatch match = address.match(printed);
        if (match.hasMatch())
            return QUrl(match.captured(1));
    }
    return QUrl();
}

// One refresh of the dashboard's page for a period: its three figure requests at once, to
// ledconfig-cli serve, until all are answered; against plain counts by station, model and
// hour, by serial, and by reason over the same runs.
void measureDashboard(const Engine &engine, const QString &cli, const QString &configHome, const QString &what,
                      const RecordFilter &period, double timeLimit)
{
    QProcess serve;
    const QUrl base = startServe(serve, cli, configHome);
    QNetworkAccessManager network;
    QUrlQuery query;
    if (period.from.isValid())
        query.addQueryItem(QStringLiteral("since"), period.from.toString(Qt::ISODateWithMs));
    const auto getAll = [&](const QStringList &paths) {
        QList<QNetworkReply *> replies;
        for (const QString &path : paths) {
            QUrl url = base.resolved(QUrl(path));
            url.setQuery(query);
            replies << network.get(QNetworkRequest(url));
        }
        const bool answered = waitFor([&] {
            return std::all_of(replies.cbegin(), replies.cend(), [](QNetworkReply *reply) { return reply->isFinished(); });
        });
        bool ok = answered;
        for (QNetworkReply *reply : replies) {
            ok = ok && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
            reply->deleteLater();
        }
        return ok;
    };
    ChildRun ours;
    const bool ready = !base.isEmpty() && getAll({QStringLiteral("api/stations")});
    QElapsedTimer clock;
    clock.start();
    const QStringList figures{QStringLiteral("api/summary"), QStringLiteral("api/hours"), QStringLiteral("api/failures")};
    ours.ok = ready && getAll(figures);
    ours.seconds = clock.nsecsElapsed() / 1e9;
    // The page's next refresh, after the time the server shares one refresh's figures (1 s).
    QThread::msleep(1200);
    ChildRun again;
    clock.restart();
    again.ok = ours.ok && getAll(figures);
    again.seconds = clock.nsecsElapsed() / 1e9;
    serve.terminate();
    if (!serve.waitForFinished(windowWaitMs))
        serve.kill();

    const QString where = whereOf(period);
    const QString programs = (where.isEmpty() ? QStringLiteral(" WHERE ") : where + QStringLiteral(" AND "))
                             + QStringLiteral("action = 'program' AND attempts > 0");
    const QString sql = QStringLiteral("SELECT station, model_code, substr(time, 1, 13), COUNT(*), "
                                       "SUM(CASE WHEN result = 'ok' THEN 1 ELSE 0 END) FROM runs%1 GROUP BY 1, 2, 3; "
                                       "SELECT COUNT(DISTINCT unit_serial) FROM runs%1; "
                                       "SELECT reason, COUNT(*) FROM runs%1 AND result <> 'ok' GROUP BY 1;")
                            .arg(programs);
    const ChildRun plainRun = plain(engine, sql);
    compare(what, ours, plainRun, 0, timeLimit, 0);
    compare(what + QStringLiteral(", again"), again, plainRun, 0, timeLimit, 0);
}

// The latest run's time in the record: "now" for a record kept from an earlier run.
QDateTime latestRun(const Engine &engine)
{
    QDateTime latest;
    {
        QSqlDatabase db = open(engine);
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("SELECT MAX(time) FROM runs")) && query.next())
            latest = RunRecord::timeFromText(query.value(0).toString());
    }
    QSqlDatabase::removeDatabase(engine.connection);
    return latest.isValid() ? latest.addSecs(1) : QDateTime::currentDateTimeUtc();
}

// The first value of a statement on the record.
QString firstValue(const Engine &engine, const QString &statement)
{
    QString value;
    {
        QSqlDatabase db = open(engine);
        QSqlQuery query(db);
        if (query.exec(statement) && query.next())
            value = query.value(0).toString();
    }
    QSqlDatabase::removeDatabase(engine.connection);
    return value;
}

// The middle one of several runs of something that takes milliseconds.
ChildRun median(const std::function<ChildRun()> &run, int times = 5)
{
    QVector<ChildRun> runs;
    for (int i = 0; i < times; ++i)
        runs << run();
    std::sort(runs.begin(), runs.end(), [](const ChildRun &a, const ChildRun &b) { return a.seconds < b.seconds; });
    return runs.at(times / 2);
}

// A unit's story and an order's runs: ledconfig-cli log against plain sqlite3 or psql, and the
// program's start alone (--version) for what the look-up itself adds.
void measureUnits(const Engine &engine, const QString &cli, const QString &configHome)
{
    const QString serial = firstValue(engine, QStringLiteral("SELECT MAX(unit_serial) FROM runs WHERE unit_serial > ''"));
    const QString order = firstValue(engine, QStringLiteral("SELECT MAX(work_order) FROM runs WHERE work_order > ''"));
    if (serial.isEmpty() || order.isEmpty()) {
        say(QStringLiteral("  (no runs with a unit serial: the record was made without them)"));
        return;
    }
    const ChildRun started = median([&] { return ChildRun::of(cli, {QStringLiteral("--version")}); });
    say(QStringLiteral("  ledconfig-cli --version (the program's start alone): %1").arg(seconds(started.seconds)));
    const QList<QPair<QString, QString>> lookUps{{QStringLiteral("serial"), serial},
                                                 {QStringLiteral("serial"), serial.left(serial.size() - 3) + '*'},
                                                 {QStringLiteral("work-order"), order},
                                                 {QStringLiteral("work-order"), order.left(order.size() - 1) + '*'}};
    {
        // The look-up alone, on a record already open, as the window's search makes it.
        ProductionRecord record(engine.settings);
        RecordFilter story;
        story.unitSerial = serial;
        record.lookUp(story, 0, windowWaitMs);
        QVector<double> times;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer clock;
            clock.start();
            const RecordLookup found = record.lookUp(story, 0, windowWaitMs);
            times << (found.error.isEmpty() && !found.runs.isEmpty() ? clock.nsecsElapsed() / 1e9 : -1);
        }
        std::sort(times.begin(), times.end());
        say(QStringLiteral("  a serial's story looked up in an open record (runs, summary, choices): %1  (goal: <= 10 ms)")
                .arg(times.first() < 0 ? QStringLiteral("failed")
                                       : QString::number(times.at(2) * 1000, 'f', 2) + QStringLiteral(" ms")));
    }
    for (const auto &lookUp : lookUps) {
        RecordFilter filter;
        (lookUp.first == QLatin1String("serial") ? filter.unitSerial : filter.workOrder) = lookUp.second;
        const ChildRun ours = median([&] {
            return cliLog(cli, configHome, {QStringLiteral("--") + lookUp.first, lookUp.second});
        });
        const ChildRun plainRun = median([&] { return plain(engine, plainLookUp(filter, 0, false, engine.settings.hasServer())); });
        compare(QStringLiteral("log --%1 %2").arg(lookUp.first, lookUp.second), ours, plainRun, 0, 0, 0);
    }
}

void measure(const Engine &engine, const QString &cli, qint64 count, int days)
{
    QTemporaryDir configHome;
    useSettings(configHome.path(), engine.settings);
    const QDateTime now = latestRun(engine);
    const QDateTime dayAgo = now.addDays(-1);
    RecordFilter lastDay;
    lastDay.from = dayAgo;
    RecordFilter oneModel;
    oneModel.modelCode = RecordFiller::modelCodes[1];
    const double listingFactor = 1.3;
    const QString everything = QStringLiteral("SELECT %1 FROM runs ORDER BY time DESC, id DESC").arg(RunsTable::selectedColumns());

    say(QStringLiteral("%1, %2 runs over %3 days:").arg(engine.name).arg(count).arg(days));
    compare(QStringLiteral("log --since (the last day)"),
            cliLog(cli, configHome.path(), {QStringLiteral("--since"), RunRecord::timeText(dayAgo)}),
            plain(engine, plainLookUp(lastDay, 0, false)), listingFactor, 0.5, 0);
    compare(QStringLiteral("log --model (one model of six)"),
            cliLog(cli, configHome.path(), {QStringLiteral("--model"), QString::number(oneModel.modelCode)}),
            plain(engine, plainLookUp(oneModel, 0, false)), listingFactor, 0, 100 * 1024);
    compare(QStringLiteral("log --csv (everything)"), cliLog(cli, configHome.path(), {QStringLiteral("--csv")}),
            plain(engine, everything, true), listingFactor, 0, 100 * 1024);
    if (engine.client == QLatin1String("sqlite3")) {
        // The runs and the summary's counts, as the listing writes them.
        ChildRun json = ChildRun::of(engine.client, QStringList{QStringLiteral("-json")} + engine.clientArguments
                                                        << plainLookUp(RecordFilter(), 0, false));
        compare(QStringLiteral("log --json (everything)"), cliLog(cli, configHome.path(), {QStringLiteral("--json")}),
                json, listingFactor, 0, 100 * 1024);
    }
    measureUnits(engine, cli, configHome.path());
    measureWindow(engine);
    RecordFilter lastThirtyDays;
    lastThirtyDays.from = now.addDays(-30);
    measureDashboard(engine, cli, configHome.path(), QStringLiteral("dashboard refresh (last day)"), lastDay, 1.0);
    measureDashboard(engine, cli, configHome.path(), QStringLiteral("dashboard refresh (last 30 days)"),
                     lastThirtyDays, 0.15);
}

// CPU seconds this process (all its threads) has used.
double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Share of one core used while the event loop idles for ms.
double idleShare(int ms)
{
    const double before = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return 100.0 * (cpuSeconds() - before) / (clock.nsecsElapsed() / 1e9);
}

// The MES publisher with nothing waiting on this record: what one look into its outbox costs,
// and the program's idle CPU with the publisher (its broker away, so it also keeps trying to
// connect) against the same without one.
void measurePublisherIdle(const Engine &engine)
{
    if (engine.settings.hasServer())
        return;
    {
        QSqlDatabase db = open(engine);
        QVector<MesOutboxEntry> entries;
        MesOutbox outbox(db);
        QElapsedTimer clock;
        clock.start();
        const bool read = outbox.waiting(50, 0, &entries);
        say(QStringLiteral("MES outbox look-up (nothing waits): %1%2").arg(seconds(clock.nsecsElapsed() / 1e9),
                                                                          read ? QString() : QStringLiteral(" (failed)")));
        // The same look-up driven from the runs, as it was before: every run probed in the outbox.
        QSqlQuery fromRuns(db);
        clock.restart();
        fromRuns.exec(QStringLiteral("SELECT runs.id FROM runs JOIN cfx_outbox ON cfx_outbox.run_id = runs.id "
                                     "WHERE runs.id > 0 ORDER BY runs.id LIMIT 50"));
        while (fromRuns.next()) {
        }
        say(QStringLiteral("the same driven from the runs (before): %1").arg(seconds(clock.nsecsElapsed() / 1e9)));
    }
    QSqlDatabase::removeDatabase(engine.connection);
    const int ms = 5000;
    const double without = idleShare(ms);
    CfxSettings settings;
    settings.broker = QStringLiteral("amqp://127.0.0.1:1");
    settings.address = QStringLiteral("/queue/bench");
    settings.handle = QStringLiteral("bench.ledconfig.1");
    settings.recordFile = engine.settings.file;
    settings.retryMaxSeconds = 60;
    double with = 0;
    {
        CfxPublisher publisher(settings);
        publisher.start();
        idleShare(3000);   // its start and first tries to connect are not idling
        with = idleShare(ms);
    }
    say(QStringLiteral("idle CPU over %1 s: without a publisher %2 %, with one (nothing waiting) %3 %  "
                       "(goal: the same)")
            .arg(ms / 1000)
            .arg(without, 0, 'f', 2)
            .arg(with, 0, 'f', 2));
}

QString pgVariable(const char *name)
{
    return qEnvironmentVariable(name);
}
}

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times look-ups and exports of a large production record."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Runs in the record (default 5000000)."),
                      QStringLiteral("N"), QStringLiteral("5000000")});
    parser.addOption({QStringLiteral("days"), QStringLiteral("Days they span, up to now (default 365)."),
                      QStringLiteral("D"), QStringLiteral("365")});
    parser.addOption({QStringLiteral("postgres"),
                      QStringLiteral("Also on the PostgreSQL server named by LEDCONFIG_TEST_PG_HOST, _PORT, _DATABASE "
                                     "and _USER (its password in PGPASSFILE); its tables are made anew.")});
    parser.addOption({QStringLiteral("no-sqlite"), QStringLiteral("Leave out the SQLite file (with --postgres).")});
    parser.addOption({QStringLiteral("cache"),
                      QStringLiteral("Keep the SQLite record in this folder and use it again on the next run of the "
                                     "same size (it is brought up to date first)."),
                      QStringLiteral("FOLDER")});
    parser.addOption({QStringLiteral("publisher-only"),
                      QStringLiteral("Measure only the MES publisher's look into the outbox and its idle CPU.")});
    parser.process(application);
    Prompt::setScripted(true);
    const qint64 count = qMax<qint64>(1, parser.value(QStringLiteral("runs")).toLongLong());
    const int days = qMax(1, parser.value(QStringLiteral("days")).toInt());
    const QString cli = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ledconfig-cli"));
    QTemporaryDir folder;

    QList<Engine> engines;
    Engine sqlite;
    sqlite.name = QStringLiteral("SQLite");
    sqlite.connection = QStringLiteral("bench-sqlite");
    sqlite.settings.file = folder.filePath(QStringLiteral("record.sqlite"));
    if (parser.isSet(QStringLiteral("cache"))) {
        const QDir cache(parser.value(QStringLiteral("cache")));
        cache.mkpath(QStringLiteral("."));
        sqlite.settings.file = cache.absoluteFilePath(QStringLiteral("record-%1-runs-%2-days.sqlite").arg(count).arg(days));
    }
    sqlite.settings.station = QStringLiteral("bench");
    sqlite.client = QStringLiteral("sqlite3");
    sqlite.clientArguments = QStringList{sqlite.settings.file};
    if (!parser.isSet(QStringLiteral("no-sqlite")))
        engines << sqlite;
    if (parser.isSet(QStringLiteral("postgres"))) {
        if (pgVariable("LEDCONFIG_TEST_PG_HOST").isEmpty()) {
            progress(QStringLiteral("--postgres: LEDCONFIG_TEST_PG_HOST is not set"));
            return 2;
        }
        Engine postgres;
        postgres.name = QStringLiteral("PostgreSQL");
        postgres.connection = QStringLiteral("bench-postgres");
        postgres.settings.file = folder.filePath(QStringLiteral("station.sqlite"));
        postgres.settings.station = QStringLiteral("bench");
        postgres.settings.serverHost = pgVariable("LEDCONFIG_TEST_PG_HOST");
        postgres.settings.serverPort = pgVariable("LEDCONFIG_TEST_PG_PORT").toInt();
        postgres.settings.serverDatabase = pgVariable("LEDCONFIG_TEST_PG_DATABASE");
        postgres.settings.serverUser = pgVariable("LEDCONFIG_TEST_PG_USER");
        postgres.client = QStringLiteral("psql");
        postgres.clientArguments = QStringList{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-At"),
                                               QStringLiteral("-h"), postgres.settings.serverHost,
                                               QStringLiteral("-p"), QString::number(postgres.settings.serverPort),
                                               QStringLiteral("-U"), postgres.settings.serverUser,
                                               QStringLiteral("-d"), postgres.settings.serverDatabase};
        engines << postgres;
    }

    bool allBuilt = true;
    for (const Engine &engine : engines) {
        if (!build(engine, count, days)) {
            allBuilt = false;
            continue;
        }
        QSqlDatabase::removeDatabase(engine.connection);
        if (!parser.isSet(QStringLiteral("publisher-only")))
            measure(engine, cli, count, days);
        measurePublisherIdle(engine);
    }
    return allBuilt ? 0 : 1;
}
