/*
 * Holds the command table as one constexpr array and answers lookups over it by command word,
 * answer key, name or code, each a linear scan that returns a row or nullptr. Two static_asserts
 * check the table at compile time. Every answer key's low byte must equal its row's code, and
 * every write must be answered with a one-byte payload. No two rows may share a word, code, answer
 * key or name, so each lookup finds at most one row. queryFor pairs a write with its read-back
 * query through DriverCommands::queryOffset.
 */
#include "link/DriverCommands.h"

#include "link/CommandWord.h"

#include <iterator>

namespace {
// Any row added here must keep both compile-time checks below true, or the build stops; only all()
// exposes the row order.
constexpr DriverCommand rows[] = {
    // word                                   name                          answer key  trace text                    writes
    {CommandWord::queryDriverSn,              "queryDriverSn",              0x0201,     "Query Driver S/N",           false},
    {CommandWord::setDimMode,                 "setDimMode",                 0x0102,     "setDimMode",                 true},
    {CommandWord::setOutputCurrent,           "setOutputCurrent",           0x0103,     "Setting Output Current",     true},
    {CommandWord::setDimFunction,             "setDimFunction",             0x0104,     "setDimFunction",             true},
    {CommandWord::setModuleThermalDerating,   "setModuleThermalDerating",   0x0106,     "setModuleThermalDerating",   true},
    {CommandWord::setFunctionEnable,          "setFunctionEnable",          0x0107,     "setFunctionEnable",          true},
    {CommandWord::setConstantLumenTimmer,     "setConstantLumenTimmer",     0x0108,     "setConstantLumenTimmer",     true},
    {CommandWord::setConstantLumenLevel,      "setConstantLumenLevel",      0x0109,     "setConstantLumenLevel",      true},
    {CommandWord::setScheduleDimTimmer,       "setScheduleDimTimmer",       0x010A,     "setScheduleDimTimmer",       true},
    {CommandWord::setScheduleDimLevel,        "setScheduleDimLevel",        0x010B,     "setScheduleDimLevel",        true},
    {CommandWord::resetOperationTime,         "resetOperationTime",         0x010C,     "",                           true},
    {CommandWord::queryDimmingMode,           "queryDimmingMode",           0x0112,     "queryDimmingMode",           false},
    {CommandWord::queryOutputCurrent,         "queryOutputCurrent",         0x0213,     "Query Output Current",       false},
    {CommandWord::queryDimFunction,           "queryDimFunction",           0x0514,     "queryDimFunction",           false},
    {CommandWord::queryModuleThermalDerating, "queryModuleThermalDerating", 0x0616,     "queryModuleThermalDerating", false},
    {CommandWord::queryFunctionEnable,        "queryFunctionEnable",        0x0417,     "queryFunctionEnable",        false},
    {CommandWord::queryConstantLumenTimmer,   "queryConstantLumenTimmer",   0x0818,     "queryConstantLumenTimmer",   false},
    {CommandWord::queryConstantLumenLevel,    "queryConstantLumenLevel",    0x0819,     "queryConstantLumenLevel",    false},
    {CommandWord::queryScheduleDimTimmer,     "queryScheduleDimTimmer",     0x051A,     "queryScheduleDimTimmer",     false},
    {CommandWord::queryScheduleDimLevel,      "queryScheduleDimLevel",      0x051B,     "queryScheduleDimLevel",      false},
    {CommandWord::queryOperationTime,         "queryOperationTime",         0x061C,     "queryOperationTime",         false},
    {CommandWord::queryFwVersion,             "queryFwVersion",             0x011E,     "queryFwVersion",             false},
};

// An answer carries the code of the request it answers; a write's answer is its one acknowledgement byte.
constexpr bool answersFitTheirRequests()
{
    // For queryOutputCurrent, key 0x0213 gives low byte 0x13, which must be the row's code, and
    // length byte 2; for setDimMode, key 0x0102 gives code 0x02 and length 1, as every writing row
    // needs.
    for (const DriverCommand &row : rows)
        if ((row.answerKey & 0xFF) != row.code() || (row.writes && row.answerLength() != 1))
            return false;
    return true;
}
static_assert(answersFitTheirRequests(), "an answer key of the command table does not fit its request");

// Compile-time string equality: walks both strings while their characters agree, and they are
// equal only when both end together; "ab" against "abc" stops at 0 against 'c'.
constexpr bool sameText(const char *a, const char *b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Every lookup must find exactly one row: words, codes, answer keys and names are unique.
constexpr bool rowsAreDistinct()
{
    // Compares every ordered pair, skipping a row against itself by its address; quadratic, but
    // evaluated by the static_assert below.
    for (const DriverCommand &a : rows)
        for (const DriverCommand &b : rows)
            if (&a != &b && (a.word == b.word || a.code() == b.code() || a.answerKey == b.answerKey
                             || sameText(a.name, b.name)))
                return false;
    return true;
}
static_assert(rowsAreDistinct(), "two rows of the command table share a word, code, answer key or name");

// Returns a pointer into the static array, valid for the whole program; the first match wins,
// though the checks above leave at most one.
template <typename Matches>
const DriverCommand *find(Matches matches)
{
    for (const DriverCommand &row : rows)
        if (matches(row))
            return &row;
    return nullptr;
}
}

DriverCommands::Rows DriverCommands::all()
{
    return Rows{std::begin(rows), std::end(rows)};
}

const DriverCommand *DriverCommands::byWord(int commandWord)
{
    return find([commandWord](const DriverCommand &row) { return row.word == commandWord; });
}

const DriverCommand *DriverCommands::byAnswerKey(int answerKey)
{
    return find([answerKey](const DriverCommand &row) { return row.answerKey == answerKey; });
}

const DriverCommand *DriverCommands::byName(const QString &name)
{
    return find([&name](const DriverCommand &row) { return name == QLatin1String(row.name); });
}

const DriverCommand *DriverCommands::byCode(int commandCode)
{
    return find([commandCode](const DriverCommand &row) { return row.code() == commandCode; });
}

// setOutputCurrent has code 0x03, and 0x03 + 0x10 = 0x13 finds queryOutputCurrent. The result is
// null when the word is unknown, when no row has the shifted code, or when that row is itself a
// write.
const DriverCommand *DriverCommands::queryFor(int writeWord)
{
    const DriverCommand *write = byWord(writeWord);
    const DriverCommand *query = write ? byCode(write->code() + queryOffset) : nullptr;
    return query && !query->writes ? query : nullptr;
}
