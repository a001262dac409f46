// What the commands of ledconfig-cli share: their output, the profile and product list read
// from the options, the record opened and closed, and the progress of program runs.
#pragma once

#include "link/ProductRecord.h"
#include "records/RunRecord.h"

#include <QCommandLineParser>
#include <QJsonObject>
#include <QList>
#include <QString>

class CliLink;
class Profile;
class ProductionRecord;
class Progress;

namespace CliCommon {
constexpr int kReadLimitMs = 120000;
constexpr int kProgramLimitMs = 300000;
constexpr int kRecordFlushMs = 10000;
constexpr int kRecordLimitMs = 30000;

// Results on standard output, flushed at once; errors and refusals one line on standard error.
void out(const QString &text);
void err(const QString &text);

bool readProducts(QList<ProductRecord> *products);
bool readProfile(const QCommandLineParser &options, Profile *profile);
int productIndexOf(const QList<ProductRecord> &products, const Profile &profile);

// Ends a command: the record takes what the runs left, then the exit code.
int finish(ProductionRecord &record, int code);
// Before a driver is touched: the record must be able to take the run.
bool recordTakesRuns(ProductionRecord &record);
int noInterface(const QCommandLineParser &options, const CliLink &link, ProductionRecord &record);

bool optionSet(const QCommandLineParser &options, const QString &name);
void sayBadValue(const QString &option, const QString &wanted, const QString &given);
bool numberOption(const QCommandLineParser &options, const QString &option, const QString &wanted, int smallest,
                  int *number);
QString oneLine(QString text);
QJsonObject runJson(const RunRecord &run);

// The progress of program runs. A batch says each time it waits for the next driver; a single
// program run has ended when the session waits, so it says nothing of a wait.
enum class Waits { Told, NotTold };
void showProgramProgress(CliLink &link, Progress &progress, Waits waits);
}
