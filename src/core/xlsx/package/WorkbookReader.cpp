#include "core/xlsx/package/WorkbookReader.h"

#include "core/xlsx/package/PackagePaths.h"
#include "core/xml/XmlScanner.h"
#include "core/xml/XmlUtil.h"

#include "core/xlsx/display/NumberFormat.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <functional>
#include <limits>
#include <charconv>
#include <cstring>
#include <string>

namespace tolvane {

using xml::attr;
using xml::child;
using xml::is;
using xml::localName;

namespace {

bool truthy(const char *v)
{
    return std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0 || std::strcmp(v, "on") == 0;
}

bool boolAttr(const pugi::xml_node &n, const char *name, bool fallback)
{
    pugi::xml_attribute a = attr(n, name);
    return a ? truthy(a.value()) : fallback;
}

int intValue(const char *p, int fallback = 0)
{
    while (*p == ' ')
        ++p;
    int v = 0;
    auto res = std::from_chars(p, p + std::strlen(p), v);
    return res.ec == std::errc() ? v : fallback;
}

double doubleValue(const char *p, double fallback = 0.0)
{
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    if (*p == '+')
        ++p;
    double v = 0;
    const char *end = p + std::strlen(p);
    while (end > p && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\n' || end[-1] == '\r'))
        --end;
    auto res = std::from_chars(p, end, v);
    return res.ec == std::errc() && res.ptr == end ? v : fallback;
}

// Text of an OOXML string with its _xHHHH_ escapes decoded.
QString decodeText(const char *utf8)
{
    QString s = QString::fromUtf8(utf8);
    if (!s.contains(u"_x"))
        return s;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    auto it = escape.globalMatch(s);
    while (it.hasNext()) {
        auto m = it.next();
        out += QStringView(s).mid(last, m.capturedStart() - last);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += QStringView(s).mid(last);
    return out;
}

StyleColor parseColor(const pugi::xml_node &n)
{
    StyleColor c;
    if (!n)
        return c;
    if (pugi::xml_attribute a = attr(n, "rgb")) {
        QString v = QString::fromLatin1(a.value()).trimmed();
        if (v.size() == 6)
            v.prepend(QStringLiteral("FF"));
        bool ok = false;
        quint32 argb = v.toUInt(&ok, 16);
        if (ok) {
            c.kind = StyleColor::Kind::Rgb;
            c.argb = argb;
        }
    } else if (pugi::xml_attribute t = attr(n, "theme")) {
        c.kind = StyleColor::Kind::Theme;
        c.index = intValue(t.value());
    } else if (pugi::xml_attribute i = attr(n, "indexed")) {
        c.kind = StyleColor::Kind::Indexed;
        c.index = intValue(i.value());
    } else if (boolAttr(n, "auto", false)) {
        c.kind = StyleColor::Kind::Auto;
    }
    if (pugi::xml_attribute t = attr(n, "tint"))
        c.tint = doubleValue(t.value());
    if (c.kind == StyleColor::Kind::None && c.tint != 0.0)
        c.kind = StyleColor::Kind::Auto;
    return c;
}

StyleFont parseFont(const pugi::xml_node &n)
{
    StyleFont f;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        const char *name = localName(c.name());
        pugi::xml_attribute val = attr(c, "val");
        auto flag = [&] { return val ? truthy(val.value()) : true; };
        if (!std::strcmp(name, "b"))
            f.bold = flag();
        else if (!std::strcmp(name, "i"))
            f.italic = flag();
        else if (!std::strcmp(name, "strike"))
            f.strike = flag();
        else if (!std::strcmp(name, "outline"))
            f.outline = flag();
        else if (!std::strcmp(name, "shadow"))
            f.shadow = flag();
        else if (!std::strcmp(name, "condense"))
            f.condense = flag();
        else if (!std::strcmp(name, "extend"))
            f.extend = flag();
        else if (!std::strcmp(name, "u"))
            f.underline = val ? QString::fromUtf8(val.value()) : QStringLiteral("single");
        else if (!std::strcmp(name, "vertAlign"))
            f.vertAlign = QString::fromUtf8(val.value());
        else if (!std::strcmp(name, "sz"))
            f.size = doubleValue(val.value());
        else if (!std::strcmp(name, "color"))
            f.color = parseColor(c);
        else if (!std::strcmp(name, "name") || !std::strcmp(name, "rFont"))
            f.name = QString::fromUtf8(val.value());
        else if (!std::strcmp(name, "family"))
            f.family = intValue(val.value(), -1);
        else if (!std::strcmp(name, "charset"))
            f.charset = intValue(val.value(), -1);
        else if (!std::strcmp(name, "scheme"))
            f.scheme = QString::fromUtf8(val.value());
    }
    return f;
}

StyleFill parseFill(const pugi::xml_node &n)
{
    StyleFill f;
    if (pugi::xml_node g = child(n, "gradientFill")) {
        f.gradientXml = xml::print(g);
        return f;
    }
    pugi::xml_node p = child(n, "patternFill");
    if (!p)
        return f;
    f.patternType = QString::fromUtf8(attr(p, "patternType").value());
    f.foreground = parseColor(child(p, "fgColor"));
    f.background = parseColor(child(p, "bgColor"));
    return f;
}

StyleBorderSide parseSide(const pugi::xml_node &n)
{
    StyleBorderSide s;
    if (!n)
        return s;
    s.present = true;
    s.style = QString::fromUtf8(attr(n, "style").value());
    if (s.style == u"none")
        s.style.clear();
    s.color = parseColor(child(n, "color"));
    return s;
}

StyleBorder parseBorder(const pugi::xml_node &n)
{
    StyleBorder b;
    b.diagonalUp = boolAttr(n, "diagonalUp", false);
    b.diagonalDown = boolAttr(n, "diagonalDown", false);
    b.outline = boolAttr(n, "outline", true);
    b.left = parseSide(child(n, "left") ? child(n, "left") : child(n, "start"));
    b.right = parseSide(child(n, "right") ? child(n, "right") : child(n, "end"));
    b.top = parseSide(child(n, "top"));
    b.bottom = parseSide(child(n, "bottom"));
    b.diagonal = parseSide(child(n, "diagonal"));
    b.vertical = parseSide(child(n, "vertical"));
    b.horizontal = parseSide(child(n, "horizontal"));
    return b;
}

CellFormatRecord parseXf(const pugi::xml_node &n)
{
    CellFormatRecord r;
    r.numberFormatId = intValue(attr(n, "numFmtId").value());
    r.fontId = intValue(attr(n, "fontId").value());
    r.fillId = intValue(attr(n, "fillId").value());
    r.borderId = intValue(attr(n, "borderId").value());
    r.parentId = intValue(attr(n, "xfId").value());
    r.quotePrefix = boolAttr(n, "quotePrefix", false);
    r.pivotButton = boolAttr(n, "pivotButton", false);
    static const std::pair<const char *, quint8> applies[] = {
        {"applyNumberFormat", CellFormatRecord::ApplyNumberFormat}, {"applyFont", CellFormatRecord::ApplyFont},
        {"applyFill", CellFormatRecord::ApplyFill}, {"applyBorder", CellFormatRecord::ApplyBorder},
        {"applyAlignment", CellFormatRecord::ApplyAlignment}, {"applyProtection", CellFormatRecord::ApplyProtection}};
    for (const auto &[name, bit] : applies) {
        if (pugi::xml_attribute a = attr(n, name)) {
            r.applyGiven |= bit;
            if (truthy(a.value()))
                r.applyValues |= bit;
        }
    }
    if (pugi::xml_node a = child(n, "alignment")) {
        r.hasAlignment = true;
        r.alignment.horizontal = QString::fromUtf8(attr(a, "horizontal").value());
        r.alignment.vertical = QString::fromUtf8(attr(a, "vertical").value());
        r.alignment.textRotation = intValue(attr(a, "textRotation").value());
        r.alignment.wrapText = boolAttr(a, "wrapText", false);
        r.alignment.indent = intValue(attr(a, "indent").value());
        r.alignment.relativeIndent = intValue(attr(a, "relativeIndent").value());
        r.alignment.justifyLastLine = boolAttr(a, "justifyLastLine", false);
        r.alignment.shrinkToFit = boolAttr(a, "shrinkToFit", false);
        r.alignment.readingOrder = intValue(attr(a, "readingOrder").value());
    }
    if (pugi::xml_node p = child(n, "protection")) {
        r.hasProtection = true;
        r.protection.locked = boolAttr(p, "locked", true);
        r.protection.hidden = boolAttr(p, "hidden", false);
    }
    return r;
}

// Text or rich text of an <si> or <is> element.
CellValue parseStringItem(const pugi::xml_node &n)
{
    QList<RichTextRun> runs;
    QString plain;
    bool hasRuns = false;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        const char *name = localName(c.name());
        if (!std::strcmp(name, "t")) {
            plain += decodeText(c.child_value());
        } else if (!std::strcmp(name, "r")) {
            hasRuns = true;
            RichTextRun run;
            if (pugi::xml_node rpr = child(c, "rPr"))
                run.font = parseFont(rpr);
            for (pugi::xml_node t = c.first_child(); t; t = t.next_sibling()) {
                if (is(t, "t"))
                    run.text += decodeText(t.child_value());
            }
            runs.append(std::move(run));
        }
    }
    if (!hasRuns)
        return CellValue::text(plain);
    if (!plain.isEmpty())
        runs.prepend(RichTextRun{plain, std::nullopt});
    bool anyFont = std::any_of(runs.begin(), runs.end(), [](const RichTextRun &r) { return r.font.has_value(); });
    if (!anyFont) {
        QString joined;
        for (const RichTextRun &r : runs)
            joined += r.text;
        return CellValue::text(joined);
    }
    return CellValue::richText(std::move(runs));
}

// The cell value with the formula of an <f> element applied (the value becomes its cached result).
CellValue withFormula(const pugi::xml_node &f, CellValue value)
{
    FormulaShare share = FormulaShare::None;
    QString ref;
    int si = -1;
    QList<std::pair<QString, QString>> others;
    for (pugi::xml_attribute a = f.first_attribute(); a; a = a.next_attribute()) {
        const char *an = localName(a.name());
        if (!std::strcmp(an, "t")) {
            if (!std::strcmp(a.value(), "shared"))
                share = FormulaShare::Shared;
            else if (!std::strcmp(a.value(), "array"))
                share = FormulaShare::Array;
            else if (!std::strcmp(a.value(), "dataTable"))
                share = FormulaShare::DataTable;
        } else if (!std::strcmp(an, "ref")) {
            ref = QString::fromUtf8(a.value());
        } else if (!std::strcmp(an, "si")) {
            si = intValue(a.value(), -1);
        } else {
            others.append({QString::fromUtf8(a.name()), QString::fromUtf8(a.value())});
        }
    }
    if (share == FormulaShare::Shared && si < 0)
        share = FormulaShare::None;
    value = CellValue::sharedFormula(decodeText(f.child_value()), share, ref, si, value);
    if (!others.isEmpty())
        value = value.withFormulaAttributes(std::move(others));
    return value;
}

// Where an XML scan of `data` may start (past a UTF-8 byte order mark), or -1 when the part
// is not plain UTF-8 (another encoding is declared or used) and is left to the tree reader.
qsizetype scanStart(const QByteArray &data)
{
    const qsizetype start = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (data.size() < start + 4)
        return -1;
    for (qsizetype i = start; i < start + 4; ++i) {
        if (data[i] == 0 || uchar(data[i]) >= 0xFE)
            return -1;  // UTF-16 or UTF-32
    }
    if (data.size() < start + 5 || std::memcmp(data.constData() + start, "<?xml", 5) != 0)
        return start;
    const qsizetype close = data.indexOf("?>", start);
    if (close < 0)
        return -1;
    const QByteArray declaration = data.mid(start, close - start);
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return start;
    qsizetype q = at + 8;
    while (q < declaration.size() && declaration[q] != '"' && declaration[q] != '\'')
        ++q;
    if (q >= declaration.size())
        return -1;
    const qsizetype valueEnd = declaration.indexOf(declaration[q], q + 1);
    if (valueEnd < 0)
        return -1;
    const QByteArray encoding = declaration.mid(q + 1, valueEnd - q - 1).toLower();
    return encoding == "utf-8" || encoding == "utf8" ? start : -1;
}

// True when `view` holds exactly `literal`.
template <size_t N>
inline bool equals(std::string_view view, const char (&literal)[N])
{
    return view.size() == N - 1 && std::memcmp(view.data(), literal, N - 1) == 0;
}

// True for an attribute value that holds no reference, so that its raw bytes are its value.
bool plainValue(std::string_view v)
{
    return v.find('&') == std::string_view::npos;
}

// An integer attribute value (leading spaces allowed, trailing text ignored).
bool viewInt(std::string_view v, int &out)
{
    size_t i = 0;
    while (i < v.size() && v[i] == ' ')
        ++i;
    int n = 0;
    auto res = std::from_chars(v.data() + i, v.data() + v.size(), n);
    if (res.ec != std::errc())
        return false;
    out = n;
    return true;
}

bool viewTruthy(std::string_view v)
{
    return v == "1" || v == "true" || v == "on";
}

// Appends a text token as UTF-8 (references replaced); false on a malformed reference.
bool appendText(QByteArray &out, std::string_view raw, bool cdata)
{
    if (!cdata)
        return appendXmlText(out, raw);
    out.append(raw.data(), qsizetype(raw.size()));
    return true;
}

// Parses the bytes of one element on their own into `doc`; its element, or null.
pugi::xml_node parsePiece(pugi::xml_document &doc, const char *begin, const char *end)
{
    const pugi::xml_parse_result result = doc.load_buffer(begin, size_t(end - begin),
                                                          pugi::parse_default | pugi::parse_ws_pcdata_single,
                                                          pugi::encoding_utf8);
    return result ? doc.document_element() : pugi::xml_node();
}


bool isMediaName(const QString &file, QString *name, QString *ext)
{
    static const QRegularExpression re(QStringLiteral("^([A-Za-z0-9]+)\\.([A-Za-z0-9]{3,4})$"));
    auto m = re.match(file);
    if (!m.hasMatch())
        return false;
    *name = m.captured(1);
    *ext = m.captured(2);
    return true;
}

QString unquoteSheet(QString s)
{
    if (s.size() >= 2 && s.startsWith(u'\'') && s.endsWith(u'\'')) {
        s = s.mid(1, s.size() - 2);
        s.replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    return s;
}

// Splits a defined-name text at commas outside quotes and parentheses.
QStringList splitRanges(const QString &text)
{
    QStringList parts;
    QString cur;
    bool quoted = false;
    int depth = 0;
    for (QChar c : text) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u'(')
            ++depth;
        else if (!quoted && c == u')')
            --depth;
        if (c == u',' && !quoted && depth == 0) {
            parts.append(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    parts.append(cur);
    return parts;
}

// An extLst as written, without empty <ext> elements (which the schema does not allow).
QByteArray printExtLst(pugi::xml_node n)
{
    for (pugi::xml_node e = n.first_child(); e;) {
        pugi::xml_node next = e.next_sibling();
        if (e.type() == pugi::node_element && !e.first_child())
            n.remove_child(e);
        e = next;
    }
    return n.first_child() ? xml::print(n) : QByteArray();
}

} // namespace

Result<ZipArchive> WorkbookReader::openPackage(const QByteArray &bytes)
{
    if (bytes.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
        return fail(QStringLiteral("文件已加密（设有打开密码）或是旧版 xls 格式，请在表格软件中取消密码或另存为 xlsx 后再试"));
    auto archive = ZipArchive::read(bytes);
    if (!archive)
        return fail(QStringLiteral("不是有效的 xlsx 文件：%1").arg(archive.error().message));
    return archive;
}

Result<Workbook> WorkbookReader::read(const QByteArray &bytes, const LoadOptions &options)
{
    auto archive = openPackage(bytes);
    if (!archive)
        return std::unexpected(archive.error());
    return read(std::move(*archive), options);
}

Result<Workbook> WorkbookReader::read(ZipArchive archive, const LoadOptions &options)
{
    WorkbookReader reader(std::move(archive));
    if (auto ok = reader.run(options); !ok)
        return fail(ok.error().message);
    return std::move(reader.m_workbook);
}

Result<void> WorkbookReader::readContentTypes()
{
    const ZipEntry *entry = m_zip.find(QStringLiteral("[Content_Types].xml"));
    if (!entry)
        return {};
    pugi::xml_document doc;
    if (auto ok = xml::parse(doc, entry->data, QStringLiteral("[Content_Types].xml")); !ok)
        return ok;
    for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling()) {
        if (is(n, "Default"))
            m_defaults.insert(QString::fromUtf8(attr(n, "Extension").value()).toLower(),
                              QString::fromUtf8(attr(n, "ContentType").value()));
        else if (is(n, "Override"))
            m_overrides.insert(package::resolve(QString(), QString::fromUtf8(attr(n, "PartName").value())).toLower(),
                               QString::fromUtf8(attr(n, "ContentType").value()));
    }
    return {};
}

QString WorkbookReader::contentTypeOf(const QString &partName) const
{
    auto it = m_overrides.constFind(partName.toLower());
    if (it != m_overrides.constEnd())
        return *it;
    qsizetype dot = partName.lastIndexOf(u'.');
    QString ext = dot < 0 ? QString() : partName.mid(dot + 1).toLower();
    return m_defaults.value(ext, ext == u"xml" ? QStringLiteral("application/xml") : QStringLiteral("application/octet-stream"));
}

Result<QList<WorkbookReader::Relation>> WorkbookReader::relationsOf(const QString &partName)
{
    QList<Relation> list;
    const ZipEntry *entry = m_zip.find(package::relsPathOf(partName));
    if (!entry)
        return list;
    pugi::xml_document doc;
    if (auto ok = xml::parse(doc, entry->data, entry->name); !ok)
        return std::unexpected(ok.error());
    const QString folder = package::folderOf(partName);
    for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling()) {
        if (!is(n, "Relationship"))
            continue;
        Relation r;
        r.id = QString::fromUtf8(attr(n, "Id").value());
        r.type = QString::fromUtf8(attr(n, "Type").value());
        QString target = QString::fromUtf8(attr(n, "Target").value());
        r.external = QString::fromUtf8(attr(n, "TargetMode").value()).compare(u"External", Qt::CaseInsensitive) == 0;
        if (r.id.isEmpty() || target.isEmpty())
            continue;
        r.target = r.external ? target : package::resolve(folder, QUrl::fromPercentEncoding(target.toUtf8()));
        list.append(r);
    }
    return list;
}

PartRelation WorkbookReader::carryRelation(const Relation &relation)
{
    PartRelation pr;
    pr.id = relation.id;
    pr.type = relation.type;
    if (relation.external) {
        pr.external = true;
        pr.externalTarget = relation.target;
        return pr;
    }
    auto media = m_mediaByPath.constFind(relation.target.toLower());
    if (media != m_mediaByPath.constEnd()) {
        pr.mediaIndex = *media;
        return pr;
    }
    pr.part = carry(relation.target);
    return pr;
}

std::shared_ptr<CarriedPart> WorkbookReader::carry(const QString &partName)
{
    const QString key = partName.toLower();
    if (m_skipParts.contains(key))
        return nullptr;
    auto it = m_carried.constFind(key);
    if (it != m_carried.constEnd())
        return *it;
    const ZipEntry *entry = m_zip.find(partName);
    if (!entry)
        return nullptr;
    auto part = std::make_shared<CarriedPart>();
    part->path = entry->name;
    part->contentType = contentTypeOf(partName);
    part->bytes = entry->data;
    m_carried.insert(key, part);
    auto rels = relationsOf(partName);
    if (rels) {
        for (const Relation &r : *rels) {
            PartRelation pr = carryRelation(r);
            if (pr.external || pr.mediaIndex >= 0 || pr.part)
                part->relations.append(pr);
        }
    }
    return part;
}

void WorkbookReader::readMedia()
{
    QList<const ZipEntry *> found;
    for (const ZipEntry &e : m_zip.entries()) {
        if (!e.name.startsWith(u"xl/media/", Qt::CaseInsensitive))
            continue;
        QString name, ext;
        if (!isMediaName(e.name.mid(9), &name, &ext))
            continue;
        m_mediaByPath.insert(e.name.toLower(), int(m_workbook.media().size()));
        m_workbook.media().append(MediaImage{name, ext, e.data});
    }
}

void WorkbookReader::readCoreProperties(const QString &partName)
{
    const ZipEntry *entry = m_zip.find(partName);
    if (!entry)
        return;
    pugi::xml_document doc;
    if (!xml::parse(doc, entry->data, partName))
        return;
    DocumentProperties &p = m_workbook.properties();
    for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling()) {
        const char *name = localName(n.name());
        QString value = QString::fromUtf8(n.child_value()).trimmed();
        if (!std::strcmp(name, "title"))
            p.title = value;
        else if (!std::strcmp(name, "subject"))
            p.subject = value;
        else if (!std::strcmp(name, "creator"))
            p.creator = value;
        else if (!std::strcmp(name, "keywords"))
            p.keywords = value;
        else if (!std::strcmp(name, "description"))
            p.description = value;
        else if (!std::strcmp(name, "lastModifiedBy"))
            p.lastModifiedBy = value;
        else if (!std::strcmp(name, "category"))
            p.category = value;
        else if (!std::strcmp(name, "created"))
            p.created = QDateTime::fromString(value, Qt::ISODate);
        else if (!std::strcmp(name, "modified"))
            p.modified = QDateTime::fromString(value, Qt::ISODate);
    }
}
// Appends parse(child) for every child element of `parent` named `element`, in order.
template <class List, class Parse>
void appendChildren(const pugi::xml_node &parent, const char *element, List &list, Parse parse)
{
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (is(child, element))
            list.append(parse(child));
    }
}


