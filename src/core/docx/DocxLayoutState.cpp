/*
 * Implements the shared helpers and LayoutState methods that turn WordprocessingML into
 * QTextDocuments for preview. The helpers read section geometry, relationships and theme fonts,
 * map the font names a document uses to installed faces, decode pictures into cached image
 * resources and build a character format for each kind of script. Text goes in through insertText.
 * It splits each run by script (scriptOf) and by the per-block character limit, formats each
 * stretch with charFormat and calls continueBlock when a block is full. Documents come from
 * newDocument; finish either ends the edit block that openBody began or sets the paint device.
 * Limits counted here (characters, blocks) set tooLarge, which refused() then reports so writers
 * stop.
 */
#include "core/docx/DocxLayoutState.h"

#include "core/xml/XmlUtil.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace tolvane::docxlayout {

// Raised to ask the layouts running now to stop (stopRunningDocxLayouts()).
std::atomic<quint64> layoutGeneration{0};

// Choice wins when there is no Fallback or when it directly holds a drawing, run or paragraph;
// otherwise Fallback wins. With neither present the result is the null Choice node.
pugi::xml_node chosenBranch(const pugi::xml_node &alternate)
{
    pugi::xml_node choice = xml::child(alternate, "Choice");
    pugi::xml_node fallback = xml::child(alternate, "Fallback");
    if (choice && (!fallback || xml::child(choice, "drawing") || xml::child(choice, "r") || xml::child(choice, "p")))
        return choice;
    return fallback ? fallback : choice;
}

bool isEastAsian(QChar c)
{
    const ushort u = c.unicode();
    // Each half of a surrogate pair counts, so every character beyond the basic plane is East
    // Asian. Curly quotes, the em dash and the ellipsis are included as well.
    return (u >= 0x1100 && u <= 0x11ff) || (u >= 0x2e80 && u <= 0x9fff) || (u >= 0xa960 && u <= 0xa97f)
        || (u >= 0xac00 && u <= 0xd7ff) || (u >= 0xf900 && u <= 0xfaff) || (u >= 0xfe30 && u <= 0xfe4f)
        || (u >= 0xff00 && u <= 0xffef) || c.isSurrogate() || u == 0x201c || u == 0x201d || u == 0x2018 || u == 0x2019
        || u == 0x2014 || u == 0x2026;
}

Script scriptOf(QChar c, bool complexRun)
{
    // East Asian is tested first, so an ideograph inside a right-to-left run keeps the East Asian
    // font.
    if (isEastAsian(c))
        return Script::EastAsian;
    const ushort u = c.unicode();
    const bool complex = (u >= 0x0590 && u <= 0x08ff) || (u >= 0x0900 && u <= 0x0eff) || (u >= 0xfb1d && u <= 0xfdff)
        || (u >= 0xfe70 && u <= 0xfeff);
    return complex || complexRun ? Script::Complex : Script::Latin;
}

