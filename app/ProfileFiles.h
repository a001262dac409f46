// The window's profile files: Save Profile writes the panels' settings to a file named for the
// model and the time, Load Profile shows a file's settings and its product, and says so when
// the profile is for another model than the driver on the tool.
#pragma once

#include "link/ProductRecord.h"

#include <QObject>
#include <QString>

#include <functional>

class DriverSession;
class Profile;
class QComboBox;
class QProgressBar;
class QWidget;
class SettingPanels;

class ProfileFiles : public QObject
{
    Q_OBJECT

public:
    struct Window
    {
        QWidget *widget = nullptr;                 // parent of the boxes
        DriverSession *session = nullptr;
        SettingPanels *panels = nullptr;
        QComboBox *driverBox = nullptr;
        QProgressBar *currentBar = nullptr;
        std::function<void(bool driverLinked, qint16 index)> applyProduct;
    };

    explicit ProfileFiles(const Window &window, QObject *parent = nullptr);

    void save();
    void load();
    // The product the profile was saved for, when the list has it; the product chosen stays.
    void showProfileProduct(const Profile &profile);

    // "Profile 4101 2026-12-13 1405.txt": the model and when; a profile of no model has none.
    static QString proposedProfileName(int modelCode);

private:
    void tellProfileOfAnotherModel(const ProductRecord &profileProduct, const ProductRecord &driverProduct);

    Window window;
};
