/*
 * Turns a store failure into a StoreProblem: a kind plus a translated message for the user. ofFile
 * picks kind and wording from SQLite's primary result code in the error, and the other builders
 * each stand for one fixed case. Transient covers what may pass on its own: locks, a full disk, an
 * unreachable server or a missing driver. ReadOnly stops all writing: a read-only, unwritable or
 * damaged file, or a newer schema. The reason in brackets comes from reasonOf.
 */
#include "records/StoreProblem.h"

#include "records/RecordSchema.h"

#include <QCoreApplication>

namespace {
// SQLite's primary result codes (the low byte of an extended one).
enum SqliteCode {
    // SQLite's primary result codes, as the library numbers them; ofFile compares the low byte of
    // the native code against these.
    Busy = 5,
    Locked = 6,
    ReadOnlyFile = 8,
    IoError = 10,
    Corrupt = 11,
    Full = 13,
    CannotOpen = 14,
    NotADatabase = 26,
};

QString tr(const char *text)
{
    // Every message is looked up under the "StoreProblem" translation context.
    return QCoreApplication::translate("StoreProblem", text);
}

QString reasonOf(const QSqlError &error)
{
    // The engine's own text is preferred; Qt's combined text is used only when the driver gave
    // none.
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}
}

StoreProblem StoreProblem::ofFile(const QString &path, const QSqlError &error)
{
    const QString reason = reasonOf(error);
    // An extended code carries its primary code in the low byte. For example, 517 & 0xff = 5 lands
    // on Busy. An empty or non-numeric code reads as 0 and takes the default message.
    switch (error.nativeErrorCode().toInt() & 0xff) {
    case Busy:
    case Locked:
        return {Kind::Transient, tr("The production record file %1 is locked by another program (%2).").arg(path, reason)};
    case ReadOnlyFile:
        return {Kind::ReadOnly, tr("The production record file %1 is read-only (%2): no run can be added to it.")
                                    .arg(path, reason)};
    // A damaged file or a non-database file is ReadOnly, so nothing more is written into it.
    case Corrupt:
    case NotADatabase:
        return {Kind::ReadOnly,
                tr("The production record file %1 is damaged or is not a production record (%2). It is left as it "
                   "is: move it aside and the tool starts a new one.").arg(path, reason)};
    case Full:
        return {Kind::Transient, tr("The disk of the production record file %1 is full (%2).").arg(path, reason)};
    case IoError:
        return {Kind::Transient,
                tr("The production record file %1 could not be written (%2); the disk may be full.").arg(path, reason)};
    case CannotOpen:
        return {Kind::Transient, tr("The production record file %1 cannot be opened (%2).").arg(path, reason)};
    default:
        return {Kind::Transient, tr("The production record file %1 failed (%2).").arg(path, reason)};
    }
}

StoreProblem StoreProblem::damaged(const QString &store, const QString &what)
{
    return {Kind::ReadOnly, tr("The production record %1 is damaged: %2. It is left as it is and no run is added "
                               "to it: move it aside and the tool starts a new one.").arg(store, what)};
}

StoreProblem StoreProblem::driverMissing(const QString &driver)
{
    // Any driver name other than QSQLITE is treated as the PostgreSQL one for the package name and
    // the store's wording.
    const bool sqlite = driver == QLatin1String("QSQLITE");
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // The Qt major version the tool is built with chooses between the Qt 6 and Qt 5 package names.
    const QString package = sqlite ? QStringLiteral("libqt6sql6-sqlite") : QStringLiteral("libqt6sql6-psql");
#else
    const QString package = sqlite ? QStringLiteral("libqt5sql5-sqlite") : QStringLiteral("libqt5sql5-psql");
#endif
    const QString store = sqlite ? tr("the production record file") : tr("the record server");
    // %3 appears twice, and the single arg call fills both places with the package name.
    return {Kind::Transient, tr("Qt's %1 database driver is not installed, so %2 cannot be used: install the "
                                "package %3 (sudo apt install %3).").arg(driver, store, package)};
}

StoreProblem StoreProblem::ofServer(const QString &server, const QSqlError &error)
{
    return {Kind::Transient, tr("The record server %1 cannot take runs now (%2).").arg(server, reasonOf(error))};
}

StoreProblem StoreProblem::notWritable(const QString &path)
{
    return {Kind::ReadOnly, tr("The production record file %1 is read-only (this user may not write it): no run can "
                               "be added to it.").arg(path)};
}

StoreProblem StoreProblem::newerSchema(const QString &store, int version)
{
    return {Kind::ReadOnly, tr("The production record %1 was made by a newer version of the tool (record version %2; "
                               "this tool knows up to %3). It is opened read-only and never changed.")
                                .arg(store)
                                .arg(version)
                                .arg(RecordSchema::currentVersion)};
}
