/*
 * Builds the sheet-name list used for renaming and applies a pasted table of new names to a
 * workbook. sheetNameRows and sheetNameRowsText give the list as tab-separated text, quoting
 * fields where needed. renameSheets loads the workbook, finds each sheet's row in the pasted table
 * and compares the new name with names given to earlier sheets. It then renames the sheet together
 * with its references and gathers one error per refused name. The workbook is saved only when no
 * name was refused.
 */
#include "ExcelFileTools/WorksheetRename.h"

#include "ExcelFileTools/SheetReferences.h"
#include "core/xlsx/model/Workbook.h"

namespace tolvane {

namespace {

const QString kNumber = QStringLiteral("序号");
const QString kCurrent = QStringLiteral("当前表名");
const QString kRenamed = QStringLiteral("修改后表名");

bool isBlank(QChar c)
{
    // The full-width space U+3000 counts as a blank along with anything QChar::isSpace accepts.
    return c == u' ' || c == u'\u3000' || c.isSpace();
}

QString field(const QString &text)
{
    // Examples: " a" becomes "\" a\"", and say "hi" becomes "\"say \"\"hi\"\"\"".
    const bool quote = text.contains(u'"') || text.contains(u'\t') || text.contains(u'\n') || text.contains(u'\r')
        || (!text.isEmpty() && (isBlank(text.front()) || isBlank(text.back())));
    if (!quote)
        return text;
    QString inner = text;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

// The text with each control character written as <U+XXXX>, so that a message shows it.
QString visibleControls(const QString &text)
{
    QString out;
    for (QChar c : text) {
        // Only characters below 0x20 are rewritten: a tab (0x09) becomes <U+0009>.
        if (c.unicode() < 0x20)
            out += QStringLiteral("<U+%1>").arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0'));
        else
            out += c;
    }
    return out;
}

} // namespace

QStringList sheetNameTitles()
{
    return {kNumber, kCurrent, kRenamed};
}

QList<SheetNameRow> sheetNameRows(const Workbook &workbook)
{
    QList<SheetNameRow> rows;
    int n = 0;
    for (const Worksheet *sheet : workbook.sheetsInOrder())
        rows.append({++n, sheet->name(), QString()});
    return rows;
}

QString sheetNameRowsText(const QList<SheetNameRow> &rows)
{
    QStringList lines{sheetNameTitles().join(u'\t')};
    for (const SheetNameRow &r : rows)
        lines.append(QString::number(r.number) + u'\t' + field(r.current) + u'\t' + field(r.renamed));
    // Lines are joined with CR LF, with no line break after the last one.
    return lines.join(QStringLiteral("\r\n"));
}

Result<RenameOutcome> renameSheets(const QByteArray &bytes, const PastedTable &names)
{
    auto loaded = loadWorkbook(bytes);
    if (!loaded)
        return std::unexpected(loaded.error());
    Workbook &workbook = *loaded;
    // A missing column gives a negative index; without "当前表名" no sheet finds a row and nothing is
    // renamed.
    const qsizetype currentColumn = names.columnIndex(kCurrent);
    const qsizetype renamedColumn = names.columnIndex(kRenamed);

    RenameOutcome outcome;
    bool refused = false;
    int n = 0;
    for (Worksheet *sheet : workbook.sheetsInOrder()) {
        // renamed starts as the current name, so the row of an unrenamed sheet still holds its own
        // name and later sheets' new names are compared against it.
        SheetNameRow done{++n, sheet->name(), sheet->name()};
        std::optional<QString> wanted;
        if (currentColumn >= 0) {
            for (qsizetype r = 0; r < qsizetype(names.rows.size()); ++r) {
                // The first row naming the sheet exactly wins; the search stops there even when
                // there is no "修改后表名" column and wanted stays unset.
                if (names.entry(r, currentColumn) == sheet->name()) {
                    if (renamedColumn >= 0)
                        wanted = names.entry(r, renamedColumn);
                    break;
                }
            }
        }
        // An empty new name leaves the sheet as it is.
        if (wanted && !wanted->isEmpty()) {
            const QString &x = *wanted;
            auto clash = std::find_if(outcome.rows.begin(), outcome.rows.end(),
                                      [&](const SheetNameRow &r) { return r.renamed == x; });
            // Only earlier sheets' rows are compared; a name that matches a later sheet's current
            // name is left to renameSheet.
            if (clash != outcome.rows.end()) {
                outcome.errors.append(
                    QStringLiteral("修改后表名：\"%1\" 与第%2张表冲突").arg(x, QString::number(clash->number)));
                // The loop goes on after a refusal, so every sheet is checked and all errors are
                // gathered.
                refused = true;
            } else if (const QString old = sheet->name();
                       auto renamed = workbook.renameSheet(sheet, CellValue::text(x))) {
                // The old name is captured before renameSheet runs, because sheet->name() already
                // gives the new name here.
                renameSheetReferences(workbook, old, sheet->name());
                done.renamed = x;
            } else if (renamed.error().reason == SheetNameError::Reason::ControlCharacter) {
                // Such a character would be invisible in the format message: show it, and the row.
                outcome.errors.append(
                    QStringLiteral("修改后表名：\"%1\" 格式错误，第%2张表的修改后表名含有控制字符，请删除后再试")
                        .arg(visibleControls(x), QString::number(done.number)));
                refused = true;
            } else {
                outcome.errors.append(
                    QStringLiteral("修改后表名：\"%1\" 格式错误，修改后的表名不能超过31个字符并且不包含以下字符: "
                                   ":/ \\ [ ] *，以及首个字符不能是单引号")
                        .arg(x));
                refused = true;
            }
        }
        outcome.rows.append(done);
    }
    // One refusal is enough to leave bytes unset, even though other renames were already applied
    // to the workbook in memory.
    if (!refused) {
        auto saved = saveWorkbook(workbook);
        if (!saved)
            return std::unexpected(saved.error());
        outcome.bytes = std::move(*saved);
    }
    return outcome;
}

} // namespace tolvane
