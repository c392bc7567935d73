/*
 * Decodes spreadsheet XML text into values: numbers, booleans, `_xHHHH_` escapes, relationship
 * lists, colours, fonts and cell values. The shared strings part is read either from a pugixml
 * tree (sharedStringsOf) or by streaming with XmlScanner through StringItemScan, which gathers
 * each item's text and hands it to a sink. scanSharedStrings splits a part of at least 1 MiB at an
 * item near its middle and scans the two halves on two threads. It falls back to one pass when the
 * split does not read cleanly. cellValue turns a cell's type and text into a CellValue, indexing
 * the shared string table for type "s".
 */
#include "core/xlsx/package/CellDecoding.h"

#include "core/xlsx/display/NumberFormat.h"
#include "core/xlsx/package/PackagePaths.h"
#include "core/xml/XmlScanner.h"
#include "core/xml/XmlUtil.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>
#include <QUrl>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>

namespace tolvane::decoding {

using xml::attr;
using xml::child;
using xml::is;
using xml::localName;

namespace {

// The four XML whitespace characters.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Gives -1 for anything that is not a hex digit, which callers test to reject an escape.
int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Appends a text token as UTF-8 (references replaced); false on a malformed reference.
bool appendText(QByteArray &out, std::string_view raw, bool cdata)
{
    // Text outside CDATA has its references replaced through appendXmlText; CDATA bytes are copied
    // as they are.
    if (!cdata)
        return appendXmlText(out, raw);
    out.append(raw.data(), qsizetype(raw.size()));
    return true;
}

} // namespace

// The match is exact and case-sensitive, so "TRUE" or " 1" count as false.
bool truthy(std::string_view text)
{
    return text == "1" || text == "true" || text == "on";
}

// Only leading spaces are skipped. from_chars stops at the first non-digit, so "12abc" gives 12. A
// leading '+' or a value out of int range gives the fallback.
int intValue(std::string_view text, int fallback)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    int v = 0;
    const auto res = std::from_chars(text.data() + i, text.data() + text.size(), v);
    return res.ec == std::errc() ? v : fallback;
}

double doubleValue(std::string_view text, double fallback)
{
    const char *p = text.data();
    const char *end = p + text.size();
    while (p < end && isSpace(*p))
        ++p;
    // A single leading '+' is skipped because from_chars does not accept one.
    if (p < end && *p == '+')
        ++p;
    while (end > p && isSpace(end[-1]))
        --end;
    // Up to 15 significant digits with an optional point are exact in a double, and so is a
    // power of ten up to 1e22: one division then rounds exactly as a full parse would.
    {
        // Fast path, for example "-12.50": mantissa 1250, decimals 2, 1250/100 = 12.5, which is
        // negated to -12.5.
        const char *q = p;
        const bool negative = q < end && *q == '-';
        if (negative)
            ++q;
        qint64 mantissa = 0;
        int digits = 0, decimals = -1;
        for (; q < end; ++q) {
            if (*q >= '0' && *q <= '9') {
                mantissa = mantissa * 10 + (*q - '0');
                ++digits;
                if (decimals >= 0)
                    ++decimals;
            } else if (*q == '.' && decimals < 0 && digits > 0) {
                decimals = 0;
            } else {
                break;
            }
        }
        // decimals != 0 sends a trailing point such as "12." to from_chars. Keeping to at most 15
        // digits also keeps `decimals` within the powers table.
        if (q == end && digits > 0 && digits <= 15 && decimals != 0) {
            static constexpr double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
            double v = double(mantissa);
            if (decimals > 0)
                v /= powers[decimals];
            return negative ? -v : v;
        }
    }
    // from_chars must consume all of the trimmed text. "1e5" gives 100000, while "1e400" or "12x"
    // gives the fallback.
    double v = 0;
    const auto res = std::from_chars(p, end, v);
    return res.ec == std::errc() && res.ptr == end ? v : fallback;
}

