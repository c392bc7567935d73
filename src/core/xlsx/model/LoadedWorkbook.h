#pragma once

#include "core/xlsx/model/Workbook.h"

#include <QStringList>

namespace tolvane {

// What a workbook tool keeps of a file the user added: its bytes, the workbook loaded from
// them, its file name and its sheet names in tab order.
struct LoadedWorkbook {
    QByteArray bytes;
    Workbook workbook;
    QString fileName;
    QStringList sheetNames;

    // Loads `bytes` (named `fileName`) into a LoadedWorkbook.
    static Result<LoadedWorkbook> load(QByteArray bytes, QString fileName);
    // A fresh copy of the workbook, loaded again from the kept bytes.
    Result<Workbook> reload() const { return loadWorkbook(bytes); }
};

} // namespace tolvane