QString substituteFont(const QString &family, bool eastAsian)
{
    // Built once, on the first call. Keys are stored lowercased, and the lookup trims and
    // lowercases too, so "  ARIAL " finds "arial" and returns DejaVu Sans.
    static const QHash<QString, QString> known = [] {
        QHash<QString, QString> map;
        const QString serifSc = u"Noto Serif CJK SC"_s, sansSc = u"Noto Sans CJK SC"_s;
        for (const char *name :
             {"宋体",         "SimSun",     "新宋体",    "NSimSun",     "仿宋",           "FangSong",
              "仿宋_GB2312",  "楷体",       "KaiTi",     "楷体_GB2312", "华文宋体",       "STSong",
              "华文仿宋",     "STFangsong", "华文楷体",  "STKaiti",     "方正小标宋简体", "方正仿宋_GBK",
              "方正楷体_GBK", "宋体-简",    "Songti SC", "细明体",      "MingLiU",        "新细明体",
              "PMingLiU",     "标楷体",     "DFKai-SB",  "华文中宋",    "STZhongsong"})
            map.insert(QString::fromUtf8(name).toLower(), serifSc);
        for (const char *name : {"黑体", "SimHei", "微软雅黑", "Microsoft YaHei", "等线", "DengXian", "华文细黑",
                                 "STXihei", "方正黑体_GBK", "苹方", "PingFang SC", "思源黑体", "Source Han Sans SC",
                                 "幼圆", "YouYuan", "华文黑体", "STHeiti", "微軟正黑體", "Microsoft JhengHei"})
            map.insert(QString::fromUtf8(name).toLower(), sansSc);
        for (const char *name : {"MS Mincho", "ＭＳ 明朝", "MS PMincho", "ＭＳ Ｐ明朝", "游明朝", "Yu Mincho"})
            map.insert(QString::fromUtf8(name).toLower(), u"Noto Serif CJK JP"_s);
        for (const char *name : {"MS Gothic", "ＭＳ ゴシック", "MS PGothic", "ＭＳ Ｐゴシック", "メイリオ", "Meiryo",
                                 "游ゴシック", "Yu Gothic"})
            map.insert(QString::fromUtf8(name).toLower(), u"Noto Sans CJK JP"_s);
        for (const char *name : {"Batang", "바탕", "Gungsuh", "궁서"})
            map.insert(QString::fromUtf8(name).toLower(), u"Noto Serif CJK KR"_s);
        for (const char *name : {"Malgun Gothic", "맑은 고딕", "Gulim", "굴림", "Dotum", "돋움"})
            map.insert(QString::fromUtf8(name).toLower(), u"Noto Sans CJK KR"_s);
        for (const char *name :
             {"Times New Roman", "Cambria", "Georgia", "Garamond", "Book Antiqua", "Palatino Linotype", "Century",
              "Times", "Liberation Serif", "Bookman Old Style", "Constantia"})
            map.insert(QString::fromUtf8(name).toLower(), u"DejaVu Serif"_s);
        for (const char *name : {"Calibri", "Arial", "Helvetica", "Verdana", "Tahoma", "Segoe UI", "Aptos", "Candara",
                                 "Liberation Sans", "Trebuchet MS", "Arial Narrow", "Corbel", "Calibri Light"})
            map.insert(QString::fromUtf8(name).toLower(), u"DejaVu Sans"_s);
        for (const char *name : {"Courier New", "Courier", "Consolas", "Lucida Console", "Liberation Mono"})
            map.insert(QString::fromUtf8(name).toLower(), u"DejaVu Sans Mono"_s);
        return map;
    }();
    const QString found = known.value(family.trimmed().toLower());
    if (!found.isEmpty())
        return found;
    // An unknown family gets a Chinese serif face for East Asian text; otherwise the empty result
    // means charFormat adds no substitute.
    return eastAsian ? u"Noto Serif CJK SC"_s : QString();
}

qreal vmlLength(const QString &style, const QString &name)
{
    // Matches name:number with an optional unit. A value with a minus sign does not match, so that
    // property is skipped. The first match with the asked name decides: "width:1in" gives 72,
    // "width:96px" gives 72, and a bare number is taken as points. If no match is found the result
    // is 0.
    static const QRegularExpression pattern(u"(?:^|;)\\s*([a-z-]+)\\s*:\\s*([0-9.]+)\\s*(pt|in|cm|mm|px)?"_s);
    auto it = pattern.globalMatch(style);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1) != name)
            continue;
        const qreal value = m.captured(2).toDouble();
        const QString unit = m.captured(3);
        if (unit == u"in")
            return value * 72;
        if (unit == u"cm")
            return value * 72 / 2.54;
        if (unit == u"mm")
            return value * 72 / 25.4;
        if (unit == u"px")
            return value * 0.75;
        return value;
    }
    return 0;
}

QTextFrameFormat::BorderStyle borderStyle(const DocxBorder &b)
{
    // Checked in this order, so a border marked both doubled and dashed draws double.
    if (b.doubled)
        return QTextFrameFormat::BorderStyle_Double;
    if (b.dashed)
        return QTextFrameFormat::BorderStyle_Dashed;
    if (b.dotted)
        return QTextFrameFormat::BorderStyle_Dotted;
    return QTextFrameFormat::BorderStyle_Solid;
}

Relations relationsOf(const DocxPackage &package, const QString &part)
{
    // A part without relationships gives an empty hash. A repeated id keeps the last relationship
    // with it.
    Relations byId;
    if (auto rels = package.relationships(part)) {
        for (const PackageRelationship &r : *rels)
            byId.insert(r.id, r);
    }
    return byId;
}

