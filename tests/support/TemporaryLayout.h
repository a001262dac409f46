// An empty installed tree in a temporary folder, <root>/bin, <root>/share/ledconfig and
// <root>/lib/ledconfig, that InstallLayout uses while the object lives: its executable folder is
// <root>/bin, and the data and library folders follow from that as in a real installation.
#pragma once

#include <QString>
#include <QTemporaryDir>

class TemporaryLayout
{
public:
    TemporaryLayout();
    // Returns InstallLayout to the real folders.
    ~TemporaryLayout();

    TemporaryLayout(const TemporaryLayout &) = delete;
    TemporaryLayout &operator=(const TemporaryLayout &) = delete;

    bool isValid() const;
    QString executableDir() const;
    QString dataDir() const;
    QString libraryDir() const;

private:
    QString folder(const char *name) const;

    QTemporaryDir root;
    bool made = false;
};
