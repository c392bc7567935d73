/*
 * Finds and rewrites the sheet names in formula text, and uses this to keep a workbook consistent
 * when sheets are renamed, copied in from another workbook or removed. forEachSheetPart is the
 * single scanner: it skips text literals and reports each quoted name or unquoted run that is
 * followed directly by "!". sheetReferences lists those parts and renameSheetInFormula rewrites
 * them in place. Freezing replaces formulas that name absent sheets with their cached results and
 * returns FrozenSheet records, from which warnings are built and kept formulas are restored. The
 * defined-name helpers drop names that point at absent sheets and copy sheet-local names onto a
 * copied sheet.
 */
#include "ExcelFileTools/SheetReferences.h"

#include "core/xlsx/model/FormulaText.h"

#include <QHash>
#include <QSet>

namespace tolvane {

namespace {

// Characters that end an unquoted name in a formula.
bool isDelimiter(QChar c)
{
    // Quotes and "!" are delimiters, so an unquoted run stops right before the "!" that marks it
    // as a sheet part. Any other whitespace falls through to QChar::isSpace.
    switch (c.unicode()) {
    case u' ':
    case u'\t':
    case u'\r':
    case u'\n':
    case u'(':
    case u')':
    case u',':
    case u';':
    case u'+':
    case u'-':
    case u'*':
    case u'/':
    case u'^':
    case u'&':
    case u'=':
    case u'<':
    case u'>':
    case u'%':
    case u'{':
    case u'}':
    case u'"':
    case u'\'':
    case u'!':
    case u'@': return true;
    default: return c.isSpace();
    }
}

// Appends the sheets of a sheet part ("Sheet1" or "Sheet1:Sheet3"); external ones give none.
void addSheetPart(QStringView part, QStringList &out)
{
    // Empty parts, parts holding "[" (another workbook, as in [1]Sheet1) and parts starting with
    // "#" give no names.
    if (part.isEmpty() || part.contains(u'[') || part.startsWith(u'#'))
        return;
    // Only the first colon splits the part, so "A:B:C" gives "A" and "B:C".
    const qsizetype colon = part.indexOf(u':');
    if (colon < 0) {
        out.append(part.toString());
        return;
    }
    out.append(part.left(colon).toString());
    out.append(part.mid(colon + 1).toString());
}

} // namespace

namespace {

// Calls `visit(start, end, part)` for every sheet part of a formula: [start, end) is the part
// as written (quotes included, the "!" not), `part` the part without quotes.
template <typename Visit>
void forEachSheetPart(QStringView formula, Visit visit)
{
    const qsizetype n = formula.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = formula[i];
        // After the inner loop, i is on the closing quote, and the ++i below steps past it. An
        // unterminated literal simply runs to the end of the formula.
        if (c == u'"') { // a text literal: "" stands for one quote
            ++i;
            while (i < n) {
                if (formula[i] == u'"') {
                    if (i + 1 < n && formula[i + 1] == u'"') {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
            continue;
        }
        if (c == u'\'') { // a quoted sheet name: '' stands for one apostrophe
            // start is the opening apostrophe. The reported end is the position of "!", so [start,
            // end) covers both quotes, while `name` holds the text with each '' turned back into
            // one apostrophe.
            const qsizetype start = i;
            QString name;
            ++i;
            while (i < n) {
                if (formula[i] == u'\'') {
                    if (i + 1 < n && formula[i + 1] == u'\'') {
                        name += u'\'';
                        i += 2;
                        continue;
                    }
                    break;
                }
                name += formula[i++];
            }
            ++i;
            // A quoted name that is not followed by "!" reports nothing.
            if (i < n && formula[i] == u'!')
                visit(start, i, QStringView(name));
            continue;
        }
        if (isDelimiter(c)) {
            ++i;
            continue;
        }
        // An unquoted run: names, references, numbers, function names, structured references.
        const qsizetype start = i;
        // Square brackets nest, so delimiters inside a structured reference such as Table1[[#This
        // Row],[Col]] do not end the run. A "]" without an open "[" counts as an ordinary
        // character.
        int depth = 0;
        while (i < n && (depth > 0 || !isDelimiter(formula[i]))) {
            if (formula[i] == u'[')
                ++depth;
            else if (formula[i] == u']' && depth > 0)
                --depth;
            ++i;
        }
        // The run counts only when "!" follows it directly, so A1, SUM or 3.5 are passed over. The
        // "!" itself is then skipped as a delimiter on the next pass. A run such as [1]Sheet1 is
        // still reported here and filtered out by the callers.
        if (i < n && formula[i] == u'!')
            visit(start, i, formula.mid(start, i - start));
    }
}

// This is the same test addSheetPart applies. Renaming uses it so that parts referring to other
// workbooks are never rewritten.
bool isExternal(QStringView part)
{
    return part.isEmpty() || part.contains(u'[') || part.startsWith(u'#');
}

} // namespace

QStringList sheetReferences(QStringView formula)
{
    QStringList out;
    forEachSheetPart(formula, [&](qsizetype, qsizetype, QStringView part) { addSheetPart(part, out); });
    return out;
}

QString renameSheetInFormula(const QString &formula, const QString &oldName, const QString &newName)
{
    // A formula without "!" cannot name a sheet, so it is returned without scanning.
    if (!formula.contains(u'!'))
        return formula;
    QString out;
    // copied is the position up to which the formula has already been copied into out.
    qsizetype copied = 0;
    forEachSheetPart(formula, [&](qsizetype start, qsizetype end, QStringView part) {
        if (isExternal(part))
            return;
        QStringList sides = part.toString().split(u':');
        // Both ends of a 3D range are compared. A part with more than one colon is left as
        // written.
        if (sides.size() > 2)
            return;
        bool hit = false;
        for (QString &side : sides) {
            if (side.compare(oldName, Qt::CaseInsensitive) == 0) {
                side = newName;
                hit = true;
            }
        }
        if (!hit)
            return;
        QString joined = sides.join(u':');
        // A rewritten part is always quoted, with apostrophes doubled, whatever form it had. For
        // example, Sheet1!A1 renamed to New gives 'New'!A1, and Sheet1:Sheet3!A1 with oldName
        // Sheet3 gives 'Sheet1:New'!A1.
        joined.replace(u'\'', QStringLiteral("''"));
        // The text between the previous part and this one is copied unchanged. The "!" lies
        // outside [start, end), so it stays in the tail that is copied later.
        out += QStringView(formula).mid(copied, start - copied);
        out += u'\'' + joined + u'\'';
        copied = end;
    });
    // copied stays 0 only when no part matched, because a matched part always ends after position
    // 0.
    if (copied == 0)
        return formula;
    out += QStringView(formula).mid(copied);
    return out;
}

void renameSheetReferences(Workbook &workbook, const QString &oldName, const QString &newName)
{
    // Only exactly equal names return early. Names that differ only in letter case still go
    // through the rewrite.
    if (oldName == newName)
        return;
    for (DefinedName &d : workbook.definedNames())
        d.formula = renameSheetInFormula(d.formula, oldName, newName);
    for (Worksheet *sheet : workbook.sheetsInOrder()) {
        for (auto &[number, row] : sheet->rows()) {
            for (Cell &cell : row.cells) {
                const CellValue &v = cell.value;
                if (v.kind() != CellValue::Kind::Formula || !v.formulaText().contains(u'!'))
                    continue;
                const QString renamed = renameSheetInFormula(v.formulaText(), oldName, newName);
                // A formula the rename leaves unchanged keeps its existing value object.
                if (renamed == v.formulaText())
                    continue;
                // The value is rebuilt with the same sharing data (share kind, range, index) and
                // the same cached result, then given the old formula attributes, so only the text
                // changes.
                CellValue c = v.formulaShare() == FormulaShare::None
                    ? CellValue::formula(renamed, v.formulaResult())
                    : CellValue::sharedFormula(renamed, v.formulaShare(), v.formulaRef(), v.formulaSharedIndex(),
                                               v.formulaResult());
                cell.value = c.withFormulaAttributes(v.formulaAttributes());
            }
        }
    }
}

bool refersToMissingSheet(QStringView formula, const Workbook &workbook)
{
    if (!formula.contains(u'!'))
        return false;
    for (const QString &name : sheetReferences(formula)) {
        if (!workbook.sheetByName(name))
            return true;
    }
    return false;
}

namespace {

// Replaces the formulas of a sheet that name a missing sheet (`missingOf` gives the names that
// are missing, as written) by their cached result; whole shared-formula groups go together.
// A formula without a cached result stays a formula and is listed.
template <typename MissingOf>
FrozenSheet freezeFormulas(Worksheet &sheet, MissingOf missingOf)
{
    // freezeFormulas works in two passes. The first pass finds shared-formula cells that carry
    // text and name a missing sheet, and records each by its group index. The second pass then
    // freezes whole groups together, including cells whose own text is empty.
    FrozenSheet out;
    out.sheetName = sheet.name();
    struct Master {
        int row, column;
        QString text;
        QStringList missing;
    };
    // If two cells of one group both carry text, the later insert replaces the earlier one.
    QHash<int, Master> groups; // shared groups that name a missing sheet, by index
    for (const auto &[number, row] : sheet.rows()) {
        for (const Cell &cell : row.cells) {
            const CellValue &v = cell.value;
            if (v.kind() != CellValue::Kind::Formula || v.formulaShare() != FormulaShare::Shared
                || v.formulaText().isEmpty())
                continue;
            QStringList missing = missingOf(v.formulaText());
            if (!missing.isEmpty())
                groups.insert(v.formulaSharedIndex(), Master{number, cell.column, v.formulaText(), missing});
        }
    }
    for (auto &[number, row] : sheet.rows()) {
        for (Cell &cell : row.cells) {
            const CellValue &v = cell.value;
            if (v.kind() != CellValue::Kind::Formula)
                continue;
            const Master *group = nullptr;
            if (v.formulaShare() == FormulaShare::Shared) {
                auto it = groups.constFind(v.formulaSharedIndex());
                if (it != groups.constEnd())
                    group = &*it;
            }
            // Cells of a recorded group take the group's missing list, so even a cell with empty
            // text is treated as naming the missing sheet.
            QStringList missing = group ? group->missing : missingOf(v.formulaText());
            if (missing.isEmpty())
                continue;
            // With a cached result, the cell becomes that plain value and is counted as frozen.
            if (!v.formulaResult().isEmpty()) {
                cell.value = v.formulaResult();
                ++out.frozen;
                continue;
            }
            // Nothing to show in its place: the formula stays. Its group's other cells may turn
            // into values, so a cell of a shared group becomes a formula of its own.
            if (group) {
                // A cell with empty text gets the group's text shifted by its offset from the
                // recorded cell. For a recorded cell at row 2, column 3, the cell at row 5, column
                // 3 is translated by (3, 0).
                const QString text = v.formulaText().isEmpty()
                    ? translateFormula(group->text, number - group->row, cell.column - group->column)
                    : v.formulaText();
                cell.value = CellValue::formula(text, v.formulaResult()).withFormulaAttributes(v.formulaAttributes());
            }
            // The recorded value is the cell's value after this step, so a group cell is stored as
            // a formula of its own, and that is what restoreKeptFormulas writes back.
            out.kept.append({number, cell.column, cell.value, missing});
        }
    }
    return out;
}

// The sheets a formula names that `present` says are not there, each once, as first written.
template <typename Present>
QStringList missingSheets(const QString &formula, Present present)
{
    QStringList missing;
    if (!formula.contains(u'!'))
        return missing;
    for (const QString &name : sheetReferences(formula)) {
        // Names are compared ignoring letter case, and the first spelling met is the one kept.
        if (!present(name) && !missing.contains(name, Qt::CaseInsensitive))
            missing.append(name);
    }
    return missing;
}

} // namespace

QList<FrozenSheet> freezeFormulasOfMissingSheets(Workbook &workbook)
{
    QList<FrozenSheet> out;
    auto present = [&](const QString &name) { return workbook.sheetByName(name) != nullptr; };
    for (Worksheet *sheet : workbook.sheetsInOrder()) {
        FrozenSheet done = freezeFormulas(*sheet, [&](const QString &f) { return missingSheets(f, present); });
        // Only sheets where something was frozen or kept appear in the result.
        if (done.frozen > 0 || !done.kept.isEmpty())
            out.append(std::move(done));
    }
    return out;
}

FrozenSheet freezeFormulasOutside(Worksheet &sheet, const QStringList &kept)
{
    // A sheet counts as present only when its name is in `kept`, compared ignoring letter case,
    // whatever the workbook holds at the time.
    auto present = [&](const QString &name) { return kept.contains(name, Qt::CaseInsensitive); };
    return freezeFormulas(sheet, [&](const QString &f) { return missingSheets(f, present); });
}

void restoreKeptFormulas(Worksheet &sheet, const QList<KeptFormula> &kept)
{
    // Each kept formula overwrites whatever the cell holds by then.
    for (const KeptFormula &k : kept)
        sheet.setCellValue(k.row, k.column, k.value);
}

QString keptFormulasWarning(const FrozenSheet &sheet)
{
    if (sheet.kept.isEmpty())
        return {};
    // At most 10 cell addresses are listed. With 12 kept formulas, 10 addresses appear, followed
    // by the total count of 12.
    constexpr qsizetype shown = 10;
    QStringList cells, missing;
    for (const KeptFormula &k : sheet.kept) {
        if (cells.size() < shown)
            cells.append(CellAddress{k.row, k.column}.toString());
        // Missing sheet names from all kept cells are merged, ignoring letter case, so each
        // appears once in the message.
        for (const QString &m : k.missing) {
            if (!missing.contains(m, Qt::CaseInsensitive))
                missing.append(m);
        }
    }
    QString which = cells.join(u'、');
    if (sheet.kept.size() > shown)
        which += QStringLiteral(" 等 %1 个单元格").arg(sheet.kept.size());
    return QStringLiteral("工作表“%1”的单元格 %2 引用了不在此文件中的工作表“%3”，且没有可显示的值，已保留原公式")
        .arg(sheet.sheetName, which, missing.join(QStringLiteral("”、“")));
}

QStringList keptFormulasWarnings(const QList<FrozenSheet> &sheets)
{
    QStringList out;
    for (const FrozenSheet &s : sheets) {
        if (const QString w = keptFormulasWarning(s); !w.isEmpty())
            out.append(w);
    }
    return out;
}

void dropNamesOfMissingSheets(Workbook &workbook)
{
    QList<DefinedName> &names = workbook.definedNames();
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const DefinedName &d) {
                                   // A name is dropped when it is local to a sheet that is no
                                   // longer in the workbook (positionOf < 0) or when its formula
                                   // names a sheet the workbook does not hold.
                                   return (d.localSheet && workbook.positionOf(d.localSheet) < 0)
                                       || refersToMissingSheet(d.formula, workbook);
                               }),
                names.end());
}

void carryLocalNames(Worksheet &copy, const Worksheet &source)
{
    Workbook &target = *copy.workbook();
    // The loop runs over a local copy of the source's names, so appending to the target's list
    // inside the loop does not disturb it, even if both belong to one workbook.
    const QList<DefinedName> sourceNames = source.workbook()->definedNames();
    for (const DefinedName &d : sourceNames) {
        if (d.localSheet != &source)
            continue;
        const bool present =
            std::any_of(target.definedNames().begin(), target.definedNames().end(), [&](const DefinedName &t) {
                // An existing local name of the copy blocks the new one when the names match
                // ignoring letter case.
                return t.localSheet == &copy && t.name.compare(d.name, Qt::CaseInsensitive) == 0;
            });
        if (!present)
            target.definedNames().append(DefinedName{d.name, d.formula, &copy, d.attributes});
    }
}

} // namespace tolvane
