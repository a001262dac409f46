/*
 * Shares the texts of a link and the set-up every derived window test inherits: scripted message
 * boxes and no NFC reader for the whole test class, and no virtual port or recorded prompt left
 * behind after each test function.
 */
#include "support-gui/LinkedWindowTest.h"

#include "dialogs/Prompt.h"
#include "support-gui/VirtualPortWindow.h"
#include "support/NfcStateFile.h"
#include "support/VirtualPortVariable.h"

const QString LinkedWindowTest::noLink = QStringLiteral("---------------");
const QString LinkedWindowTest::driverSnAnswer = QStringLiteral("Query Driver S/N");

bool LinkedWindowTest::waitForWholeRead(MainWindow &window)
{
    return VirtualPortWindow::waitForWholeRead(window, linkTimeoutMs, readTimeoutMs);
}

void LinkedWindowTest::initTestCase()
{
    Prompt::setScripted(true);
    NfcStateFile::unsetVariable();
}

void LinkedWindowTest::cleanup()
{
    VirtualPortVariable::unset();
    Prompt::clearShown();
}
