#include "app/FontFallback.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

void FontFallback::install()
{
    const QStringList fallbacks{QStringLiteral("URW Gothic"), QStringLiteral("TeX Gyre Adventor"),
                                QStringLiteral("Century Gothic"), QStringLiteral("DejaVu Sans")};
    const QStringList installed = QFontDatabase().families();
    for (const char *name : {"Futura", "Futura Md BT"}) {
        const QString family = QString::fromLatin1(name);
        if (installed.contains(family))
            continue;
        QFont::insertSubstitutions(family, fallbacks);
    }
}
