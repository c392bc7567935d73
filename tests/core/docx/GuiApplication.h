#pragma once

#include <QGuiApplication>
#include <QtGlobal>

namespace tolvane::test {

// Text layout needs fonts, which come with a GUI application: creates one on the offscreen
// platform the first time it is called (the logic tests otherwise run without any).
inline void ensureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "core_tests";
    static char *argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

} // namespace tolvane::test
