// The service password a fresh installation accepts, as the tests type it.
#pragma once

#include <QString>

class FactoryPassword
{
public:
    static QString text();
};
