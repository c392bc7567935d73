#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tolvane {

// A file-type filter of the open and save dialogs: a name and extensions without the dot.
struct FileFilter {
    QString name;
    QStringList extensions;
};

// The system's modal dialogs. Cancelling yields std::nullopt, never an error.
class DialogService {
public:
    virtual ~DialogService() = default;
    // Asks for one existing file.
    virtual std::optional<QString> openFile(const QList<FileFilter> &filters) = 0;
    // Asks for one or more existing files; empty when cancelled.
    virtual QStringList openFiles(const QList<FileFilter> &filters) = 0;
    // Asks where to save; the dialog itself asks before an existing file is replaced.
    virtual std::optional<QString> saveFile(const QString &defaultName, const QString &title,
                                            const QList<FileFilter> &filters) = 0;
    // Asks a yes/no question; true when the user confirms.
    virtual bool confirm(const QString &title, const QString &text) = 0;
};

// The filter list in the form QFileDialog takes ("xlsx (*.xlsx)").
QString dialogFilterString(const QList<FileFilter> &filters);

} // namespace tolvane
