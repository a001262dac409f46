// Request bodies as IPC-CFX endpoints may send them: plain JSON or gzip-compressed (the message's
// content encoding "gzip", or a body that starts with gzip's magic bytes).
#pragma once

#include <QByteArray>

namespace CfxGzip {
enum class Outcome { Unpacked, TooLarge, Damaged };
constexpr qsizetype largestPlainBody = 16 * 1024 * 1024;

bool looksCompressed(const QByteArray &data);
// Damaged when data is no complete gzip stream; TooLarge rather than unpacking beyond largest.
Outcome decompress(const QByteArray &data, QByteArray *plain, qsizetype largest = largestPlainBody);
QByteArray compress(const QByteArray &plain);
}
