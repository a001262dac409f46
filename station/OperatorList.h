// Who may work a station: the list the settings keep (station/operators), each entry a name
// or "badge=name" for an operator who signs in with a badge scan. With no list, any name is
// taken as it is written.
#pragma once

#include <QString>
#include <QStringList>

class OperatorList
{
public:
    explicit OperatorList(const QStringList &entries);

    bool isOpen() const { return entries.isEmpty(); }
    // The operator's name for what was typed or scanned (a name, or a badge of the list);
    // false with one line saying why when the list has no such operator.
    bool signIn(const QString &nameOrBadge, QString *name, QString *error) const;

private:
    QStringList entries;
};
