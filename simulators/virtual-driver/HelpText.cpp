/*
 * Builds the text printed for --help and the help control line as one string: a fixed usage and
 * options header, then one entry per command from the table below, then a fixed section on the
 * output lines. Each entry puts the syntax in a left-aligned column and word-wraps the effect into
 * a narrower column that starts at the same place on every line. The table alone sets which
 * commands appear and in what order.
 */
#include "HelpText.h"

#include <QStringList>

namespace {
// One help entry: the command as typed, with its arguments, and what it does as one unwrapped
// sentence.
struct Command
{
    const char *syntax;
    const char *effect;
};

// Every control command, in the order the README lists them. All but the last four can also be
// given at start, with -- in front.
const Command commands[] = {
    {"model <code>", "Model code answered to the model query (decimal, or hexadecimal after 0x); "
                     "4101 by default, 0 answers \"no model\"."},
    {"silent on|off", "on: no driver on the tool, nothing is answered (the tool times out)."},
    {"refuse all|none|<code>", "Refuse every write (all) or writes of this command (0x03, 3 or a name such as "
                               "setOutputCurrent; several add up) with the acknowledgement 0x00, keeping nothing "
                               "of them; none accepts everything again."},
    {"split <gapMs> [<bytes>]|off", "Send each answer in two bursts <gapMs> apart, the first of <bytes> bytes "
                                    "(half the answer by default)."},
    {"garble on|off", "Answers carry a key byte no answer has (the code byte with its top bit set)."},
    {"truncate on|off", "Answers are cut short after their two key bytes."},
    {"checksum high|low|none", "Answers end with their CRC-16 high byte first (the default), low byte first, or "
                               "with no checksum at all."},
    {"corrupt all|<code> [<times>]", "Answers to every command, or to this one, go out with one payload bit "
                                     "flipped and the CRC of the true answer; with <times> only the next that "
                                     "many. corrupt none ends it."},
    {"forget all|none|<code>", "Writes of every command, or of this one, are acknowledged with 0x7E but not "
                               "kept, as a driver whose memory does not take them; none keeps them again."},
    {"tail <hex>|off", "These bytes follow every answer on the line."},
    {"pace on|off", "Behave like a real 1200 baud line: a request counts as received 8.3 ms a byte after its "
                    "first byte, and answers go out one byte every 8.3 ms."},
    {"set <name> <value>", "Change one stored value (the names dump prints; lists are comma-separated)."},
    {"series <seconds> [<swapMs>]|off", "A batch of drivers: every <seconds> (decimals allowed) the driver on "
                                        "the tool is taken off and <swapMs> later (500 by default, less than the "
                                        "period) a fresh one is put on, as with swap. off: no further swaps."},
    {"swap [<ms>]", "Take the driver off the tool now (it answers nothing) and put a fresh driver of the same "
                    "model on <ms> later (500 by default), holding the values the program started with."},
    {"dump", "Print the stored values as name=value lines."},
    {"help", "Print this text."},
    {"quit", "Close the device and end."},
};

// Greedy word wrap. Words are added to the current line until the next word would push it past
// width; then that line is kept and a new one begins. Lines after the first are prefixed with
// indent spaces, while the first gets none because it follows text already on the row. A single
// word longer than width still gets a line of its own, uncut. Empty text gives one empty line.
QString wrapped(const QString &text, int indent, int width)
{
    QStringList lines;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '))) {
        // The non-empty check keeps a long first word on the first line rather than emitting an
        // empty line before it.
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    // The last line is always kept, including when it is the only one.
    lines << line;
    return lines.join(QLatin1Char('\n') + QString(indent, QLatin1Char(' ')));
}
}

QString HelpText::text()
{
    // The syntax column fills 33 characters after the two-space margin, plus one separating space,
    // so the effect starts at column 36 (syntaxWidth + 2); the wrap indent below must match this
    // or continuation lines drift out of the column.
    const int syntaxWidth = 34;
    QString text = QStringLiteral(
        "Usage: virtual-driver [--<command> [<argument>...]]...\n"
        "\n"
        "Stands in for an LED driver behind the programming tool: opens a pseudo-terminal, prints its\n"
        "device path as the first line and answers the tool's requests on it at once, as a driver does.\n"
        "Every control command but swap, dump, help and quit can be given at start as an option with --\n"
        "in front (--refuse all, --set fwVersion 7, --model=4102). While it runs, standard input takes one\n"
        "command a line, each answered with \"OK <command>\" or \"ERROR <reason>\". A wrong option ends it\n"
        "with exit code 2.\n"
        "\n"
        "Options:\n"
        "  -h, --help                        Print this text and end.\n"
        "\n"
        "Control commands:\n");
    // Entries come out in table order, and each ends with its own newline.
    for (const Command &command : commands) {
        // The negative field width left-aligns the syntax and pads it with spaces; a longer syntax
        // is not cut and pushes its effect to the right.
        text += QStringLiteral("  %1 %2\n")
                    .arg(QString::fromLatin1(command.syntax), -(syntaxWidth - 1))
                    .arg(wrapped(QString::fromLatin1(command.effect), syntaxWidth + 2, 62));
    }
    text += QStringLiteral(
        "\n"
        "Output, one line an event, with the milliseconds since it started:\n"
        "  <ms> RX <request in hex>          a whole request arrived\n"
        "  <ms> TX <answer in hex>           its answer starts going out\n"
        "  <ms> SKIP <why>                   no answer: bad crc, unknown command, silent\n"
        "  <ms> DRIVER off|on                a driver taken off or a fresh one put on (swap, series)\n"
        "\n"
        "quit, the end of standard input, SIGTERM or SIGINT close the device, as when the tool is unplugged.\n");
    return text;
}
