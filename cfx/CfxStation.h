// What the MES request endpoint may ask of and do to the station it serves, filled in by the
// face that runs the station (the window from its desk, ledconfig-cli batch from its pipeline):
// the endpoint itself knows nothing of the station. Every function is called on the thread the
// endpoint was made on.
#pragma once

#include <QString>

#include <functional>

struct CfxRecipe
{
    QString name;       // the open work order's profile
    QString revision;   // the SHA-256 of the profile's bytes
};

struct CfxStation
{
    std::function<int()> headCount;
    // False while no work order is open.
    std::function<bool(CfxRecipe *recipe)> activeRecipe;
    std::function<void(const QString &reason)> lock;
    std::function<void()> unlock;
};
