// Finds the widgets and objects a widget test works on, by object name or by type; a missing one ends the program.
#pragma once

#include <QApplication>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

class Find
{
public:
    // The child of that type and object name anywhere below parent (an empty name takes the first of the type).
    template<typename T>
    static T *child(const QObject &parent, const QString &name)
    {
        T *found = parent.findChild<T *>(name);
        if (!found)
            qFatal("no child %s", qPrintable(name));
        return found;
    }

    template<typename T>
    static T *child(const QObject *parent, const QString &name)
    {
        return child<T>(*parent, name);
    }

    // Every top-level widget of that type, in the application's order.
    template<typename T>
    static QList<T *> topLevels()
    {
        QList<T *> found;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *typed = qobject_cast<T *>(widget))
                found << typed;
        return found;
    }

    // The one top-level widget of that type: each main window owns one of each of its parentless
    // dialogs and a test keeps one window at a time, so none or several end the program. A dialog
    // that the window has not needed yet is built now, as opening it would build it.
    template<typename T>
    static T *topLevel()
    {
        QList<T *> found = topLevels<T>();
        if (found.isEmpty()) {
            buildWindowDialogs(T::staticMetaObject);
            found = topLevels<T>();
        }
        if (found.size() != 1)
            qFatal("%d top-level %s", int(found.size()), T::staticMetaObject.className());
        return found.first();
    }

    // The first top-level widget of that type, or nullptr for a test that checks the absence itself.
    template<typename T>
    static T *topLevelOrNull()
    {
        const QList<T *> found = topLevels<T>();
        return found.isEmpty() ? nullptr : found.first();
    }

    // The object names of the widgets directly below parent, in the order they were made (and stack).
    static QStringList childWidgetNames(const QWidget &parent);

private:
    // Has every main window build its dialog of that class, where it has one not built yet.
    static void buildWindowDialogs(const QMetaObject &type);
};
