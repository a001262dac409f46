/*
 * Builds the main window on a virtual driver's device by setting the port variable before the
 * constructor links, and judges the read that linking starts by itself by watching the top-level
 * progress dialog appear and vanish.
 */
#include "support-gui/VirtualPortWindow.h"

#include "app/MainWindow.h"
#include "support-gui/Find.h"
#include "support/TraceRecorder.h"
#include "support/VirtualPortVariable.h"

#include <QProgressDialog>

std::unique_ptr<MainWindow> VirtualPortWindow::create(const QString &devicePath)
{
    VirtualPortVariable::set(devicePath);
    return std::make_unique<MainWindow>();
}

bool VirtualPortWindow::waitForWholeRead(MainWindow &window, int showTimeoutMs, int readTimeoutMs)
{
    QProgressDialog *progress = Find::topLevel<QProgressDialog>();
    // The waits run in order: the second one begins only after the dialog was seen, so a dialog
    // that never shows fails after showTimeoutMs.
    return TraceRecorder::waitUntil([&] { return progress->isVisible(); }, showTimeoutMs)
           && TraceRecorder::waitUntil([&] { return !progress->isVisible(); }, readTimeoutMs)
           && window.readProgress() == 12;
}