Result<void> WorkbookReader::readStyles(const QString &partName)
{
    const ZipEntry *entry = m_zip.find(partName);
    if (!entry)
        return {};
    pugi::xml_document doc;
    if (auto ok = xml::parse(doc, entry->data, partName); !ok)
        return ok;
    StyleTable t;
    pugi::xml_node root = doc.document_element();
    t.namespaces = xml::namespaceAttributes(root);
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
        const char *name = localName(n.name());
        if (!std::strcmp(name, "numFmts")) {
            for (pugi::xml_node f = n.first_child(); f; f = f.next_sibling()) {
                if (is(f, "numFmt"))
                    t.numberFormats.insert(intValue(attr(f, "numFmtId").value()),
                                           QString::fromUtf8(attr(f, "formatCode").value()));
            }
        } else if (!std::strcmp(name, "fonts")) {
            appendChildren(n, "font", t.fonts, [](const pugi::xml_node &f) { return parseFont(f); });
        } else if (!std::strcmp(name, "fills")) {
            appendChildren(n, "fill", t.fills, [](const pugi::xml_node &f) { return parseFill(f); });
        } else if (!std::strcmp(name, "borders")) {
            appendChildren(n, "border", t.borders, [](const pugi::xml_node &f) { return parseBorder(f); });
        } else if (!std::strcmp(name, "cellStyleXfs")) {
            appendChildren(n, "xf", t.styleFormats, [](const pugi::xml_node &f) { return parseXf(f); });
        } else if (!std::strcmp(name, "cellXfs")) {
            appendChildren(n, "xf", t.cellFormats, [](const pugi::xml_node &f) { return parseXf(f); });
        } else if (!std::strcmp(name, "cellStyles")) {
            t.cellStylesXml = xml::print(n);
        } else if (!std::strcmp(name, "dxfs")) {
            appendChildren(n, "dxf", t.dxfs, [](const pugi::xml_node &f) { return xml::print(f); });
        } else if (!std::strcmp(name, "tableStyles")) {
            t.tableStylesXml = xml::print(n);
        } else if (!std::strcmp(name, "colors")) {
            t.colorsXml = xml::print(n);
        } else if (!std::strcmp(name, "extLst")) {
            t.extLstXml = xml::print(n);
        }
    }
    // Keep the table usable: every index that cells may use must exist.
    StyleTable fallback = StyleTable::minimal(StyleFont{QStringLiteral("宋体"), 11});
    if (t.fonts.isEmpty())
        t.fonts = fallback.fonts;
    if (t.fills.size() < 2)
        t.fills = fallback.fills;
    if (t.borders.isEmpty())
        t.borders = fallback.borders;
    if (t.cellFormats.isEmpty())
        t.cellFormats = fallback.cellFormats;
    if (t.styleFormats.isEmpty())
        t.styleFormats = fallback.styleFormats;
    if (t.cellStylesXml.isEmpty())
        t.cellStylesXml = fallback.cellStylesXml;
    auto clamp = [](int v, qsizetype size) { return v >= 0 && v < size ? v : 0; };
    for (QList<CellFormatRecord> *list : {&t.cellFormats, &t.styleFormats}) {
        for (CellFormatRecord &r : *list) {
            r.fontId = clamp(r.fontId, t.fonts.size());
            r.fillId = clamp(r.fillId, t.fills.size());
            r.borderId = clamp(r.borderId, t.borders.size());
        }
    }
    for (CellFormatRecord &r : t.cellFormats)
        r.parentId = clamp(r.parentId, t.styleFormats.size());
    m_workbook.styles() = std::move(t);
    return {};
}

