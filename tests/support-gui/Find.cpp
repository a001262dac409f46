/*
 * Holds Find's two non-template helpers: the names of a widget's direct child widgets, and having
 * each main window build its dialog of a class.
 */
#include "support-gui/Find.h"

#include "app/MainWindow.h"

QStringList Find::childWidgetNames(const QWidget &parent)
{
    QStringList names;
    for (QObject *object : parent.children())
        if (object->isWidgetType())
            names << object->objectName();
    return names;
}

void Find::buildWindowDialogs(const QMetaObject &type)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<MainWindow *>(widget))
            window->dialog(type);
}