// An escape is "_x", four hex digits and "_". For example, "a_x000D_b" becomes a, U+000D, b.
QString decodeEscapes(QStringView text)
{
    qsizetype at = text.indexOf(u"_x");
    if (at < 0)
        return text.toString();
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    for (; at >= 0; at = text.indexOf(u"_x", at)) {
        // The closing underscore must exist at offset 6 before the four digits are read.
        if (at + 6 < text.size() && text[at + 6] == u'_') {
            int code = 0;
            bool hex = true;
            // The loop stops at the first non-hex digit; the partial code is then discarded
            // because `hex` is false.
            for (qsizetype k = at + 2; k < at + 6 && hex; ++k) {
                const int d = hexDigit(text[k].unicode());
                hex = d >= 0;
                code = code * 16 + d;
            }
            if (hex) {
                out += text.mid(copied, at - copied);
                // Each escape gives one UTF-16 unit, so a character outside the BMP comes from two
                // escapes in a row.
                out += QChar(char16_t(code));
                at += 7;
                copied = at;
                continue;
            }
        }
        // A "_x" that is not an escape moves ahead by one character only. "_x_x0041_" therefore
        // still finds the escape at offset 2 and gives "_xA".
        at += 1;
    }
    out += text.mid(copied);
    return out;
}

QString decodeText(std::string_view utf8)
{
    const QString s = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // "_x" is plain ASCII, so the bytes tell whether there is an escape to decode.
    return utf8.find("_x") != std::string_view::npos ? decodeEscapes(s) : s;
}

// Gives the offset where parsing starts, past a UTF-8 BOM ("\xEF\xBB\xBF<?xml…" gives 3), or -1
// when the bytes are not UTF-8.
qsizetype scanStart(const QByteArray &data)
{
    const qsizetype start = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // Fewer than four bytes after the BOM, empty data included, gives -1.
    if (data.size() < start + 4)
        return -1;
    // A zero byte or a 0xFE/0xFF byte within the first four is taken as a UTF-16 or UTF-32 mark.
    for (qsizetype i = start; i < start + 4; ++i) {
        if (data[i] == 0 || uchar(data[i]) >= 0xFE)
            return -1; // UTF-16 or UTF-32
    }
    if (data.size() < start + 5 || std::memcmp(data.constData() + start, "<?xml", 5) != 0)
        return start;
    // A declaration that is never closed gives -1.
    const qsizetype close = data.indexOf("?>", start);
    if (close < 0)
        return -1;
    const QByteArray declaration = data.mid(start, close - start);
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return start;
    // 8 is the length of "encoding"; the scan runs on to the opening quote of the value.
    qsizetype q = at + 8;
    while (q < declaration.size() && declaration[q] != '"' && declaration[q] != '\'')
        ++q;
    if (q >= declaration.size())
        return -1;
    const qsizetype valueEnd = declaration.indexOf(declaration[q], q + 1);
    if (valueEnd < 0)
        return -1;
    const QByteArray encoding = declaration.mid(q + 1, valueEnd - q - 1).toLower();
    // The comparison ignores case, so "UTF-8" passes; any other encoding named gives -1.
    return encoding == "utf-8" || encoding == "utf8" ? start : -1;
}

Result<QList<Relation>> readRelations(ZipArchive &zip, const QString &partName)
{
    QList<Relation> list;
    // A load error is passed on, while a null entry means the part has no relationships and gives
    // an empty list.
    auto loaded = zip.load(package::relsPathOf(partName));
    if (!loaded)
        return std::unexpected(loaded.error());
    const ZipEntry *entry = *loaded;
    if (!entry)
        return list;
    pugi::xml_document doc;
    if (auto ok = xml::parse(doc, entry->data, entry->name); !ok)
        return std::unexpected(ok.error());
    const QString folder = package::folderOf(partName);
    // Only children of the root named Relationship are read.
    for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling()) {
        if (!is(n, "Relationship"))
            continue;
        Relation r;
        r.id = QString::fromUtf8(attr(n, "Id").value());
        r.type = QString::fromUtf8(attr(n, "Type").value());
        r.rawTarget = QString::fromUtf8(attr(n, "Target").value());
        r.external = QString::fromUtf8(attr(n, "TargetMode").value()).compare(u"External", Qt::CaseInsensitive) == 0;
        // A relationship without an Id or a Target is skipped.
        if (r.id.isEmpty() || r.rawTarget.isEmpty())
            continue;
        // Internal targets are percent-decoded and then resolved against the source part's folder;
        // external targets stay raw.
        r.target = r.external ? r.rawTarget : package::resolve(folder, QUrl::fromPercentEncoding(r.rawTarget.toUtf8()));
        list.append(std::move(r));
    }
    return list;
}

