#include "core/xlsx/records/SheetRecordReader.h"

#include "core/xlsx/model/CellAddress.h"
#include "core/xlsx/model/MergedRange.h"
#include "core/xlsx/display/NumberFormat.h"
#include "core/xlsx/package/PackagePaths.h"
#include "core/xlsx/records/RecordBuilder.h"
#include "core/xml/XmlScanner.h"
#include "core/xml/XmlUtil.h"
#include "core/zip/ZipArchive.h"

#include <QHash>
#include <QMap>
#include <QUrl>
#include <charconv>
#include <cstring>
#include <limits>

namespace tolvane {

namespace {

using xml::attr;
using xml::is;
using xml::localName;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool truthy(std::string_view v)
{
    return v == "1" || v == "true" || v == "on";
}

int intValue(std::string_view s, int fallback)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    int v = 0;
    auto res = std::from_chars(s.data() + i, s.data() + s.size(), v);
    return res.ec == std::errc() ? v : fallback;
}

// A whole number or decimal, surrounding white space allowed; NaN when it is none.
double doubleValue(std::string_view s)
{
    const char *p = s.data();
    const char *end = p + s.size();
    while (p < end && isSpace(*p))
        ++p;
    if (p < end && *p == '+')
        ++p;
    while (end > p && isSpace(end[-1]))
        --end;
    double v = 0;
    auto res = std::from_chars(p, end, v);
    return res.ec == std::errc() && res.ptr == end ? v : std::numeric_limits<double>::quiet_NaN();
}


// Text with the _xHHHH_ escapes of OOXML strings decoded.
QString decodeEscapes(const QByteArray &utf8)
{
    QString s = QString::fromUtf8(utf8);
    if (!s.contains(u"_x"))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'_' && i + 6 < s.size() && s[i + 1] == u'x' && s[i + 6] == u'_') {
            bool ok = false;
            const ushort code = QStringView(s).mid(i + 2, 4).toUShort(&ok, 16);
            if (ok && QStringView(s).mid(i + 2, 4).size() == 4) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Character data of one element, gathered from its text pieces.
class TextCollector {
public:
    void clear()
    {
        m_single = {};
        m_pieces = 0;
        m_buffer.clear();
        m_cdata = false;
        m_present = false;
    }
    void open() { m_present = true; }
    bool add(std::string_view raw, bool cdata)
    {
        if (cdata) {
            m_cdata = true;
            flush();
            m_buffer.append(raw.data(), qsizetype(raw.size()));
            ++m_pieces;
            return true;
        }
        if (m_pieces == 0 && raw.find('&') == std::string_view::npos && raw.find('\r') == std::string_view::npos) {
            m_single = raw;
            m_pieces = 1;
            return true;
        }
        flush();
        ++m_pieces;
        return appendXmlText(m_buffer, raw);
    }
    // True when the element was met (even empty).
    bool present() const { return m_present; }
    // The text, white space kept (a cell of spaces holds those spaces), as in the model's reader.
    std::string_view view()
    {
        return m_pieces == 1 && m_buffer.isEmpty() ? m_single : std::string_view(m_buffer.constData(), size_t(m_buffer.size()));
    }
    QByteArray bytes()
    {
        const std::string_view v = view();
        return QByteArray(v.data(), qsizetype(v.size()));
    }

private:
    void flush()
    {
        if (m_pieces == 1 && m_buffer.isEmpty() && !m_single.empty()) {
            m_buffer.append(m_single.data(), qsizetype(m_single.size()));
            m_single = {};
        }
    }
    std::string_view m_single;
    int m_pieces = 0;
    QByteArray m_buffer;
    bool m_cdata = false;
    bool m_present = false;
};

// The package's relationships of one part: id → (type, target part).
struct Relation {
    QString type, target;
    bool external = false;
};

std::optional<QHash<QString, Relation>> relationsOf(const ZipArchive &zip, const QString &partName)
{
    QHash<QString, Relation> map;
    const ZipEntry *entry = zip.find(package::relsPathOf(partName));
    if (!entry)
        return map;
    pugi::xml_document doc;
    if (!xml::parse(doc, entry->data, entry->name))
        return std::nullopt;
    const QString folder = package::folderOf(partName);
    for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling()) {
        if (!is(n, "Relationship"))
            continue;
        const QString id = QString::fromUtf8(attr(n, "Id").value());
        const QString target = QString::fromUtf8(attr(n, "Target").value());
        if (id.isEmpty() || target.isEmpty() || map.contains(id))
            continue;
        Relation r;
        r.type = QString::fromUtf8(attr(n, "Type").value());
        r.external = QString::fromUtf8(attr(n, "TargetMode").value()).compare(u"External", Qt::CaseInsensitive) == 0;
        r.target = r.external ? target : package::resolve(folder, QUrl::fromPercentEncoding(target.toUtf8()));
        map.insert(id, r);
    }
    return map;
}

// The number format of each cell format, and the custom format codes.
struct Formats {
    QList<int> numberFormatOf;
    QMap<int, QString> custom;

