/*
 * Saves and loads profile files for the main window through the pointers in its Window struct: the
 * session, the panels, the driver box and the current bar. Save takes the model code of the
 * product shown in the driver box, proposes a file name from it and the time, and writes the
 * panels' profile. Load reads a file, finds the product it matches in the session's list, applies
 * that product and then shows the profile's settings. When that product is not the driver's while
 * a driver is shown, a notice is queued for after the load.
 */
#include "app/ProfileFiles.h"

#include "app/AppTrace.h"
#include "app/SettingPanels.h"
#include "base/Trace.h"
#include "dialogs/Prompt.h"
#include "files/Profile.h"
#include "files/ProfileFile.h"
#include "link/DriverSession.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProgressBar>

ProfileFiles::ProfileFiles(const Window &window, QObject *parent) : QObject(parent), window(window)
{
}

void ProfileFiles::save()
{
    const QList<ProductRecord> &products = window.session->products();
    const int shown = window.driverBox->currentIndex();
    // An index outside the list, such as -1 for an empty box, gives model code 0, which the
    // proposed name then leaves out.
    const int modelCode = (shown >= 0 && shown < products.size()) ? products.at(shown).modelCode : 0;
    const QString fileName =
        Prompt::saveFileName(window.widget, tr("Choose or Enter Path of File"), proposedProfileName(modelCode));
    // An empty name means the user cancelled the dialog.
    if (fileName.isEmpty())
        return;
    QString errorText;
    if (!ProfileFile::save(fileName, window.panels->profile(modelCode), &errorText)) {
        Prompt::warning(window.widget, tr("Error"),
                        tr("Cannot write file %1:\n%2.").arg(QDir::toNativeSeparators(fileName), errorText));
        return;
    }
    Prompt::information(window.widget, tr("Save Profile"),
                        tr("The profile is saved in %1.")
                            .arg(QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath())));
}

QString ProfileFiles::proposedProfileName(int modelCode)
{
    const QString when = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HHmm"));
    // Model 0 gives "Profile <time>.txt"; any other code goes before the time.
    if (modelCode == 0)
        return tr("Profile %1.txt").arg(when);
    return tr("Profile %1 %2.txt").arg(modelCode).arg(when);
}

void ProfileFiles::load()
{
    const QString fileName = Prompt::openFileName(window.widget, QString());
    if (fileName.isEmpty())
        return;
    Profile profile;
    int parts = 0;
    QString errorText;
    const ProfileFile::LoadResult result = ProfileFile::load(fileName, &profile, &parts, &errorText);
    // Only an unreadable file gets a warning.
    if (result == ProfileFile::LoadResult::CannotRead) {
        Prompt::warning(window.widget, tr("Error"),
                        tr("Cannot read file %1:\n%2.").arg(QDir::toNativeSeparators(fileName), errorText));
        return;
    }
    Trace::line(appTrace(), QStringLiteral("%1").arg(parts));
    // Any other result that is not Loaded ends the load silently, after the part count has been
    // traced.
    if (result != ProfileFile::LoadResult::Loaded)
        return;
    showProfileProduct(profile);
    window.panels->showProfile(profile);
}

void ProfileFiles::showProfileProduct(const Profile &profile)
{
    const QList<ProductRecord> &products = window.session->products();
    const int chosen = window.session->productIndex();
    // The first product whose model code matches is applied; when none matches, the product and
    // the panels stay as they were.
    for (int i = 0; i < products.size(); ++i) {
        Trace::line(appTrace(), QStringLiteral("productIndex = %1").arg(products.at(i).modelCode));
        if (profile.matchesModelCode(products.at(i).modelCode)) {
            // This becomes applyProduct's driverLinked flag: true only for the session's chosen
            // product.
            const bool driversModel = i == chosen;
            if (!driversModel && window.session->state() == DriverSession::State::DriverShown) {
                // Told once the whole profile is shown.
                const ProductRecord profileProduct = products.at(i);
                const ProductRecord driverProduct = products.at(chosen);
                // Queued, so the box opens only after load() has shown the profile. The products
                // are copied into the lambda by value.
                QMetaObject::invokeMethod(
                    this, [this, profileProduct, driverProduct] { tellProfileOfAnotherModel(profileProduct, driverProduct); },
                    Qt::QueuedConnection);
            }
            window.applyProduct(driversModel, static_cast<qint16>(i));
            // The bar then shows the current the panels hold after the product is applied; for
            // example, 350 is shown as "350 mA".
            const int current = window.panels->outputCurrent();
            window.currentBar->setValue(current);
            window.currentBar->setFormat(QStringLiteral("%1 mA").arg(current));
            return;
        }
    }
}

// The driver's actions go off with a profile of another model shown: the user is told why and
// how to have them back.
void ProfileFiles::tellProfileOfAnotherModel(const ProductRecord &profileProduct, const ProductRecord &driverProduct)
{
    Prompt::information(window.widget, tr("Load Profile"),
                        tr("This profile is for %1; the driver on the tool is %2. Read, Program and Reset stay off "
                           "until they match: load a profile for %2, or choose %2 as the LED Driver Module to read "
                           "the driver again.")
                            .arg(profileProduct.name, driverProduct.name));
}
