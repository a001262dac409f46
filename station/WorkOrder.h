// A work order as a station runs it: its number, the profile it programs (its recipe, kept
// whole with a SHA-256 of its bytes so that every run says exactly what it wrote), the model
// that profile is for, and the number of units to make.
#pragma once

#include "files/Profile.h"

#include <QByteArray>
#include <QString>

struct WorkOrder
{
    QString number;
    QString profilePath;
    QByteArray recipe;        // the profile file's bytes
    QString recipeHash;       // SHA-256 of recipe, lower-case hex
    Profile profile;
    int quantity = 0;

    int modelCode() const { return profile.modelCode; }

    // Reads the profile and checks what the order says; false with one line saying what is wrong.
    static bool open(const QString &number, const QString &profilePath, int quantity, WorkOrder *order,
                     QString *error);
    static QString hashOf(const QByteArray &recipe);
    // The recipe of a part number in the station's recipe folder: "<part number>.txt" there.
    // A part number comes from outside (the MES): one that could name a file elsewhere, or one
    // without a recipe there, is refused with one line saying why.
    static bool recipeOfPart(const QString &folder, const QString &partNumber, QString *path, QString *error);
};
