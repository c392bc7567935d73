#include "ExcelFileTools/WorksheetSplit.h"

#include "ExcelFileTools/SheetReferences.h"
#include "core/text/JsNumber.h"
#include "core/xlsx/model/Workbook.h"

#include <QHash>

namespace tolvane {

namespace {

// A value of the split column: texts compare exactly, numbers by value; any other kind of
// value forms a group of its own.
struct GroupKey {
    enum class Kind : quint8 { Text, Number, Other } kind;
    QString text;
    double number = 0.0;
    int serial = 0;
    bool operator==(const GroupKey &o) const
    {
        return kind == o.kind && text == o.text && number == o.number && serial == o.serial;
    }
};

size_t qHash(const GroupKey &key, size_t seed = 0)
{
    return qHashMulti(seed, int(key.kind), key.text, key.kind == GroupKey::Kind::Number ? key.number + 0.0 : 0.0,
                      key.serial);
}

struct Group {
    CellValue value;
    int row = 0; // the first row that carried it
    QList<int> rows;
};

// Copies a data row the way copyRowInto does for a row that no merged range touches, whose
// cells run without a gap from column 1 and hold no formula, within one workbook: values,
// styles, row style and height. Such rows are most rows of a large table; this saves the
// cell-by-cell lookups. Gives false (and copies nothing) for any other row.
bool copyPlainRow(Worksheet &target, int targetRow, const Worksheet &source, int sourceRow)
{
    const Row *src = source.findRow(sourceRow);
    if (!src)
        return false;
    for (size_t i = 0; i < src->cells.size(); ++i) {
        const Cell &cell = src->cells[i];
        if (cell.column != int(i) + 1 || cell.value.kind() == CellValue::Kind::Formula)
            return false;
    }
    Row &row = target.rowAt(targetRow);
    row.style = src->style;
    row.height = src->height;
    row.customHeight = src->customHeight;
    row.cells = src->cells;
    for (Cell &cell : row.cells)
        cell.cellMetadata = 0;
    return true;
}

} // namespace

QString emptyMatchWarning()
{
    return QStringLiteral("匹配项无内容");
}

QString noMatchWarning()
{
    return QStringLiteral("未匹配到相关数据，请检查表头对应的行以及匹配项是否填写正确");
}

Result<WorksheetSplitResult> splitWorksheet(const QByteArray &bytes, const WorksheetSplitOptions &options,
                                            const ToolProgress &progress)
{
    auto loaded = loadWorkbook(bytes);
    if (!loaded)
        return std::unexpected(loaded.error());
    Workbook &w = *loaded;
    if (w.sheetCount() == 0)
        return fail(QStringLiteral("工作簿中没有工作表"));
    // What the first sheet shows from the other sheets stays as values: they are removed.
    // Formulas with nothing to show stay as written, untouched by the removal.
    const FrozenSheet outside = freezeFormulasOutside(*w.sheetAt(0), {w.sheetAt(0)->name()});
    while (w.sheetCount() > 1)
        w.removeSheet(w.sheetAt(1));
    Worksheet &source = *w.sheetAt(0);
    const QString oldName = source.name();
    if (auto renamed = w.renameSheet(&source, CellValue::text(QStringLiteral("原表"))); !renamed)
        return fail(renamed.error().message);
    renameSheetReferences(w, oldName, source.name());
    QList<KeptFormula> kept = outside.kept;
    for (KeptFormula &k : kept) {
        const QString text = renameSheetInFormula(k.value.formulaText(), oldName, source.name());
        if (text != k.value.formulaText())
            k.value = CellValue::sharedFormula(text, k.value.formulaShare(), k.value.formulaRef(),
                                               k.value.formulaSharedIndex(), k.value.formulaResult())
                          .withFormulaAttributes(k.value.formulaAttributes());
    }
    restoreKeptFormulas(source, kept);
    dropNamesOfMissingSheets(w);
    (void)freezeFormulasOfMissingSheets(w);

    WorksheetSplitResult result;
    auto finish = [&]() -> Result<WorksheetSplitResult> {
        // Formulas naming sheets that are gone keep their shown value; those with none stay
        // as written, and the user is told where they are.
        result.warnings += keptFormulasWarnings(freezeFormulasOfMissingSheets(w));
        auto saved = saveWorkbook(w);
        if (!saved)
            return std::unexpected(saved.error());
        result.bytes = std::move(*saved);
        return std::move(result);
    };

    const QString &match = options.matchValue;
    if (match.isEmpty()) {
        result.warnings.append(emptyMatchWarning());
        return finish();
    }
    const int header = std::max(1, options.headerNumber);
    const int lastColumn = std::max(1, source.lastColumn());
    QList<std::optional<double>> widths;
    for (int c = 1; c <= lastColumn; ++c)
        widths.append(source.columnWidth(c));

    // The split column: the last header cell that holds exactly the match item as plain text.
    int splitColumn = 0;
    if (const Row *row = source.findRow(header)) {
        const int last = row->cells.empty() ? 0 : row->cells.back().column;
        for (int c = 1; c <= last; ++c) {
            const CellValue v = source.cellValue(header, c);
            if (v.kind() == CellValue::Kind::Text && v.plainText() == match)
                splitColumn = c;
        }
    }

    QList<Group> groups;
    if (splitColumn > 0) {
        QHash<GroupKey, int> index;
        int serial = 0;
        for (int r : source.rowsWithValues()) {
            if (r <= header)
                continue;
            const CellValue v = source.cellValue(r, splitColumn);
            if (v.isEmpty())
                continue;
            GroupKey key;
            if (v.kind() == CellValue::Kind::Text) {
                key = {GroupKey::Kind::Text, v.plainText()};
            } else if (v.kind() == CellValue::Kind::Number) {
                key = {GroupKey::Kind::Number, QString(), v.numberValue() == 0.0 ? 0.0 : v.numberValue()};
            } else {
                key = {GroupKey::Kind::Other, QString(), 0.0, ++serial};
            }
            auto it = index.constFind(key);
            if (it == index.constEnd()) {
                it = index.insert(key, int(groups.size()));
                groups.append(Group{v, r, {}});
            }
            groups[*it].rows.append(r);
        }
    }
    if (groups.isEmpty()) {
        result.warnings.append(noMatchWarning());
        return finish();
    }

    // Rows that a merged range touches take the slow, merge-aware copy.
    std::vector<bool> merged(size_t(source.lastRow()) + 2, false);
    for (const MergedRange &m : source.mergedRanges()) {
        for (int r = m.first.row; r <= m.last.row && r < int(merged.size()); ++r)
            merged[size_t(r)] = true;
    }
    const MergeRule samePositions = samePositionsRule();
    const MergeRule relative = relativeRule(header);
    const int total = int(groups.size());
    for (int g = 0; g < total; ++g) {
        const Group &group = groups[g];
        // The sheet takes the group's value as its name when the sheet-name rules allow it,
        // else its default name. Naming it as it is added gives what adding it under the
        // default name and renaming it gives, without a pass over the workbook's formulas
        // for each sheet.
        const bool text = group.value.kind() == CellValue::Kind::Text;
        const bool nameable = text && w.checkSheetName(group.value).has_value();
        auto added = nameable ? w.addSheet(group.value) : w.addSheet();
        if (!added)
            return fail(added.error().message);
        Worksheet &sheet = **added;
        const QString defaultName = sheet.name();
        if (!nameable) {
            QString shown;
            if (group.value.kind() == CellValue::Kind::Number)
                shown = formatJsNumber(group.value.numberValue());
            else if (text)
                shown = group.value.plainText();
            else
                shown = w.displayedText(source, group.row, splitColumn);
            result.warnings.append(
                QStringLiteral("'%1' 不符合表名命名规范，将使用默认表名：'%2'").arg(shown, defaultName));
        }
        for (int c = 1; c <= lastColumn; ++c) {
            if (widths[c - 1])
                sheet.setColumnWidth(c, widths[c - 1]);
        }
        for (int r = 1; r <= header; ++r)
            copyRowInto(sheet, r, source, r, samePositions);
        for (int k = 0; k < group.rows.size(); ++k) {
            const int r = group.rows[k];
            if (merged[size_t(r)] || !copyPlainRow(sheet, header + 1 + k, source, r))
                copyRowInto(sheet, header + 1 + k, source, r, relative);
        }
        reportProgress(progress, g + 1, total);
    }
    // Rows copied into the new sheets keep their formulas; those naming sheets that are gone
    // keep their shown value (finish).
    result.generated = true;
    return finish();
}

} // namespace tolvane
