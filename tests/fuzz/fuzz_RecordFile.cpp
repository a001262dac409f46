// Opens the production record on files that are damaged or not a record at all: the input as a
// whole file (its first byte even), or a record file of a few runs with bytes of it changed (odd:
// the rest of the input is 4-byte changes, a 3-byte offset and the byte to put there). The
// record stores a run, looks runs and figures up and closes; each either works or says why.
#include "records/RecordWorker.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {
QTemporaryDir *folder = nullptr;
QByteArray sampleRecord;

RunRecord runAt(int minute, const QString &result)
{
    RunRecord run;
    run.uid = QStringLiteral("run-%1").arg(minute);
    run.time = QDateTime(QDate(2026, 5, 4), QTime(8, minute), Qt::UTC);
    run.station = QStringLiteral("Line A");
    run.operatorName = QStringLiteral("fuzz");
    run.interface = QStringLiteral("serial");
    run.toolSerial = QStringLiteral("VIRTUAL");
    run.modelCode = 4101;
    run.modelName = QStringLiteral("SL-040-1050");
    run.action = QStringLiteral("program");
    run.result = result;
    run.attempts = 1;
    run.unitSerial = QStringLiteral("U%1").arg(minute);
    run.appVersion = QStringLiteral("fuzz");
    return run;
}

RecordSettings settingsFor(const QString &path)
{
    RecordSettings settings;
    settings.file = path;
    settings.station = QStringLiteral("Line A");
    settings.lockWaitMs = 0;
    return settings;
}

void removeRecord(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// Opens, writes, reads and closes the record at path.
void useRecord(const QString &path)
{
    RecordStatus status;
    RecordWorker worker(settingsFor(path), &status);
    worker.start();
    (void)worker.storeProblem();
    worker.store(runAt(40, QStringLiteral("ok")));
    const RecordLookup lookup = worker.lookUp(RecordFilter(), 5);
    if (lookup.error.isEmpty() && lookup.runs.size() > 5)
        __builtin_trap();
    const FiguresLookup figures = worker.figuresOf(RecordFilter(), false);
    if (figures.error.isEmpty() && figures.figures.total.runs < 0)
        __builtin_trap();
    worker.shutDown();
}

QByteArray changed(QByteArray record, const uint8_t *changes, size_t size)
{
    for (size_t at = 0; at + 4 <= size; at += 4) {
        const int offset = int(((changes[at] << 16) | (changes[at + 1] << 8) | changes[at + 2]) % record.size());
        record[offset] = char(changes[at + 3]);
    }
    return record;
}
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication application(*argc, *argv);
    folder = new QTemporaryDir;
    const QString path = folder->filePath(QStringLiteral("sample.sqlite"));
    {
        RecordStatus status;
        RecordWorker worker(settingsFor(path), &status);
        worker.start();
        worker.store(runAt(1, QStringLiteral("ok")));
        worker.store(runAt(2, QStringLiteral("verify-failed")));
        worker.store(runAt(3, QStringLiteral("ok")));
        worker.shutDown();
    }
    QFile sample(path);
    if (!sample.open(QIODevice::ReadOnly) || (sampleRecord = sample.readAll()).isEmpty())
        __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QString path = folder->filePath(QStringLiteral("record.sqlite"));
    removeRecord(path);
    const QByteArray content = data[0] % 2 == 0 ? QByteArray(reinterpret_cast<const char *>(data) + 1, int(size - 1))
                                                : changed(sampleRecord, data + 1, size - 1);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        __builtin_trap();
    file.close();
    useRecord(path);
    return 0;
}
