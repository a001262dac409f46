// Renders every window of the tool to PNG files, for looking at what a user sees.
// Usage: render-windows [output folder]   (default: ./windows)
#include "app/FontFallback.h"
#include "app/MainWindow.h"
#include "app/StartUp.h"
#include "curves/clocurve.h"
#include "curves/dimcurve.h"
#include "curves/mtpcurve.h"
#include "curves/smartcurve.h"
#include "dialogs/AdvanceView.h"
#include "dialogs/LoginView.h"
#include "dialogs/Prompt.h"
#include "dialogs/programView.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTextStream>
#include <QWidget>

namespace {
// processEvents lets pending show, layout and paint events run before grab captures the widget;
// the PNG takes the given name inside dir, and its path goes to stdout so a caller can collect the
// files.
void save(QWidget &widget, const QDir &dir, const QString &name)
{
    widget.show();
    QApplication::processEvents();
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    widget.grab().save(path);
    QTextStream(stdout) << path << '\n';
    widget.hide();
}

// Each curve dialog is grabbed frameless as a splash screen, except clocurve, which takes the main
// window's flags minus the context-help button so it looks like the real window.
void renderCurveDialogs(const QDir &dir, Qt::WindowFlags mainFlags)
{
    smartcurve smart;
    smart.setWindowFlags(Qt::SplashScreen);
    save(smart, dir, QStringLiteral("smartcurve"));
    // smartcurve is grabbed twice: first as built, then with a power-on time of 11:59 and five
    // levels with five durations (3.5 + 4.0 + 3.0 + 4.0 + 1.5 = 16.0).
    smart.setPowerOnTime(11, 59);
    smart.setLevels({100, 70, 50, 40, 90});
    smart.setDurations({3.5, 4.0, 3.0, 4.0, 1.5});
    save(smart, dir, QStringLiteral("smartcurve_split"));

    dimcurve dim;
    dim.setWindowFlags(Qt::SplashScreen);
    dim.setSettings(dimcurve::DimSettings{0, 30, 8.0, 1.5});
    save(dim, dir, QStringLiteral("dimcurve_dimToOff"));
    // Only the first settings field differs between the two captures, 0 and then 1, matching the
    // picture names dimToOff and minDim.
    dim.setSettings(dimcurve::DimSettings{1, 30, 8.0, 1.5});
    save(dim, dir, QStringLiteral("dimcurve_minDim"));

    mtpcurve mtp;
    mtp.setWindowFlags(Qt::SplashScreen);
    mtp.setSettings(mtpcurve::MTPSettings{50, 6.5, 5.0});
    save(mtp, dir, QStringLiteral("mtpcurve"));

    clocurve clo;
    clo.setWindowFlags(mainFlags & ~Qt::WindowContextHelpButtonHint);
    clo.setLevels({70, 75, 80, 85, 90, 95, 100, 100});
    clo.setTimes({0, 10, 20, 40, 60, 80, 90, 100});
    save(clo, dir, QStringLiteral("clocurve"));
}

void renderAuxiliaryDialogs(const QDir &dir)
{
    programView batch;
    batch.setWindowFlags(Qt::SplashScreen);
    batch.setState(0);
    save(batch, dir, QStringLiteral("programView_programming"));
    // The retry picture is of the state reached by passing through 1, 0 and 3 in that order, not
    // of state 3 set on its own.
    for (int state : {1, 0, 3})
        batch.setState(state);
    save(batch, dir, QStringLiteral("programView_retry"));
    batch.setState(2);
    save(batch, dir, QStringLiteral("programView_failed"));
    batch.setState(4);
    save(batch, dir, QStringLiteral("programView_waiting"));

    LoginView login;
    login.setWindowFlags(Qt::SplashScreen);
    save(login, dir, QStringLiteral("LoginView"));
    // Typing a password into pwdLineEdit and clicking okBtn produces the refused look that the
    // second LoginView picture captures.
    login.findChild<QLineEdit *>(QStringLiteral("pwdLineEdit"))->setText(QStringLiteral("wrong"));
    login.findChild<QPushButton *>(QStringLiteral("okBtn"))->click();
    save(login, dir, QStringLiteral("LoginView_refused"));

    AdvanceView advance;
    advance.setWindowFlags(Qt::SplashScreen);
    AdvanceValues values;
    values.fwVersion = 3;
    values.otpEnabled = true;
    values.operateHours = 12000;
    advance.setValues(values);
    save(advance, dir, QStringLiteral("AdvanceView"));
}
}

int main(int argc, char *argv[])
{
    // Without a display the offscreen platform is used, unless the caller already chose one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FontFallback::install();
    app.setStyleSheet(StartUp::styleSheet());
    Prompt::setScripted(true);
    // The output folder is the first argument, else "windows" under the working directory; mkpath
    // also makes any missing parent folders.
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("windows"));
    QDir().mkpath(dir.path());

    MainWindow window;
    save(window, dir, QStringLiteral("MainWindow"));
    // The main window's flags are passed on so that clocurve is framed like it.
    renderCurveDialogs(dir, window.windowFlags());
    renderAuxiliaryDialogs(dir);
    return 0;
}