Result<void> WorkbookReader::readSharedStrings(const QString &partName)
{
    const ZipEntry *entry = m_zip.find(partName);
    if (!entry)
        return {};
    if (streamSharedStrings(entry->data))
        return {};
    pugi::xml_document doc;
    if (auto ok = xml::parse(doc, entry->data, partName); !ok)
        return ok;
    pugi::xml_node root = doc.document_element();
    for (pugi::xml_node si = root.first_child(); si; si = si.next_sibling()) {
        if (si.type() == pugi::node_element && is(si, "si"))
            m_sharedStrings.push_back(parseStringItem(si));
    }
    return {};
}

Result<void> WorkbookReader::readCellImages(const QString &partName)
{
    const ZipEntry *entry = m_zip.find(partName);
    if (!entry)
        return {};
    pugi::xml_document doc;
    if (auto ok = xml::parse(doc, entry->data, partName); !ok)
        return ok;
    auto rels = relationsOf(partName);
    if (!rels)
        return std::unexpected(rels.error());
    QHash<QString, QString> targets;
    const QString xlFolder = package::folderOf(partName);
    for (const Relation &r : *rels) {
        if (r.external)
            continue;
        QString relative = package::relativePath(xlFolder, r.target);
        targets.insert(r.id, relative);
        m_workbook.cellImageRelations().append({r.id, relative});
    }
    for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling()) {
        if (!is(n, "cellImage"))
            continue;
        pugi::xml_node pic = child(n, "pic");
        CellImage image;
        pugi::xml_node cNvPr = child(child(pic, "nvPicPr"), "cNvPr");
        image.name = QString::fromUtf8(attr(cNvPr, "name").value());
        pugi::xml_node blip = child(child(pic, "blipFill"), "blip");
        image.relationshipId = QString::fromUtf8(attr(blip, "embed").value());
        pugi::xml_node ext = child(child(child(pic, "spPr"), "xfrm"), "ext");
        image.extentCx = QByteArray(attr(ext, "cx").value()).toLongLong();
        image.extentCy = QByteArray(attr(ext, "cy").value()).toLongLong();
        auto target = targets.constFind(image.relationshipId);
        if (target == targets.constEnd())
            continue;
        image.target = *target;
        m_workbook.cellImages().append(image);
    }
    return {};
}