    QString code(int style) const
    {
        const int id = numberFormatOf.value(style, numberFormatOf.value(0, 0));
        auto it = custom.constFind(id);
        if (it != custom.constEnd())
            return *it;
        const QString builtin = NumberFormat::builtinCode(id);
        return builtin.isEmpty() ? QStringLiteral("General") : builtin;
    }
};

bool readFormats(const ZipArchive &zip, const QString &partName, Formats &formats)
{
    const ZipEntry *entry = partName.isEmpty() ? nullptr : zip.find(partName);
    if (!entry)
        return true;
    pugi::xml_document doc;
    if (!xml::parse(doc, entry->data, partName))
        return false;
    for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling()) {
        if (is(n, "numFmts")) {
            for (pugi::xml_node f = n.first_child(); f; f = f.next_sibling()) {
                if (is(f, "numFmt"))
                    formats.custom.insert(attr(f, "numFmtId").as_int(), QString::fromUtf8(attr(f, "formatCode").value()));
            }
        } else if (is(n, "cellXfs")) {
            for (pugi::xml_node x = n.first_child(); x; x = x.next_sibling()) {
                if (is(x, "xf"))
                    formats.numberFormatOf.append(intValue(attr(x, "numFmtId").value(), 0));
            }
        }
    }
    return true;
}

// Each shared string as a text value (rich text as its plain text).
bool readSharedStrings(const ZipArchive &zip, const QString &partName, std::vector<CellValue> &strings)
{
    const ZipEntry *entry = partName.isEmpty() ? nullptr : zip.find(partName);
    if (!entry)
        return true;
    XmlScanner scan(entry->data.constData(), entry->data.constData() + entry->data.size());
    TextCollector text;
    QString plain, runs;
    bool inRun = false, inText = false;
    for (;;) {
        switch (scan.next()) {
        case XmlScanner::Token::Error:
            return false;
        case XmlScanner::Token::End:
            return true;
        case XmlScanner::Token::StartElement:
            if (scan.depth() == 2 && scan.localName() == "si") {
                plain = QString();
                runs = QString();
            } else if (scan.depth() == 3 && scan.localName() == "r") {
                inRun = true;
            } else if ((scan.depth() == 3 || (scan.depth() == 4 && inRun)) && scan.localName() == "t") {
                inText = true;
                text.clear();
            }
            break;
        case XmlScanner::Token::Text:
            if (inText && !text.add(scan.text(), scan.isCData()))
                return false;
            break;
        case XmlScanner::Token::EndElement:
            if (inText && scan.localName() == "t") {
                inText = false;
                (inRun ? runs : plain) += decodeEscapes(text.bytes());
            } else if (scan.depth() == 2 && scan.localName() == "r") {
                inRun = false;
            } else if (scan.depth() == 1 && scan.localName() == "si") {
                strings.push_back(CellValue::text(runs.isEmpty() ? plain : plain + runs));
                plain = QString();
                runs = QString();
            }
            break;
        }
    }
}

} // namespace

