// The fields of the IPC-CFX 1.7 messages and structures this station sends, as the public
// definitions give them, and the values their enumerations take: each envelope the station
// makes is held against them, field by field, so that a field misspelt, missing, made up or
// given a value CFX does not know fails a test.
#pragma once

#include <QJsonObject>
#include <QStringList>

namespace CfxDefinitions {
// Empty when the envelope (a whole message, MessageBody included) keeps to the definitions; else
// one line per difference, naming where it is.
QStringList differences(const QJsonObject &envelope);
}