void WorkbookReader::readDefinedNames(const pugi::xml_node &definedNames, const QList<Worksheet *> &byPosition)
{
    for (pugi::xml_node n = definedNames.first_child(); n; n = n.next_sibling()) {
        if (!is(n, "definedName"))
            continue;
        DefinedName d;
        d.name = QString::fromUtf8(attr(n, "name").value());
        d.formula = QString::fromUtf8(n.child_value());
        int local = -1;
        if (pugi::xml_attribute a = attr(n, "localSheetId"))
            local = intValue(a.value(), -1);
        if (local >= 0) {
            if (local >= byPosition.size())
                continue;  // names of sheets that do not exist are dropped
            d.localSheet = byPosition[local];
        }
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
            const char *an = localName(a.name());
            if (std::strcmp(an, "name") && std::strcmp(an, "localSheetId"))
                d.attributes.append({QString::fromUtf8(a.name()), QString::fromUtf8(a.value())});
        }
        if (d.name.compare(u"_xlnm.Print_Area", Qt::CaseInsensitive) == 0 && d.localSheet) {
            // Keep the ranges without the sheet name when they all name this sheet.
            QStringList ranges;
            bool own = true;
            for (const QString &part : splitRanges(d.formula)) {
                qsizetype bang = part.lastIndexOf(u'!');
                if (bang < 0) {
                    own = false;
                    break;
                }
                QString sheetName = unquoteSheet(part.left(bang).trimmed());
                QString range = part.mid(bang + 1).trimmed();
                if (sheetName.compare(d.localSheet->name(), Qt::CaseInsensitive) != 0 || range.contains(u"#REF")) {
                    own = false;
                    break;
                }
                ranges.append(range);
            }
            if (own && !ranges.isEmpty()) {
                d.localSheet->setPrintArea(ranges.join(u','));
                continue;
            }
        }
        m_workbook.definedNames().append(d);
    }
}