SectionInfo readSection(const pugi::xml_node &sectPr, const Relations &relations)
{
    SectionInfo s;
    if (pugi::xml_node sz = xml::child(sectPr, "pgSz")) {
        // Sizes are in twentieths of a point: the default 11906 gives 595.3 points. Values are
        // clamped to 72–1584 points.
        const qreal w = std::clamp(xml::attr(sz, "w").as_double(11906) / 20.0, 72.0, 1584.0);
        const qreal h = std::clamp(xml::attr(sz, "h").as_double(16838) / 20.0, 72.0, 1584.0);
        s.size = QSizeF(w, h);
    }
    if (pugi::xml_node m = xml::child(sectPr, "pgMar")) {
        auto len = [&](const char *name, qreal fallback) {
            pugi::xml_attribute a = xml::attr(m, name);
            // A negative margin counts by its size. A missing attribute takes the fallback, which
            // is already in points. Without pgMar the SectionInfo defaults stay.
            return a ? std::abs(std::clamp(a.as_double(), -31680.0, 31680.0)) / 20.0 : fallback;
        };
        s.margins = QMarginsF(len("left", 90), len("top", 72), len("right", 90), len("bottom", 72));
        s.headerDistance = len("header", 42.55);
        s.footerDistance = len("footer", 49.6);
    }
    // Margins that leave less than an inch of text are damaged values: keep a usable area.
    const qreal room = 36;
    // Scales both margins by the same factor so exactly `room` points remain. For example, width
    // 595.3 with left + right = 700 gives k = 559.3 / 700 ≈ 0.80, so a 350-point left margin
    // becomes about 280.
    if (s.margins.left() + s.margins.right() > s.size.width() - room) {
        const qreal k = (s.size.width() - room) / std::max(1.0, s.margins.left() + s.margins.right());
        s.margins.setLeft(s.margins.left() * k);
        s.margins.setRight(s.margins.right() * k);
    }
    if (s.margins.top() + s.margins.bottom() > s.size.height() - room) {
        const qreal k = (s.size.height() - room) / std::max(1.0, s.margins.top() + s.margins.bottom());
        s.margins.setTop(s.margins.top() * k);
        s.margins.setBottom(s.margins.bottom() * k);
    }
    s.titlePage = isOn(xml::child(sectPr, "titlePg"));
    if (pugi::xml_node type = xml::child(sectPr, "type"))
        s.continuous = std::strcmp(xml::attr(type, "val").value(), "continuous") == 0;
    if (pugi::xml_node grid = xml::child(sectPr, "docGrid")) {
        const char *type = xml::attr(grid, "type").value();
        const qreal pitch = xml::attr(grid, "linePitch").as_double() / 20.0;
        // Only line-based grid types with a pitch of 1 to 200 points set a grid. For example,
        // linePitch 312 gives 15.6 points. Anything else leaves 0.
        if ((std::strcmp(type, "lines") == 0 || std::strcmp(type, "linesAndChars") == 0
             || std::strcmp(type, "snapToChars") == 0)
            && pitch >= 1 && pitch <= 200)
            s.linePitch = pitch;
    }
    if (pugi::xml_node numbers = xml::child(sectPr, "pgNumType")) {
        if (pugi::xml_attribute start = xml::attr(numbers, "start"))
            s.pageStart = std::clamp(start.as_int(), 0, 100000);
    }
    for (pugi::xml_node n = sectPr.first_child(); n; n = n.next_sibling()) {
        const bool header = named(n, "headerReference");
        if (!header && !named(n, "footerReference"))
            continue;
        // A reference without a type counts as the default one. References whose relationship is
        // missing or external are skipped. A later reference of the same type replaces an earlier
        // one.
        QString type = attrText(n, "type");
        if (type.isEmpty())
            type = u"default"_s;
        const PackageRelationship r = relations.value(attrText(n, "id"));
        if (r.target.isEmpty() || r.external)
            continue;
        (header ? s.headers : s.footers).insert(type, r.target);
    }
    return s;
}

