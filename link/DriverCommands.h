// The driver's command protocol in one table: for every command the tool sends, its command
// word, its name, the key of its answer, the trace line of that answer and whether it writes.
// Frame building, answer recognition and the virtual driver all take their commands from here.
#pragma once

#include <QString>

struct DriverCommand
{
    int word;               // CommandWord: low byte the command code, high byte the request's payload length
    const char *name;       // "queryDriverSn", "setOutputCurrent", ...
    int answerKey;          // byte 0 + 256 * byte 1 of the answer: the code and the answer's payload length
    const char *traceText;  // written when the answer is recognised; empty when nothing is written
    bool writes;            // answered with one acknowledgement byte, 0x7E when accepted

    constexpr int code() const { return word & 0xFF; }
    constexpr int requestLength() const { return (word >> 8) & 0xFF; }
    constexpr int answerLength() const { return (answerKey >> 8) & 0xFF; }
};

class DriverCommands
{
public:
    // The rows in table order, for range-for.
    struct Rows
    {
        const DriverCommand *first;
        const DriverCommand *last;
        const DriverCommand *begin() const { return first; }
        const DriverCommand *end() const { return last; }
        int size() const { return static_cast<int>(last - first); }
    };
    static Rows all();

    // The row that has it, or nullptr.
    static const DriverCommand *byWord(int commandWord);
    static const DriverCommand *byAnswerKey(int answerKey);
    static const DriverCommand *byName(const QString &name);
    static const DriverCommand *byCode(int commandCode);
    // A setting's query code is its write code plus this.
    static constexpr int queryOffset = 0x10;
    // The query that reads back what a write sets.
    static const DriverCommand *queryFor(int writeWord);
};