Result<void> WorkbookReader::run(const LoadOptions &options)
{
    if (auto ok = readContentTypes(); !ok)
        return ok;
    auto rootRels = relationsOf(QString());
    if (!rootRels)
        return std::unexpected(rootRels.error());
    QString workbookPart;
    for (const Relation &r : *rootRels) {
        const QString kind = package::relationKind(r.type);
        if (kind == u"officeDocument" && !r.external && workbookPart.isEmpty()) {
            if (r.type.startsWith(u"http://purl.oclc.org/"))
                return fail(QStringLiteral("不支持 Strict Open XML 格式的工作簿，请在表格软件中另存为普通 xlsx 格式"));
            workbookPart = r.target;
        }
    }
    if (workbookPart.isEmpty() && m_zip.find(QStringLiteral("xl/workbook.xml")))
        workbookPart = QStringLiteral("xl/workbook.xml");
    const ZipEntry *workbookEntry = workbookPart.isEmpty() ? nullptr : m_zip.find(workbookPart);
    if (!workbookEntry) {
        if (m_zip.find(QStringLiteral("word/document.xml")))
            return fail(QStringLiteral("这是一个 Word 文档，不是 xlsx 工作簿"));
        return fail(QStringLiteral("不是有效的 xlsx 文件：找不到工作簿内容"));
    }
    workbookPart = workbookEntry->name;
    m_skipParts.insert(workbookPart.toLower(), true);

    readMedia();
    for (const Relation &r : *rootRels) {
        const QString kind = package::relationKind(r.type);
        if (kind == u"officeDocument")
            continue;
        if (kind == u"core-properties") {
            readCoreProperties(r.target);
            continue;
        }
        if (kind == u"extended-properties") {
            if (const ZipEntry *e = m_zip.find(r.target))
                m_workbook.carried().appProperties = e->data;
            continue;
        }
    }

    pugi::xml_document doc;
    if (auto ok = xml::parse(doc, workbookEntry->data, workbookPart); !ok)
        return ok;
    pugi::xml_node root = doc.document_element();
    if (std::strcmp(localName(root.name()), "workbook") != 0)
        return fail(QStringLiteral("不是有效的 xlsx 文件：工作簿内容无法识别"));
    for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute()) {
        if (std::strncmp(a.name(), "xmlns", 5) == 0 && std::strcmp(a.value(), package::nsStrictMain) == 0)
            return fail(QStringLiteral("不支持 Strict Open XML 格式的工作簿，请在表格软件中另存为普通 xlsx 格式"));
    }
    m_workbook.carried().namespaces = xml::namespaceAttributes(root);

    auto wbRels = relationsOf(workbookPart);
    if (!wbRels)
        return std::unexpected(wbRels.error());
    QHash<QString, Relation> relById;
    for (const Relation &r : *wbRels)
        relById.insert(r.id, r);
    // Parts the model reads itself.
    QString stylesPart, sharedStringsPart, cellImagesPart;
    for (const Relation &r : *wbRels) {
        const QString kind = package::relationKind(r.type);
        if (r.external)
            continue;
        if (kind == u"styles")
            stylesPart = r.target;
        else if (kind == u"sharedStrings")
            sharedStringsPart = r.target;
        else if (r.type == QLatin1String(package::relCellImage))
            cellImagesPart = r.target;
        if (kind == u"styles" || kind == u"sharedStrings" || kind == u"worksheet" || kind == u"calcChain"
            || r.type == QLatin1String(package::relCellImage))
            m_skipParts.insert(r.target.toLower(), true);
    }
    if (auto ok = readStyles(stylesPart); !ok)
        return ok;
    if (m_workbook.styles().cellFormats.isEmpty())
        m_workbook.styles() = StyleTable::minimal(StyleFont{QStringLiteral("宋体"), 11});
    if (auto ok = readSharedStrings(sharedStringsPart); !ok)
        return ok;
    if (!cellImagesPart.isEmpty()) {
        if (auto ok = readCellImages(cellImagesPart); !ok)
            return ok;
    }

    // Workbook children.
    pugi::xml_node sheetsNode, namesNode;
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        const char *name = localName(n.name());
        if (!std::strcmp(name, "sheets")) {
            sheetsNode = n;
        } else if (!std::strcmp(name, "definedNames")) {
            namesNode = n;
        } else if (!std::strcmp(name, "workbookPr")) {
            m_workbook.setDate1904(boolAttr(n, "date1904", false));
            for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
                const char *an = localName(a.name());
                if (std::strcmp(an, "date1904") && std::strcmp(an, "dateCompatibility"))
                    m_workbook.carried().workbookPrAttributes.append({QString::fromUtf8(a.name()), QString::fromUtf8(a.value())});
            }
        } else if (!std::strcmp(name, "AlternateContent")) {
            continue;  // absolute-path markers of some producers: not needed
        } else if (!std::strcmp(name, "extLst")) {
            QByteArray ext = printExtLst(n);
            if (!ext.isEmpty())
                m_workbook.carried().fragments.append({QString::fromUtf8(name), ext});
        } else {
            m_workbook.carried().fragments.append({QString::fromUtf8(name), xml::print(n)});
        }
    }
    if (!sheetsNode)
        return fail(QStringLiteral("不是有效的 xlsx 文件：工作簿中没有工作表"));

    struct PendingSheet {
        Worksheet *sheet;
        Relation relation;
    };
    QList<PendingSheet> pending;
    QList<Worksheet *> byPosition;
    QSet<int> usedNumbers;
    QSet<QString> usedNames;
    QList<std::tuple<QString, int, QString, SheetState>> entries;
    for (pugi::xml_node s = sheetsNode.first_child(); s; s = s.next_sibling()) {
        if (!is(s, "sheet"))
            continue;
        QString name = QString::fromUtf8(attr(s, "name").value());
        int number = intValue(attr(s, "sheetId").value(), 0);
        QString rid = QString::fromUtf8(attr(s, "id").value());
        QString state = QString::fromUtf8(attr(s, "state").value());
        SheetState st = state == u"hidden" ? SheetState::Hidden : state == u"veryHidden" ? SheetState::VeryHidden : SheetState::Visible;
        entries.append({name, number, rid, st});
    }
    for (auto &[name, number, rid, st] : entries) {
        if (number <= 0 || usedNumbers.contains(number))
            number = 0;
        else
            usedNumbers.insert(number);
    }
    for (auto &[name, number, rid, st] : entries) {
        if (number == 0) {
            number = 1;
            while (usedNumbers.contains(number))
                ++number;
            usedNumbers.insert(number);
        }
        // Names must be unique ignoring case: a clash in a damaged file gets a suffix.
        QString unique = name.isEmpty() ? QStringLiteral("sheet%1").arg(number) : name;
        int k = 1;
        while (usedNames.contains(unique.toLower()))
            unique = name + QStringLiteral("(%1)").arg(++k);
        usedNames.insert(unique.toLower());
        Worksheet *sheet = m_workbook.appendSheet(unique, number);
        sheet->setState(st);
        byPosition.append(sheet);
        auto rel = relById.constFind(rid);
        if (rel == relById.constEnd() || rel->external)
            return fail(QStringLiteral("工作簿已损坏：工作表“%1”的内容缺失").arg(unique));
        pending.append({sheet, *rel});
    }
    if (byPosition.isEmpty())
        return fail(QStringLiteral("不是有效的 xlsx 文件：工作簿中没有工作表"));

    bool first = true;
    for (const PendingSheet &p : pending) {
        const QString kind = package::relationKind(p.relation.type);
        if (kind != u"worksheet") {
            m_skipParts.remove(p.relation.target.toLower());
            if (auto part = carry(p.relation.target)) {
                p.sheet->setOtherSheetPart(part);
                p.sheet->m_otherSheetType = p.relation.type;
            }
            continue;
        }
        if (options.firstSheetOnly && !(first && p.sheet == byPosition.first())) {
            first = false;
            continue;
        }
        first = false;
        if (auto ok = readSheet(*p.sheet, p.relation.target); !ok)
            return ok;
    }
    if (namesNode)
        readDefinedNames(namesNode, byPosition);

    // Workbook-level parts outside the model are carried with their relationship ids.
    for (const Relation &r : *wbRels) {
        const QString kind = package::relationKind(r.type);
        if (kind == u"worksheet" || kind == u"chartsheet" || kind == u"dialogsheet" || kind == u"macrosheet"
            || kind == u"styles" || kind == u"sharedStrings" || kind == u"calcChain"
            || r.type == QLatin1String(package::relCellImage))
            continue;
        if (kind == u"theme") {
            m_workbook.setTheme(carry(r.target));
            continue;
        }
        PartRelation pr = carryRelation(r);
        if (pr.external || pr.part || pr.mediaIndex >= 0)
            m_workbook.carried().relations.append(pr);
    }
    for (const Relation &r : *rootRels) {
        const QString kind = package::relationKind(r.type);
        if (kind == u"officeDocument" || kind == u"core-properties" || kind == u"extended-properties")
            continue;
        PartRelation pr = carryRelation(r);
        if (pr.external || pr.part)
            m_workbook.carried().packageRelations.append(pr);
    }
    return {};
}