ThemeFonts readTheme(const DocxPackage &package)
{
    ThemeFonts fonts;
    const QString part = package.relatedPart(package.mainPart(), u"theme"_s);
    // A missing theme part or XML that fails to parse leaves every theme font empty.
    const QByteArray *bytes = part.isEmpty() ? nullptr : package.part(part);
    if (!bytes)
        return fonts;
    pugi::xml_document doc;
    if (!xml::parse(doc, *bytes, part))
        return fonts;
    pugi::xml_node scheme = xml::child(xml::child(doc.document_element(), "themeElements"), "fontScheme");
    auto read = [](const pugi::xml_node &font, QString &latin, QString &eastAsia, QString &complex) {
        latin = attrText(xml::child(font, "latin"), "typeface");
        complex = attrText(xml::child(font, "cs"), "typeface");
        eastAsia = attrText(xml::child(font, "ea"), "typeface");
        // When ea names no typeface, the first font entry for script "Hans" supplies it.
        for (pugi::xml_node f = font.first_child(); f && eastAsia.isEmpty(); f = f.next_sibling()) {
            if (named(f, "font") && std::strcmp(xml::attr(f, "script").value(), "Hans") == 0)
                eastAsia = attrText(f, "typeface");
        }
    };
    read(xml::child(scheme, "minorFont"), fonts.minorLatin, fonts.minorEastAsia, fonts.minorComplex);
    read(xml::child(scheme, "majorFont"), fonts.majorLatin, fonts.majorEastAsia, fonts.majorComplex);
    return fonts;
}

bool LayoutState::addCharacters(qint64 count)
{
    // The count only grows, so once past the limit every later call also returns false.
    characters += count;
    if (characters > maxPreviewCharacters)
        tooLarge = true;
    return !tooLarge;
}

QTextDocument *LayoutState::newDocument()
{
    // The layout is made only once the content is complete (finish()), or made empty with
    // the changes held back (openBody()): a layout present while content goes in would be
    // brought up to date after every insertion.
    auto doc = std::make_unique<QTextDocument>();
    // Design metrics and no hinting keep text widths independent of the screen. Undo is off so the
    // build keeps no edit history.
    doc->setUseDesignMetrics(true);
    doc->setDocumentMargin(0);
    doc->setUndoRedoEnabled(false);
    QTextOption option = doc->defaultTextOption();
    option.setTabStopDistance(defaultTab);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    doc->setDefaultTextOption(option);
    QFont font(u"Noto Serif CJK SC"_s);
    // The default size follows the same fontScale conversion as the run formats (10.5 points ×
    // fontScale).
    font.setPointSizeF(defaultFontSize * fontScale);
    font.setHintingPreference(QFont::PreferNoHinting);
    doc->setDefaultFont(font);
    // data->documents owns the document; the returned pointer lives as long as data does.
    data->documents.push_back(std::move(doc));
    return data->documents.back().get();
}

void LayoutState::finish(QTextDocument *doc)
{
    // For a body opened with openBody, the paint device is already set; ending its edit block lets
    // the whole content be laid out in one pass. Other documents get their layout created here by
    // setting the paint device.
    if (auto held = std::find(heldBodies.begin(), heldBodies.end(), doc); held != heldBodies.end()) {
        heldBodies.erase(held);
        QTextCursor(doc).endEditBlock();
        return;
    }
    doc->documentLayout()->setPaintDevice(&data->metrics);
}

QString LayoutState::pictureResource(QTextDocument *doc, const Relations &relations, const QString &relationId,
                                     QSizeF size, QImage *out)
{
    const PackageRelationship r = relations.value(relationId);
    const QByteArray *bytes = r.external || r.target.isEmpty() ? nullptr : package.part(r.target);
    // The key joins the part and the whole-point size, so one part shown at two sizes is decoded
    // twice. Relationships that name no readable part share a "?missing" key per size and get the
    // grey box.
    const QString key = (bytes ? r.target : u"?missing"_s) + u'@' + QString::number(int(size.width())) + u'x'
        + QString::number(int(size.height()));
    QString name = imageNames.value(key);
    if (name.isEmpty()) {
        // Names are numbered by how many exist so far: the first is "docx-picture:0".
        name = u"docx-picture:%1"_s.arg(imageNames.size());
        imageNames.insert(key, name);
        images.insert(name, decode(bytes, size));
    }
    const QImage image = images.value(name);
    // The resource is added to the given document on every call, so a cached image still reaches
    // each document that uses it.
    if (doc)
        doc->addResource(QTextDocument::ImageResource, QUrl(name), image);
    if (out)
        *out = image;
    return name;
}

