#include "labels/QrCode.h"

#include <QPainter>
#include <QPainterPath>
#include <QRectF>

#include <qrencode.h>

#include <cmath>
#include <memory>

namespace {
using EncodedSymbol = std::unique_ptr<QRcode, decltype(&QRcode_free)>;

EncodedSymbol encodeBytes(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    return EncodedSymbol(QRcode_encodeData(bytes.size(), data, 0, QR_ECLEVEL_M), &QRcode_free);
}

// Module size in the painter's units: whole units once a module is at least one unit wide.
qreal moduleSizeFor(qreal side, int modules)
{
    const qreal size = side / modules;
    return size >= 1 ? std::floor(size) : size;
}
}

QString QrCode::payloadFor(const QString &serial, int productCode)
{
    return QStringLiteral("S:%1;P:%2").arg(serial).arg(productCode);
}

QrCode QrCode::encode(const QString &text)
{
    const EncodedSymbol symbol = encodeBytes(text.toUtf8());
    if (!symbol)
        return {};
    QrCode code;
    code.m_modulesPerSide = symbol->width;
    code.m_dark.resize(symbol->width * symbol->width);
    // libqrencode marks a dark module by the lowest bit; the other bits tell what the module belongs to.
    for (int i = 0; i < code.m_dark.size(); ++i)
        code.m_dark[i] = symbol->data[i] & 1;
    return code;
}

bool QrCode::isDark(int column, int row) const
{
    return m_dark.at(row * m_modulesPerSide + column);
}

QImage QrCode::toImage(int modulePixels) const
{
    const int side = (m_modulesPerSide + 2 * quietZoneModules) * modulePixels;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter, QRectF(image.rect()));
    return image;
}

void QrCode::paint(QPainter &painter, const QRectF &area) const
{
    const int modules = m_modulesPerSide + 2 * quietZoneModules;
    const qreal module = moduleSizeFor(std::min(area.width(), area.height()), modules);
    const qreal side = module * modules;
    const QPointF corner(std::round(area.center().x() - side / 2), std::round(area.center().y() - side / 2));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(corner, QSizeF(side, side)), Qt::white);
    const QPointF origin = corner + QPointF(quietZoneModules * module, quietZoneModules * module);
    // Each run of dark modules in a row is one rectangle, and all of them one shape: filled
    // apart, touching rectangles can show hairline seams where a PDF is drawn smoothed.
    QPainterPath dark;
    dark.setFillRule(Qt::WindingFill);
    for (int row = 0; row < m_modulesPerSide; ++row) {
        for (int column = 0; column < m_modulesPerSide;) {
            const int end = runEnd(column, row);
            if (isDark(column, row))
                dark.addRect(origin.x() + column * module, origin.y() + row * module, (end - column) * module, module);
            column = end;
        }
    }
    painter.fillPath(dark, Qt::black);
    painter.restore();
}

int QrCode::runEnd(int column, int row) const
{
    const bool dark = isDark(column, row);
    int end = column + 1;
    while (end < m_modulesPerSide && isDark(end, row) == dark)
        ++end;
    return end;
}