std::optional<QList<TableRecord>> SheetRecordReader::read(const ZipArchive &archive)
{
    const ZipArchive *zip = &archive;

    // The workbook part, its first sheet and the parts that sheet needs.
    auto packageRelations = relationsOf(*zip, QString());
    if (!packageRelations)
        return std::nullopt;
    QString workbookPart;
    for (const Relation &r : std::as_const(*packageRelations)) {
        if (package::relationKind(r.type) == u"officeDocument" && !r.external) {
            if (r.type.startsWith(u"http://purl.oclc.org/"))
                return std::nullopt;
            workbookPart = r.target;
        }
    }
    // Several office documents or none: leave the choice to the full reader.
    if (std::count_if(packageRelations->cbegin(), packageRelations->cend(),
                      [](const Relation &r) { return package::relationKind(r.type) == u"officeDocument"; }) != 1)
        return std::nullopt;
    const ZipEntry *workbookEntry = zip->find(workbookPart);
    if (!workbookEntry)
        return std::nullopt;
    workbookPart = workbookEntry->name;
    pugi::xml_document workbookDoc;
    if (!xml::parse(workbookDoc, workbookEntry->data, workbookPart))
        return std::nullopt;
    const pugi::xml_node root = workbookDoc.document_element();
    if (std::strcmp(localName(root.name()), "workbook") != 0)
        return std::nullopt;
    for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute()) {
        if (std::strcmp(a.value(), package::nsStrictMain) == 0)
            return std::nullopt;
    }
    bool date1904 = false;
    QString firstSheetId;
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
        if (is(n, "workbookPr"))
            date1904 = truthy(attr(n, "date1904").value());
        else if (is(n, "sheets") && firstSheetId.isEmpty()) {
            for (pugi::xml_node s = n.first_child(); s; s = s.next_sibling()) {
                if (is(s, "sheet")) {
                    firstSheetId = QString::fromUtf8(attr(s, "id").value());
                    break;
                }
            }
        }
    }
    auto workbookRelations = relationsOf(*zip, workbookPart);
    if (!workbookRelations || firstSheetId.isEmpty())
        return std::nullopt;
    auto sheetRelation = workbookRelations->constFind(firstSheetId);
    if (sheetRelation == workbookRelations->constEnd() || sheetRelation->external
        || package::relationKind(sheetRelation->type) != u"worksheet")
        return std::nullopt;
    QString stylesPart, sharedStringsPart;
    for (const Relation &r : std::as_const(*workbookRelations)) {
        if (r.external)
            continue;
        const QString kind = package::relationKind(r.type);
        if (kind == u"styles")
            stylesPart = r.target;
        else if (kind == u"sharedStrings")
            sharedStringsPart = r.target;
    }
    Formats formats;
    std::vector<CellValue> strings;
    if (!readFormats(*zip, stylesPart, formats) || !readSharedStrings(*zip, sharedStringsPart, strings))
        return std::nullopt;
    const int styleCount = std::max(int(formats.numberFormatOf.size()), 1);
    const ZipEntry *sheetEntry = zip->find(sheetRelation->target);
    if (!sheetEntry)
        return std::nullopt;

    // The sheet: its dimension, then its rows and cells.
    XmlScanner scan(sheetEntry->data.constData(), sheetEntry->data.constData() + sheetEntry->data.size());
    std::optional<RecordBuilder> builder;
    bool dataSeen = false;
    int rowNumber = 0, column = 0;
    bool rowInRange = false;
    // The cell being read.
    int cellColumn = 0, cellStyle = 0;
    std::string_view cellType;
    bool inCell = false, formula = false, inInline = false, inRun = false;
    TextCollector value, inlineText;
    bool inValue = false, inInlineText = false;
    QString inlinePlain, inlineRuns;
    bool inlinePresent = false;
    QString dimension;
    std::optional<MergedRange> declared;

    for (;;) {
        const XmlScanner::Token token = scan.next();
        if (token == XmlScanner::Token::Error)
            return std::nullopt;
        if (token == XmlScanner::Token::End)
            break;
        const int depth = scan.depth();
        if (token == XmlScanner::Token::Text) {
            if (inValue && !value.add(scan.text(), scan.isCData()))
                return std::nullopt;
            if (inInlineText && !inlineText.add(scan.text(), scan.isCData()))
                return std::nullopt;
            continue;
        }
        const std::string_view name = scan.localName();
        if (token == XmlScanner::Token::StartElement) {
            if (depth == 2) {
                if (name == "dimension") {
                    if (dataSeen)
                        return std::nullopt;  // out of place: left to the full reader
                    dimension = QString::fromUtf8(scan.attribute("ref").data(), qsizetype(scan.attribute("ref").size()));
                } else if (name == "sheetData") {
                    if (dataSeen)
                        return std::nullopt;
                    dataSeen = true;
                    declared = dimension.isEmpty() ? std::nullopt : MergedRange::parse(dimension);
                    if (declared)
                        builder.emplace(declared->first.row, declared->last.row, declared->first.column, declared->last.column);
                    else
                        builder.emplace(1, CellAddress::maxRow, 0, CellAddress::maxColumn);
                }
            } else if (depth == 3 && builder && name == "row") {
                bool found = false;
                const std::string_view r = scan.attribute("r", &found);
                int number = rowNumber + 1;
                if (found) {
                    const int parsed = intValue(r, 0);
                    if (parsed >= 1 && parsed <= CellAddress::maxRow)
                        number = parsed;
                }
                if (number <= rowNumber || number > CellAddress::maxRow)
                    return std::nullopt;  // rows out of order
                rowNumber = number;
                column = 0;
                rowInRange = builder->beginRow(number);
            } else if (depth == 4 && builder && rowNumber > 0 && name == "c") {
                int col = column + 1;
                bool found = false;
                const std::string_view r = scan.attribute("r", &found);
                if (found) {
                    int rr = rowNumber, cc = col;
                    if (xml::parseCellRef(r, rr, cc))
                        col = cc;
                }
                if (col <= column)
                    return std::nullopt;  // cells out of order
                cellColumn = col;
                cellStyle = intValue(scan.attribute("s"), 0);
                if (cellStyle < 0 || cellStyle >= styleCount)
                    cellStyle = 0;
                cellType = scan.attribute("t");
                inCell = true;
                formula = false;
                value.clear();
                inlinePresent = false;
            } else if (depth == 5 && inCell) {
                if (name == "v") {
                    value.clear();
                    value.open();
                    inValue = true;
                } else if (name == "f") {
                    formula = true;
                } else if (name == "is") {
                    inInline = true;
                    inlinePresent = true;
                    inlinePlain.clear();
                    inlineRuns.clear();
                }
            } else if (inInline && depth == 6 && name == "r") {
                inRun = true;
            } else if (inInline && (depth == 6 || (depth == 7 && inRun)) && name == "t") {
                inInlineText = true;
                inlineText.clear();
            }
            continue;
        }
        // End of an element.
        if (inInlineText && name == "t") {
            inInlineText = false;
            (inRun ? inlineRuns : inlinePlain) += decodeEscapes(inlineText.bytes());
        } else if (inInline && depth == 5 && name == "r") {
            inRun = false;
        } else if (inValue && depth == 4 && name == "v") {
            inValue = false;
        } else if (inInline && depth == 4 && name == "is") {
            inInline = false;
        } else if (inCell && depth == 3 && name == "c") {
            inCell = false;
            if (cellColumn < 1 || cellColumn > CellAddress::maxColumn)
                continue;
            column = cellColumn;
            CellValue v;
            const char kind = cellType.empty() ? 0 : cellType[0];
            if (kind == 's' && cellType.size() == 1) {
                if (value.present()) {
                    const int index = intValue(value.view(), -1);
                    if (index >= 0 && size_t(index) < strings.size())
                        v = strings[size_t(index)];
                }
            } else if (kind == 's') {
                if (value.present())
                    v = CellValue::text(decodeEscapes(value.bytes()));
            } else if (kind == 'i') {
                if (inlinePresent)
                    v = CellValue::text(inlineRuns.isEmpty() ? inlinePlain : inlinePlain + inlineRuns);
                else if (value.present())
                    v = CellValue::text(decodeEscapes(value.bytes()));
            } else if (kind == 'b') {
                if (value.present())
                    v = CellValue::boolean(truthy(value.view()));
            } else if (kind == 'e') {
                if (value.present())
                    v = CellValue::error(QString::fromUtf8(value.bytes()).trimmed());
            } else if (kind == 'd') {
                if (value.present())
                    return std::nullopt;  // ISO dates: left to the full reader
            } else if (value.present()) {
                const std::string_view text = value.view();
                if (!text.empty()) {
                    const double number = doubleValue(text);
                    if (number == number)
                        v = CellValue::number(number);
                }
            }
            // A value outside the recorded dimension means the dimension is wrong: the full
            // reader then takes the span of the cells.
            if (declared && (formula || !v.isEmpty()) && !declared->contains(rowNumber, cellColumn))
                return std::nullopt;
            if (rowInRange)
                builder->cell(cellColumn, cellStyle, v, formula);
        } else if (builder && depth == 2 && name == "row") {
            if (rowInRange)
                builder->endRow();
            rowInRange = false;
        }
    }
    if (!builder)
        return std::nullopt;  // a sheet without sheetData: left to the full reader
    return builder->finish([&](const CellValue &v, int style) { return formatCellText(v, formats.code(style), date1904); });
}

} // namespace tolvane