QImage LayoutState::decode(const QByteArray *bytes, QSizeF size)
{
    QImage image;
    if (bytes) {
        // QBuffer needs a modifiable array, so the bytes are copied.
        QByteArray copy = *bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        const QSize full = reader.size();
        // Target pixels are the size in points times pictureResolution, at least 1. For example,
        // 100×50 points wants 300×150.
        const QSize wanted(std::max(1, int(size.width() * pictureResolution)),
                           std::max(1, int(size.height() * pictureResolution)));
        // Only images over twice the target are reduced while decoding, keeping their aspect. A
        // 1000×400 source for a 300×150 target is read at 300×120.
        if (full.isValid() && (full.width() > wanted.width() * 2 || full.height() > wanted.height() * 2))
            reader.setScaledSize(full.scaled(wanted, Qt::KeepAspectRatio));
        // Pictures over 80 million pixels, or with a size the reader cannot tell, are not read and
        // end as the grey box.
        if (full.isValid() && qint64(full.width()) * full.height() <= 80'000'000)
            image = reader.read();
    }
    if (!image.isNull()) {
        const QSize wanted(std::max(1, int(size.width() * pictureResolution)),
                           std::max(1, int(size.height() * pictureResolution)));
        // A decoded image still over twice the target is stretched to exactly the target size,
        // ignoring its aspect.
        if (image.width() > wanted.width() * 2 || image.height() > wanted.height() * 2)
            image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return image;
    }
    // A picture we cannot draw: a light box in its place.
    QImage box(64, 64, QImage::Format_ARGB32);
    box.fill(QColor(0xf0, 0xf0, 0xf0));
    QPainter p(&box);
    p.setPen(QColor(0xc0, 0xc0, 0xc0));
    p.drawRect(0, 0, 63, 63);
    p.drawLine(0, 0, 63, 63);
    p.drawLine(63, 0, 0, 63);
    return box;
}

QTextCharFormat LayoutState::charFormat(const DocxRunProperties &p, Script script) const
{
    const bool eastAsian = script == Script::EastAsian;
    const bool complex = script == Script::Complex;
    QTextCharFormat f;
    QString family;
    // The run's explicit font for the script wins; a theme reference is resolved only when that
    // font is empty.
    if (eastAsian) {
        family = p.eastAsiaFont.value_or(QString());
        if (family.isEmpty() && p.eastAsiaTheme)
            family = theme.resolve(*p.eastAsiaTheme);
    } else if (complex) {
        family = p.complexFont.value_or(QString());
        if (family.isEmpty() && p.complexTheme)
            family = theme.resolve(*p.complexTheme);
    } else {
        family = p.asciiFont.value_or(QString());
        if (family.isEmpty() && p.asciiTheme)
            family = theme.resolve(*p.asciiTheme);
    }
    // Family order is the document's font, then its substitute, then, for Latin text only, a CJK
    // face as the last fallback.
    QStringList families;
    if (!family.isEmpty())
        families << family;
    QString substitute = substituteFont(family, eastAsian);
    // Complex scripts: the one face here that has Arabic and Hebrew, whose line height is
    // close to the fonts documents name for them (a CJK face's is half as tall again).
    if (complex && substitute.isEmpty())
        substitute = u"DejaVu Sans"_s;
    if (!substitute.isEmpty())
        families << substitute;
    if (!eastAsian && !complex)
        families << u"Noto Serif CJK SC"_s;
    if (!families.isEmpty())
        f.setFontFamilies(families);
    // Complex scripts have sizes and weights of their own; where a document sets none, those
    // of the other scripts hold.
    const std::optional<qreal> size = complex && p.complexSize ? p.complexSize : p.size;
    const std::optional<bool> bold = complex && p.complexBold ? p.complexBold : p.bold;
    const std::optional<bool> italic = complex && p.complexItalic ? p.complexItalic : p.italic;
    f.setFontPointSize(size.value_or(defaultFontSize) * fontScale);
    f.setFontHintingPreference(QFont::PreferNoHinting);
    if (bold.value_or(false))
        f.setFontWeight(QFont::Bold);
    if (italic.value_or(false))
        f.setFontItalic(true);
    if (p.strike.value_or(false))
        f.setFontStrikeOut(true);
    if (p.underline && *p.underline != u"none") {
        const QString &u = *p.underline;
        // "dotDash" is tested before "dash" and "dot" because it contains both: "dotDotDash" gives
        // DashDotLine, and "dottedHeavy" gives DotLine.
        f.setUnderlineStyle(u.contains(u"wave")          ? QTextCharFormat::WaveUnderline
                                : u.contains(u"dotDash") ? QTextCharFormat::DashDotLine
                                : u.contains(u"dash")    ? QTextCharFormat::DashUnderline
                                : u.contains(u"dot")     ? QTextCharFormat::DotLine
                                                         : QTextCharFormat::SingleUnderline);
    }
    if (p.colour && p.colour->isValid())
        f.setForeground(*p.colour);
    // Highlight takes precedence over shading for the background.
    if (p.highlight && p.highlight->isValid())
        f.setBackground(*p.highlight);
    else if (p.shading && p.shading->isValid())
        f.setBackground(*p.shading);
    if (p.verticalAlign == u"superscript")
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (p.verticalAlign == u"subscript")
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    // All caps takes precedence over small caps.
    if (p.caps.value_or(false))
        f.setFontCapitalization(QFont::AllUppercase);
    else if (p.smallCaps.value_or(false))
        f.setFontCapitalization(QFont::SmallCaps);
    if (p.spacing && *p.spacing != 0) {
        f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        // Spacing is an absolute length, clamped to -20..100.
        f.setFontLetterSpacing(std::clamp(*p.spacing, -20.0, 100.0));
    }
    if (p.scale && *p.scale != 100)
        f.setFontStretch(std::clamp(*p.scale, 1, 4000));
    return f;
}

