#include "app/FontFallback.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace {
// URW Gothic runs about an eighth wider than the forms' own face; condensing the
// application font keeps every fixed-size label's text inside its box. Fonts set by
// style sheets inherit the stretch, since they only name family, size and weight.
const int kFallbackStretch = 88;
}

void FontFallback::install()
{
    const QStringList fallbacks{QStringLiteral("URW Gothic"), QStringLiteral("TeX Gyre Adventor"),
                                QStringLiteral("Century Gothic"), QStringLiteral("DejaVu Sans")};
    const QStringList installed = QFontDatabase().families();
    bool substituted = false;
    for (const char *name : {"Futura", "Futura Md BT"}) {
        const QString family = QString::fromLatin1(name);
        if (installed.contains(family))
            continue;
        QFont::insertSubstitutions(family, fallbacks);
        substituted = true;
    }
    if (substituted) {
        QFont font = QApplication::font();
        font.setStretch(kFallbackStretch);
        QApplication::setFont(font);
    }
}
