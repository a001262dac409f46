// Renders every window of the tool to PNG files, for looking at what a user sees.
// Usage: render-windows [output folder]   (default: ./windows)
#include "app/FontFallback.h"
#include "app/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTextStream>
#include <QWidget>

namespace {
void save(QWidget &widget, const QDir &dir, const QString &name)
{
    widget.show();
    QApplication::processEvents();
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    widget.grab().save(path);
    QTextStream(stdout) << path << '\n';
    widget.hide();
}
}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    FontFallback::install();
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("windows"));
    QDir().mkpath(dir.path());

    MainWindow window;
    app.setStyleSheet(QStringLiteral("QWidget{ font: 14px \"Futura\"; color:rgb(74,74,74); }"));
    save(window, dir, QStringLiteral("MainWindow"));
    return 0;
}
