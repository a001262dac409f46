/*
 * Reads and writes bodies in gzip form through zlib. looksCompressed checks the two magic bytes.
 * decompress inflates a whole stream in fixed chunks up to a size limit. compress deflates a body
 * in a single call.
 */
#include "cfx/CfxGzip.h"

#include <zlib.h>

namespace {
// zlib's window bits with 16 added: a gzip header and trailer instead of zlib's own.
constexpr int gzipWindowBits = 15 + 16;
}

bool CfxGzip::looksCompressed(const QByteArray &data)
{
    // The quint8 casts compare the bytes whatever the signedness of char; a body shorter than two
    // bytes counts as plain.
    return data.size() >= 2 && quint8(data.at(0)) == 0x1f && quint8(data.at(1)) == 0x8b;
}

CfxGzip::Outcome CfxGzip::decompress(const QByteArray &data, QByteArray *plain, qsizetype largest)
{
    z_stream stream {};
    if (inflateInit2(&stream, gzipWindowBits) != Z_OK)
        return Outcome::Damaged;
    QByteArray out;
    char chunk[16384];
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, int(sizeof chunk - stream.avail_out));
        // The test follows each chunk's append, so a body of exactly largest bytes unpacks and one
        // byte more gives TooLarge; plain is left untouched on every failure.
        if (out.size() > largest) {
            inflateEnd(&stream);
            return Outcome::TooLarge;
        }
        // Input used up before the stream's end, as in a truncated body, stops the loop; the check
        // below then gives Damaged.
        if (status == Z_BUF_ERROR && stream.avail_in == 0)
            break;
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        return Outcome::Damaged;
    *plain = out;
    return Outcome::Unpacked;
}

QByteArray CfxGzip::compress(const QByteArray &plain)
{
    z_stream stream {};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    // deflateBound sizes the output for the worst case, so one Z_FINISH call must end the stream;
    // any other status gives an empty array.
    QByteArray out(int(deflateBound(&stream, uLong(plain.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return status == Z_STREAM_END ? out : QByteArray();
}
