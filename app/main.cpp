#include "app/FontFallback.h"
#include "app/MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication app(argc, argv);
    FontFallback::install();
    MainWindow window;
    window.show();
    app.setStyleSheet(QStringLiteral("QWidget{ font: 14px \"Futura\"; color:rgb(74,74,74); }"));
    return app.exec();
}
