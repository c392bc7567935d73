#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tolvane {

// A sheet as the extended properties list it: its name and whether it is a chart sheet.
struct SheetTitle {
    QString name;
    bool chart = false;
};

// The docProps/app.xml part of a workbook being saved. The extended properties read from the
// source (`source`, empty for a workbook that was not read from a file) are kept as written:
// application, version, company, security and the rest; only the sheet titles and their
// counts are rewritten to follow `sheets`. A workbook without usable properties of its own
// (none, or ours without the standard set) gets the complete set spreadsheet programs write.
QByteArray appPropertiesXml(const QByteArray &source, const QList<SheetTitle> &sheets);

} // namespace tolvane
