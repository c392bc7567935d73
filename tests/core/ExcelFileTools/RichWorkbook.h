/*
 * Builds a complete .xlsx package in memory, one ZipEntry per part, and zips it. The XML parts are
 * joined from shared namespace strings. Parts point at each other through relationship ids: the
 * workbook reaches the sheets through workbook.xml.rels, and sheet1 reaches its table, note,
 * hyperlink and picture through sheet1.xml.rels. The r:id values, the shared-string indices and
 * the style indices therefore have to match across parts. The trailing flag is true for every XML
 * part and false only for the PNG.
 */
#pragma once

// A small workbook written part by part that carries what the workbook tools must keep: a
// table, a note, a hyperlink, a conditional format, a data validation, print titles and a
// print area, a picture, a formula into another sheet, merges, widths and heights, a hidden
// and a very hidden sheet, and a sheet whose name a file system refuses.

#include "core/zip/ZipArchive.h"

#include <QBuffer>
#include <QImage>

namespace tolvane::test {

// The name of the third sheet: characters a Windows file name cannot hold.
inline QString awkwardSheetName()
{
    // The double quote, angle brackets and pipe have to be written as XML entities in
    // workbook.xml. No formula refers to this sheet.
    return QStringLiteral("成绩\"表<1>|");
}

// Encodes a 4 by 3 solid red image as PNG into the byte array through a QBuffer; the bytes become
// xl/media/image1.png.
inline QByteArray tinyPng()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Sheets: 数据 (visible, everything above), 汇总 (hidden, A1 = 5), 成绩"表<1>| (very hidden).
inline QByteArray richWorkbook()
{
    // main is the SpreadsheetML namespace, rel is both the r: prefix namespace and the base of
    // every relationship Type, and pkgRel is the namespace of the .rels parts.
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray pkgRel = "http://schemas.openxmlformats.org/package/2006/relationships";
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    QList<ZipEntry> e;
    // Default entries type parts by extension, so the .rels, .png and .vml parts need no Override.
    // Every other part gets its own Override by path.
    e.append(
        {QStringLiteral("[Content_Types].xml"),
         head
             + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
               "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
               "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
               "<Default Extension=\"png\" ContentType=\"image/png\"/>"
               "<Default Extension=\"vml\" ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>"
               "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
               "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
               "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
               "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
               "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
               "<Override PartName=\"/xl/worksheets/sheet3.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
               "<Override PartName=\"/xl/tables/table1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml\"/>"
               "<Override PartName=\"/xl/comments1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml\"/>"
               "<Override PartName=\"/xl/drawings/drawing1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>"
               "</Types>",
         true});
    // The root relationship leads from the package to xl/workbook.xml.
    e.append({QStringLiteral("_rels/.rels"),
              head + "<Relationships xmlns=\"" + pkgRel
                  + "\">"
                    "<Relationship Id=\"rId1\" Type=\""
                  + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>",
              true});
    // The sheets are tied by r:id to rId1 through rId3 in workbook.xml.rels. localSheetId 0 makes
    // the print titles and print area belong to the first sheet. 合计 points into the hidden sheet,
    // and packageFaults checks that every such name resolves to a sheet that exists.
    e.append({QStringLiteral("xl/workbook.xml"),
              head + "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel
                  + "\">"
                    "<workbookPr/><bookViews><workbookView activeTab=\"0\"/></bookViews><sheets>"
                    "<sheet name=\"数据\" sheetId=\"1\" r:id=\"rId1\"/>"
                    "<sheet name=\"汇总\" sheetId=\"2\" state=\"hidden\" r:id=\"rId2\"/>"
                    "<sheet name=\"成绩&quot;表&lt;1&gt;|\" sheetId=\"3\" state=\"veryHidden\" r:id=\"rId3\"/></sheets>"
                    "<definedNames>"
                    "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"0\">数据!$1:$1</definedName>"
                    "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">数据!$A$1:$D$6</definedName>"
                    "<definedName name=\"合计\">汇总!$A$1</definedName>"
                    "<definedName name=\"名单\">数据!$A$2:$A$3</definedName>"
                    "</definedNames></workbook>",
              true});
    // rId1 to rId3 are the three sheets in order, rId4 is styles and rId5 is shared strings. These
    // ids are separate from the ones in sheet1.xml.rels.
    e.append({QStringLiteral("xl/_rels/workbook.xml.rels"),
              head + "<Relationships xmlns=\"" + pkgRel
                  + "\">"
                    "<Relationship Id=\"rId1\" Type=\""
                  + rel
                  + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                    "<Relationship Id=\"rId2\" Type=\""
                  + rel
                  + "/worksheet\" Target=\"worksheets/sheet2.xml\"/>"
                    "<Relationship Id=\"rId3\" Type=\""
                  + rel
                  + "/worksheet\" Target=\"worksheets/sheet3.xml\"/>"
                    "<Relationship Id=\"rId4\" Type=\""
                  + rel
                  + "/styles\" Target=\"styles.xml\"/>"
                    "<Relationship Id=\"rId5\" Type=\""
                  + rel
                  + "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                    "</Relationships>",
              true});
    // cellXfs indices used by sheet1: 0 is the default, 1 uses the bold 14-point font with the
    // yellow solid fill (fill index 2) and a thin border, 2 adds built-in number format 14, a
    // date, to the border, and 3 is border only. dxf 0, a red font, is what the conditional format
    // applies.
    e.append(
        {QStringLiteral("xl/styles.xml"),
         head + "<styleSheet xmlns=\"" + main
             + "\">"
               "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"宋体\"/></font><font><b/><sz val=\"14\"/><name val=\"宋体\"/></font></fonts>"
               "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
               "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/></patternFill></fill></fills>"
               "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
               "<border><left style=\"thin\"/><right style=\"thin\"/><top style=\"thin\"/><bottom style=\"thin\"/><diagonal/></border></borders>"
               "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
               "<cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
               "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"2\" borderId=\"1\" xfId=\"0\" applyFont=\"1\" applyFill=\"1\" applyBorder=\"1\"/>"
               "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyNumberFormat=\"1\" applyBorder=\"1\"/>"
               "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyBorder=\"1\"/></cellXfs>"
               "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
               "<dxfs count=\"1\"><dxf><font><color rgb=\"FFFF0000\"/></font></dxf></dxfs>"
               "</styleSheet>",
         true});
    // Cells refer to these strings by position, so the order matters: 0 is A1, 1 to 3 are A2 to
    // C2, 4 and 5 are A3 and A4, and 6 is D2.
    e.append(
        {QStringLiteral("xl/sharedStrings.xml"),
         head + "<sst xmlns=\"" + main
             + "\">"
               "<si><t>成绩单</t></si><si><t>姓名</t></si><si><t>成绩</t></si><si><t>日期</t></si><si><t>张三</t></si><si><t>李四</t></si>"
               "<si><t>备注</t></si></sst>",
         true});
    // Rows 1 and 2 stay frozen above A3. The title in A1 is merged across A1:D1 in a 30-point row.
    // D3 caches 90 * 2 = 180, D4 caches the hidden sheet's 5 plus 75 = 80, and A6 caches 90 + 75 =
    // 165, with row 5 left absent. The lessThan 80 rule applies only to B4's 75. The elements
    // after sheetData follow the order the worksheet schema requires, or the schema check rejects
    // the part.
    e.append(
        {QStringLiteral("xl/worksheets/sheet1.xml"),
         head + "<worksheet xmlns=\"" + main + "\" xmlns:r=\"" + rel
             + "\">"
               "<dimension ref=\"A1:D6\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"><pane ySplit=\"2\" topLeftCell=\"A3\" activePane=\"bottomLeft\" state=\"frozen\"/></sheetView></sheetViews>"
               "<sheetFormatPr defaultRowHeight=\"13.5\"/>"
               "<cols><col min=\"1\" max=\"1\" width=\"20\" customWidth=\"1\"/><col min=\"3\" max=\"3\" width=\"12.5\" customWidth=\"1\"/></cols>"
               "<sheetData>"
               "<row r=\"1\" ht=\"30\" customHeight=\"1\"><c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"1\"/><c r=\"C1\" s=\"1\"/><c r=\"D1\" s=\"1\"/></row>"
               "<row r=\"2\"><c r=\"A2\" s=\"3\" t=\"s\"><v>1</v></c><c r=\"B2\" s=\"3\" t=\"s\"><v>2</v></c><c r=\"C2\" s=\"3\" t=\"s\"><v>3</v></c><c r=\"D2\" s=\"3\" t=\"s\"><v>6</v></c></row>"
               "<row r=\"3\"><c r=\"A3\" s=\"3\" t=\"s\"><v>4</v></c><c r=\"B3\" s=\"3\"><v>90</v></c><c r=\"C3\" s=\"2\"><v>45292</v></c><c r=\"D3\" s=\"3\"><f>B3*2</f><v>180</v></c></row>"
               "<row r=\"4\"><c r=\"A4\" s=\"3\" t=\"s\"><v>5</v></c><c r=\"B4\" s=\"3\"><v>75</v></c><c r=\"C4\" s=\"2\"><v>45293</v></c><c r=\"D4\" s=\"3\"><f>汇总!A1+B4</f><v>80</v></c></row>"
               "<row r=\"6\"><c r=\"A6\"><f>SUM(B3:B4)</f><v>165</v></c></row>"
               "</sheetData>"
               "<mergeCells count=\"1\"><mergeCell ref=\"A1:D1\"/></mergeCells>"
               "<conditionalFormatting sqref=\"B3:B4\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"1\" operator=\"lessThan\"><formula>80</formula></cfRule></conditionalFormatting>"
               "<dataValidations count=\"1\"><dataValidation type=\"whole\" allowBlank=\"1\" showErrorMessage=\"1\" sqref=\"B3:B4\"><formula1>0</formula1><formula2>100</formula2></dataValidation></dataValidations>"
               "<hyperlinks><hyperlink ref=\"A3\" r:id=\"rId3\"/></hyperlinks>"
               "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
               "<pageSetup paperSize=\"9\" orientation=\"landscape\"/>"
               "<drawing r:id=\"rId4\"/><legacyDrawing r:id=\"rId2\"/><tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts>"
               "</worksheet>",
         true});
    // The ids used in sheet1.xml resolve here: rId1 the table, rId2 the VML note shape, rId3 the
    // external hyperlink, rId4 the picture drawing. rId5, the comments, is reached only through
    // this file and not from any element in the sheet.
    e.append({QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"),
              head + "<Relationships xmlns=\"" + pkgRel
                  + "\">"
                    "<Relationship Id=\"rId1\" Type=\""
                  + rel
                  + "/table\" Target=\"../tables/table1.xml\"/>"
                    "<Relationship Id=\"rId2\" Type=\""
                  + rel
                  + "/vmlDrawing\" Target=\"../drawings/vmlDrawing1.vml\"/>"
                    "<Relationship Id=\"rId3\" Type=\""
                  + rel
                  + "/hyperlink\" Target=\"https://example.org/\" TargetMode=\"External\"/>"
                    "<Relationship Id=\"rId4\" Type=\""
                  + rel
                  + "/drawing\" Target=\"../drawings/drawing1.xml\"/>"
                    "<Relationship Id=\"rId5\" Type=\""
                  + rel
                  + "/comments\" Target=\"../comments1.xml\"/>"
                    "</Relationships>",
              true});
    // The range A2:D4 takes row 2 as its header. The column names must equal those header cells,
    // which are shared strings 1, 2, 3 and 6.
    e.append(
        {QStringLiteral("xl/tables/table1.xml"),
         head + "<table xmlns=\"" + main
             + "\" id=\"1\" name=\"成绩表\" displayName=\"成绩表\" ref=\"A2:D4\" totalsRowShown=\"0\">"
               "<autoFilter ref=\"A2:D4\"/><tableColumns count=\"4\"><tableColumn id=\"1\" name=\"姓名\"/><tableColumn id=\"2\" name=\"成绩\"/>"
               "<tableColumn id=\"3\" name=\"日期\"/><tableColumn id=\"4\" name=\"备注\"/></tableColumns>"
               "<tableStyleInfo name=\"TableStyleMedium2\" showFirstColumn=\"0\" showLastColumn=\"0\" showRowStripes=\"1\" showColumnStripes=\"0\"/></table>",
         true});
    // The note on B3 names author index 0. Its box comes from the VML shape, whose zero-based Row
    // 2 and Column 1 also point to B3.
    e.append(
        {QStringLiteral("xl/comments1.xml"),
         head + "<comments xmlns=\"" + main
             + "\"><authors><author>老师</author></authors>"
               "<commentList><comment ref=\"B3\" authorId=\"0\"><text><r><t>满分100</t></r></text></comment></commentList></comments>",
         true});
    // Unlike the other XML parts, no head declaration is prepended to this VML part.
    e.append(
        {QStringLiteral("xl/drawings/vmlDrawing1.vml"),
         "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
         "<o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" data=\"1\"/></o:shapelayout>"
         "<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" path=\"m,l,21600r21600,l21600,xe\"><v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype>"
         "<v:shape id=\"_x0000_s1025\" type=\"#_x0000_t202\" style=\"position:absolute;margin-left:80pt;margin-top:20pt;width:100pt;height:50pt;z-index:1;visibility:hidden\" fillcolor=\"#ffffe1\">"
         "<v:fill color2=\"#ffffe1\"/><v:textbox/><x:ClientData ObjectType=\"Note\"><x:MoveWithCells/><x:SizeWithCells/>"
         "<x:Anchor>2, 15, 1, 10, 4, 15, 5, 4</x:Anchor><x:AutoFill>False</x:AutoFill><x:Row>2</x:Row><x:Column>1</x:Column></x:ClientData></v:shape></xml>",
         true});
    // The anchor is zero-based and runs from column 5, row 1 to column 7, row 5, to the right of
    // the data. The size is in EMUs at 914400 per inch, so 1219200 by 762000 is 4/3 by 5/6 inch.
    // r:embed rId1 resolves through drawing1.xml.rels.
    e.append(
        {QStringLiteral("xl/drawings/drawing1.xml"),
         head
             + "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
               "<xdr:twoCellAnchor editAs=\"oneCell\"><xdr:from><xdr:col>5</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>"
               "<xdr:to><xdr:col>7</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>5</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>"
               "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"图片 1\"/><xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr>"
               "<xdr:blipFill><a:blip xmlns:r=\""
             + rel
             + "\" r:embed=\"rId1\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>"
               "<xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1219200\" cy=\"762000\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic>"
               "<xdr:clientData/></xdr:twoCellAnchor></xdr:wsDr>",
         true});
    e.append({QStringLiteral("xl/drawings/_rels/drawing1.xml.rels"),
              head + "<Relationships xmlns=\"" + pkgRel
                  + "\">"
                    "<Relationship Id=\"rId1\" Type=\""
                  + rel + "/image\" Target=\"../media/image1.png\"/></Relationships>",
              true});
    // The only binary part, and the only entry written with the flag false.
    e.append({QStringLiteral("xl/media/image1.png"), tinyPng(), false});
    // The hidden sheet holds just A1 = 5, the value D4's formula on sheet1 reads.
    e.append(
        {QStringLiteral("xl/worksheets/sheet2.xml"),
         head + "<worksheet xmlns=\"" + main
             + "\">"
               "<dimension ref=\"A1\"/><sheetData><row r=\"1\"><c r=\"A1\"><v>5</v></c></row></sheetData></worksheet>",
         true});
    // An inline string keeps this sheet out of sharedStrings.xml. B1 refers back to sheet1 and
    // caches B3's 90.
    e.append(
        {QStringLiteral("xl/worksheets/sheet3.xml"),
         head + "<worksheet xmlns=\"" + main
             + "\">"
               "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>x</t></is></c><c r=\"B1\"><f>数据!B3</f><v>90</v></c></row></sheetData></worksheet>",
         true});
    // A failed write yields an empty byte array.
    auto zip = ZipArchive::write(e);
    return zip ? *zip : QByteArray();
}

} // namespace tolvane::test