void LayoutState::insertText(QTextCursor &cursor, const QString &text, const DocxRunProperties &p)
{
    // The whole text, counted in UTF-16 units, is charged before anything is written. Once the
    // document is refused, nothing more is written.
    if (refused() || !addCharacters(text.size()))
        return;
    const bool complexRun = p.rightToLeft.value_or(false) || p.complexScript.value_or(false);
    qsizetype start = 0;
    while (start < text.size()) {
        // Room left in the current block is the limit minus the cursor's offset within it.
        qsizetype room = maxPreviewBlockCharacters - (cursor.position() - cursor.block().position());
        if (room <= 0) {
            if (!continueBlock(cursor))
                return;
            room = maxPreviewBlockCharacters;
        }
        const Script script = scriptOf(text[start], complexRun);
        qsizetype end = start + 1;
        // A stretch grows while the script stays the same and the block has room.
        while (end < text.size() && end - start < room && scriptOf(text[end], complexRun) == script)
            ++end;
        // Runs only when the stretch stopped for lack of room, not at a change of script. It looks
        // back up to 200 characters for a space and keeps at least one character before the cut.
        if (end < text.size() && end - start == room) {
            // Cut after a space near the end when there is one, and never inside a
            // surrogate pair.
            for (qsizetype k = end; k > end - 200 && k > start + 1; --k) {
                if (text[k - 1].isSpace()) {
                    end = k;
                    break;
                }
            }
            // If the cut falls before a low surrogate, it moves back one place so the pair stays
            // together.
            if (end - start > 1 && text[end].isLowSurrogate())
                --end;
        }
        cursor.insertText(text.mid(start, end - start), charFormat(p, script));
        start = end;
    }
}

bool LayoutState::continueBlock(QTextCursor &cursor)
{
    // Shares the paragraph count with the whole build; passing maxBlocks refuses the document.
    if (++blocks > maxBlocks) {
        tooLarge = true;
        return false;
    }
    // The first piece keeps its top spacing and indent but loses its bottom spacing. The new piece
    // gets the bottom spacing, no top spacing, no indent and no forced page break, so the two read
    // as one paragraph. The cursor's character format carries on into the new block.
    QTextBlockFormat format = cursor.blockFormat();
    QTextBlockFormat ended = format;
    ended.setBottomMargin(0);
    cursor.setBlockFormat(ended);
    format.setTopMargin(0);
    format.setTextIndent(0);
    format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    cursor.insertBlock(format, cursor.charFormat());
    return true;
}

} // namespace tolvane::docxlayout
