/*
 * Decides who may sign in from the settings' operator list: the constructor keeps each non-blank
 * entry, trimmed, and signIn matches what was typed or scanned against those entries and gives
 * back the operator's name.
 */
#include "station/OperatorList.h"

OperatorList::OperatorList(const QStringList &entries)
{
    for (const QString &entry : entries)
        if (!entry.trimmed().isEmpty())
            this->entries << entry.trimmed();
}

bool OperatorList::signIn(const QString &nameOrBadge, QString *name, QString *error) const
{
    const QString given = nameOrBadge.trimmed();
    if (given.isEmpty()) {
        *error = QStringLiteral("no operator given");
        return false;
    }
    // An empty list takes any non-empty name as given. A list of only blank entries also counts as
    // empty, since the constructor drops blanks.
    if (isOpen()) {
        *name = given;
        return true;
    }
    for (const QString &entry : entries) {
        const int separator = entry.indexOf(QLatin1Char('='));
        // Example: "42 = Ann" gives badge "42" and name "Ann". An entry without '=' has no badge,
        // so only its name can match.
        const QString badge = separator < 0 ? QString() : entry.left(separator).trimmed();
        const QString known = separator < 0 ? entry : entry.mid(separator + 1).trimmed();
        // "badge=" without a name signs nobody in (it still keeps the list closed).
        if (known.isEmpty())
            continue;
        // The badge must match exactly, while the name ignores case. The first matching entry
        // wins, and the name is returned as the list spells it.
        if (given == badge || given.compare(known, Qt::CaseInsensitive) == 0) {
            *name = known;
            return true;
        }
    }
    *error = QStringLiteral("%1 is not an operator of this station (the setting station/operators)").arg(given);
    return false;
}