// Gives the first relation with the id, as a pointer into `relations`, which holds only while that
// list is unchanged.
const Relation *findRelation(const QList<Relation> &relations, const QString &id)
{
    auto it = std::find_if(relations.begin(), relations.end(), [&](const Relation &r) { return r.id == id; });
    return it == relations.end() ? nullptr : &*it;
}

// The kinds take precedence in order: rgb, then theme, then indexed, then auto.
StyleColor parseColor(const pugi::xml_node &n)
{
    StyleColor c;
    if (!n)
        return c;
    if (pugi::xml_attribute a = attr(n, "rgb")) {
        QString v = QString::fromLatin1(a.value()).trimmed();
        // Six digits get an opaque alpha, so "FF0000" becomes "FFFF0000", that is 0xFFFF0000.
        if (v.size() == 6)
            v.prepend(QStringLiteral("FF"));
        bool ok = false;
        // A value that is not hex leaves the kind at None.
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
    } else if (pugi::xml_attribute a = attr(n, "auto"); a && truthy(a.value())) {
        c.kind = StyleColor::Kind::Auto;
    }
    // The tint is read whatever the kind.
    if (pugi::xml_attribute t = attr(n, "tint"))
        c.tint = doubleValue(t.value(), 0.0);
    // A tint with no usable colour is kept by treating the colour as Auto.
    if (c.kind == StyleColor::Kind::None && c.tint != 0.0)
        c.kind = StyleColor::Kind::Auto;
    return c;
}

