// What main() does between making the application and running its event loop, shared with
// the start-up benchmark so that it times what a user waits for.
#pragma once

#include <QString>
#include <memory>

class MainWindow;
class CfxWorkOrders;
class MesPublishing;
class QApplication;

class StartUp
{
public:
    // The look every form is drawn in: the application's style sheet.
    static QString styleSheet();

    // The fallback fonts, the application's style sheet and then the main window, shown: set
    // before the window is built, the sheet styles each widget once as it is first shown,
    // where set afterwards it made Qt polish every widget of the window a second time.
    static std::unique_ptr<MainWindow> showMainWindow(QApplication &application);

    // A lasting problem of publishing to the MES (a refused login or credentials file) in a box
    // over the window, once for each new one; passing ones (the broker away) are traced only,
    // since the runs wait in the record.
    static void showMesProblems(MesPublishing &mes, MainWindow *window);
    // The same for taking the work orders the MES schedules.
    static void showMesProblems(CfxWorkOrders &orders, MainWindow *window);

private:
    template<typename Source>
    static void showLastingProblems(Source &source, MainWindow *window);
};
