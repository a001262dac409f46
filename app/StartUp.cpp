#include "app/StartUp.h"

#include "app/FontFallback.h"
#include "app/MainWindow.h"

#include <QApplication>

QString StartUp::styleSheet()
{
    return QStringLiteral("QWidget{ font: 14px \"Futura\"; color:rgb(74,74,74); }");
}

std::unique_ptr<MainWindow> StartUp::showMainWindow(QApplication &application)
{
    FontFallback::install();
    application.setStyleSheet(styleSheet());
    auto window = std::make_unique<MainWindow>();
    window->show();
    return window;
}
