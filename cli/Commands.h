// The commands of ledconfig-cli. Each takes its parsed options, prints results on standard
// output and progress on standard error, and returns the program's exit code.
#pragma once

#include <QCommandLineParser>
#include <QString>

class MesPublishing;
struct RecordFilter;

class Commands
{
public:
    static int ports(const QCommandLineParser &options);
    static int read(const QCommandLineParser &options);
    static int program(const QCommandLineParser &options);
    static int batch(const QCommandLineParser &options);
    static int resetHours(const QCommandLineParser &options);
    static int log(const QCommandLineParser &options);
    static int serve(const QCommandLineParser &options);   // in ServeCommand.cpp
    static int publish(const QCommandLineParser &options);
    static int report(const QCommandLineParser &options);   // in ReportCommand.cpp
    static int orders(const QCommandLineParser &options);   // in OrdersCommand.cpp

    // The MES publishing of a command that records runs (none when it records none); batch
    // serves as a station with it.
    static void setPublishing(MesPublishing *mes) { publishing = mes; }

private:
    enum class LogFormat { Lines, Csv, Json };
    static int listRuns(const RecordFilter &filter, LogFormat format);
    static MesPublishing *publishing;
};
