// Where the tests find the source tree, the built binaries and their helper programs.
#pragma once

#include <QString>

class TestPaths
{
public:
    static QString sourceDir();
    static QString binDir();
};
