// Profile files on disk: the one-line text form of Profile, saved whole and read back.
#pragma once

#include "files/Profile.h"

#include <QString>

class ProfileFile
{
public:
    // A profile is one short line; a larger file is no profile and is not read whole.
    static constexpr qint64 largestBytes = 1024 * 1024;
    // The ending of the profile files the tool saves ("Profile 4101 2026-12-14 0930.txt").
    static QString extension() { return QStringLiteral("txt"); }

    // Writes the profile's text form to path. The file is replaced only once the whole line is
    // written (a new file renamed over the old one), so a failed save leaves the earlier file as
    // it was. Where the folder admits no new file but the file itself may be written, the file
    // is written in place instead. On failure returns false with the system's error text in
    // *errorText.
    static bool save(const QString &path, const Profile &profile, QString *errorText);

    enum class LoadResult {
        Loaded,       // *profile holds the file's settings
        NotAProfile,  // wrong part count, or larger than largestBytes; *profile untouched
        CannotRead    // the file could not be opened; *errorText holds the system's error text
    };

    // Reads at most largestBytes of path and takes it apart as Profile::fromText does.
    // *partCount is the number of parts of what was read (0 when the file cannot be read).
    static LoadResult load(const QString &path, Profile *profile, int *partCount, QString *errorText);
};
