/*
 * Splits one workbook into one xlsx file per sheet, reusing a single work copy. For each sheet,
 * the work copy is emptied, the workbook-wide names are restored, the sheet is copied in from the
 * untouched source, the references are cleaned up, and the result is saved. A failure to copy or
 * save is recorded for that sheet without stopping the split, and progress advances once per sheet
 * either way. splitArchive zips the entries, and splitFailureText words a failure.
 */
#include "ExcelFileTools/WorkbookSplit.h"

#include "ExcelFileTools/SheetReferences.h"
#include "core/xlsx/model/Workbook.h"
#include "core/zip/ZipWriter.h"

namespace tolvane {

Result<WorkbookSplit> splitWorkbook(const QByteArray &bytes, const ToolProgress &progress)
{
    auto source = loadWorkbook(bytes);
    if (!source)
        return std::unexpected(source.error());
    // The work copy carries the source's styles, theme, media and in-cell pictures.
    auto work = loadWorkbook(bytes);
    if (!work)
        return std::unexpected(work.error());

    // Workbook-wide names, restored for every file (each keeps those that refer to its sheet).
    QList<DefinedName> globalNames;
    for (const DefinedName &d : work->definedNames()) {
        if (!d.localSheet)
            globalNames.append(d);
    }

    WorkbookSplit split;
    const QList<Worksheet *> sheets = source->sheetsInOrder();
    const int total = int(sheets.size());
    for (int i = 0; i < total; ++i) {
        const Worksheet &sheet = *sheets[i];
        for (Worksheet *old : work->sheetsInOrder())
            work->removeSheet(old);
        // Resetting the list brings back the workbook-wide names that the previous round dropped
        // for pointing at other sheets.
        work->definedNames() = globalNames;
        auto copy = work->copySheet(sheet, CellValue::text(sheet.name()), true);
        if (!copy) {
            split.failures.append({sheet.name(), copy.error().message});
            reportProgress(progress, i + 1, total);
            continue;
        }
        carryLocalNames(**copy, sheet);
        // This drops the restored workbook-wide names that point at sheets other than the one
        // copied in, so each file keeps only the names that refer to its own sheet.
        dropNamesOfMissingSheets(*work);
        split.warnings += keptFormulasWarnings(freezeFormulasOfMissingSheets(*work));
        auto saved = saveWorkbook(*work);
        if (!saved)
            split.failures.append({sheet.name(), saved.error().message});
        else
            split.entries.append({sheet.name() + QStringLiteral(".xlsx"), std::move(*saved)});
        reportProgress(progress, i + 1, total);
    }
    return split;
}

Result<QByteArray> splitArchive(const QList<SplitEntry> &entries)
{
    ZipWriter zip;
    for (const SplitEntry &e : entries) {
        // The first entry that cannot be added fails the whole archive.
        if (auto added = zip.add(e.fileName, e.bytes, false); !added)
            return std::unexpected(added.error());
    }
    return zip.finish();
}

QString splitFailureText(const SplitFailure &failure)
{
    return QStringLiteral("工作表“%1”拆分失败：%2").arg(failure.sheetName, failure.reason);
}

} // namespace tolvane
