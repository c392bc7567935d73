/*
 * Builds a small .xlsx package in memory from its fields. bytes() fills the content types,
 * workbook and workbook relationships step by step, adding one sheet part per entry of `sheets`.
 * It then writes the shared strings and styles parts, places the fixed parts in front of the
 * sheets and zips everything. Sheet i (counting from 0) becomes part xl/worksheets/sheet(i+1).xml,
 * named "Sheet(i+1)" with relationship id "rId(i+1)". oneSheet is the shortcut for the common
 * single-sheet case.
 */
#pragma once

// Small .xlsx packages written part by part, so that a test controls every element of the
// sheet (dimension, cell types, shared and array formulas, styles, date system).

#include "core/zip/ZipArchive.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tolvane::test {

// What a one-sheet (or several-sheet) package holds.
struct XlsxFixture {
    // Inner XML of each <worksheet> element (dimension, sheetData, mergeCells, ...).
    QList<QByteArray> sheets;
    // Each <si> of the shared strings part, written as given (e.g. "<t>姓名</t>").
    QList<QByteArray> sharedStrings;
    // Custom number formats (<numFmt> elements) and the cellXfs after the default one
    // (<xf> elements); cell style s="1" is the first of these.
    QByteArray numFmts;
    // Because the default xf is index 0, these defaults become s="1" (built-in format 14), s="2"
    // (built-in format 9) and s="3" (fill 1, the gray125 pattern fill written below); a test that
    // replaces the list shifts every s index.
    QList<QByteArray> extraXfs = {
        "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>",
        "<xf numFmtId=\"9\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>",
        "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"1\" borderId=\"0\" xfId=\"0\" applyFill=\"1\"/>",
    };
    // When true, workbookPr carries date1904="1", so serials in the sheets count in the 1904
    // system.
    bool date1904 = false;

    // The package's bytes.
    QByteArray bytes() const
    {
        // Declared on both the workbook and each worksheet root, so a sheet's inner XML can use r:
        // attributes without declaring the prefix.
        const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
        // Extension defaults cover every .rels and .xml part; overrides give the workbook, styles
        // and shared strings their types, and one override per sheet is appended in the loop
        // before the element is closed.
        QByteArray types =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
            "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
            "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
        QByteArray workbook = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook " + ns + ">";
        workbook += date1904 ? "<workbookPr date1904=\"1\"/>" : "<workbookPr/>";
        workbook += "<sheets>";
        // The styles and shared strings use the ids rIdS and rIdT so that they never clash with
        // the numbered ids rId1, rId2, ... given to the sheets.
        QByteArray rels =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rIdS\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
            "<Relationship Id=\"rIdT\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        QList<ZipEntry> entries;
        for (qsizetype i = 0; i < sheets.size(); ++i) {
            // Numbered from 1: for the second sheet (i = 1), n is "2", giving Sheet2, sheetId 2,
            // rId2 and worksheets/sheet2.xml in all three places, which must agree.
            const QByteArray n = QByteArray::number(i + 1);
            types += "<Override PartName=\"/xl/worksheets/sheet" + n
                + ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
            workbook += "<sheet name=\"Sheet" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
            rels += "<Relationship Id=\"rId" + n
                + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet"
                + n + ".xml\"/>";
            entries.append(
                {QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + ns + ">" + sheets[i] + "</worksheet>",
                 true});
        }
        types += "</Types>";
        workbook += "</sheets></workbook>";
        rels += "</Relationships>";
        // Written even when sharedStrings is empty, so every package has the part that the content
        // types and relationships name.
        QByteArray sst =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
        for (const QByteArray &si : sharedStrings)
            sst += "<si>" + si + "</si>";
        sst += "</sst>";
        QByteArray styles =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
        // The numFmts element is left out entirely when there are no custom formats.
        if (!numFmts.isEmpty())
            styles += "<numFmts>" + numFmts + "</numFmts>";
        // One font, the two fills none and gray125, and one empty border; the extraXfs may refer
        // only to fontId 0, fillId 0 or 1 and borderId 0.
        styles +=
            "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"宋体\"/></font></fonts>"
            "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
            "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
            "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
            "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs><cellXfs>"
            "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
        // cellXfs carries no count attribute; an xf's index is simply its position, the default
        // being 0.
        for (const QByteArray &xf : extraXfs)
            styles += xf;
        styles += "</cellXfs></styleSheet>";
        // Each prepend goes in front, so the final order is [Content_Types].xml, _rels/.rels,
        // xl/workbook.xml, xl/_rels/workbook.xml.rels, xl/styles.xml, xl/sharedStrings.xml, then
        // the sheets in order.
        entries.prepend({QStringLiteral("xl/sharedStrings.xml"), sst, true});
        entries.prepend({QStringLiteral("xl/styles.xml"), styles, true});
        entries.prepend({QStringLiteral("xl/_rels/workbook.xml.rels"), rels, true});
        entries.prepend({QStringLiteral("xl/workbook.xml"), workbook, true});
        entries.prepend(
            {QStringLiteral("_rels/.rels"),
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
             "</Relationships>",
             true});
        entries.prepend({QStringLiteral("[Content_Types].xml"), types, true});
        auto zip = ZipArchive::write(entries);
        // A failed write yields an empty byte array rather than an error, which a reader will then
        // reject.
        return zip ? *zip : QByteArray();
    }
};

// A package of one sheet with this inner XML and these shared strings.
inline QByteArray oneSheet(const QByteArray &sheet, const QList<QByteArray> &sharedStrings = {}, bool date1904 = false)
{
    // Uses the default extraXfs, so s="1" to s="3" keep their meanings in the given sheet XML.
    XlsxFixture f;
    f.sheets = {sheet};
    f.sharedStrings = sharedStrings;
    f.date1904 = date1904;
    return f.bytes();
}

} // namespace tolvane::test
