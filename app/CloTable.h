// Validation of the constant lumen table as typed into its sixteen edits.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class CloTable
{
public:
    // Outcome of one pass over the level or time edits.
    struct Pass
    {
        bool accepted = false;
        QString error;         // the message to show when not accepted
        QStringList texts;     // new text for the edits 0 .. texts.size()-1, in order
        QList<int> values;     // the new list when accepted
    };

    // Levels: each edit, in order, is read as a number (no number gives 0) and truncated;
    // the pass stops at the first value outside 50 ~ 100 (SettingLimits::cloLevel) and puts
    // the held level back there.
    static Pass checkLevels(const QStringList &edits, const QList<int> &held);

    // Times: each edit is read and truncated; a value above 100, or below 1 anywhere but
    // in the fixed first column (SettingLimits::cloTime), stops the pass and puts the held
    // time back there. The accepted times are sorted; a repeated time rejects the pass and
    // restores all edits.
    static Pass checkTimes(const QStringList &edits, const QList<int> &held);

    // A cell's text as a whole number: the number truncated toward zero; text that is
    // no (finite) number gives 0. Values beyond the int range are clamped.
    static double truncatedValue(const QString &text);
};
