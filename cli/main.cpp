// ledconfig-cli: the configurator's runs from a terminal or a line controller, on the same core
// as the window.
#include "base/Trace.h"
#include "cfx/MesPublishing.h"
#include "cli/CliLink.h"
#include "cli/Commands.h"
#include "cli/Progress.h"
#include "records/RecordSettings.h"
#include "records/RunRecord.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>
#include <cstdio>

namespace {

// One subcommand: the name typed first on the command line, its one-line summary for the usage
// list, the options only it accepts, and the function that runs it.
struct Command
{
    const char *name;
    const char *summary;
    QList<QCommandLineOption> options;
    // Called with the parser after parse() succeeded and no --help was given; its return value
    // becomes main's exit code.
    int (*run)(const QCommandLineParser &);
};

// Factories for options several commands share; each call builds a fresh QCommandLineOption, so
// each command's list holds its own copy.
QCommandLineOption portOption()
{
    return {QStringLiteral("port"), QStringLiteral("The programming tool's serial port (default: the one found)."),
            QStringLiteral("PATH")};
}

QCommandLineOption nfcOption()
{
    return {QStringLiteral("nfc"), QStringLiteral("Use the NFC reader instead of the programming tool.")};
}

QCommandLineOption jsonOption()
{
    return {QStringLiteral("json"), QStringLiteral("One JSON object on standard output.")};
}

QCommandLineOption profileOption()
{
    return {QStringLiteral("profile"), QStringLiteral("The profile file whose settings are written."),
            QStringLiteral("FILE")};
}

// The command table, built once on first call as a function-local static, so printUsage and
// commandNamed see the same entries; the order here is the order of the usage list.
const QList<Command> &commands()
{
    // Options given a fourth string (scanner-baud, listen, timeout) carry a default that value()
    // returns when the option is absent. batch defines its own --port text because it may be given
    // once per head. The action and result lists in log's help are taken from RunRecord when this
    // table is first built.
    static const QList<Command> list = {
        {"ports", "List the programming tools found and whether the NFC reader library is there.", {jsonOption()},
         &Commands::ports},
        {"read", "Identify the attached driver and read its whole parameter set.",
         {portOption(), nfcOption(), jsonOption()}, &Commands::read},
        {"program", "Program a profile's settings into the attached driver, with retries and read-back check.",
         {profileOption(), portOption(), nfcOption(),
          {QStringLiteral("no-verify"), QStringLiteral("Do not read back and compare what was written.")}},
         &Commands::program},
        {"batch", "Program one driver after another with a profile's settings until stopped (Ctrl-C).",
         {profileOption(),
          {QStringLiteral("port"),
           QStringLiteral("A programming tool's serial port (default: the one found); give it once for each tool "
                          "of the station, each a head of its own (HEAD-1, HEAD-2, ... in the order given)."),
           QStringLiteral("PATH")},
          {QStringLiteral("count"), QStringLiteral("Stop after this many drivers (1 or more)."), QStringLiteral("N")},
          {QStringLiteral("work-order"),
           QStringLiteral("Station mode: program the units of this work order, each only after its serial is "
                          "scanned (one line each, on standard input or from --scanner), refusing a unit that "
                          "passed before; needs --quantity and --operator."),
           QStringLiteral("NUMBER")},
          {QStringLiteral("quantity"), QStringLiteral("The units the work order makes (1 or more)."), QStringLiteral("N")},
          {QStringLiteral("operator"),
           QStringLiteral("Who works the station (recorded with each run): a name, or a badge of the operators the "
                          "setting station/operators lists, which then admits only them."),
           QStringLiteral("NAME")},
          {QStringLiteral("scanner"), QStringLiteral("Read the serials from this serial port (a barcode scanner)."),
           QStringLiteral("PORT")},
          {QStringLiteral("scanner-baud"), QStringLiteral("The scanner port's speed (default 9600)."),
           QStringLiteral("BAUD"), QStringLiteral("9600")},
          {QStringLiteral("serial-pattern"),
           QStringLiteral("A regular expression every scan must match; a group named serial picks the serial, a "
                          "group named product must equal the model code (default: the station setting, else "
                          "4 to 40 letters, digits and . _ / -)."),
           QStringLiteral("REGEX")},
          {QStringLiteral("rework"), QStringLiteral("Program units that passed before again (recorded as rework).")},
          {QStringLiteral("label-queue"),
           QStringLiteral("Print a label for each unit that passes on this CUPS queue (station mode)."),
           QStringLiteral("QUEUE")},
          {QStringLiteral("label-template"),
           QStringLiteral("The label's layout (a JSON file; default: built in); needs --label-queue."),
           QStringLiteral("FILE")},
          {QStringLiteral("json"),
           QStringLiteral("Only JSON on standard output, one object a line for each event: unit-passed and "
                          "unit-failed (the record's columns of its run, its head and reason), scan-refused, "
                          "label-not-printed, order-complete, and the summary last.")}},
         &Commands::batch},
        {"reset-hours", "Reset the LED module working hours of the attached driver.",
         {portOption(), {QStringLiteral("yes"), QStringLiteral("Do not ask first.")}}, &Commands::resetHours},
        {"log", "Show or export the production record (times in local time with their offset; CSV in UTC).",
         {{QStringLiteral("since"),
           QStringLiteral("Runs on or after this date or time, read as local time unless it ends in Z or an offset "
                          "(2026-12-01, 2026-12-01T06:00, 2026-12-01T05:00Z)."),
           QStringLiteral("DATE")},
          {QStringLiteral("until"),
           QStringLiteral("Runs before this date or time, read as --since is."), QStringLiteral("DATE")},
          {QStringLiteral("station"), QStringLiteral("Runs of this station."), QStringLiteral("NAME")},
          {QStringLiteral("serial"),
           QStringLiteral("Runs of this unit serial; one ending in * takes every serial that starts with the text "
                          "before it (SN-2024*)."),
           QStringLiteral("S")},
          {QStringLiteral("work-order"),
           QStringLiteral("Runs of this work order; one ending in * takes every work order that starts with the "
                          "text before it."),
           QStringLiteral("W")},
          {QStringLiteral("action"),
           QStringLiteral("Runs of this action (%1).").arg(RunRecord::actions().join(QStringLiteral(", "))),
           QStringLiteral("A")},
          {QStringLiteral("model"), QStringLiteral("Runs of this model code."), QStringLiteral("CODE")},
          {QStringLiteral("result"),
           QStringLiteral("Runs with this result (%1).").arg(RunRecord::results().join(QStringLiteral(", "))),
           QStringLiteral("R")},
          {QStringLiteral("csv"), QStringLiteral("The runs as CSV on standard output.")},
          {QStringLiteral("json"),
           QStringLiteral("One JSON object on standard output: the runs (the record's columns, times in UTC) "
                          "and their summary.")}},
         &Commands::log},
        {"serve", "Serve the line dashboard (the production record's yield, units per hour and failures) over HTTP; "
                  "read-only.",
         {{QStringLiteral("listen"),
           QStringLiteral("Listen on this address and port (default 127.0.0.1:8080; port 0: any free one). An "
                          "address other machines reach needs the setting dashboard/allowNetwork=true."),
           QStringLiteral("HOST:PORT"), QStringLiteral("127.0.0.1:8080")}},
         &Commands::serve},
        {"publish",
         "Send the runs that wait for the factory's MES broker (the setting cfx/broker) as IPC-CFX messages, "
         "then end.",
         {{QStringLiteral("timeout"), QStringLiteral("Give up after this many seconds (default 30)."),
           QStringLiteral("SECONDS"), QStringLiteral("30")},
          {QStringLiteral("json"), QStringLiteral("One JSON object on standard output: sent, waiting, problem.")}},
         &Commands::publish},
        {"report",
         "Write a work order's certificate from the production record: a PDF/A-1b document and a CSV of the "
         "order's runs beside it.",
         {{QStringLiteral("work-order"), QStringLiteral("The work order to certify."), QStringLiteral("NUMBER")},
          {QStringLiteral("output"),
           QStringLiteral("The document's file (default: certificate-NUMBER.pdf in the current folder); the CSV "
                          "goes beside it, named the same with .csv."),
           QStringLiteral("FILE.pdf")}},
         &Commands::report},
        {"orders",
         "List the work orders the factory's MES scheduled for this station (taken from cfx/workOrdersAddress by "
         "the window), each with the recipe its part number names in station/recipeFolder.",
         {{QStringLiteral("json"),
           QStringLiteral("One JSON object on standard output: the orders (number, batch, part number, quantity, "
                          "start and end as the MES wrote them, recipe or why there is none).")}},
         &Commands::orders},
    };
    // Returned by reference: commandNamed hands out pointers into this static list, which stay
    // valid for the rest of the program.
    return list;
}

// Prints the top-level usage to the given stream: stdout when help is asked for, stderr after a
// missing or unknown command.
void printUsage(std::FILE *to)
{
    std::fprintf(to, "Usage: ledconfig-cli COMMAND [options]   (ledconfig-cli COMMAND --help for its options)\n\n");
    // %-12s pads each name to twelve columns so that the summaries line up.
    for (const Command &command : commands())
        std::fprintf(to, "  %-12s %s\n", command.name, command.summary);
    // The global switches are listed by hand: --trace and --quiet are added to each command's
    // parser in main, while --version is recognised only as the first argument.
    std::fprintf(to, "\n  --version    Print the version.\n  --trace      Write the tool's trace lines on standard error.\n"
                     "  --quiet      No progress on standard error: results and errors only.\n\n%s\n",
                 qPrintable(CliLink::exitCodesText()));
}

// Linear search by exact, case-sensitive name; null when nothing matches, including for an empty
// name.
const Command *commandNamed(const QString &name)
{
    for (const Command &command : commands())
        if (name == QLatin1String(command.name))
            return &command;
    return nullptr;
}
}

