/*
 * Rewrites formula text by scanning it one character at a time while skipping quoted parts.
 * translateFormula shifts relative A1 references by a row and column offset.
 * rewriteSheetReferences finds each sheet prefix before "!" and hands its first and last sheet
 * names to a SheetPrefixRewrite callback. The callback's answer keeps the reference, replaces the
 * prefix, or turns the whole reference into #REF!. renamingSheet and removingSheets build such
 * callbacks, and quoteSheetName and sheetPrefix form the new prefixes. rewriteSheetReferencesInXml
 * applies the same rewrite to formula elements and location attributes found in raw XML.
 */
#include "core/xlsx/model/FormulaText.h"

#include "core/xlsx/model/CellAddress.h"

namespace tolvane {

namespace {
// A backslash and a dot count as name characters, so a letter after one of them is never taken as
// the start of a reference.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'\\';
}
} // namespace

QString translateFormula(const QString &formula, int rows, int columns)
{
    // A zero offset returns the input unchanged without scanning it.
    if (rows == 0 && columns == 0)
        return formula;
    QString out;
    out.reserve(formula.size() + 8);
    const qsizetype n = formula.size();
    qsizetype i = 0;
    while (i < n) {
        QChar c = formula[i];
        // A double-quoted literal is copied as is, with a doubled quote inside it staying part of
        // the text. An unterminated literal runs to the end.
        if (c == u'"') {
            qsizetype end = i + 1;
            while (end < n) {
                if (formula[end] == u'"') {
                    if (end + 1 < n && formula[end + 1] == u'"') {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            out += QStringView(formula).mid(i, end - i + 1);
            i = end + 1;
            continue;
        }
        // A quoted sheet name is copied untouched, doubled apostrophes included. An unterminated
        // one runs to the end of the formula.
        if (c == u'\'') {
            qsizetype end = formula.indexOf(u'\'', i + 1);
            while (end >= 0 && end + 1 < n && formula[end + 1] == u'\'')
                end = formula.indexOf(u'\'', end + 2);
            if (end < 0)
                end = n - 1;
            out += QStringView(formula).mid(i, end - i + 1);
            i = end + 1;
            continue;
        }
        // A reference may only start where the previous character is not a name character. This
        // keeps the "B2" inside "AB2" from being read as a separate reference.
        bool boundary = i == 0 || !isNameChar(formula[i - 1]);
        if (boundary && (c == u'$' || c.isLetter())) {
            qsizetype j = i;
            bool colAbs = false, rowAbs = false;
            if (formula[j] == u'$') {
                colAbs = true;
                ++j;
            }
            qsizetype letterStart = j;
            // At most four letters are scanned, so a longer word like "Sheet1" stops at four
            // letters and fails the one-to-three-letter check.
            while (j < n && j - letterStart < 4
                   && ((formula[j] >= u'A' && formula[j] <= u'Z') || (formula[j] >= u'a' && formula[j] <= u'z')))
                ++j;
            qsizetype letters = j - letterStart;
            if (j < n && formula[j] == u'$') {
                rowAbs = true;
                ++j;
            }
            qsizetype digitStart = j;
            while (j < n && formula[j].isDigit())
                ++j;
            qsizetype digits = j - digitStart;
            // A following "(" or "!" means a function or sheet name, such as "LOG10(" or "A1!",
            // and not a cell.
            bool endOk = j >= n || (!isNameChar(formula[j]) && formula[j] != u'(' && formula[j] != u'!');
            if (letters >= 1 && letters <= 3 && digits >= 1 && endOk) {
                int column = CellAddress::columnNumber(QStringView(formula).mid(letterStart, letters));
                bool ok = false;
                int row = QStringView(formula).mid(digitStart, digits).toInt(&ok);
                if (column > 0 && ok) {
                    // Example: with rows 2 and columns 1, "B3" becomes "C5", "$B3" becomes "$B5"
                    // and "B$3" becomes "C$3".
                    int newColumn = colAbs ? column : column + columns;
                    int newRow = rowAbs ? row : row + rows;
                    // A shift that goes off the sheet writes #REF! in place of the reference. Its
                    // anchors are dropped too.
                    if (newColumn < 1 || newColumn > CellAddress::maxColumn || newRow < 1
                        || newRow > CellAddress::maxRow) {
                        out += QStringLiteral("#REF!");
                    } else {
                        out += (colAbs ? QStringLiteral("$") : QString()) + CellAddress::columnName(newColumn)
                            + (rowAbs ? QStringLiteral("$") : QString()) + QString::number(newRow);
                    }
                    i = j;
                    continue;
                }
            }
            // Not a reference: copy the whole name.
            qsizetype k = i;
            // The whole name is copied so the scan does not restart in the middle of it. The max
            // keeps the position moving forward by at least one character.
            while (k < n && (isNameChar(formula[k]) || formula[k] == u'$'))
                ++k;
            out += QStringView(formula).mid(i, std::max<qsizetype>(k - i, 1));
            i = std::max(k, i + 1);
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace tolvane

#include <QRegularExpression>
#include <QStringList>

namespace tolvane {

namespace {

// These are the characters a cell reference, range or name after "!" may contain.
bool isRefChar(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'$' || c == u'_'
        || c == u'.';
}

// The end of the reference part that follows "!" at `from` (a cell, a range, whole rows or
// columns, or a name).
qsizetype referenceEnd(const QString &f, qsizetype from)
{
    // Example: from just after "!" in "Sheet1!A1:B2+1", the first loop stops at ":", the second
    // scans "B2" and stops at "+", and the end lands before "+". The first loop also accepts
    // non-ASCII letters so that names are covered.
    const qsizetype n = f.size();
    qsizetype j = from;
    while (j < n && (isRefChar(f[j]) || f[j].isLetterOrNumber()))
        ++j;
    if (j < n && f[j] == u':' && j + 1 < n) {
        qsizetype k = j + 1;
        while (k < n && isRefChar(f[k]))
            ++k;
        // "A1:Sheet2!B2" names a sheet again after the colon: leave that to the next step.
        if (k > j + 1 && (k >= n || f[k] != u'!'))
            j = k;
    }
    return j;
}

// The end of a bracketed group (structured reference or external workbook index) at `from`.
qsizetype bracketEnd(const QString &f, qsizetype from)
{
    // Nested brackets are counted. An apostrophe skips the character after it, and an unclosed
    // group runs to the end of the text.
    const qsizetype n = f.size();
    int depth = 0;
    for (qsizetype j = from; j < n; ++j) {
        if (f[j] == u'\'') {
            ++j; // an escaped character inside a structured reference
            continue;
        }
        if (f[j] == u'[')
            ++depth;
        else if (f[j] == u']' && --depth == 0)
            return j + 1;
    }
    return n;
}

} // namespace

// "plain" admits ASCII letters, digits, "_", "." and the listed CJK range. "cellLike" rejects
// names that would read as a reference or a boolean, in any case. Example: "Data" stays bare, "Q1"
// becomes "'Q1'" and "It's" becomes "'It''s'".
QString quoteSheetName(const QString &name)
{
    static const QRegularExpression plain(
        QStringLiteral("^[A-Za-z_\\x{4E00}-\\x{9FFF}][A-Za-z0-9_.\\x{4E00}-\\x{9FFF}]*$"));
    static const QRegularExpression cellLike(
        QStringLiteral("^(?:[A-Za-z]{1,3}[0-9]+|[Rr][0-9]*[Cc][0-9]*|[Rr]|[Cc]|TRUE|FALSE)$"),
        QRegularExpression::CaseInsensitiveOption);
    if (plain.match(name).hasMatch() && !cellLike.match(name).hasMatch())
        return name;
    QString q = name;
    q.replace(QStringLiteral("'"), QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

// If both names need no quoting, they are joined bare, as in "Jan:Mar". Otherwise the joined text
// is quoted once, as in "'Jan:Q 2'".
QString sheetPrefix(const QString &first, const QString &last)
{
    if (first.compare(last, Qt::CaseSensitive) == 0)
        return quoteSheetName(first);
    const QString a = quoteSheetName(first), b = quoteSheetName(last);
    if (a == first && b == last)
        return first + u':' + last;
    QString joined = first + u':' + last;
    joined.replace(QStringLiteral("'"), QStringLiteral("''"));
    return u'\'' + joined + u'\'';
}

QString rewriteSheetReferences(const QString &f, const SheetPrefixRewrite &rewrite)
{
    // Without "!" there is no sheet prefix, so the input is returned as is.
    if (!f.contains(u'!'))
        return f;
    QString out;
    out.reserve(f.size() + 8);
    const qsizetype n = f.size();
    qsizetype i = 0;
    // Holds the position just after the last bracketed group, so that a name starting exactly
    // there is copied without rewriting.
    qsizetype bracketClosedAt = -1; // a name right after "]" belongs to another workbook
    // Handles a sheet prefix [start, bang) naming first..last; returns the new position.
    auto apply = [&](qsizetype start, qsizetype bang, const QString &first, const QString &last) {
        const qsizetype end = referenceEnd(f, bang + 1);
        // If the callback gives nothing, the original text runs from start to the end of the
        // reference. If it gives an empty text, #REF! replaces both prefix and reference. If it
        // gives a new prefix, that prefix is written before the kept "!" and reference.
        std::optional<QString> replaced = rewrite(first, last);
        if (!replaced) {
            out += QStringView(f).mid(start, end - start);
        } else if (replaced->isEmpty()) {
            out += QStringLiteral("#REF!");
        } else {
            out += *replaced;
            out += QStringView(f).mid(bang, end - bang);
        }
        return end;
    };
    while (i < n) {
        const QChar c = f[i];
        if (c == u'"') {
            qsizetype end = i + 1;
            while (end < n) {
                if (f[end] == u'"') {
                    if (end + 1 < n && f[end + 1] == u'"') {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            out += QStringView(f).mid(i, end - i + 1);
            i = end + 1;
            continue;
        }
        // A bracketed group is copied whole, so an external name like "[1]Sheet1!A1" stays as it
        // is.
        if (c == u'[') {
            const qsizetype end = bracketEnd(f, i);
            out += QStringView(f).mid(i, end - i);
            i = end;
            bracketClosedAt = end;
            continue;
        }
        // Error literals such as "#REF!" are copied whole, so that the "REF" before "!" is not
        // read as a sheet name.
        if (c == u'#') {
            qsizetype j = i + 1;
            while (j < n && (f[j].isLetterOrNumber() || f[j] == u'/' || f[j] == u'_'))
                ++j;
            if (j < n && (f[j] == u'!' || f[j] == u'?'))
                ++j;
            out += QStringView(f).mid(i, j - i);
            i = j;
            continue;
        }
        // The quoted name is unescaped into inner. It is treated as a prefix only when "!" follows
        // right after it and it holds no bracket. A colon splits it into first and last sheet.
        if (c == u'\'') {
            qsizetype j = i + 1;
            QString inner;
            while (j < n) {
                if (f[j] == u'\'') {
                    if (j + 1 < n && f[j + 1] == u'\'') {
                        inner += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                inner += f[j++];
            }
            // close keeps the copy within the text when the closing apostrophe is missing.
            const qsizetype close = std::min(j, n - 1);
            if (j + 1 < n && f[j + 1] == u'!' && !inner.contains(u'[') && !inner.contains(u']')) {
                const qsizetype colon = inner.indexOf(u':');
                const QString first = colon < 0 ? inner : inner.left(colon);
                const QString last = colon < 0 ? inner : inner.mid(colon + 1);
                i = apply(i, j + 1, first, last);
                continue;
            }
            out += QStringView(f).mid(i, close - i + 1);
            i = close + 1;
            continue;
        }
        // "$" also blocks the boundary, so letters after "$" are never taken as a sheet name.
        const bool boundary = i == 0 || !(isNameChar(f[i - 1]) || f[i - 1] == u'$');
        if (boundary && isNameChar(c) && i != bracketClosedAt) {
            qsizetype j = i;
            while (j < n && isNameChar(f[j]))
                ++j;
            if (j < n && f[j] == u'!') {
                const QString name = f.mid(i, j - i);
                i = apply(i, j, name, name);
                continue;
            }
            // This handles an unquoted sheet span such as "Jan:Mar!A1", which calls apply with
            // both names.
            if (j + 1 < n && f[j] == u':' && isNameChar(f[j + 1])) {
                qsizetype k = j + 1;
                while (k < n && isNameChar(f[k]))
                    ++k;
                if (k < n && f[k] == u'!') {
                    i = apply(i, k, f.mid(i, j - i), f.mid(j + 1, k - j - 1));
                    continue;
                }
            }
            // A name with no "!" after it is copied unchanged.
            out += QStringView(f).mid(i, j - i);
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// Each end is matched without regard to case, and only the end that matches is renamed. Example:
// renaming "Jan" to "Q 1" turns "Jan:Mar!A1" into "'Q 1:Mar'!A1".
SheetPrefixRewrite renamingSheet(const QString &oldName, const QString &newName)
{
    return [oldName, newName](const QString &first, const QString &last) -> std::optional<QString> {
        const bool a = first.compare(oldName, Qt::CaseInsensitive) == 0;
        const bool b = last.compare(oldName, Qt::CaseInsensitive) == 0;
        if (!a && !b)
            return std::nullopt;
        return sheetPrefix(a ? newName : first, b ? newName : last);
    };
}

// If either end of a span is removed, the whole reference becomes #REF!, which is signalled by an
// empty text.
SheetPrefixRewrite removingSheets(const QStringList &removed)
{
    return [removed](const QString &first, const QString &last) -> std::optional<QString> {
        if (removed.contains(first, Qt::CaseInsensitive) || removed.contains(last, Qt::CaseInsensitive))
            return QString();
        return std::nullopt;
    };
}

namespace {

// "&amp;" is replaced last, so "&amp;lt;" gives "&lt;" and not "<".
QString unescapeXml(QStringView s)
{
    QString out = s.toString();
    if (!out.contains(u'&'))
        return out;
    out.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    out.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    out.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    out.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    out.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return out;
}

// "&" is escaped first, so the entities added after it are not escaped twice. A double quote is
// escaped only for attributes, because the location values sit in double quotes.
QString escapeXml(const QString &s, bool attribute)
{
    QString out = s;
    out.replace(u'&', QStringLiteral("&amp;"));
    out.replace(u'<', QStringLiteral("&lt;"));
    out.replace(u'>', QStringLiteral("&gt;"));
    if (attribute)
        out.replace(u'"', QStringLiteral("&quot;"));
    return out;
}

} // namespace

QByteArray rewriteSheetReferencesInXml(const QByteArray &xml, const SheetPrefixRewrite &rewrite)
{
    // Without "!" the text can hold no sheet prefix, so the same bytes are returned.
    if (!xml.contains('!'))
        return xml;
    // The backreference requires the closing tag to match the opening one. Element text containing
    // "<" is not matched.
    static const QRegularExpression formulas(
        QStringLiteral("<((?:[A-Za-z0-9_]+:)?(?:formula1|formula2|formula|f))(\\s[^>]*)?>([^<]*)</\\1>"));
    static const QRegularExpression locations(QStringLiteral("(\\slocation=\")([^\"]*)\""));
    const QString text = QString::fromUtf8(xml);
    QString out;
    bool changed = false;
    // Each match's captured group is unescaped, rewritten and escaped again. Unchanged matches are
    // skipped without moving last, so the following slice copies them as they were.
    auto pass = [&](const QString &in, const QRegularExpression &re, int group, bool attribute) {
        QString result;
        qsizetype last = 0;
        auto it = re.globalMatch(in);
        while (it.hasNext()) {
            auto m = it.next();
            const QString before = unescapeXml(m.capturedView(group));
            // A hyperlink location is a reference without a formula around it.
            const QString after = rewriteSheetReferences(before, rewrite);
            if (after == before)
                continue;
            changed = true;
            result += QStringView(in).mid(last, m.capturedStart(group) - last);
            result += escapeXml(after, attribute);
            last = m.capturedEnd(group);
        }
        result += QStringView(in).mid(last);
        return result;
    };
    out = pass(text, formulas, 3, false);
    // The location pass runs on the output of the formula pass.
    out = pass(out, locations, 2, true);
    // The unchanged input is returned when no match was rewritten, which skips the UTF-8 round
    // trip.
    return changed ? out.toUtf8() : xml;
}

} // namespace tolvane
