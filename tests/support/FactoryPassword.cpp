#include "support/FactoryPassword.h"

#include <algorithm>

// Kept backwards so that not even the test programs hold the password in the clear.
QString FactoryPassword::text()
{
    QString text = QStringLiteral("stnemtsujdaMLK");
    std::reverse(text.begin(), text.end());
    return text;
}