Result<void> WorkbookReader::readSheet(Worksheet &sheet, const QString &partName)
{
    if (!m_zip.find(partName))
        return fail(QStringLiteral("工作簿已损坏：工作表“%1”的内容缺失").arg(sheet.name()));
    // The sheet's bytes are parsed in place and freed with the document.
    QByteArray data = m_zip.take(partName);
    // The sheet data is read by a streaming scan and cut out of the part, so that the tree
    // holds only the settings; a part the scan cannot read goes whole to the tree reader.
    const bool streamed = streamSheetData(sheet, data);
    pugi::xml_document doc;
    if (auto ok = xml::parseInPlace(doc, data, partName); !ok)
        return ok;
    pugi::xml_node root = doc.document_element();
    sheet.m_namespaces = xml::namespaceAttributes(root);
    auto rels = relationsOf(partName);
    if (!rels)
        return std::unexpected(rels.error());
    QString drawingId;
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        const char *name = localName(n.name());
        if (!std::strcmp(name, "sheetData")) {
            if (streamed)
                continue;
            if (auto ok = readSheetData(sheet, n); !ok)
                return ok;
        } else if (!std::strcmp(name, "dimension")) {
            sheet.m_dimension = QString::fromUtf8(attr(n, "ref").value());
        } else if (!std::strcmp(name, "sheetFormatPr")) {
            SheetFormat &f = sheet.m_format;
            f.present = true;
            f.defaultRowHeight = doubleValue(attr(n, "defaultRowHeight").value(), 15.0);
            if (pugi::xml_attribute a = attr(n, "defaultColWidth"))
                f.defaultColumnWidth = doubleValue(a.value());
            if (pugi::xml_attribute a = attr(n, "baseColWidth"))
                f.baseColumnWidth = intValue(a.value(), 8);
            f.customHeight = boolAttr(n, "customHeight", false);
            f.zeroHeight = boolAttr(n, "zeroHeight", false);
            f.thickTop = boolAttr(n, "thickTop", false);
            f.thickBottom = boolAttr(n, "thickBottom", false);
            f.outlineLevelRow = intValue(attr(n, "outlineLevelRow").value());
            f.outlineLevelColumn = intValue(attr(n, "outlineLevelCol").value());
        } else if (!std::strcmp(name, "cols")) {
            for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
                if (!is(c, "col"))
                    continue;
                int min = std::clamp(intValue(attr(c, "min").value(), 1), 1, CellAddress::maxColumn);
                int max = std::clamp(intValue(attr(c, "max").value(), min), min, CellAddress::maxColumn);
                Column col;
                if (pugi::xml_attribute w = attr(c, "width"))
                    col.width = doubleValue(w.value());
                col.customWidth = boolAttr(c, "customWidth", false);
                col.bestFit = boolAttr(c, "bestFit", false);
                if (pugi::xml_attribute s = attr(c, "style"))
                    col.style = intValue(s.value());
                col.hidden = boolAttr(c, "hidden", false);
                col.outlineLevel = intValue(attr(c, "outlineLevel").value());
                col.collapsed = boolAttr(c, "collapsed", false);
                for (int k = min; k <= max; ++k)
                    sheet.m_columns[k] = col;
            }
        } else if (!std::strcmp(name, "mergeCells")) {
            QList<MergedRange> merges;
            for (pugi::xml_node m = n.first_child(); m; m = m.next_sibling()) {
                if (!is(m, "mergeCell"))
                    continue;
                auto range = MergedRange::parse(QString::fromUtf8(attr(m, "ref").value()));
                if (!range || range->cellCount() < 2)
                    continue;
                bool overlap = std::any_of(merges.begin(), merges.end(), [&](const MergedRange &o) { return o.overlaps(*range); });
                if (!overlap)
                    merges.append(*range);
            }
            sheet.m_merges = std::move(merges);
        } else if (!std::strcmp(name, "drawing")) {
            drawingId = QString::fromUtf8(attr(n, "id").value());
        } else {
            QString fragmentName = QString::fromUtf8(name);
            if (fragmentName == u"AlternateContent") {
                pugi::xml_node inner = child(n, "Choice");
                if (!inner)
                    inner = child(n, "Fallback");
                for (pugi::xml_node c = inner.first_child(); c; c = c.next_sibling()) {
                    if (c.type() == pugi::node_element) {
                        fragmentName = QString::fromUtf8(localName(c.name()));
                        break;
                    }
                }
            }
            QByteArray text = fragmentName == u"extLst" ? printExtLst(n) : xml::print(n);
            if (!text.isEmpty())
                sheet.m_fragments.append({fragmentName, text});
        }
    }
    for (const Relation &r : *rels) {
        if (!drawingId.isEmpty() && r.id == drawingId) {
            sheet.m_drawingRelationId = r.id;
            if (auto ok = readDrawing(sheet, r.target); !ok)
                return ok;
            continue;
        }
        PartRelation pr = carryRelation(r);
        if (pr.external || pr.part || pr.mediaIndex >= 0)
            sheet.m_relations.append(pr);
    }
    return {};
}

Result<void> WorkbookReader::readSheetData(Worksheet &sheet, const pugi::xml_node &sheetData)
{
    StyleTable &styles = m_workbook.styles();
    const int styleCount = int(styles.cellFormats.size());
    int rowNumber = 0;
    for (pugi::xml_node rn = sheetData.first_child(); rn; rn = rn.next_sibling()) {
        if (rn.type() != pugi::node_element || !is(rn, "row"))
            continue;
        int number = rowNumber + 1;
        if (pugi::xml_attribute r = rn.attribute("r")) {
            int parsed = intValue(r.value(), 0);
            if (parsed >= 1 && parsed <= CellAddress::maxRow)
                number = parsed;
        }
        if (number > CellAddress::maxRow)
            break;
        rowNumber = number;
        Row &row = sheet.rowAt(number);
        for (pugi::xml_attribute a = rn.first_attribute(); a; a = a.next_attribute()) {
            const char *an = localName(a.name());
            if (!std::strcmp(an, "ht"))
                row.height = doubleValue(a.value());
            else if (!std::strcmp(an, "customHeight"))
                row.customHeight = truthy(a.value());
            else if (!std::strcmp(an, "s"))
                row.style = std::clamp(intValue(a.value()), 0, std::max(styleCount - 1, 0));
            else if (!std::strcmp(an, "customFormat")) {
                if (!truthy(a.value()))
                    row.style.reset();
            } else if (!std::strcmp(an, "hidden"))
                row.hidden = truthy(a.value());
            else if (!std::strcmp(an, "outlineLevel"))
                row.outlineLevel = intValue(a.value());
            else if (!std::strcmp(an, "collapsed"))
                row.collapsed = truthy(a.value());
            else if (!std::strcmp(an, "thickTop"))
                row.thickTop = truthy(a.value());
            else if (!std::strcmp(an, "thickBot"))
                row.thickBottom = truthy(a.value());
        }
        if (row.style && !boolAttr(rn, "customFormat", false))
            row.style.reset();
        if (row.height && !row.customHeight) {
            // A height without customHeight is a cached automatic height: kept as written.
        }
        int column = 0;
        for (pugi::xml_node cn = rn.first_child(); cn; cn = cn.next_sibling()) {
            const char *cname = cn.name();
            if (!(cname[0] == 'c' && cname[1] == 0) && std::strcmp(localName(cname), "c") != 0)
                continue;
            int col = column + 1;
            int style = 0;
            const char *type = "";
            quint32 vm = 0, cm = 0;
            for (pugi::xml_attribute a = cn.first_attribute(); a; a = a.next_attribute()) {
                const char *an = a.name();
                if (an[0] == 'r' && an[1] == 0) {
                    int rr = number, cc = col;
                    if (xml::parseCellRef(a.value(), rr, cc))
                        col = cc;
                } else if (an[0] == 's' && an[1] == 0) {
                    style = intValue(a.value());
                    if (style < 0 || style >= styleCount)
                        style = 0;
                } else if (an[0] == 't' && an[1] == 0) {
                    type = a.value();
                } else if (!std::strcmp(an, "vm")) {
                    vm = quint32(intValue(a.value()));
                } else if (!std::strcmp(an, "cm")) {
                    cm = quint32(intValue(a.value()));
                }
            }
            if (col < 1 || col > CellAddress::maxColumn)
                continue;
            column = col;
            pugi::xml_node v, f, isNode;
            for (pugi::xml_node k = cn.first_child(); k; k = k.next_sibling()) {
                const char *kn = k.name();
                if (kn[0] == 'v' && kn[1] == 0)
                    v = k;
                else if (kn[0] == 'f' && kn[1] == 0)
                    f = k;
                else if (!std::strcmp(kn, "is"))
                    isNode = k;
                else {
                    const char *ln = localName(kn);
                    if (!std::strcmp(ln, "v"))
                        v = k;
                    else if (!std::strcmp(ln, "f"))
                        f = k;
                    else if (!std::strcmp(ln, "is"))
                        isNode = k;
                }
            }
            const char *vtext = v ? v.child_value() : nullptr;
            CellValue value = cellValueOf(type, vtext, style, isNode);
            if (f)
                value = withFormula(f, std::move(value));
            Cell &cell = row.at(col);
            cell.style = style;
            cell.valueMetadata = vm;
            cell.cellMetadata = cm;
            cell.value = std::move(value);
        }
    }
    return {};
}