StyleFont parseFont(const pugi::xml_node &n)
{
    StyleFont f;
    // A later child of the same name overrides an earlier one, and "name" and "rFont" both set the
    // font's name.
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        const char *name = localName(c.name());
        pugi::xml_attribute val = attr(c, "val");
        // A flag element without val counts as on, so <b/> is bold and <b val="0"/> is not. In the
        // same way, <u/> without val gives "single".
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
            f.size = doubleValue(val.value(), 0.0);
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

CellValue parseStringItem(const pugi::xml_node &n)
{
    QList<RichTextRun> runs;
    QString plain;
    bool hasRuns = false;
    // Direct <t> children gather into `plain`; each <r> becomes a run built from its rPr font and
    // its own <t> texts.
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
    // Text from direct <t> elements becomes a first run without a font.
    if (!plain.isEmpty())
        runs.prepend(RichTextRun{plain, std::nullopt});
    const bool anyFont = std::any_of(runs.begin(), runs.end(), [](const RichTextRun &r) { return r.font.has_value(); });
    // Runs that carry no font collapse into plain text.
    if (!anyFont) {
        QString joined;
        for (const RichTextRun &r : runs)
            joined += r.text;
        return CellValue::text(joined);
    }
    return CellValue::richText(std::move(runs));
}

namespace {

// Takes the items of a shared strings part as values.
struct ValueSink {
    // The caller's vector, which each item is appended to in order.
    std::vector<CellValue> &strings;
    void plain(const QString &plain, const QString &runs)
    {
        // The text of the runs follows the text before them, so a rich item read this way loses
        // only its fonts.
        strings.push_back(CellValue::text(runs.isEmpty() ? plain : plain + runs));
    }
    void rich(const pugi::xml_node &item) { strings.push_back(parseStringItem(item)); }
};

// Reads the <si> items of a shared strings part, in order, handing each to sink.plain(plain,
// runs) (its text before the runs and the text of its runs) or, for a rich text kept with its
// fonts, to sink.rich(item).
template <typename Sink>
class StringItemScan {
public:
    // One instance holds the state of one scan; a fresh one is made for each call to run.
    explicit StringItemScan(RunFormat runFormat) : runFormat(runFormat) {}

    // Reads the items `scan` meets up to the end of the scanned bytes; `depthOffset` counts
    // the elements open around them (1 for a run of items). False when the bytes cannot be
    // read so.
    bool run(XmlScanner &scan, int depthOffset, Sink &sink)
    {
        for (;;) {
            const XmlScanner::Token token = scan.next();
            if (token == XmlScanner::Token::Error)
                return false;
            if (token == XmlScanner::Token::End)
                return true;
            // With the offset applied, an <si> start is at depth 2, an <r> or a direct <t> at
            // depth 3, and a run's <t> at depth 4.
            const int depth = scan.depth() + depthOffset;
            if (token == XmlScanner::Token::Text) {
                // Text outside an open <t>, such as whitespace between elements, is dropped.
                if (!inText)
                    continue;
                const std::string_view raw = scan.text();
                // The usual text is one token without references: it is decoded straight from
                // the part's bytes.
                if (text.isEmpty() && !viewed
                    && (scan.isCData() || raw.find_first_of("&\r") == std::string_view::npos)) {
                    // The view points into the scanned bytes, which stay alive for the whole scan,
                    // so nothing is copied yet.
                    view = raw;
                    viewed = true;
                    continue;
                }
                // A further token follows a viewed one, for example a reference after plain text.
                // The viewed text is copied first so the order is kept.
                if (viewed) {
                    text.append(view.data(), qsizetype(view.size()));
                    viewed = false;
                }
                if (!appendText(text, raw, scan.isCData()))
                    return false;
                continue;
            }
            const std::string_view name = scan.localName();
            if (token == XmlScanner::Token::StartElement) {
                // A new item resets the per-item state. itemBegin marks its start tag so a rich
                // item can be parsed again from its own bytes.
                if (depth == 2 && name == "si") {
                    itemBegin = scan.tokenBegin();
                    rich = false;
                    plain.clear();
                    runs.clear();
                } else if (itemBegin && depth == 3 && name == "r") {
                    rich = inRun = true;
                } else if (itemBegin && (depth == 3 || (depth == 4 && inRun)) && name == "t") {
                    inText = true;
                    // resize(0) keeps the buffer's capacity for the next <t>.
                    text.resize(0);
                    viewed = false;
                    // The usual <t> is plain text and its end tag, taken in one step.
                    std::string_view raw;
                    if (scan.takeText(raw)) {
                        inText = false;
                        // Text with '&' or '\r' goes through appendText before the escapes are
                        // decoded.
                        if (raw.find_first_of("&\r") == std::string_view::npos) {
                            (inRun ? runs : plain) += decodeText(raw);
                        } else {
                            if (!appendText(text, raw, false))
                                return false;
                            (inRun ? runs : plain) +=
                                decodeText(std::string_view(text.constData(), size_t(text.size())));
                        }
                    }
                }
                continue;
            }
            // An end tag; depth counts the elements still open.
            if (inText && name == "t") {
                // The end of a <t> whose text came as several tokens.
                inText = false;
                (inRun ? runs : plain) +=
                    decodeText(viewed ? view : std::string_view(text.constData(), size_t(text.size())));
                viewed = false;
            } else if (depth == 2 && inRun && name == "r") {
                inRun = false;
            } else if (depth == 1 && itemBegin && name == "si") {
                // A rich item kept with its fonts is parsed again from its start tag to its end
                // tag. parse_ws_pcdata_single keeps a whitespace-only text that is an element's
                // only child, as in <t> </t>.
                if (rich && runFormat == RunFormat::Keep) {
                    const pugi::xml_parse_result parsed =
                        piece.load_buffer(itemBegin, size_t(scan.position() - itemBegin),
                                          pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
                    if (!parsed)
                        return false;
                    // `piece` is reused for each item, so the node handed over holds only until
                    // the next rich item.
                    sink.rich(piece.document_element());
                } else {
                    // Plain items, and rich ones when fonts are not kept, go out as plain and run
                    // text.
                    sink.plain(plain, runs);
                }
                itemBegin = nullptr;
            }
        }
    }

private:
    // Decides whether a rich item is parsed again with its fonts.
    const RunFormat runFormat;
    pugi::xml_document piece;
    // Null outside an item, so <r>, <t> and the </si> end are recognized only inside one.
    const char *itemBegin = nullptr;
    bool rich = false, inText = false, inRun = false;
    QByteArray text;
    std::string_view view; // the text of the open <t> while it is one plain token
    bool viewed = false;
    QString plain, runs;
};

// The items of the part's body [begin, end) (between the root's tags) read in two halves at
// once, split at an item's start tag near the middle; nullopt when no such split reads as
// two runs of items.
std::optional<std::vector<CellValue>> scanItemHalves(const char *begin, const char *end, std::string_view prefix,
                                                     RunFormat runFormat, size_t capacity)
{
    const std::string_view body(begin, size_t(end - begin));
    const std::string plainTag = "<" + std::string(prefix) + "si>";
    const std::string openTag = "<" + std::string(prefix) + "si ";
    // The split is the earliest "<si>" or "<si " start, with the root's prefix, at or after the
    // body's middle. npos compares as the largest value, so min still finds one that exists.
    const size_t split = std::min(body.find(plainTag, body.size() / 2), body.find(openTag, body.size() / 2));
    if (split == std::string_view::npos)
        return std::nullopt;
    const char *const middle = begin + split;
    std::vector<CellValue> later;
    later.reserve(capacity); // an upper bound: pages never used are never touched
    bool secondOutOfMemory = false;
    // The second thread captures `later` and the flag by reference. The scope guard below keeps
    // them alive until it ends.
    QFuture<bool> secondHalf = QtConcurrent::run([&later, &secondOutOfMemory, middle, end, runFormat] {
        try {
            XmlScanner scan(middle, end, XmlScanner::Kind::Fragment);
            ValueSink sink{later};
            return StringItemScan<ValueSink>(runFormat).run(scan, 1, sink);
        } catch (const std::bad_alloc &) {
            secondOutOfMemory = true; // thrown here below, as if one thread had read it all
            return false;
        }
    });
    // The second half refers to this frame: it is waited for however this one ends.
    const auto waitForSecond = qScopeGuard([&secondHalf] { secondHalf.waitForFinished(); });
    std::vector<CellValue> strings;
    strings.reserve(capacity);
    XmlScanner first(begin, middle, XmlScanner::Kind::Fragment);
    ValueSink sink{strings};
    // The first half is scanned on this thread while the second runs.
    const bool firstOk = StringItemScan<ValueSink>(runFormat).run(first, 1, sink);
    const bool secondOk = secondHalf.result();
    // Running out of memory on the second thread surfaces here, on the caller's thread.
    if (secondOutOfMemory)
        throw std::bad_alloc();
    // A split that does not read as items, for example a tag inside CDATA, fails here;
    // scanSharedStrings then reads the part in one pass.
    if (!secondOk || !firstOk)
        return std::nullopt;
    // The second half's items follow the first half's, keeping the part's order.
    strings.insert(strings.end(), std::make_move_iterator(later.begin()), std::make_move_iterator(later.end()));
    return strings;
}

// The number of items the root element just read declares (0 when none), bounded by what
// the part can hold: an item takes 5 bytes at least.
qsizetype declaredItems(const XmlScanner &scan, qsizetype partSize)
{
    // For example, uniqueCount="1000000" in a 2,000,000-byte part is capped at 400000. A missing
    // or bad count gives 0.
    const qsizetype declared = intValue(scan.attribute("uniqueCount"), 0);
    return std::clamp<qsizetype>(declared, 0, partSize / 5);
}

} // namespace

std::optional<std::vector<CellValue>> scanSharedStrings(const QByteArray &data, RunFormat runFormat)
{
    const qsizetype start = scanStart(data);
    if (start < 0)
        return std::nullopt;
    const char *const end = data.constData() + data.size();
    XmlScanner scan(data.constData() + start, end);
    std::vector<CellValue> strings;
    // The root first: a large part is read in two halves at once, else in one pass.
    if (scan.next() != XmlScanner::Token::StartElement)
        return std::nullopt;
    // The bytes after the root's start tag, where the halves begin.
    const char *const bodyBegin = scan.position();
    // Only a root named sst is split.
    const bool isTable = scan.localName() == "sst";
    // Room for the items the part declares, so that a large table is not copied as it grows.
    const size_t capacity = size_t(declaredItems(scan, data.size()));
    // Parts under 1 MiB are always read in one pass.
    constexpr qsizetype splitMinimum = qsizetype(1) << 20;
    if (data.size() >= splitMinimum && !scan.isEmptyElement() && isTable) {
        // The qualified root name, such as "x:sst", gives the end tag "</x:sst>" and the item
        // prefix "x:".
        const std::string_view qualified = scan.qualifiedName();
        const std::string endTag = "</" + std::string(qualified) + ">";
        // The last occurrence of the end tag marks the end of the body.
        const size_t endAt = std::string_view(bodyBegin, size_t(end - bodyBegin)).rfind(endTag);
        if (endAt != std::string_view::npos) {
            const char *const bodyEnd = bodyBegin + endAt;
            if (auto halves = scanItemHalves(bodyBegin, bodyEnd, qualified.substr(0, qualified.size() - 3), runFormat,
                                             capacity)) {
                // The rest, from the root's end tag, must still be well-formed.
                scan.skipTo(bodyEnd);
                // Anything after the root's end tag that reads as an item makes the part fail.
                std::vector<CellValue> none;
                ValueSink sink{none};
                if (!StringItemScan<ValueSink>(runFormat).run(scan, 0, sink) || !none.empty())
                    return std::nullopt;
                return halves;
            }
        }
    }
    // The single pass, also used when the split fails.
    strings.reserve(capacity);
    ValueSink sink{strings};
    if (!StringItemScan<ValueSink>(runFormat).run(scan, 0, sink))
        return std::nullopt;
    return strings;
}

// Streams the plain text of each item to `item`. `expect` is called at most once, before any item,
// when the part declares a positive count.
bool scanSharedTexts(const QByteArray &data, const std::function<void(qsizetype declared)> &expect,
                     const std::function<void(QStringView text)> &item)
{
    struct Sink {
        const std::function<void(QStringView)> &item;
        void plain(const QString &plain, const QString &runs)
        {
            if (runs.isEmpty())
                item(plain);
            else
                item(plain + runs);
        }
        void rich(const pugi::xml_node &) {} // never asked for with plain text
    } sink{item};
    const qsizetype start = scanStart(data);
    if (start < 0)
        return false;
    XmlScanner scan(data.constData() + start, data.constData() + data.size());
    if (scan.next() != XmlScanner::Token::StartElement)
        return false;
    if (const qsizetype declared = declaredItems(scan, data.size()); declared > 0)
        expect(declared);
    // Plain text is asked for, so the Sink's rich() is never called.
    return StringItemScan<Sink>(RunFormat::PlainText).run(scan, 0, sink);
}

std::vector<CellValue> sharedStringsOf(const pugi::xml_document &doc)
{
    std::vector<CellValue> strings;
    // Children of the root other than <si> elements are skipped.
    for (pugi::xml_node si = doc.document_element().first_child(); si; si = si.next_sibling()) {
        if (si.type() == pugi::node_element && is(si, "si"))
            strings.push_back(parseStringItem(si));
    }
    return strings;
}

CellValue cellValue(std::string_view type, const std::string_view *value, const std::vector<CellValue> &sharedStrings,
                    const CellValue *inlineValue, bool date1904)
{
    // The type is chosen by its first character: "s" and "str", "inlineStr", "b", "e" and "d". Any
    // other type, the empty one and "n" included, is read as a number.
    switch (type.empty() ? '\0' : type[0]) {
    case 's':
        if (!value)
            return {};
        if (type.size() == 1) { // shared string
            // An index outside the table gives an empty value. For example, "3" with two shared
            // strings gives an empty value.
            const int index = intValue(*value, -1);
            return index >= 0 && size_t(index) < sharedStrings.size() ? sharedStrings[size_t(index)] : CellValue();
        }
        return CellValue::text(decodeText(*value)); // "str": a formula's text result
    case 'i':
        // An inline value from the caller takes precedence over the text.
        if (inlineValue)
            return *inlineValue;
        return value ? CellValue::text(decodeText(*value)) : CellValue();
    case 'b': return value ? CellValue::boolean(truthy(*value)) : CellValue();
    case 'e':
        return value ? CellValue::error(QString::fromUtf8(value->data(), qsizetype(value->size())).trimmed())
                     : CellValue();
    case 'd': {
        if (!value)
            return {};
        const QString iso = QString::fromUtf8(value->data(), qsizetype(value->size())).trimmed();
        // A full ISO date-time becomes a serial number under the workbook's 1900 or 1904 base.
        const QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
        if (dt.isValid())
            return CellValue::date(NumberFormat::toSerial(dt, date1904));
        // A time alone becomes a fraction of a day, so "12:00:00" gives 43200000/86400000 = 0.5.
        const QTime t = QTime::fromString(iso, Qt::ISODateWithMs);
        return t.isValid() ? CellValue::date(double(t.msecsSinceStartOfDay()) / 86400000.0) : CellValue();
    }
    default:
        // An empty value gives an empty cell, not 0.
        if (value && !value->empty()) {
            const double number = doubleValue(*value, std::numeric_limits<double>::quiet_NaN());
            // Only NaN fails this test, so text that does not parse as a number, and "nan", give
            // an empty value.
            if (number == number)
                return CellValue::number(number);
        }
        return {};
    }
}

} // namespace tolvane::decoding
