#include "app/MainWindow.h"
#include "app/StartUp.h"
#include "cfx/CfxWorkOrders.h"
#include "cfx/MesPublishing.h"
#include "station/StationDesk.h"
#include "station/StationMes.h"

#include <QApplication>

int main(int argc, char *argv[])
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 always scales for high-DPI screens; Qt 5 does only when asked.
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
#endif
    QApplication app(argc, argv);
    // The production record's runs to the factory's MES, when cfx/broker is set; it outlives the
    // window, whose record stores the last runs as it closes.
    MesPublishing mes;
    // The work orders the MES schedules for the station go into its record, when
    // cfx/workOrdersAddress is set; the Open work order dialog lists them.
    CfxWorkOrders workOrders(CfxSettings::load());
    workOrders.start();
    const std::unique_ptr<MainWindow> window = StartUp::showMainWindow(app);
    StartUp::showMesProblems(mes, window.get());
    StartUp::showMesProblems(workOrders, window.get());
    // The window serves as a station while it is open.
    const StationMes station(mes, window->stationDesk().pipeline(), window->stationDesk().productionRecord());
    return app.exec();
}