bool WorkbookReader::streamSheetData(Worksheet &sheet, QByteArray &data)
{
    const qsizetype start = scanStart(data);
    if (start < 0)
        return false;
    const char *const begin = data.constData();
    const char *const end = begin + data.size();
    XmlScanner scan(begin + start, end);
    auto giveUp = [&sheet] {
        sheet.m_rows.clear();
        return false;
    };
    StyleTable &styles = m_workbook.styles();
    const int styleCount = int(styles.cellFormats.size());
    const char *dataBegin = nullptr, *dataEnd = nullptr;
    bool inData = false, stopped = false;
    int rowNumber = 0, column = 0;
    Row *row = nullptr;
    // Cells of the open row, moved into it in one piece when it closes.
    std::vector<Cell> pending;
    bool ordered = true;
    // The open cell.
    bool inCell = false, inValue = false, hasValue = false;
    int cellColumn = 0, cellStyle = 0;
    quint32 vm = 0, cm = 0;
    std::string_view type;
    std::string valueText;
    QByteArray decoded;
    const char *formulaBegin = nullptr, *formulaEnd = nullptr, *inlineBegin = nullptr, *inlineEnd = nullptr;
    pugi::xml_document piece;

    for (;;) {
        const XmlScanner::Token token = scan.next();
        if (token == XmlScanner::Token::Error)
            return giveUp();
        if (token == XmlScanner::Token::End)
            break;
        if (!inData && token != XmlScanner::Token::StartElement)
            continue;
        const int depth = scan.depth();
        if (token == XmlScanner::Token::Text) {
            if (inValue && depth == 5) {
                const std::string_view raw = scan.text();
                if (scan.isCData() || (raw.find('&') == std::string_view::npos && raw.find('\r') == std::string_view::npos)) {
                    valueText.append(raw);
                } else {
                    decoded.clear();
                    if (!appendXmlText(decoded, raw))
                        return giveUp();
                    valueText.append(decoded.constData(), size_t(decoded.size()));
                }
            }
            continue;
        }
        const std::string_view name = scan.localName();
        if (token == XmlScanner::Token::StartElement) {
            if (depth == 2 && equals(name, "sheetData")) {
                if (dataBegin)
                    return giveUp();  // a second sheetData: left to the tree reader
                dataBegin = scan.tokenBegin();
                inData = true;
            } else if (!inData || stopped) {
                continue;
            } else if (depth == 3 && equals(name, "row")) {
                int number = rowNumber + 1;
                bool found = false;
                const std::string_view r = scan.attribute("r", &found);
                if (found) {
                    int parsed = 0;
                    if (!plainValue(r) || !viewInt(r, parsed))
                        parsed = 0;
                    if (parsed >= 1 && parsed <= CellAddress::maxRow)
                        number = parsed;
                }
                if (number > CellAddress::maxRow) {
                    stopped = true;
                    continue;
                }
                rowNumber = number;
                row = &sheet.rowAt(number);
                bool customFormat = false;
                for (const char *an : {"ht", "customHeight", "s", "customFormat", "hidden", "outlineLevel", "collapsed",
                                       "thickTop", "thickBot"}) {
                    bool present = false;
                    const std::string_view v = scan.attribute(an, &present);
                    if (!present)
                        continue;
                    if (!plainValue(v))
                        return giveUp();
                    const std::string_view key(an);
                    if (key == "ht")
                        row->height = doubleValue(QByteArray(v.data(), qsizetype(v.size())).constData());
                    else if (key == "customHeight")
                        row->customHeight = viewTruthy(v);
                    else if (key == "s") {
                        int s = 0;
                        viewInt(v, s);
                        row->style = std::clamp(s, 0, std::max(styleCount - 1, 0));
                    } else if (key == "customFormat")
                        customFormat = viewTruthy(v);
                    else if (key == "hidden")
                        row->hidden = viewTruthy(v);
                    else if (key == "outlineLevel") {
                        int level = 0;
                        viewInt(v, level);
                        row->outlineLevel = level;
                    } else if (key == "collapsed")
                        row->collapsed = viewTruthy(v);
                    else if (key == "thickTop")
                        row->thickTop = viewTruthy(v);
                    else if (key == "thickBot")
                        row->thickBottom = viewTruthy(v);
                }
                if (row->style && !customFormat)
                    row->style.reset();
                column = 0;
                pending.clear();
                ordered = true;
            } else if (depth == 4 && row && equals(name, "c")) {
                int col = column + 1;
                cellStyle = 0;
                vm = cm = 0;
                type = {};
                for (const auto &[an, av] : scan.attributes()) {
                    if (an.size() > 2)
                        continue;
                    if (!plainValue(av))
                        return giveUp();
                    if (equals(an, "r")) {
                        int rr = rowNumber, cc = col;
                        if (xml::parseCellRef(av, rr, cc))
                            col = cc;
                    } else if (equals(an, "s")) {
                        if (!viewInt(av, cellStyle) || cellStyle < 0 || cellStyle >= styleCount)
                            cellStyle = 0;
                    } else if (equals(an, "t")) {
                        type = av;
                    } else if (equals(an, "vm") || equals(an, "cm")) {
                        int n = 0;
                        viewInt(av, n);
                        (equals(an, "vm") ? vm : cm) = quint32(n);
                    }
                }
                if (col < 1 || col > CellAddress::maxColumn)
                    continue;  // the cell is skipped (inCell stays false)
                column = col;
                cellColumn = col;
                inCell = true;
                hasValue = false;
                formulaBegin = formulaEnd = inlineBegin = inlineEnd = nullptr;
            } else if (depth == 5 && inCell) {
                if (equals(name, "v")) {
                    inValue = true;
                    hasValue = true;
                    valueText.clear();
                } else if (equals(name, "f")) {
                    formulaBegin = scan.tokenBegin();
                    formulaEnd = nullptr;
                } else if (equals(name, "is")) {
                    inlineBegin = scan.tokenBegin();
                    inlineEnd = nullptr;
                }
            }
            continue;
        }
        // An end tag; depth counts the elements still open.
        if (!inData)
            continue;
        if (depth == 1 && equals(name, "sheetData")) {
            dataEnd = scan.position();
            inData = false;
        } else if (stopped) {
            continue;
        } else if (depth == 4 && inCell) {
            if (equals(name, "v"))
                inValue = false;
            else if (equals(name, "f") && formulaBegin)
                formulaEnd = scan.position();
            else if (equals(name, "is") && inlineBegin)
                inlineEnd = scan.position();
        } else if (depth == 3 && inCell && equals(name, "c")) {
            inCell = false;
            inValue = false;
            pugi::xml_node inlineNode;
            if (inlineBegin && inlineEnd) {
                inlineNode = parsePiece(piece, inlineBegin, inlineEnd);
                if (!inlineNode)
                    return giveUp();
            }
            CellValue value = cellValueOf(type, hasValue ? valueText.c_str() : nullptr, cellStyle, inlineNode);
            if (formulaBegin && formulaEnd) {
                const pugi::xml_node f = parsePiece(piece, formulaBegin, formulaEnd);
                if (!f)
                    return giveUp();
                value = withFormula(f, std::move(value));
            }
            if (!pending.empty() && pending.back().column >= cellColumn)
                ordered = false;
            pending.push_back(Cell{cellColumn, cellStyle, vm, cm, std::move(value)});
        } else if (depth == 2 && row && equals(name, "row")) {
            if (row->cells.empty() && ordered) {
                row->cells.reserve(pending.size());
                std::move(pending.begin(), pending.end(), std::back_inserter(row->cells));
            } else {
                for (Cell &c : pending)
                    row->at(c.column) = std::move(c);
            }
            pending.clear();
            row = nullptr;
        }
    }
    if (dataBegin && dataEnd) {
        // The rest of the part, without its sheet data, for the tree reader.
        QByteArray rest;
        rest.reserve(qsizetype((dataBegin - begin) + (end - dataEnd)));
        rest.append(begin, qsizetype(dataBegin - begin));
        rest.append(dataEnd, qsizetype(end - dataEnd));
        data = std::move(rest);
    }
    return true;
}

