#include "app/StartUp.h"

#include "app/FontFallback.h"
#include "app/MainWindow.h"

#include "cfx/CfxWorkOrders.h"
#include "cfx/MesPublishing.h"
#include "dialogs/Prompt.h"

#include <QApplication>
#include <QPointer>

// The colour every text is drawn in would hold for disabled widgets and menu items too: they
// get a light grey of their own, so what cannot be used looks so.
QString StartUp::styleSheet()
{
    return QStringLiteral("QWidget{ font: 14px \"Futura\"; color:rgb(74,74,74); }"
                          "QWidget:disabled{ color:rgb(165,165,165); }"
                          "QMenu::item:disabled{ color:rgb(165,165,165); }");
}

std::unique_ptr<MainWindow> StartUp::showMainWindow(QApplication &application)
{
    FontFallback::install();
    application.setStyleSheet(styleSheet());
    auto window = std::make_unique<MainWindow>();
    window->show();
    return window;
}

void StartUp::showMesProblems(MesPublishing &mes, MainWindow *window)
{
    showLastingProblems(mes, window);
}

void StartUp::showMesProblems(CfxWorkOrders &orders, MainWindow *window)
{
    showLastingProblems(orders, window);
}

template<typename Source>
void StartUp::showLastingProblems(Source &source, MainWindow *window)
{
    QPointer<MainWindow> shown(window);
    auto last = std::make_shared<QString>();
    QObject::connect(&source, &Source::problemChanged, window, [shown, last](const QString &problem, bool lasting) {
        if (!lasting || problem == *last || !shown)
            return;
        *last = problem;
        Prompt::warning(shown, QObject::tr("Factory MES"), problem);
    });
}
