#include "ExcelFileTools/SheetReferences.h"

#include <QSet>

namespace tolvane {

namespace {

// Characters that end an unquoted name in a formula.
bool isDelimiter(QChar c)
{
    switch (c.unicode()) {
    case u' ': case u'\t': case u'\r': case u'\n': case u'(': case u')': case u',': case u';':
    case u'+': case u'-': case u'*': case u'/': case u'^': case u'&': case u'=': case u'<':
    case u'>': case u'%': case u'{': case u'}': case u'"': case u'\'': case u'!': case u'@':
        return true;
    default:
        return c.isSpace();
    }
}

// Appends the sheets of a sheet part ("Sheet1" or "Sheet1:Sheet3"); external ones give none.
void addSheetPart(QStringView part, QStringList &out)
{
    if (part.isEmpty() || part.contains(u'[') || part.startsWith(u'#'))
        return;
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
        if (c == u'"') {  // a text literal: "" stands for one quote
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
        if (c == u'\'') {  // a quoted sheet name: '' stands for one apostrophe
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
        int depth = 0;
        while (i < n && (depth > 0 || !isDelimiter(formula[i]))) {
            if (formula[i] == u'[')
                ++depth;
            else if (formula[i] == u']' && depth > 0)
                --depth;
            ++i;
        }
        if (i < n && formula[i] == u'!')
            visit(start, i, formula.mid(start, i - start));
    }
}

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
    if (!formula.contains(u'!'))
        return formula;
    QString out;
    qsizetype copied = 0;
    forEachSheetPart(formula, [&](qsizetype start, qsizetype end, QStringView part) {
        if (isExternal(part))
            return;
        QStringList sides = part.toString().split(u':');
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
        joined.replace(u'\'', QStringLiteral("''"));
        out += QStringView(formula).mid(copied, start - copied);
        out += u'\'' + joined + u'\'';
        copied = end;
    });
    if (copied == 0)
        return formula;
    out += QStringView(formula).mid(copied);
    return out;
}

void renameSheetReferences(Workbook &workbook, const QString &oldName, const QString &newName)
{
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
                if (renamed == v.formulaText())
                    continue;
                CellValue c = v.formulaShare() == FormulaShare::None
                    ? CellValue::formula(renamed, v.formulaResult())
                    : CellValue::sharedFormula(renamed, v.formulaShare(), v.formulaRef(), v.formulaSharedIndex(), v.formulaResult());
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

// Replaces the formulas of a sheet for which `missing` says yes by their cached result; whole
// shared-formula groups go together.
template <typename Missing>
int freezeFormulas(Worksheet &sheet, Missing missing)
{
    int frozen = 0;
    QSet<int> groups;
    for (const auto &[number, row] : sheet.rows()) {
        for (const Cell &cell : row.cells) {
            const CellValue &v = cell.value;
            if (v.kind() == CellValue::Kind::Formula && v.formulaShare() == FormulaShare::Shared && !v.formulaText().isEmpty()
                && missing(v.formulaText()))
                groups.insert(v.formulaSharedIndex());
        }
    }
    for (auto &[number, row] : sheet.rows()) {
        for (Cell &cell : row.cells) {
            const CellValue &v = cell.value;
            if (v.kind() != CellValue::Kind::Formula)
                continue;
            const bool inGroup = v.formulaShare() == FormulaShare::Shared && groups.contains(v.formulaSharedIndex());
            if (inGroup || missing(v.formulaText())) {
                cell.value = v.formulaResult();
                ++frozen;
            }
        }
    }
    return frozen;
}

} // namespace

int freezeFormulasOfMissingSheets(Workbook &workbook)
{
    int frozen = 0;
    for (Worksheet *sheet : workbook.sheetsInOrder())
        frozen += freezeFormulas(*sheet, [&](const QString &f) { return refersToMissingSheet(f, workbook); });
    return frozen;
}

int freezeFormulasOutside(Worksheet &sheet, const QStringList &kept)
{
    return freezeFormulas(sheet, [&](const QString &f) {
        if (!f.contains(u'!'))
            return false;
        for (const QString &name : sheetReferences(f)) {
            if (!kept.contains(name, Qt::CaseInsensitive))
                return true;
        }
        return false;
    });
}

void dropNamesOfMissingSheets(Workbook &workbook)
{
    QList<DefinedName> &names = workbook.definedNames();
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const DefinedName &d) {
                                   return (d.localSheet && workbook.positionOf(d.localSheet) < 0)
                                       || refersToMissingSheet(d.formula, workbook);
                               }),
                names.end());
}

void carryLocalNames(Worksheet &copy, const Worksheet &source)
{
    Workbook &target = *copy.workbook();
    const QList<DefinedName> sourceNames = source.workbook()->definedNames();
    for (const DefinedName &d : sourceNames) {
        if (d.localSheet != &source)
            continue;
        const bool present = std::any_of(target.definedNames().begin(), target.definedNames().end(), [&](const DefinedName &t) {
            return t.localSheet == &copy && t.name.compare(d.name, Qt::CaseInsensitive) == 0;
        });
        if (!present)
            target.definedNames().append(DefinedName{d.name, d.formula, &copy, d.attributes});
    }
}

} // namespace tolvane
