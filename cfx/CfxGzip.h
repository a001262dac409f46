// Request bodies as IPC-CFX endpoints may send them: plain JSON or gzip-compressed (the message's
// content encoding "gzip", or a body that starts with gzip's magic bytes).
#pragma once

#include <QByteArray>

namespace CfxGzip {
bool looksCompressed(const QByteArray &data);
// False when data is no complete gzip stream.
bool decompress(const QByteArray &data, QByteArray *plain);
QByteArray compress(const QByteArray &plain);
}