bool WorkbookReader::streamSharedStrings(const QByteArray &data)
{
    const qsizetype start = scanStart(data);
    if (start < 0)
        return false;
    XmlScanner scan(data.constData() + start, data.constData() + data.size());
    pugi::xml_document piece;
    const char *itemBegin = nullptr;
    bool rich = false, inText = false;
    QByteArray text;
    QString plain;
    std::vector<CellValue> strings;
    for (;;) {
        const XmlScanner::Token token = scan.next();
        if (token == XmlScanner::Token::Error)
            return false;
        if (token == XmlScanner::Token::End)
            break;
        const int depth = scan.depth();
        if (token == XmlScanner::Token::Text) {
            if (inText && depth == 3 && !appendText(text, scan.text(), scan.isCData()))
                return false;
            continue;
        }
        const std::string_view name = scan.localName();
        if (token == XmlScanner::Token::StartElement) {
            if (depth == 2 && name == "si") {
                itemBegin = scan.tokenBegin();
                rich = false;
                plain.clear();
            } else if (depth == 3 && itemBegin) {
                if (name == "t") {
                    inText = true;
                    text.clear();
                } else if (name == "r") {
                    rich = true;
                }
            }
            continue;
        }
        if (depth == 2 && inText && name == "t") {
            inText = false;
            plain += decodeText(text.constData());
        } else if (depth == 1 && itemBegin && name == "si") {
            if (rich) {
                const pugi::xml_node item = parsePiece(piece, itemBegin, scan.position());
                if (!item)
                    return false;
                strings.push_back(parseStringItem(item));
            } else {
                strings.push_back(CellValue::text(plain));
            }
            itemBegin = nullptr;
        }
    }
    m_sharedStrings = std::move(strings);
    return true;
}

CellValue WorkbookReader::cellValueOf(std::string_view type, const char *vtext, int style, const pugi::xml_node &isNode) const
{
    const StyleTable &styles = m_workbook.styles();
    CellValue value;
    switch (type.empty() ? '\0' : type[0]) {
    case 's':
        if (type.size() == 1) {  // shared string
            if (vtext) {
                int index = intValue(vtext, -1);
                if (index >= 0 && size_t(index) < m_sharedStrings.size())
                    value = m_sharedStrings[size_t(index)];
            }
        } else if (vtext) {  // "str": a formula's text result
            value = CellValue::text(decodeText(vtext));
        }
        break;
    case 'i':
        if (isNode)
            value = parseStringItem(isNode);
        else if (vtext)
            value = CellValue::text(decodeText(vtext));
        break;
    case 'b':
        if (vtext)
            value = CellValue::boolean(truthy(vtext));
        break;
    case 'e':
        if (vtext)
            value = CellValue::error(QString::fromUtf8(vtext).trimmed());
        break;
    case 'd':
        if (vtext) {
            QString iso = QString::fromUtf8(vtext).trimmed();
            QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
            if (!dt.isValid()) {
                QTime t = QTime::fromString(iso, Qt::ISODateWithMs);
                if (t.isValid())
                    value = CellValue::date(double(t.msecsSinceStartOfDay()) / 86400000.0);
            } else {
                value = CellValue::date(NumberFormat::toSerial(dt, m_workbook.date1904()));
            }
        }
        break;
    default:
        if (vtext && *vtext) {
            double number = doubleValue(vtext, std::numeric_limits<double>::quiet_NaN());
            if (number == number)
                value = styles.isDateFormat(style) ? CellValue::date(number) : CellValue::number(number);
        }
        break;
    }
    return value;
}


Result<void> WorkbookReader::readDrawing(Worksheet &sheet, const QString &partName)
{
    const ZipEntry *entry = m_zip.find(partName);
    if (!entry)
        return {};
    pugi::xml_document doc;
    if (auto ok = xml::parse(doc, entry->data, partName); !ok)
        return ok;
    auto rels = relationsOf(partName);
    if (!rels)
        return std::unexpected(rels.error());
    QHash<QString, Relation> byId;
    for (const Relation &r : *rels)
        byId.insert(r.id, r);
    pugi::xml_node root = doc.document_element();
    sheet.m_drawingNamespaces = xml::namespaceAttributes(root);
    auto marker = [](const pugi::xml_node &n) {
        DrawingMarker m;
        m.column = intValue(child(n, "col").child_value());
        m.columnOffset = QByteArray(child(n, "colOff").child_value()).trimmed().toLongLong();
        m.row = intValue(child(n, "row").child_value());
        m.rowOffset = QByteArray(child(n, "rowOff").child_value()).trimmed().toLongLong();
        return m;
    };
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        AnchoredPicture p;
        const char *name = localName(n.name());
        if (!std::strcmp(name, "twoCellAnchor"))
            p.anchor = AnchoredPicture::Anchor::TwoCell;
        else if (!std::strcmp(name, "oneCellAnchor"))
            p.anchor = AnchoredPicture::Anchor::OneCell;
        else if (!std::strcmp(name, "absoluteAnchor"))
            p.anchor = AnchoredPicture::Anchor::Absolute;
        else
            p.anchor = AnchoredPicture::Anchor::Other;
        p.editAs = QString::fromUtf8(attr(n, "editAs").value());
        if (pugi::xml_node from = child(n, "from"))
            p.from = marker(from);
        if (pugi::xml_node to = child(n, "to"))
            p.to = marker(to);
        if (pugi::xml_node ext = child(n, "ext")) {
            p.extentCx = QByteArray(attr(ext, "cx").value()).toLongLong();
            p.extentCy = QByteArray(attr(ext, "cy").value()).toLongLong();
        }
        p.xml = xml::print(n);
        // Relationship ids used anywhere in the anchor.
        QSet<QString> seen;
        QString embedId;
        if (pugi::xml_node pic = child(n, "pic"))
            embedId = QString::fromUtf8(attr(child(child(pic, "blipFill"), "blip"), "embed").value());
        std::function<void(const pugi::xml_node &)> walk = [&](const pugi::xml_node &node) {
            for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
                if (!std::strchr(a.name(), ':') || std::strncmp(a.name(), "xmlns", 5) == 0)
                    continue;
                QString id = QString::fromUtf8(a.value());
                auto it = byId.constFind(id);
                if (it == byId.constEnd() || seen.contains(id))
                    continue;
                seen.insert(id);
                PartRelation pr = carryRelation(*it);
                if (pr.external || pr.part || pr.mediaIndex >= 0) {
                    if (id == embedId && pr.mediaIndex >= 0)
                        p.mediaIndex = pr.mediaIndex;
                    p.relations.append(pr);
                }
            }
            for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
                if (c.type() == pugi::node_element)
                    walk(c);
            }
        };
        walk(n);
        sheet.m_pictures.append(std::move(p));
    }
    return {};
}

Result<Workbook> loadWorkbook(const QByteArray &bytes, const LoadOptions &options)
{
    return WorkbookReader::read(bytes, options);
}

} // namespace tolvane