// Labels and the certificate are drawn with fonts, which a GUI application provides: only a
// batch that prints labels and the report make one, on the offscreen platform unless another is
// set, so no display is needed.
std::unique_ptr<QCoreApplication> makeApplication(int &argc, char *argv[])
{
    // Scans every argument before any application object exists, since the platform has to be
    // chosen before construction.
    for (int i = 1; i < argc; ++i) {
        // startsWith matches both "--label-queue=Q" and "--label-queue Q"; "report" counts only in
        // the first position, where the command name stands.
        if (QByteArray(argv[i]).startsWith("--label-queue") || (i == 1 && QByteArray(argv[i]) == "report")) {
            // A QT_QPA_PLATFORM already set in the environment wins over offscreen.
            if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            // QGuiApplication derives from QCoreApplication, so the caller holds either kind
            // through the same pointer type.
            return std::make_unique<QGuiApplication>(argc, argv);
        }
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

// Steps run in this order: application object, version and help checks on the first argument,
// command lookup, parsing with that command's options, trace and progress setup, MES publishing,
// and then the command itself.
int main(int argc, char *argv[])
{
    // Built first, because QCoreApplication::arguments() below needs the instance.
    const std::unique_ptr<QCoreApplication> application = makeApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ledconfig-cli"));
    // The version printed for --version comes from RecordSettings::appVersion().
    QCoreApplication::setApplicationVersion(RecordSettings::appVersion());
    QStringList arguments = QCoreApplication::arguments();
    // value(1) gives an empty string when no argument was given, which the lookup below reports as
    // "No command given."
    const QString first = arguments.value(1);
    // Version and help are honoured here only as the first argument; after a command name, --help
    // is handled by that command's own parser.
    if (first == QLatin1String("--version") || first == QLatin1String("-v")) {
        std::printf("ledconfig-cli %s\n", qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    }
    if (first == QLatin1String("--help") || first == QLatin1String("-h") || first == QLatin1String("help")) {
        printUsage(stdout);
        return 0;
    }
    const Command *command = commandNamed(first);
    if (!command) {
        // Only the unknown-command format has a %s; in the empty case the extra argument is not
        // used.
        std::fprintf(stderr, first.isEmpty() ? "No command given.\n" : "Unknown command %s.\n", qPrintable(first));
        printUsage(stderr);
        // Exit code 2 marks a usage error, here and after a failed parse.
        return 2;
    }
    QCommandLineParser parser;
    // A command's help shows its summary followed by the exit-code table.
    parser.setApplicationDescription(QStringLiteral("%1\n\n%2").arg(QLatin1String(command->summary), CliLink::exitCodesText()));
    // Not addHelpOption(): it offers --help-all too, for Qt's own options, which this program
    // takes none of; unhandled, --help-all would run the command.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Print this help: the command's options and the exit codes."));
    // Each parser knows only its own command's options plus help, trace and quiet, so an option
    // that belongs to another command is reported as unknown.
    parser.addOption(help);
    parser.addOptions(command->options);
    parser.addOption({QStringLiteral("trace"), QStringLiteral("Write the tool's trace lines on standard error.")});
    parser.addOption({QStringLiteral("quiet"), QStringLiteral("No progress on standard error: results and errors only.")});
    // The command name is removed before parsing because parse() treats the first element as the
    // program name; what remains are the options only.
    arguments.removeAt(1);
    // parse() rather than process(): errors and --help are handled below instead of Qt printing
    // them and exiting on its own.
    const bool parsed = parser.parse(arguments);
    // Unknown options and stray positional arguments both refuse the run; for example, "read
    // extra" prints "Unexpected argument extra." and returns 2.
    if (!parsed || !parser.unknownOptionNames().isEmpty() || !parser.positionalArguments().isEmpty()) {
        // Unknown options are checked first because parse() also fails on them; the parser's own
        // error text is used only for other failures, such as a missing option value.
        const QString problem = !parser.unknownOptionNames().isEmpty()
                                    ? QStringLiteral("Unknown option %1.").arg(parser.unknownOptionNames().first())
                                : !parsed ? parser.errorText()
                                          : QStringLiteral("Unexpected argument %1.").arg(parser.positionalArguments().first());
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 2;
    }
    // Help wins over running: the command is not started when -h or --help appears anywhere among
    // its options.
    if (parser.isSet(help)) {
        // The parser's usage line names the executable as it was started, often a whole path.
        QString text = parser.helpText();
        // Replaces everything before the first newline, so "Usage: /opt/x/ledconfig-cli [options]"
        // becomes "Usage: ledconfig-cli read [options]".
        text.replace(0, text.indexOf(QLatin1Char('\n')), QStringLiteral("Usage: ledconfig-cli %1 [options]").arg(first));
        std::printf("%s", qPrintable(text));
        return 0;
    }
    // Standard output carries results only.
    const bool traced = parser.isSet(QStringLiteral("trace"));
    // --quiet affects only Progress; trace lines are governed by --trace alone.
    Progress::setQuiet(parser.isSet(QStringLiteral("quiet")));
    // The sink is always installed; without --trace it discards each line.
    Trace::setSink([traced](const QString &line) {
        if (traced)
            std::fprintf(stderr, "%s\n", qPrintable(line));
    });
    // A command that records runs publishes them to the MES while it works, when a broker is
    // set, and gives the publisher a moment at its end (the rest waits for the next time).
    const bool records = QStringList{QStringLiteral("read"), QStringLiteral("program"), QStringLiteral("batch"),
                                     QStringLiteral("reset-hours")}
                             .contains(first);
    // Only read, program, batch and reset-hours get a publisher; every other command, publish
    // included, runs with none.
    std::unique_ptr<MesPublishing> mes = records ? std::make_unique<MesPublishing>() : nullptr;
    // Set before run so that a command which records runs can hand them on; null for commands that
    // do not record.
    Commands::setPublishing(mes.get());
    const int code = command->run(parser);
    // finish waits at most twice the publisher's stop wait; runs still unsent only add a notice on
    // standard error and never change the command's exit code.
    if (mes && !mes->finish(MesPublishing::stopWaitMs * 2))
        std::fprintf(stderr, "Runs wait for the MES broker in this station's record%s%s\n",
                     mes->problem().isEmpty() ? "" : ": ", qPrintable(mes->problem()));
    // mes is destroyed before application, because locals are destroyed in reverse order of
    // declaration.
    return code;
}
