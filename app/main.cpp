#include "app/MainWindow.h"
#include "app/StartUp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 always scales for high-DPI screens; Qt 5 does only when asked.
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
#endif
    QApplication app(argc, argv);
    const std::unique_ptr<MainWindow> window = StartUp::showMainWindow(app);
    return app.exec();
}
