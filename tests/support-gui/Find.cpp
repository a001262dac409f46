#include "support-gui/Find.h"

QStringList Find::childWidgetNames(const QWidget &parent)
{
    QStringList names;
    for (QObject *object : parent.children())
        if (object->isWidgetType())
            names << object->objectName();
    return names;
}
