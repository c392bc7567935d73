/*
 * Runs a Qt event loop around a single label window showing the program's name and returns the
 * loop's exit code.
 */
#include "host/Application.h"

#include <QApplication>
#include <QLabel>

namespace tolvane {

int runApplication(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Tolvane"));
    label.show();
    return app.exec();
}

} // namespace tolvane
