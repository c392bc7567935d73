#include "core/docx/DocxLayoutBuilder.h"

#include "core/docx/DocxListLabel.h"
#include "core/docx/DocxNumbering.h"
#include "core/docx/DocxPageLayoutData.h"
#include "core/docx/DocxStyles.h"
#include "core/xlsx/package/PackagePaths.h"
#include "core/xml/XmlUtil.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <atomic>
#include <functional>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// Containers (tables in cells, text boxes, content controls) nested deeper than this are refused:
// nothing a word processor writes comes close, and layout must not run out of stack.
constexpr int maxDepth = 100;
// Qt's table layout measures a nested table several times for each level around it, so time
// grows exponentially with nesting; tables nested deeper than this show their cells' content
// as plain paragraphs instead.
constexpr int maxTableNesting = 6;
// Paragraphs beyond this make a document too large to preview.
constexpr int maxBlocks = 200000;
// Table grid places (rows × grid columns, all tables together) beyond this make a document too
// large to preview: the table layout's time grows with them (60,000 take some seconds).
constexpr qint64 maxTableCells = 60000;
// Longest side of a picture on a page, in points; larger sizes are damaged values.
constexpr qreal maxPictureSide = 2000;
// Pictures are kept at this many pixels per point at most (216 dpi).
constexpr qreal pictureResolution = 3;
// Font size when neither the document nor its styles give one.
constexpr qreal defaultFontSize = 10.5;
constexpr qreal emuPerPoint = 12700;
// Characters a run's text can have in UTF-8 at most per character of the text: a longer text
// is over the character limit without being converted first.
constexpr qint64 maxUtf8BytesPerCharacter = 3;

// Raised to ask the layouts running now to stop (stopRunningDocxLayouts()).
std::atomic<quint64> layoutGeneration{0};

bool named(const pugi::xml_node &n, const char *name)
{
    return n.type() == pugi::node_element && xml::is(n, name);
}

bool isOn(const pugi::xml_node &property)
{
    if (!property)
        return false;
    const char *v = xml::attr(property, "val").value();
    return !(std::strcmp(v, "0") == 0 || std::strcmp(v, "false") == 0 || std::strcmp(v, "off") == 0);
}

QString attrText(const pugi::xml_node &n, const char *name) { return QString::fromUtf8(xml::attr(n, name).value()); }

// The branch of a markup-compatibility choice that a reader without the extensions shows: the
// first choice when it holds a drawing we can show, else the fallback.
pugi::xml_node chosenBranch(const pugi::xml_node &alternate)
{
    pugi::xml_node choice = xml::child(alternate, "Choice");
    pugi::xml_node fallback = xml::child(alternate, "Fallback");
    if (choice && (!fallback || xml::child(choice, "drawing") || xml::child(choice, "r") || xml::child(choice, "p")))
        return choice;
    return fallback ? fallback : choice;
}

// Characters written with the East Asian font of a run: CJK ideographs and punctuation, kana,
// hangul, full-width forms (and characters beyond the basic plane, mostly rare ideographs).
bool isEastAsian(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x1100 && u <= 0x11ff) || (u >= 0x2e80 && u <= 0x9fff) || (u >= 0xa960 && u <= 0xa97f)
           || (u >= 0xac00 && u <= 0xd7ff) || (u >= 0xf900 && u <= 0xfaff) || (u >= 0xfe30 && u <= 0xfe4f)
           || (u >= 0xff00 && u <= 0xffef) || c.isSurrogate() || u == 0x201c || u == 0x201d || u == 0x2018
           || u == 0x2019 || u == 0x2014 || u == 0x2026;
}

// A font that fontconfig finds for a font named in a document, by kind: Chinese, Japanese and
// Korean families map to the matching Noto CJK face, common Latin families to DejaVu.
QString substituteFont(const QString &family, bool eastAsian)
{
    static const QHash<QString, QString> known = [] {
        QHash<QString, QString> map;
        const QString serifSc = u"Noto Serif CJK SC"_s, sansSc = u"Noto Sans CJK SC"_s;
        for (const char *name : {"宋体", "SimSun", "新宋体", "NSimSun", "仿宋", "FangSong", "仿宋_GB2312", "楷体",
                                 "KaiTi", "楷体_GB2312", "华文宋体", "STSong", "华文仿宋", "STFangsong", "华文楷体",
                                 "STKaiti", "方正小标宋简体", "方正仿宋_GBK", "方正楷体_GBK", "宋体-简", "Songti SC",
                                 "细明体", "MingLiU", "新细明体", "PMingLiU", "标楷体", "DFKai-SB", "华文中宋", "STZhongsong"})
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
        for (const char *name : {"Times New Roman", "Cambria", "Georgia", "Garamond", "Book Antiqua", "Palatino Linotype",
                                 "Century", "Times", "Liberation Serif", "Bookman Old Style", "Constantia"})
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
    return eastAsian ? u"Noto Serif CJK SC"_s : QString();
}

// A length of a VML style ("width:120pt;height:3cm"), in points.
qreal vmlLength(const QString &style, const QString &name)
{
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
    if (b.doubled)
        return QTextFrameFormat::BorderStyle_Double;
    if (b.dashed)
        return QTextFrameFormat::BorderStyle_Dashed;
    if (b.dotted)
        return QTextFrameFormat::BorderStyle_Dotted;
    return QTextFrameFormat::BorderStyle_Solid;
}

// The page geometry and header/footer references of one section (w:sectPr), in points.
struct SectionInfo {
    QSizeF size{595.3, 841.9};
    QMarginsF margins{90, 72, 90, 72};
    qreal headerDistance = 42.55;
    qreal footerDistance = 49.6;
    bool titlePage = false;
    bool continuous = false;
    std::optional<int> pageStart;
    QHash<QString, QString> headers; // "default" / "first" / "even" → part
    QHash<QString, QString> footers;

    bool sameGeometry(const SectionInfo &o) const { return size == o.size && margins == o.margins; }
};

// A part's relationships by id.
using Relations = QHash<QString, PackageRelationship>;

Relations relationsOf(const DocxPackage &package, const QString &part)
{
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
        const qreal w = std::clamp(xml::attr(sz, "w").as_double(11906) / 20.0, 72.0, 1584.0);
        const qreal h = std::clamp(xml::attr(sz, "h").as_double(16838) / 20.0, 72.0, 1584.0);
        s.size = QSizeF(w, h);
    }
    if (pugi::xml_node m = xml::child(sectPr, "pgMar")) {
        auto len = [&](const char *name, qreal fallback) {
            pugi::xml_attribute a = xml::attr(m, name);
            return a ? std::abs(std::clamp(a.as_double(), -31680.0, 31680.0)) / 20.0 : fallback;
        };
        s.margins = QMarginsF(len("left", 90), len("top", 72), len("right", 90), len("bottom", 72));
        s.headerDistance = len("header", 42.55);
        s.footerDistance = len("footer", 49.6);
    }
    // Margins that leave less than an inch of text are damaged values: keep a usable area.
    const qreal room = 36;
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
    if (pugi::xml_node numbers = xml::child(sectPr, "pgNumType")) {
        if (pugi::xml_attribute start = xml::attr(numbers, "start"))
            s.pageStart = std::clamp(start.as_int(), 0, 100000);
    }
    for (pugi::xml_node n = sectPr.first_child(); n; n = n.next_sibling()) {
        const bool header = named(n, "headerReference");
        if (!header && !named(n, "footerReference"))
            continue;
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

// Theme fonts of the document (word/theme/theme1.xml): Latin and East Asian, minor and major.
struct ThemeFonts {
    QString minorLatin, majorLatin, minorEastAsia, majorEastAsia;

    QString resolve(const QString &theme) const
    {
        if (theme.startsWith(u"major"))
            return theme.endsWith(u"EastAsia") ? majorEastAsia : majorLatin;
        return theme.endsWith(u"EastAsia") ? minorEastAsia : minorLatin;
    }
};

ThemeFonts readTheme(const DocxPackage &package)
{
    ThemeFonts fonts;
    const QString part = package.relatedPart(package.mainPart(), u"theme"_s);
    const QByteArray *bytes = part.isEmpty() ? nullptr : package.part(part);
    if (!bytes)
        return fonts;
    pugi::xml_document doc;
    if (!xml::parse(doc, *bytes, part))
        return fonts;
    pugi::xml_node scheme = xml::child(xml::child(doc.document_element(), "themeElements"), "fontScheme");
    auto read = [](const pugi::xml_node &font, QString &latin, QString &eastAsia) {
        latin = attrText(xml::child(font, "latin"), "typeface");
        eastAsia = attrText(xml::child(font, "ea"), "typeface");
        for (pugi::xml_node f = font.first_child(); f && eastAsia.isEmpty(); f = f.next_sibling()) {
            if (named(f, "font") && std::strcmp(xml::attr(f, "script").value(), "Hans") == 0)
                eastAsia = attrText(f, "typeface");
        }
    };
    read(xml::child(scheme, "minorFont"), fonts.minorLatin, fonts.minorEastAsia);
    read(xml::child(scheme, "majorFont"), fonts.majorLatin, fonts.majorEastAsia);
    return fonts;
}

// A table cell waiting for the layout to give its place on a page.
struct PendingCell {
    QTextDocument *document;
    DocxPageCell cell;
    int firstBlock;
    int lastBlock;
};

// A picture placed by position, waiting for the layout to give its anchor paragraph's page.
struct PendingOverlay {
    QTextDocument *document;
    int block;
    QImage image;
    QSizeF size;
    QString horizontalFrom, horizontalAlign;
    qreal horizontalOffset = 0;
    QString verticalFrom, verticalAlign;
    qreal verticalOffset = 0;
    bool behindText = false;
    bool textBox = false;
};

// The pens of a body paragraph's borders (w:pBdr), drawn once it is laid out.
constexpr int BorderTopProperty = QTextFormat::UserProperty + 4;
constexpr int BorderBottomProperty = QTextFormat::UserProperty + 5;
constexpr int BorderLeftProperty = QTextFormat::UserProperty + 6;
constexpr int BorderRightProperty = QTextFormat::UserProperty + 7;

// Where a text document's content goes: the body (paginated), a header or footer, or notes.
enum class Story { Body, Header, Footer };

// The state of one build: the package and its style sheets, the documents made so far, list
// counters, notes and what waits for the layout.
class LayoutState {
public:
    const DocxPackage &package;
    DocxStyles styles;
    DocxNumbering numbering;
    ThemeFonts theme;
    std::shared_ptr<DocxPageLayout::Data> data;
    QHash<QString, std::array<int, 9>> counters; // numId → the current number of each level
    QHash<QString, QString> imageNames;          // part → resource name
    QHash<QString, QImage> images;               // resource name → image
    QList<std::pair<QString, int>> footnotes;    // (note id, number) in reference order
    QList<std::pair<QString, int>> endnotes;
    std::vector<PendingCell> cells;
    std::vector<PendingOverlay> overlays;
    qreal defaultTab = 21;
    // Font sizes are given to Qt in points of the layout device, whose resolution is the
    // screen's (so that Qt scales no lengths); this turns document points into those.
    qreal fontScale = 1;
    bool evenAndOddHeaders = false;
    int blocks = 0;
    qint64 tableCells = 0;
    int tables = 0;
    bool tooDeep = false;
    bool tooLarge = false;
    // Body documents whose changes are held back until finish().
    std::vector<QTextDocument *> heldBodies;
    // Characters of text written so far (list labels and page numbers included).
    qint64 characters = 0;
    // Explicit page breaks and sections that start a page, counted while writing.
    int pageBreaks = 0;
    bool tooManyPages = false;
    const quint64 generation = layoutGeneration.load();

    explicit LayoutState(const DocxPackage &p)
        : package(p)
    {
    }

    // True when stopRunningDocxLayouts() was called since this layout started.
    bool stopped() const { return layoutGeneration.load() != generation; }
    // True when writing must end: the document is refused or the layout was asked to stop.
    bool refused() const { return tooLarge || tooDeep || tooManyPages || stopped(); }

    // Counts text about to be written; false (and the document too large) past the limit.
    bool addCharacters(qint64 count)
    {
        characters += count;
        if (characters > maxPreviewCharacters)
            tooLarge = true;
        return !tooLarge;
    }

    // Counts a page started by a break; false (and too many pages) past the limit.
    bool addPageBreak()
    {
        if (++pageBreaks >= maxPreviewPages)
            tooManyPages = true;
        return !tooManyPages;
    }

    QTextDocument *newDocument()
    {
        // The layout is made only once the content is complete (finish()), or made empty with
        // the changes held back (openBody()): a layout present while content goes in would be
        // brought up to date after every insertion.
        auto doc = std::make_unique<QTextDocument>();
        doc->setUseDesignMetrics(true);
        doc->setDocumentMargin(0);
        doc->setUndoRedoEnabled(false);
        QTextOption option = doc->defaultTextOption();
        option.setTabStopDistance(defaultTab);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setUseDesignMetrics(true);
        doc->setDefaultTextOption(option);
        QFont font(u"Noto Serif CJK SC"_s);
        font.setPointSizeF(defaultFontSize * fontScale);
        font.setHintingPreference(QFont::PreferNoHinting);
        doc->setDefaultFont(font);
        data->documents.push_back(std::move(doc));
        return data->documents.back().get();
    }

    // Creates the layout of an empty body document and holds back its changes until finish().
    // A layout made on the complete content lays it out lazily, a step at a time, and each
    // step starts again at the last check point before it: a long table was laid out twice.
    // Laid out as one change instead, the content is laid out once, from start to end, and
    // ending one edit rescans the document's frames once rather than after every table merge.
    void openBody(QTextDocument *doc)
    {
        doc->documentLayout()->setPaintDevice(&data->metrics);
        QTextCursor(doc).beginEditBlock();
        heldBodies.push_back(doc);
    }

    // Lays out a document whose content is complete.
    void finish(QTextDocument *doc)
    {
        if (auto held = std::find(heldBodies.begin(), heldBodies.end(), doc); held != heldBodies.end()) {
            heldBodies.erase(held);
            QTextCursor(doc).endEditBlock();
            return;
        }
        doc->documentLayout()->setPaintDevice(&data->metrics);
    }

    // The image of a picture part under a resource name of `doc` (a grey box when it cannot be
    // decoded, e.g. a metafile), or an empty name when the relationship names no part.
    QString pictureResource(QTextDocument *doc, const Relations &relations, const QString &relationId, QSizeF size, QImage *out = nullptr)
    {
        const PackageRelationship r = relations.value(relationId);
        const QByteArray *bytes = r.external || r.target.isEmpty() ? nullptr : package.part(r.target);
        const QString key = (bytes ? r.target : u"?missing"_s) + u'@' + QString::number(int(size.width())) + u'x'
                            + QString::number(int(size.height()));
        QString name = imageNames.value(key);
        if (name.isEmpty()) {
            name = u"docx-picture:%1"_s.arg(imageNames.size());
            imageNames.insert(key, name);
            images.insert(name, decode(bytes, size));
        }
        const QImage image = images.value(name);
        if (doc)
            doc->addResource(QTextDocument::ImageResource, QUrl(name), image);
        if (out)
            *out = image;
        return name;
    }

    static QImage decode(const QByteArray *bytes, QSizeF size)
    {
        QImage image;
        if (bytes) {
            QByteArray copy = *bytes;
            QBuffer buffer(&copy);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            reader.setAutoTransform(true);
            const QSize full = reader.size();
            const QSize wanted(std::max(1, int(size.width() * pictureResolution)), std::max(1, int(size.height() * pictureResolution)));
            if (full.isValid() && (full.width() > wanted.width() * 2 || full.height() > wanted.height() * 2))
                reader.setScaledSize(full.scaled(wanted, Qt::KeepAspectRatio));
            if (full.isValid() && qint64(full.width()) * full.height() <= 80'000'000)
                image = reader.read();
        }
        if (!image.isNull()) {
            const QSize wanted(std::max(1, int(size.width() * pictureResolution)), std::max(1, int(size.height() * pictureResolution)));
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

    // Character format of a run's text; `eastAsian` picks the run's East Asian font.
    QTextCharFormat charFormat(const DocxRunProperties &p, bool eastAsian) const
    {
        QTextCharFormat f;
        QString family;
        if (eastAsian) {
            family = p.eastAsiaFont.value_or(QString());
            if (family.isEmpty() && p.eastAsiaTheme)
                family = theme.resolve(*p.eastAsiaTheme);
        } else {
            family = p.asciiFont.value_or(QString());
            if (family.isEmpty() && p.asciiTheme)
                family = theme.resolve(*p.asciiTheme);
        }
        QStringList families;
        if (!family.isEmpty())
            families << family;
        const QString substitute = substituteFont(family, eastAsian);
        if (!substitute.isEmpty())
            families << substitute;
        if (!eastAsian)
            families << u"Noto Serif CJK SC"_s;
        if (!families.isEmpty())
            f.setFontFamilies(families);
        f.setFontPointSize(p.size.value_or(defaultFontSize) * fontScale);
        f.setFontHintingPreference(QFont::PreferNoHinting);
        if (p.bold.value_or(false))
            f.setFontWeight(QFont::Bold);
        if (p.italic.value_or(false))
            f.setFontItalic(true);
        if (p.strike.value_or(false))
            f.setFontStrikeOut(true);
        if (p.underline && *p.underline != u"none") {
            const QString &u = *p.underline;
            f.setUnderlineStyle(u.contains(u"wave")     ? QTextCharFormat::WaveUnderline
                                : u.contains(u"dotDash") ? QTextCharFormat::DashDotLine
                                : u.contains(u"dash")    ? QTextCharFormat::DashUnderline
                                : u.contains(u"dot")     ? QTextCharFormat::DotLine
                                                         : QTextCharFormat::SingleUnderline);
        }
        if (p.colour && p.colour->isValid())
            f.setForeground(*p.colour);
        if (p.highlight && p.highlight->isValid())
            f.setBackground(*p.highlight);
        else if (p.shading && p.shading->isValid())
            f.setBackground(*p.shading);
        if (p.verticalAlign == u"superscript")
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (p.verticalAlign == u"subscript")
            f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        if (p.caps.value_or(false))
            f.setFontCapitalization(QFont::AllUppercase);
        else if (p.smallCaps.value_or(false))
            f.setFontCapitalization(QFont::SmallCaps);
        if (p.spacing && *p.spacing != 0) {
            f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            f.setFontLetterSpacing(std::clamp(*p.spacing, -20.0, 100.0));
        }
        if (p.scale && *p.scale != 100)
            f.setFontStretch(std::clamp(*p.scale, 1, 4000));
        return f;
    }

    // Inserts text, each stretch in the font of its script. A paragraph that grows past the
    // block limit goes on in a new block of the same format.
    void insertText(QTextCursor &cursor, const QString &text, const DocxRunProperties &p)
    {
        if (refused() || !addCharacters(text.size()))
            return;
        qsizetype start = 0;
        while (start < text.size()) {
            qsizetype room = maxPreviewBlockCharacters - (cursor.position() - cursor.block().position());
            if (room <= 0) {
                if (!continueBlock(cursor))
                    return;
                room = maxPreviewBlockCharacters;
            }
            const bool eastAsian = isEastAsian(text[start]);
            qsizetype end = start + 1;
            while (end < text.size() && end - start < room && isEastAsian(text[end]) == eastAsian)
                ++end;
            if (end < text.size() && end - start == room) {
                // Cut after a space near the end when there is one, and never inside a
                // surrogate pair.
                for (qsizetype k = end; k > end - 200 && k > start + 1; --k) {
                    if (text[k - 1].isSpace()) {
                        end = k;
                        break;
                    }
                }
                if (end - start > 1 && text[end].isLowSurrogate())
                    --end;
            }
            cursor.insertText(text.mid(start, end - start), charFormat(p, eastAsian));
            start = end;
        }
    }

    // Ends the block at the cursor and goes on in a piece of it: the same format, with the
    // spacing below moved to the piece and no spacing above it, no indent of a first line and
    // no break before it.
    bool continueBlock(QTextCursor &cursor)
    {
        if (++blocks > maxBlocks) {
            tooLarge = true;
            return false;
        }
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
};

// Open complex fields of a paragraph: their instruction and whether their result has started.
struct Field {
    QString instruction;
    bool inResult = false;
    bool replaced = false; // result replaced by a page number
};

// Writes WordprocessingML block content into a text document at a cursor.
class Writer {
public:
    Writer(LayoutState &state, QTextDocument *doc, Relations relations, Story story)
        : m_state(state)
        , m_doc(doc)
        , m_relations(std::move(relations))
        , m_story(story)
    {
    }

    // Page-number fields of headers and footers show these.
    void setPageNumbers(int number, int total)
    {
        m_pageNumber = number;
        m_pageTotal = total;
    }
    // True when a page-number field was written (the result depends on the page).
    bool usedPageNumber() const { return m_usedPageNumber; }
    // Notes write their own number where the note's reference mark stands.
    void setNoteNumber(const QString &label) { m_noteLabel = label; }

    // Writes the block content of a container (body, cell, text box, note).
    void blocks(QTextCursor &cursor, const pugi::xml_node &container, bool &fresh, int depth)
    {
        if (!enter(depth))
            return;
        for (pugi::xml_node n = container.first_child(); n; n = n.next_sibling())
            block(cursor, n, fresh, depth);
    }

    // Writes one block-level element: a paragraph, a table, or a wrapper of such.
    void block(QTextCursor &cursor, const pugi::xml_node &n, bool &fresh, int depth)
    {
        if (n.type() != pugi::node_element || m_state.refused())
            return;
        if (xml::is(n, "p")) {
            paragraph(cursor, n, fresh, depth + 1);
        } else if (xml::is(n, "tbl")) {
            table(cursor, n, fresh, depth + 1);
        } else if (xml::is(n, "sdt")) {
            blocks(cursor, xml::child(n, "sdtContent"), fresh, depth + 1);
        } else if (xml::is(n, "customXml") || xml::is(n, "ins") || xml::is(n, "moveTo") || xml::is(n, "smartTag")) {
            blocks(cursor, n, fresh, depth + 1);
        } else if (xml::is(n, "AlternateContent")) {
            blocks(cursor, chosenBranch(n), fresh, depth + 1);
        }
        // Deleted and moved-away content, section properties, bookmarks and the like show nothing.
    }

    // Writes one paragraph (without the blocks that follow it).
    void paragraph(QTextCursor &cursor, const pugi::xml_node &p, bool &fresh, int depth)
    {
        const pugi::xml_node pPr = xml::child(p, "pPr");
        const DocxParagraphProperties direct = DocxParagraphProperties::read(pPr);
        QString styleId = direct.style.value_or(QString());
        if (styleId.isEmpty())
            styleId = m_state.styles.defaultParagraphStyle();

        DocxParagraphProperties props = m_state.styles.defaultParagraph();
        props.overlay(m_state.styles.paragraphProperties(styleId));
        DocxParagraphProperties withDirect = props;
        withDirect.overlay(direct);
        const QString numId = withDirect.numId.value_or(QString());
        const int level = std::clamp(withDirect.level.value_or(0), 0, 8);
        const DocxNumbering::Level *listLevel = numId.isEmpty() || numId == u"0" ? nullptr : m_state.numbering.level(numId, level);
        if (listLevel)
            props.overlay(listLevel->paragraph);
        props.overlay(direct);

        DocxRunProperties base = m_state.styles.defaultRun();
        base.overlay(m_state.styles.runProperties(styleId));
        DocxRunProperties mark = base;
        mark.overlay(DocxRunProperties::read(xml::child(pPr, "rPr")));
        mark.style.reset();
        const qreal fontSize = base.size.value_or(defaultFontSize);

        m_blockFormat = blockFormat(props, fontSize);
        QTextCharFormat markFormat = m_state.charFormat(mark, true);
        startBlock(cursor, fresh, m_blockFormat, markFormat);

        // Pictures and text boxes that float beside the text go in before the paragraph's text.
        floats(cursor, p, depth);

        m_fields.clear();
        if (listLevel)
            listLabel(cursor, numId, level, *listLevel, mark);
        inlines(cursor, p, base, depth + 1);
    }

private:
    bool enter(int depth)
    {
        if (depth > maxDepth)
            m_state.tooDeep = true;
        return !m_state.tooDeep;
    }

    // Starts a new block, or takes the empty one a new document, cell or frame begins with.
    void startBlock(QTextCursor &cursor, bool &fresh, const QTextBlockFormat &format, const QTextCharFormat &charFormat)
    {
        if (++m_state.blocks > maxBlocks) {
            m_state.tooLarge = true;
            return;
        }
        if ((format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) && !m_state.addPageBreak())
            return;
        if (fresh) {
            cursor.setBlockFormat(format);
            // Merged: the first block of a table cell carries the cell's format and spans.
            QTextCharFormat merged = cursor.blockCharFormat();
            merged.merge(charFormat);
            cursor.setBlockCharFormat(merged);
            fresh = false;
        } else {
            cursor.insertBlock(format, charFormat);
        }
    }

    // Makes the block at the cursor a line of no height: what stands before a table or frame.
    void makeSpacer(QTextCursor &cursor, bool &fresh)
    {
        QTextBlockFormat spacer;
        spacer.setLineHeight(0, QTextBlockFormat::FixedHeight);
        QTextCharFormat tiny;
        tiny.setFontPointSize(m_state.fontScale);
        startBlock(cursor, fresh, spacer, tiny);
    }

    QTextBlockFormat blockFormat(const DocxParagraphProperties &p, qreal fontSize) const
    {
        QTextBlockFormat f;
        const QString align = p.alignment.value_or(QString());
        if (align == u"center")
            f.setAlignment(Qt::AlignHCenter);
        else if (align == u"right" || align == u"end")
            f.setAlignment(Qt::AlignRight);
        else if (align == u"both" || align == u"distribute" || align == u"lowKashida" || align == u"mediumKashida"
                 || align == u"highKashida" || align == u"thaiDistribute")
            f.setAlignment(Qt::AlignJustify);
        else
            f.setAlignment(Qt::AlignLeft);
        // Characters win over lengths; zero characters leave the length in force.
        qreal left = p.leftChars && *p.leftChars != 0 ? *p.leftChars * fontSize : p.left.value_or(0);
        qreal first = p.firstLineChars && *p.firstLineChars != 0 ? *p.firstLineChars * fontSize : p.firstLine.value_or(0);
        left = std::clamp(left, -200.0, 1000.0);
        first = std::clamp(first, -1000.0, 1000.0);
        f.setLeftMargin(std::max(0.0, left));
        f.setRightMargin(std::clamp(p.right.value_or(0), 0.0, 1000.0));
        f.setTextIndent(first);
        const qreal lineHeight = fontSize * 1.3;
        const qreal before = p.beforeLines ? *p.beforeLines * lineHeight : p.before.value_or(0);
        const qreal after = p.afterLines ? *p.afterLines * lineHeight : p.after.value_or(0);
        f.setTopMargin(std::clamp(before, 0.0, 1000.0));
        f.setBottomMargin(std::clamp(after, 0.0, 1000.0));
        if (p.line && p.lineRule) {
            if (*p.lineRule == u"exact" && *p.line > 0)
                f.setLineHeight(*p.line, QTextBlockFormat::FixedHeight);
            else if (*p.lineRule == u"atLeast" && *p.line > 0)
                f.setLineHeight(*p.line, QTextBlockFormat::MinimumHeight);
            else if (*p.lineRule == u"auto" && *p.line > 0)
                f.setLineHeight(std::clamp(*p.line, 0.3, 10.0) * 100, QTextBlockFormat::ProportionalHeight);
        }
        if (p.pageBreakBefore.value_or(false) && m_story == Story::Body)
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        if (m_story == Story::Body) {
            auto border = [&](const std::optional<DocxBorder> &b, int property) {
                if (!b || !b->visible)
                    return;
                QPen pen(b->colour.isValid() ? b->colour : QColor(Qt::black), b->doubled ? b->width * 2 : b->width);
                pen.setStyle(b->dashed ? Qt::DashLine : b->dotted ? Qt::DotLine : Qt::SolidLine);
                pen.setCapStyle(Qt::FlatCap);
                f.setProperty(property, pen);
            };
            border(p.borderTop, BorderTopProperty);
            border(p.borderBottom, BorderBottomProperty);
            border(p.borderLeft, BorderLeftProperty);
            border(p.borderRight, BorderRightProperty);
        }
        if (p.shading && p.shading->isValid())
            f.setBackground(*p.shading);
        QList<QTextOption::Tab> tabs;
        for (qreal pos : p.tabs.value_or(QList<qreal>())) {
            // Stops are measured from the text's left edge; the layout measures from the indent.
            const qreal at = pos - std::max(0.0, left);
            if (at > 0)
                tabs.append(QTextOption::Tab(at, QTextOption::LeftTab));
        }
        // A hanging indent gets a stop where the following lines start, as word processors do.
        if (first < 0)
            tabs.prepend(QTextOption::Tab(0, QTextOption::LeftTab));
        if (!tabs.isEmpty())
            f.setTabPositions(tabs);
        return f;
    }

    void listLabel(QTextCursor &cursor, const QString &numId, int level, const DocxNumbering::Level &def,
                   const DocxRunProperties &mark)
    {
        std::array<int, 9> &counters = [&]() -> std::array<int, 9> & {
            auto it = m_state.counters.find(numId);
            if (it == m_state.counters.end()) {
                std::array<int, 9> fresh;
                for (int i = 0; i < 9; ++i)
                    fresh[size_t(i)] = m_state.numbering.start(numId, i) - 1;
                it = m_state.counters.insert(numId, fresh);
            }
            return *it;
        }();
        ++counters[size_t(level)];
        for (int deeper = level + 1; deeper < 9; ++deeper) {
            const DocxNumbering::Level *d = m_state.numbering.level(numId, deeper);
            if (!d || d->restartAfter < 0 || d->restartAfter >= level)
                counters[size_t(deeper)] = m_state.numbering.start(numId, deeper) - 1;
        }
        QString label;
        if (def.format == u"bullet") {
            label = docxBulletText(def.text);
        } else {
            const QString &text = def.text;
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'9') {
                    const int which = text[i + 1].unicode() - u'1';
                    const DocxNumbering::Level *l = m_state.numbering.level(numId, which);
                    const QString format = l ? l->format : u"decimal"_s;
                    const int value = std::max(counters[size_t(which)], which == level ? 0 : m_state.numbering.start(numId, which));
                    label += docxNumberText(value, (def.legal && which != level) || format == u"bullet" ? u"decimal"_s : format);
                    ++i;
                } else {
                    label += text[i];
                }
            }
        }
        if (label.isEmpty())
            return;
        if (def.suffix == u"tab")
            label += u'\t';
        else if (def.suffix == u"space")
            label += u' ';
        DocxRunProperties props = mark;
        props.overlay(def.run);
        props.underline.reset();
        props.highlight.reset();
        m_state.insertText(cursor, label, props);
    }

    void inlines(QTextCursor &cursor, const pugi::xml_node &parent, const DocxRunProperties &base, int depth)
    {
        if (!enter(depth))
            return;
        for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
            if (n.type() != pugi::node_element)
                continue;
            if (xml::is(n, "r")) {
                run(cursor, n, base, depth + 1);
            } else if (xml::is(n, "fldSimple")) {
                const QString instruction = attrText(n, "instr").trimmed();
                if (pageField(instruction)) {
                    writePageField(cursor, instruction, base, n, depth);
                } else {
                    inlines(cursor, n, base, depth + 1);
                }
            } else if (xml::is(n, "hyperlink") || xml::is(n, "smartTag") || xml::is(n, "customXml")
                       || xml::is(n, "ins") || xml::is(n, "moveTo") || xml::is(n, "dir") || xml::is(n, "bdo")) {
                inlines(cursor, n, base, depth + 1);
            } else if (xml::is(n, "sdt")) {
                inlines(cursor, xml::child(n, "sdtContent"), base, depth + 1);
            } else if (xml::is(n, "AlternateContent")) {
                inlines(cursor, chosenBranch(n), base, depth + 1);
            }
        }
    }

    static bool pageField(const QString &instruction)
    {
        const QString word = instruction.section(u' ', 0, 0, QString::SectionSkipEmpty).toUpper();
        return word == u"PAGE" || word == u"NUMPAGES" || word == u"SECTIONPAGES";
    }

    // Writes the number a page field shows (headers and footers); the body keeps the result
    // the document holds.
    void writePageField(QTextCursor &cursor, const QString &instruction, const DocxRunProperties &base,
                        const pugi::xml_node &fldSimple, int depth)
    {
        if (m_story == Story::Body) {
            inlines(cursor, fldSimple, base, depth + 1);
            return;
        }
        DocxRunProperties props = base;
        if (pugi::xml_node r = xml::child(fldSimple, "r"))
            props = runProperties(r, base);
        const QString word = instruction.section(u' ', 0, 0, QString::SectionSkipEmpty).toUpper();
        m_state.insertText(cursor, QString::number(word == u"PAGE" ? m_pageNumber : m_pageTotal), props);
        m_usedPageNumber = true;
    }

    DocxRunProperties runProperties(const pugi::xml_node &r, const DocxRunProperties &base) const
    {
        DocxRunProperties props = base;
        const DocxRunProperties direct = DocxRunProperties::read(xml::child(r, "rPr"));
        if (direct.style && !direct.style->isEmpty())
            props.overlay(m_state.styles.runProperties(*direct.style));
        props.overlay(direct);
        return props;
    }

    bool suppressed() const
    {
        for (const Field &f : m_fields) {
            if (!f.inResult || f.replaced)
                return true;
        }
        return false;
    }

    void text(QTextCursor &cursor, const QString &text, const DocxRunProperties &props)
    {
        if (text.isEmpty() || suppressed() || props.hidden.value_or(false))
            return;
        m_state.insertText(cursor, text, props);
    }

    void run(QTextCursor &cursor, const pugi::xml_node &r, const DocxRunProperties &base, int depth)
    {
        const DocxRunProperties props = runProperties(r, base);
        for (pugi::xml_node n = r.first_child(); n; n = n.next_sibling()) {
            if (n.type() != pugi::node_element)
                continue;
            if (xml::is(n, "t")) {
                // A text far over the limit is refused before it is converted.
                const char *raw = n.text().get();
                const qint64 bytes = qint64(std::strlen(raw));
                if (bytes > maxPreviewCharacters * maxUtf8BytesPerCharacter) {
                    m_state.tooLarge = true;
                    return;
                }
                text(cursor, QString::fromUtf8(raw, bytes), props);
            } else if (xml::is(n, "tab") || xml::is(n, "ptab")) {
                text(cursor, u"\t"_s, props);
            } else if (xml::is(n, "br") || xml::is(n, "cr")) {
                const char *type = xml::attr(n, "type").value();
                if (std::strcmp(type, "page") == 0 && m_story == Story::Body && !suppressed()) {
                    pageBreak(cursor);
                } else {
                    text(cursor, QString(QChar::LineSeparator), props);
                }
            } else if (xml::is(n, "noBreakHyphen")) {
                text(cursor, u"-"_s, props);
            } else if (xml::is(n, "sym")) {
                bool ok = false;
                const uint code = QByteArray(xml::attr(n, "char").value()).toUInt(&ok, 16);
                if (ok && code > 0 && code < 0xffff)
                    text(cursor, docxBulletText(QString(QChar(char16_t(code >= 0xf000 ? code : code)))), props);
            } else if (xml::is(n, "fldChar")) {
                const char *type = xml::attr(n, "fldCharType").value();
                if (std::strcmp(type, "begin") == 0) {
                    m_fields.push_back(Field{});
                } else if (std::strcmp(type, "separate") == 0 && !m_fields.empty()) {
                    Field &f = m_fields.back();
                    f.inResult = true;
                    if (m_story != Story::Body && pageField(f.instruction.trimmed()) && m_fields.size() == 1) {
                        const QString word = f.instruction.trimmed().section(u' ', 0, 0, QString::SectionSkipEmpty).toUpper();
                        m_state.insertText(cursor, QString::number(word == u"PAGE" ? m_pageNumber : m_pageTotal), props);
                        m_usedPageNumber = true;
                        f.replaced = true;
                    }
                } else if (std::strcmp(type, "end") == 0 && !m_fields.empty()) {
                    const Field f = m_fields.back();
                    m_fields.pop_back();
                    // A field without a result part: page numbers are still shown.
                    if (!f.inResult && m_story != Story::Body && pageField(f.instruction.trimmed()) && m_fields.empty()) {
                        const QString word = f.instruction.trimmed().section(u' ', 0, 0, QString::SectionSkipEmpty).toUpper();
                        m_state.insertText(cursor, QString::number(word == u"PAGE" ? m_pageNumber : m_pageTotal), props);
                        m_usedPageNumber = true;
                    }
                }
            } else if (xml::is(n, "instrText")) {
                if (!m_fields.empty() && !m_fields.back().inResult)
                    m_fields.back().instruction += QString::fromUtf8(n.text().get());
            } else if (xml::is(n, "footnoteReference") || xml::is(n, "endnoteReference")) {
                if (suppressed())
                    continue;
                const bool foot = xml::is(n, "footnoteReference");
                auto &list = foot ? m_state.footnotes : m_state.endnotes;
                const int number = int(list.size()) + 1;
                list.append({attrText(n, "id"), number});
                DocxRunProperties mark = props;
                mark.verticalAlign = u"superscript"_s;
                m_state.insertText(cursor, foot ? QString::number(number) : docxNumberText(number, u"lowerRoman"_s), mark);
            } else if (xml::is(n, "footnoteRef") || xml::is(n, "endnoteRef")) {
                DocxRunProperties mark = props;
                mark.verticalAlign = u"superscript"_s;
                if (!m_noteLabel.isEmpty())
                    m_state.insertText(cursor, m_noteLabel, mark);
            } else if (xml::is(n, "drawing")) {
                if (!suppressed())
                    drawing(cursor, n, depth);
            } else if (xml::is(n, "pict") || xml::is(n, "object")) {
                if (!suppressed())
                    vml(cursor, n, depth);
            } else if (xml::is(n, "ruby")) {
                if (pugi::xml_node rubyBase = xml::child(n, "rubyBase"))
                    inlines(cursor, rubyBase, props, depth + 1);
            } else if (xml::is(n, "AlternateContent")) {
                pugi::xml_node branch = chosenBranch(n);
                for (pugi::xml_node c = branch.first_child(); c; c = c.next_sibling()) {
                    if (named(c, "drawing") && !suppressed())
                        drawing(cursor, c, depth);
                    else if (named(c, "pict") && !suppressed())
                        vml(cursor, c, depth);
                }
            }
            // Deleted text (w:delText), comments' marks and the like show nothing.
        }
    }

    // Continues the paragraph on a new page.
    void pageBreak(QTextCursor &cursor)
    {
        QTextBlockFormat f = m_blockFormat;
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        f.setTopMargin(0);
        f.setTextIndent(0);
        const QTextCharFormat charFormat = cursor.charFormat();
        if (++m_state.blocks > maxBlocks) {
            m_state.tooLarge = true;
            return;
        }
        if (!m_state.addPageBreak())
            return;
        cursor.insertBlock(f, charFormat);
    }

    // The size of a DrawingML object (wp:extent), in points; empty when damaged.
    static QSizeF extentOf(const pugi::xml_node &holder)
    {
        pugi::xml_node extent = xml::child(holder, "extent");
        const qreal w = xml::attr(extent, "cx").as_double() / emuPerPoint;
        const qreal h = xml::attr(extent, "cy").as_double() / emuPerPoint;
        if (!(w > 0.1 && h > 0.1) || w > maxPictureSide || h > maxPictureSide)
            return {};
        return QSizeF(w, h);
    }

    static pugi::xml_node descendant(const pugi::xml_node &node, const char *name, int depth = 0)
    {
        if (depth > 40)
            return {};
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element)
                continue;
            if (xml::is(c, name))
                return c;
            if (xml::is(c, "txbxContent"))
                continue; // what a text box holds is its own content
            if (pugi::xml_node found = descendant(c, name, depth + 1))
                return found;
        }
        return {};
    }

    void drawing(QTextCursor &cursor, const pugi::xml_node &drawing, int depth)
    {
        for (pugi::xml_node holder = drawing.first_child(); holder; holder = holder.next_sibling()) {
            if (named(holder, "inline"))
                inlineObject(cursor, holder, depth);
            // Anchored objects went in before the paragraph's text (floats()).
        }
    }

    void inlineObject(QTextCursor &cursor, const pugi::xml_node &holder, int depth)
    {
        const QSizeF size = extentOf(holder);
        if (size.isEmpty())
            return;
        if (pugi::xml_node content = descendant(holder, "txbxContent")) {
            // An inline text box: a framed box in its own line.
            textBoxFrame(cursor, content, size, QTextFrameFormat::InFlow, depth);
            return;
        }
        pugi::xml_node blip = descendant(holder, "blip");
        const QString name = m_state.pictureResource(m_doc, m_relations, blip ? attrText(blip, "embed") : QString(), size);
        QTextImageFormat image;
        image.setName(name);
        image.setWidth(size.width());
        image.setHeight(size.height());
        cursor.insertImage(image);
    }

    void vml(QTextCursor &cursor, const pugi::xml_node &pict, int depth)
    {
        pugi::xml_node shape;
        for (pugi::xml_node c = pict.first_child(); c && !shape; c = c.next_sibling()) {
            if (named(c, "shape") || named(c, "rect") || named(c, "roundrect"))
                shape = c;
        }
        if (!shape)
            return;
        const QString style = attrText(shape, "style");
        const QSizeF size(vmlLength(style, u"width"_s), vmlLength(style, u"height"_s));
        if (!(size.width() > 0.1 && size.height() > 0.1) || size.width() > maxPictureSide || size.height() > maxPictureSide)
            return;
        if (pugi::xml_node content = descendant(shape, "txbxContent")) {
            textBoxFrame(cursor, content, size, QTextFrameFormat::InFlow, depth);
            return;
        }
        pugi::xml_node data = descendant(shape, "imagedata");
        if (!data)
            return;
        const QString name = m_state.pictureResource(m_doc, m_relations, attrText(data, "id"), size);
        QTextImageFormat image;
        image.setName(name);
        image.setWidth(size.width());
        image.setHeight(size.height());
        cursor.insertImage(image);
    }

    // A text box as a framed box of its size holding its paragraphs.
    void textBoxFrame(QTextCursor &cursor, const pugi::xml_node &content, QSizeF size, QTextFrameFormat::Position position, int depth)
    {
        if (!enter(depth + 1))
            return;
        // Frames stand between blocks: end the current line of text first.
        QTextFrameFormat f;
        f.setPosition(position);
        f.setWidth(QTextLength(QTextLength::FixedLength, size.width()));
        f.setHeight(QTextLength(QTextLength::FixedLength, size.height()));
        f.setBorder(0.75);
        f.setBorderBrush(QColor(0x60, 0x60, 0x60));
        f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        f.setPadding(3.6);
        f.setMargin(2);
        const QTextBlockFormat outer = cursor.blockFormat();
        QTextFrame *frame = cursor.insertFrame(f);
        QTextCursor inside = frame->firstCursorPosition();
        bool fresh = true;
        Writer inner(m_state, m_doc, m_relations, m_story);
        inner.m_pageNumber = m_pageNumber;
        inner.m_tableNesting = m_tableNesting;
        inner.m_pageTotal = m_pageTotal;
        inner.blocks(inside, content, fresh, depth + 1);
        m_usedPageNumber = m_usedPageNumber || inner.m_usedPageNumber;
        cursor = frame->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
        cursor.setBlockFormat(outer);
    }

    // The anchored objects of a paragraph (outside its text boxes and deleted content).
    void collectAnchors(const pugi::xml_node &node, std::vector<pugi::xml_node> &out, int depth)
    {
        if (depth > 40)
            return;
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element)
                continue;
            if (xml::is(c, "del") || xml::is(c, "moveFrom") || xml::is(c, "txbxContent") || xml::is(c, "pPr")
                || xml::is(c, "rPr"))
                continue;
            if (xml::is(c, "anchor")) {
                out.push_back(c);
                continue;
            }
            if (xml::is(c, "AlternateContent")) {
                collectAnchors(chosenBranch(c), out, depth + 1);
                continue;
            }
            collectAnchors(c, out, depth + 1);
        }
    }

    // Anchored pictures and text boxes: those that text wraps around become floating frames
    // before the paragraph; those in front of or behind the text are placed by position once
    // the layout is known.
    void floats(QTextCursor &cursor, const pugi::xml_node &p, int depth)
    {
        std::vector<pugi::xml_node> anchors;
        collectAnchors(p, anchors, 0);
        for (const pugi::xml_node &anchor : anchors) {
            const QSizeF size = extentOf(anchor);
            if (size.isEmpty())
                continue;
            const bool wrapNone = xml::child(anchor, "wrapNone");
            pugi::xml_node content = descendant(anchor, "txbxContent");
            pugi::xml_node blip = descendant(anchor, "blip");
            pugi::xml_node posH = xml::child(anchor, "positionH");
            pugi::xml_node posV = xml::child(anchor, "positionV");
            if (wrapNone && !content && m_story == Story::Body) {
                PendingOverlay o;
                o.document = m_doc;
                o.block = cursor.block().blockNumber();
                o.size = size;
                m_state.pictureResource(nullptr, m_relations, blip ? attrText(blip, "embed") : QString(), size, &o.image);
                o.horizontalFrom = attrText(posH, "relativeFrom");
                o.horizontalAlign = QString::fromUtf8(xml::child(posH, "align").text().get());
                o.horizontalOffset = QByteArray(xml::child(posH, "posOffset").text().get()).toDouble() / emuPerPoint;
                o.verticalFrom = attrText(posV, "relativeFrom");
                o.verticalAlign = QString::fromUtf8(xml::child(posV, "align").text().get());
                o.verticalOffset = QByteArray(xml::child(posV, "posOffset").text().get()).toDouble() / emuPerPoint;
                o.behindText = xml::attr(anchor, "behindDoc").as_bool();
                m_state.overlays.push_back(std::move(o));
                continue;
            }
            // Which side: by the alignment or the offset within the text width.
            const QString align = QString::fromUtf8(xml::child(posH, "align").text().get());
            const qreal offset = QByteArray(xml::child(posH, "posOffset").text().get()).toDouble() / emuPerPoint;
            const bool topAndBottom = xml::child(anchor, "wrapTopAndBottom");
            QTextFrameFormat::Position position = QTextFrameFormat::FloatLeft;
            if (topAndBottom)
                position = QTextFrameFormat::InFlow;
            else if (align == u"right" || align == u"outside" || (align.isEmpty() && offset > 200))
                position = QTextFrameFormat::FloatRight;
            if (content) {
                textBoxFrame(cursor, content, size, position, depth);
                continue;
            }
            QTextFrameFormat f;
            f.setPosition(position);
            f.setWidth(QTextLength(QTextLength::FixedLength, size.width()));
            f.setHeight(QTextLength(QTextLength::FixedLength, size.height()));
            f.setMargin(0);
            f.setPadding(0);
            f.setBorder(0);
            const QTextBlockFormat outer = cursor.blockFormat();
            const QTextCharFormat outerChars = cursor.charFormat();
            QTextFrame *frame = cursor.insertFrame(f);
            QTextCursor inside = frame->firstCursorPosition();
            QTextBlockFormat tight;
            tight.setLineHeight(size.height(), QTextBlockFormat::FixedHeight);
            inside.setBlockFormat(tight);
            const QString name = m_state.pictureResource(m_doc, m_relations, blip ? attrText(blip, "embed") : QString(), size);
            QTextImageFormat image;
            image.setName(name);
            image.setWidth(size.width());
            image.setHeight(size.height());
            inside.insertImage(image);
            cursor = frame->lastCursorPosition();
            cursor.movePosition(QTextCursor::NextBlock);
            cursor.setBlockFormat(outer);
            cursor.setBlockCharFormat(outerChars);
        }
    }

    void table(QTextCursor &cursor, const pugi::xml_node &tbl, bool &fresh, int depth)
    {
        if (!enter(depth))
            return;
        const pugi::xml_node tblPr = xml::child(tbl, "tblPr");
        const DocxTableProperties direct = DocxTableProperties::read(tblPr);
        QString styleId = direct.style.value_or(QString());
        if (styleId.isEmpty())
            styleId = m_state.styles.defaultTableStyle();
        DocxTableProperties props = m_state.styles.tableProperties(styleId);
        props.overlay(direct);

        QList<qreal> grid;
        for (pugi::xml_node c = xml::child(tbl, "tblGrid").first_child(); c; c = c.next_sibling()) {
            if (named(c, "gridCol"))
                grid.append(std::clamp(xml::attr(c, "w").as_double() / 20.0, 0.0, 2000.0));
        }

        struct Cell {
            pugi::xml_node node;
            int column = 0;
            int span = 1;
            int rowSpan = 1;
            enum { None, Restart, Continue } merge = None;
        };
        std::vector<std::vector<Cell>> rows;
        std::vector<bool> headerRows;
        std::function<void(const pugi::xml_node &, int)> collectRows = [&](const pugi::xml_node &parent, int d) {
            if (d > 8)
                return;
            for (pugi::xml_node tr = parent.first_child(); tr; tr = tr.next_sibling()) {
                if (named(tr, "sdt")) {
                    collectRows(xml::child(tr, "sdtContent"), d + 1);
                    continue;
                }
                if (named(tr, "customXml") || named(tr, "ins") || named(tr, "moveTo")) {
                    collectRows(tr, d + 1);
                    continue;
                }
                if (!named(tr, "tr"))
                    continue;
                const pugi::xml_node trPr = xml::child(tr, "trPr");
                if (xml::child(trPr, "del"))
                    continue; // a deleted row
                std::vector<Cell> cells;
                int column = std::clamp(xml::attr(xml::child(trPr, "gridBefore"), "val").as_int(), 0, 63);
                std::function<void(const pugi::xml_node &, int)> collectCells = [&](const pugi::xml_node &row, int dd) {
                    if (dd > 8)
                        return;
                    for (pugi::xml_node tc = row.first_child(); tc; tc = tc.next_sibling()) {
                        if (named(tc, "sdt")) {
                            collectCells(xml::child(tc, "sdtContent"), dd + 1);
                            continue;
                        }
                        if (named(tc, "customXml") || named(tc, "ins") || named(tc, "moveTo")) {
                            collectCells(tc, dd + 1);
                            continue;
                        }
                        if (!named(tc, "tc"))
                            continue;
                        const pugi::xml_node tcPr = xml::child(tc, "tcPr");
                        Cell cell;
                        cell.node = tc;
                        cell.column = column;
                        cell.span = std::clamp(xml::attr(xml::child(tcPr, "gridSpan"), "val").as_int(1), 1, 64);
                        if (pugi::xml_node v = xml::child(tcPr, "vMerge"))
                            cell.merge = std::strcmp(xml::attr(v, "val").value(), "restart") == 0 ? Cell::Restart : Cell::Continue;
                        column += cell.span;
                        if (column > 256)
                            return;
                        cells.push_back(cell);
                    }
                };
                collectCells(tr, 0);
                rows.push_back(std::move(cells));
                headerRows.push_back(isOn(xml::child(trPr, "tblHeader")));
            }
        };
        collectRows(tbl, 0);
        int columns = int(grid.size());
        for (const auto &row : rows) {
            for (const Cell &c : row)
                columns = std::max(columns, c.column + c.span);
        }
        if (rows.empty() || columns == 0)
            return;
        columns = std::min(columns, 256);
        // Counted before anything is made for the grid: a damaged table can claim millions of cells.
        m_state.tableCells += qint64(rows.size()) * columns;
        if (m_state.tableCells > maxTableCells) {
            m_state.tooLarge = true;
            return;
        }
        // Vertical merges: a continuing cell joins the cell above it that starts at its column.
        std::vector<std::vector<int>> owner(rows.size(), std::vector<int>(size_t(columns), -1));
        for (size_t r = 0; r < rows.size(); ++r) {
            for (size_t i = 0; i < rows[r].size(); ++i) {
                Cell &c = rows[r][i];
                if (c.column >= columns)
                    continue;
                c.span = std::min(c.span, columns - c.column);
                if (c.merge == Cell::Continue && r > 0) {
                    const int above = owner[r - 1][size_t(c.column)];
                    if (above >= 0) {
                        // Find the cell where the merge started.
                        size_t top = r - 1;
                        int index = above;
                        while (rows[top][size_t(index)].merge == Cell::Continue && rows[top][size_t(index)].rowSpan == 0 && top > 0) {
                            const int up = owner[top - 1][size_t(c.column)];
                            if (up < 0)
                                break;
                            --top;
                            index = up;
                        }
                        Cell &start = rows[top][size_t(index)];
                        if (start.column == c.column && start.rowSpan > 0) {
                            start.rowSpan = int(r - top) + 1;
                            c.rowSpan = 0; // drawn by the cell above
                        }
                    }
                }
                for (int k = c.column; k < c.column + c.span; ++k)
                    owner[r][size_t(k)] = int(i);
            }
        }

        if (m_tableNesting >= maxTableNesting) {
            for (const auto &row : rows) {
                for (const Cell &cell : row) {
                    if (cell.rowSpan > 0)
                        blocks(cursor, cell.node, fresh, depth + 1);
                }
            }
            return;
        }
        makeSpacer(cursor, fresh);
        QTextTableFormat format;
        format.setBorderCollapse(true);
        format.setBorder(0);
        format.setCellSpacing(0);
        format.setCellPadding(0);
        format.setMargin(0);
        format.setTopMargin(0);
        format.setBottomMargin(0);
        if (props.alignment == u"center")
            format.setAlignment(Qt::AlignHCenter);
        else if (props.alignment == u"right" || props.alignment == u"end")
            format.setAlignment(Qt::AlignRight);
        if (props.indent && *props.indent > 0)
            format.setLeftMargin(*props.indent);
        QList<QTextLength> widths;
        qreal total = 0;
        for (int c = 0; c < columns; ++c) {
            const qreal w = c < grid.size() && grid[c] > 0 ? grid[c] : 0;
            widths.append(w > 0 ? QTextLength(QTextLength::FixedLength, w) : QTextLength(QTextLength::VariableLength, 0));
            total += w;
        }
        format.setColumnWidthConstraints(widths);
        if (total > 0)
            format.setWidth(QTextLength(QTextLength::FixedLength, total));
        int headers = 0;
        while (headers < int(headerRows.size()) && headerRows[size_t(headers)])
            ++headers;
        if (headers < int(rows.size()))
            format.setHeaderRowCount(headers);

        const int rowCount = int(rows.size());
        QTextTable *table = cursor.insertTable(rowCount, columns, format);
        const int tableNumber = m_state.tables++;
        for (int r = 0; r < rowCount; ++r) {
            for (const Cell &c : rows[size_t(r)]) {
                if (c.rowSpan == 0 || c.column >= columns)
                    continue;
                if (c.rowSpan > 1 || c.span > 1)
                    table->mergeCells(r, c.column, std::min(c.rowSpan, rowCount - r), c.span);
            }
        }
        const qreal defaultSide = 5.4;
        for (int r = 0; r < rowCount; ++r) {
            for (const Cell &c : rows[size_t(r)]) {
                if (c.rowSpan == 0 || c.column >= columns)
                    continue;
                const pugi::xml_node tcPr = xml::child(c.node, "tcPr");
                const DocxTableProperties own = DocxTableProperties::read(tcPr);
                QTextTableCell cell = table->cellAt(r, c.column);
                if (!cell.isValid())
                    continue;
                QTextCursor inside = cell.firstCursorPosition();
                bool cellFresh = true;
                ++m_tableNesting;
                blocks(inside, c.node, cellFresh, depth + 1);
                --m_tableNesting;
                if (m_state.tooDeep || m_state.tooLarge)
                    return;
                // The cell's format (which keeps the spans of its merge) lives on the character
                // that starts its first block.
                QTextTableCellFormat cf;
                cf.setLeftPadding(own.cellLeft.value_or(props.cellLeft.value_or(defaultSide)));
                cf.setRightPadding(own.cellRight.value_or(props.cellRight.value_or(defaultSide)));
                cf.setTopPadding(own.cellTop.value_or(props.cellTop.value_or(0)));
                cf.setBottomPadding(own.cellBottom.value_or(props.cellBottom.value_or(0)));
                const std::optional<QColor> shade = own.shading ? own.shading : props.shading;
                if (shade && shade->isValid())
                    cf.setBackground(*shade);
                const QByteArray vAlign = xml::attr(xml::child(tcPr, "vAlign"), "val").value();
                if (vAlign == "center")
                    cf.setVerticalAlignment(QTextCharFormat::AlignMiddle);
                else if (vAlign == "bottom")
                    cf.setVerticalAlignment(QTextCharFormat::AlignBottom);
                const int lastRow = r + std::min(c.rowSpan, rowCount - r) - 1;
                const int lastColumn = c.column + c.span - 1;
                auto side = [](const std::optional<DocxBorder> &mine, const std::optional<DocxBorder> &outer,
                               const std::optional<DocxBorder> &inner, bool edge) {
                    if (mine)
                        return *mine;
                    const std::optional<DocxBorder> &b = edge ? outer : inner;
                    return b ? *b : DocxBorder{};
                };
                auto apply = [&](const DocxBorder &b, auto setWidth, auto setBrush, auto setStyle) {
                    (cf.*setWidth)(b.visible ? b.width : 0);
                    (cf.*setBrush)(QBrush(b.colour.isValid() ? b.colour : QColor(Qt::black)));
                    (cf.*setStyle)(b.visible ? borderStyle(b) : QTextFrameFormat::BorderStyle_None);
                };
                apply(side(own.top, props.top, props.insideH, r == 0), &QTextTableCellFormat::setTopBorder,
                      &QTextTableCellFormat::setTopBorderBrush, &QTextTableCellFormat::setTopBorderStyle);
                apply(side(own.bottom, props.bottom, props.insideH, lastRow == rowCount - 1), &QTextTableCellFormat::setBottomBorder,
                      &QTextTableCellFormat::setBottomBorderBrush, &QTextTableCellFormat::setBottomBorderStyle);
                apply(side(own.left, props.left, props.insideV, c.column == 0), &QTextTableCellFormat::setLeftBorder,
                      &QTextTableCellFormat::setLeftBorderBrush, &QTextTableCellFormat::setLeftBorderStyle);
                apply(side(own.right, props.right, props.insideV, lastColumn == columns - 1), &QTextTableCellFormat::setRightBorder,
                      &QTextTableCellFormat::setRightBorderBrush, &QTextTableCellFormat::setRightBorderStyle);
                cell.setFormat(cf);
                if (m_story == Story::Body) {
                    PendingCell pending;
                    pending.document = m_doc;
                    pending.cell.table = tableNumber;
                    pending.cell.row = r;
                    pending.cell.column = c.column;
                    pending.cell.rowSpan = std::min(c.rowSpan, rowCount - r);
                    pending.cell.columnSpan = c.span;
                    pending.firstBlock = cell.firstCursorPosition().block().blockNumber();
                    pending.lastBlock = cell.lastCursorPosition().block().blockNumber();
                    m_state.cells.push_back(std::move(pending));
                }
            }
        }
        cursor = table->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
        fresh = true;
    }

    LayoutState &m_state;
    QTextDocument *m_doc;
    Relations m_relations;
    Story m_story;
    std::vector<Field> m_fields;
    QTextBlockFormat m_blockFormat;
    QString m_noteLabel;
    int m_pageNumber = 1;
    int m_pageTotal = 1;
    int m_tableNesting = 0;
    bool m_usedPageNumber = false;
};

// The text of a document's blocks from `first` to `last` (block numbers), one line each,
// without the characters that stand for pictures.
QString blockText(const QTextBlock &block)
{
    QString text = block.text();
    text.remove(QChar::ObjectReplacementCharacter);
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

QString documentText(QTextDocument *doc)
{
    QStringList lines;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QString t = blockText(b);
        if (!t.trimmed().isEmpty())
            lines << t;
    }
    return lines.join(u'\n');
}

// Why writing ended early, as the message of the failed layout.
Error refusal(const LayoutState &state)
{
    if (state.stopped())
        return Error{u"预览已取消"_s};
    if (state.tooDeep)
        return Error{u"文档结构嵌套过深，无法预览"_s};
    if (state.tooManyPages)
        return Error{u"文档超过 %1 页，无法预览"_s.arg(maxPreviewPages)};
    return Error{u"文档过大，无法预览"_s};
}

// True when the laid out positions of a body document are sound: its top-level blocks and
// tables follow one another downwards, and all of it lies within the pages a preview shows.
// Qt's text layout keeps positions in 26.6 fixed point, which wraps a little beyond 33.5
// million points; the page limit keeps documents far below that, and this check catches
// content that is tall for other reasons (huge spacing on many paragraphs).
bool positionsSound(QTextDocument *doc, qreal pageHeight)
{
    const qreal limit = maxPreviewPages * pageHeight;
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    qreal previous = 0;
    for (QTextFrame::iterator it = doc->rootFrame()->begin(); !it.atEnd(); ++it) {
        QTextFrame *frame = it.currentFrame();
        const QRectF rect = frame ? layout->frameBoundingRect(frame) : layout->blockBoundingRect(it.currentBlock());
        if (!(rect.height() >= 0) || !(rect.bottom() <= limit))
            return false;
        // Floating frames (pictures and text boxes beside the text) stand where they float.
        if (frame && !qobject_cast<QTextTable *>(frame) && frame->frameFormat().position() != QTextFrameFormat::InFlow)
            continue;
        if (!(rect.top() >= previous - 1))
            return false;
        previous = rect.top();
    }
    const qreal height = layout->documentSize().height();
    return height >= previous && height <= limit;
}

} // namespace

void stopRunningDocxLayouts() { layoutGeneration.fetch_add(1); }

Result<DocxPageLayout> DocxLayoutBuilder::build(const DocxPackage &package)
{
    const QString mainPart = package.mainPart();
    auto relations = package.relationships(mainPart);
    if (!relations)
        return std::unexpected(relations.error());
    Relations byId;
    QString stylesPart, numberingPart, settingsPart, footnotesPart, endnotesPart;
    for (const PackageRelationship &r : *relations) {
        byId.insert(r.id, r);
        if (r.external)
            continue;
        const QString kind = package::relationKind(r.type);
        QString *slot = kind == u"styles"      ? &stylesPart
                        : kind == u"numbering" ? &numberingPart
                        : kind == u"settings"  ? &settingsPart
                        : kind == u"footnotes" ? &footnotesPart
                        : kind == u"endnotes"  ? &endnotesPart
                                               : nullptr;
        if (slot && slot->isEmpty())
            *slot = r.target;
    }

    LayoutState state(package);
    state.data = std::make_shared<DocxPageLayout::Data>();
    // Qt's text layout takes table widths, paddings, frame margins and line heights in pixels
    // of the default resolution and scales them to its device; a device of that resolution
    // leaves them as given, so one layout unit is one point when font sizes are scaled instead.
    state.data->metrics = QImage(1, 1, QImage::Format_RGB32);
    state.fontScale = 72.0 / std::max(1, state.data->metrics.logicalDpiY());
    if (const QByteArray *bytes = stylesPart.isEmpty() ? nullptr : package.part(stylesPart)) {
        auto read = DocxStyles::read(*bytes);
        if (!read)
            return std::unexpected(read.error());
        state.styles = std::move(*read);
    }
    if (const QByteArray *bytes = numberingPart.isEmpty() ? nullptr : package.part(numberingPart)) {
        auto read = DocxNumbering::read(*bytes);
        if (!read)
            return std::unexpected(read.error());
        state.numbering = std::move(*read);
    }
    if (const QByteArray *bytes = settingsPart.isEmpty() ? nullptr : package.part(settingsPart)) {
        pugi::xml_document settings;
        if (xml::parse(settings, *bytes, settingsPart)) {
            state.evenAndOddHeaders = isOn(xml::child(settings.document_element(), "evenAndOddHeaders"));
            if (pugi::xml_node tab = xml::child(settings.document_element(), "defaultTabStop")) {
                const qreal points = xml::attr(tab, "val").as_double() / 20.0;
                if (points >= 1 && points <= 200)
                    state.defaultTab = points;
            }
        }
    }
    state.theme = readTheme(package);

    pugi::xml_document doc;
    if (auto ok = xml::parse(doc, *package.part(mainPart), mainPart); !ok)
        return std::unexpected(ok.error());
    const pugi::xml_node body = xml::child(doc.document_element(), "body");
    if (!xml::is(doc.document_element(), "document") || !body)
        return fail(u"不是有效的 docx 文件：文档正文缺少 body 元素"_s);

    // Sections: the body's blocks up to each paragraph that carries section properties, and
    // the rest with the body's own.
    struct Section {
        std::vector<pugi::xml_node> blocks;
        SectionInfo info;
    };
    std::vector<Section> sections(1);
    for (pugi::xml_node n = body.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        if (xml::is(n, "sectPr")) {
            sections.back().info = readSection(n, byId);
            continue;
        }
        sections.back().blocks.push_back(n);
        if (xml::is(n, "p")) {
            if (pugi::xml_node sectPr = xml::child(xml::child(n, "pPr"), "sectPr")) {
                sections.back().info = readSection(sectPr, byId);
                sections.emplace_back();
            }
        }
    }
    if (sections.size() > 1 && sections.back().blocks.empty()) {
        // A body ending with a section break and nothing after it: the break's section is the last.
        if (!xml::child(body, "sectPr"))
            sections.pop_back();
    }

    // One text document per run of sections: a continuous section of the same page geometry
    // goes on in the document before it.
    struct Run {
        QTextDocument *document;
        int firstSection;
        int sectionCount = 1;
    };
    std::vector<Run> runs;
    QTextCursor cursor;
    bool fresh = true;
    Writer *writer = nullptr;
    std::vector<std::unique_ptr<Writer>> writers;
    for (size_t s = 0; s < sections.size(); ++s) {
        const SectionInfo &info = sections[s].info;
        if (s == 0 || !info.continuous || !info.sameGeometry(sections[size_t(runs.back().firstSection)].info)) {
            if (s > 0 && !state.addPageBreak())
                return std::unexpected(refusal(state));
            QTextDocument *d = state.newDocument();
            d->setPageSize(info.size);
            QTextFrameFormat root = d->rootFrame()->frameFormat();
            root.setTopMargin(info.margins.top());
            root.setBottomMargin(info.margins.bottom());
            root.setLeftMargin(info.margins.left());
            root.setRightMargin(info.margins.right());
            root.setBorder(0);
            root.setPadding(0);
            d->rootFrame()->setFrameFormat(root);
            state.openBody(d);
            runs.push_back(Run{d, int(s)});
            cursor = QTextCursor(d);
            fresh = true;
            writers.push_back(std::make_unique<Writer>(state, d, byId, Story::Body));
            writer = writers.back().get();
        } else {
            ++runs.back().sectionCount;
        }
        for (const pugi::xml_node &n : sections[s].blocks) {
            writer->block(cursor, n, fresh, 1);
            if (state.refused())
                return std::unexpected(refusal(state));
        }
    }

    // Notes after the body, below a short rule: footnotes, then endnotes.
    for (int kind = 0; kind < 2; ++kind) {
        const auto &list = kind == 0 ? state.footnotes : state.endnotes;
        const QString &part = kind == 0 ? footnotesPart : endnotesPart;
        const QByteArray *bytes = part.isEmpty() ? nullptr : package.part(part);
        if (list.isEmpty() || !bytes)
            continue;
        pugi::xml_document notes;
        if (!xml::parse(notes, *bytes, part))
            continue;
        QHash<QString, pugi::xml_node> byNoteId;
        for (pugi::xml_node n = notes.document_element().first_child(); n; n = n.next_sibling()) {
            if (n.type() == pugi::node_element && (xml::is(n, "footnote") || xml::is(n, "endnote")))
                byNoteId.insert(attrText(n, "id"), n);
        }
        QTextBlockFormat rule;
        rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 30));
        rule.setTopMargin(12);
        rule.setBottomMargin(4);
        if (fresh) {
            cursor.setBlockFormat(rule);
            fresh = false;
        } else {
            cursor.insertBlock(rule);
        }
        Writer noteWriter(state, runs.back().document, relationsOf(package, part), Story::Body);
        for (const auto &[id, number] : list) {
            const pugi::xml_node note = byNoteId.value(id);
            if (!note)
                continue;
            noteWriter.setNoteNumber(kind == 0 ? QString::number(number) : docxNumberText(number, u"lowerRoman"_s));
            noteWriter.blocks(cursor, note, fresh, 1);
            if (state.refused())
                return std::unexpected(refusal(state));
        }
    }

    int total = 1;
    // Headers and footers: one small document per part, or per page when it shows page numbers.
    QHash<QString, QTextDocument *> storyCache;
    QHash<QString, std::shared_ptr<pugi::xml_document>> storyXml;
    auto story = [&](const QString &part, Story kind, int pageNumber, qreal width) -> QTextDocument * {
        if (part.isEmpty())
            return nullptr;
        const QString fixedKey = part + u'|' + QString::number(width);
        if (QTextDocument *d = storyCache.value(fixedKey))
            return d;
        const QString pageKey = fixedKey + u'|' + QString::number(pageNumber) + u'/' + QString::number(total);
        if (QTextDocument *d = storyCache.value(pageKey))
            return d;
        std::shared_ptr<pugi::xml_document> &parsed = storyXml[part];
        if (!parsed) {
            parsed = std::make_shared<pugi::xml_document>();
            const QByteArray *bytes = package.part(part);
            if (!bytes || !xml::parse(*parsed, *bytes, part))
                parsed->reset();
        }
        if (!parsed->document_element())
            return nullptr;
        QTextDocument *d = state.newDocument();
        d->setTextWidth(width);
        Writer w(state, d, relationsOf(package, part), kind);
        w.setPageNumbers(pageNumber, total);
        QTextCursor c(d);
        bool first = true;
        w.blocks(c, parsed->document_element(), first, 1);
        state.finish(d);
        d->setTextWidth(width);
        storyCache.insert(w.usedPageNumber() ? pageKey : fixedKey, d);
        return d;
    };

    // The body starts below a header taller than the top margin leaves room for, and ends
    // above such a footer, as in word processors.
    for (size_t r = 0; r < runs.size(); ++r) {
        const SectionInfo &info = sections[size_t(runs[r].firstSection)].info;
        const qreal width = info.size.width() - info.margins.left() - info.margins.right();
        qreal header = 0, footer = 0;
        for (const QString &part : info.headers) {
            if (QTextDocument *h = story(part, Story::Header, 1, width))
                header = std::max(header, h->size().height());
        }
        for (const QString &part : info.footers) {
            if (QTextDocument *f = story(part, Story::Footer, 1, width))
                footer = std::max(footer, f->size().height());
        }
        QTextFrameFormat root = runs[r].document->rootFrame()->frameFormat();
        root.setTopMargin(std::min(std::max(info.margins.top(), info.headerDistance + header), info.size.height() / 2));
        root.setBottomMargin(std::min(std::max(info.margins.bottom(), info.footerDistance + footer), info.size.height() / 3));
        runs[r].document->rootFrame()->setFrameFormat(root);
        if (state.refused())
            return std::unexpected(refusal(state));
        state.finish(runs[r].document);
        if (!positionsSound(runs[r].document, info.size.height())) {
            state.tooManyPages = true;
            return std::unexpected(refusal(state));
        }
    }

    // Pages: each document's pages in turn, numbered on from the section before unless a
    // section restarts its numbers.
    struct PagePlan {
        size_t run;
        int index; // page within the run's document
        int number;
        QString header, footer;
    };
    std::vector<PagePlan> plan;
    QHash<QString, QString> headerRefs, footerRefs;
    int number = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        const Run &run = runs[r];
        const SectionInfo &info = sections[size_t(run.firstSection)].info;
        for (auto it = info.headers.constBegin(); it != info.headers.constEnd(); ++it)
            headerRefs.insert(it.key(), it.value());
        for (auto it = info.footers.constBegin(); it != info.footers.constEnd(); ++it)
            footerRefs.insert(it.key(), it.value());
        const int count = std::max(1, run.document->pageCount());
        if (qint64(plan.size()) + count > maxPreviewPages) {
            state.tooManyPages = true;
            return std::unexpected(refusal(state));
        }
        if (info.pageStart)
            number = *info.pageStart - 1;
        for (int k = 0; k < count; ++k) {
            PagePlan p{r, k, ++number, {}, {}};
            QString type = u"default"_s;
            if (info.titlePage && k == 0)
                type = u"first"_s;
            else if (state.evenAndOddHeaders && number % 2 == 0)
                type = u"even"_s;
            p.header = headerRefs.value(type);
            p.footer = footerRefs.value(type);
            plan.push_back(std::move(p));
        }
    }
    total = int(plan.size());

    auto &pages = state.data->pages;
    pages.resize(plan.size());
    std::vector<int> firstPageOfRun(runs.size(), 0);
    for (size_t i = 0; i < plan.size(); ++i) {
        const PagePlan &p = plan[i];
        if (p.index == 0)
            firstPageOfRun[p.run] = int(i);
        const Run &run = runs[p.run];
        const SectionInfo &info = sections[size_t(run.firstSection)].info;
        DocxPageLayout::Data::Page &page = pages[i];
        page.facts.size = info.size;
        page.facts.margins = info.margins;
        page.facts.section = run.firstSection;
        page.facts.number = p.number;
        const qreal width = info.size.width() - info.margins.left() - info.margins.right();
        page.pieces.push_back({run.document, QRectF(0, p.index * info.size.height(), info.size.width(), info.size.height()), QPointF(0, 0)});
        if (QTextDocument *h = story(p.header, Story::Header, p.number, width)) {
            const QSizeF size = h->size();
            page.pieces.push_back({h, QRectF(QPointF(0, 0), size), QPointF(info.margins.left(), info.headerDistance)});
            page.facts.headerText = documentText(h);
        }
        if (QTextDocument *f = story(p.footer, Story::Footer, p.number, width)) {
            const QSizeF size = f->size();
            page.pieces.push_back({f, QRectF(QPointF(0, 0), size),
                                   QPointF(info.margins.left(), info.size.height() - info.footerDistance - size.height())});
            page.facts.footerText = documentText(f);
        }
        if (state.refused())
            return std::unexpected(refusal(state));
    }

    // The page of a position in a run's document, and the position on that page.
    auto locate = [&](size_t r, qreal y) -> std::pair<int, qreal> {
        const Run &run = runs[r];
        const qreal h = sections[size_t(run.firstSection)].info.size.height();
        const int count = std::max(1, run.document->pageCount());
        const int k = std::clamp(int(std::floor((y + 0.01) / h)), 0, count - 1);
        return {firstPageOfRun[r] + k, y - k * h};
    };
    auto runOf = [&](QTextDocument *d) -> std::optional<size_t> {
        for (size_t r = 0; r < runs.size(); ++r) {
            if (runs[r].document == d)
                return r;
        }
        return std::nullopt;
    };

    // Body text, pictures and text boxes of each page.
    for (size_t r = 0; r < runs.size(); ++r) {
        QTextDocument *d = runs[r].document;
        QAbstractTextDocumentLayout *layout = d->documentLayout();
        QStringList lines;
        for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
            const QRectF rect = layout->blockBoundingRect(b);
            // A paragraph's text counts on the page of its first line (the space above it may
            // end the page before).
            const qreal firstLine = b.layout() && b.layout()->lineCount() > 0 ? b.layout()->position().y() + b.layout()->lineAt(0).y() : rect.top();
            const auto [pageIndex, y] = locate(r, firstLine);
            (void)y;
            DocxPageFacts &facts = pages[size_t(pageIndex)].facts;
            const QString text = blockText(b);
            if (!text.trimmed().isEmpty())
                facts.bodyText += (facts.bodyText.isEmpty() ? QString() : u"\n"_s) + text;
            // Pictures in the line of text.
            const QPointF origin = rect.topLeft() - b.layout()->boundingRect().topLeft();
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid() || !fragment.charFormat().isImageFormat())
                    continue;
                const QTextImageFormat image = fragment.charFormat().toImageFormat();
                const int at = fragment.position() - b.position();
                const QTextLine line = b.layout()->lineForTextPosition(at);
                if (!line.isValid())
                    continue;
                const qreal x = origin.x() + line.cursorToX(at);
                const qreal top = origin.y() + line.y() + line.ascent() - image.height();
                const auto [imagePage, imageY] = locate(r, top);
                DocxPageBox box;
                box.kind = DocxPageBox::Kind::Picture;
                box.rect = QRectF(x, imageY, image.width(), image.height());
                // A picture alone in a frame is an anchored one that text flows around.
                QTextFrame *frame = d->frameAt(fragment.position());
                box.anchored = frame && frame != d->rootFrame() && !qobject_cast<QTextTable *>(frame)
                               && frame->frameFormat().position() != QTextFrameFormat::InFlow;
                pages[size_t(imagePage)].facts.boxes.append(box);
            }
        }
        // Text boxes: framed frames.
        std::function<void(QTextFrame *, int)> frames = [&](QTextFrame *frame, int depth) {
            if (depth > maxDepth)
                return;
            for (QTextFrame *child : frame->childFrames()) {
                if (!qobject_cast<QTextTable *>(child) && child->frameFormat().border() > 0) {
                    const QRectF rect = layout->frameBoundingRect(child);
                    const auto [pageIndex, y] = locate(r, rect.top());
                    DocxPageBox box;
                    box.kind = DocxPageBox::Kind::TextBox;
                    box.rect = QRectF(rect.left(), y, rect.width(), rect.height());
                    box.anchored = child->frameFormat().position() != QTextFrameFormat::InFlow;
                    pages[size_t(pageIndex)].facts.boxes.append(box);
                }
                frames(child, depth + 1);
            }
        };
        frames(d->rootFrame(), 0);
    }

    // Paragraph borders: around the lines of each paragraph (of each run of paragraphs with the
    // same borders), on every page the lines reach.
    for (size_t r = 0; r < runs.size(); ++r) {
        QTextDocument *d = runs[r].document;
        const SectionInfo &info = sections[size_t(runs[r].firstSection)].info;
        const qreal pageHeight = info.size.height();
        const int properties[] = {BorderTopProperty, BorderBottomProperty, BorderLeftProperty, BorderRightProperty};
        auto pens = [&](const QTextBlockFormat &f) {
            std::array<QPen, 4> out;
            for (int i = 0; i < 4; ++i)
                out[size_t(i)] = f.hasProperty(properties[i]) ? f.penProperty(properties[i]) : QPen(Qt::NoPen);
            return out;
        };
        std::vector<QTextBlock> bordered;
        for (QTextFrame::iterator it = d->rootFrame()->begin(); !it.atEnd(); ++it) {
            if (!it.currentFrame())
                bordered.push_back(it.currentBlock());
            else
                bordered.push_back(QTextBlock()); // a table parts runs of paragraphs
        }
        for (size_t i = 0; i < bordered.size(); ++i) {
            const QTextBlock &b = bordered[i];
            if (!b.isValid() || !b.layout() || b.layout()->lineCount() == 0)
                continue;
            const std::array<QPen, 4> mine = pens(b.blockFormat());
            if (std::all_of(mine.begin(), mine.end(), [](const QPen &p) { return p.style() == Qt::NoPen; }))
                continue;
            const bool joinedAbove = i > 0 && bordered[i - 1].isValid() && pens(bordered[i - 1].blockFormat()) == mine;
            const bool joinedBelow = i + 1 < bordered.size() && bordered[i + 1].isValid() && pens(bordered[i + 1].blockFormat()) == mine;
            const QTextLayout *l = b.layout();
            const QTextBlockFormat f = b.blockFormat();
            const qreal left = info.margins.left() + std::max(0.0, f.leftMargin()) - 2;
            const qreal right = info.size.width() - info.margins.right() - f.rightMargin() + 2;
            // The lines' extent on each page they reach; a paragraph joined to the next reaches
            // down to it.
            int line = 0;
            while (line < l->lineCount()) {
                const qreal top = l->position().y() + l->lineAt(line).y();
                const auto [pageIndex, y] = locate(r, top);
                int end = line;
                while (end + 1 < l->lineCount() && locate(r, l->position().y() + l->lineAt(end + 1).y()).first == pageIndex)
                    ++end;
                const QTextLine last = l->lineAt(end);
                qreal bottom = y + (last.y() + last.height()) - l->lineAt(line).y();
                if (end + 1 == l->lineCount() && joinedBelow)
                    bottom += f.bottomMargin();
                bottom = std::min(bottom, pageHeight);
                qreal upper = y - 1;
                if (line == 0 && joinedAbove)
                    upper -= f.topMargin();
                auto &rules = pages[size_t(pageIndex)].rules;
                auto add = [&](const QPen &pen, QLineF segment) {
                    if (pen.style() == Qt::NoPen)
                        return;
                    rules.push_back({segment, pen});
                    pages[size_t(pageIndex)].facts.borders.append(segment);
                };
                if (line == 0 && !joinedAbove)
                    add(mine[0], QLineF(left, upper, right, upper));
                if (end + 1 == l->lineCount() && !joinedBelow)
                    add(mine[1], QLineF(left, bottom + 1, right, bottom + 1));
                add(mine[2], QLineF(left, upper, left, bottom + 1));
                add(mine[3], QLineF(right, upper, right, bottom + 1));
                line = end + 1;
            }
        }
    }

    // Table cells.
    for (const PendingCell &pending : state.cells) {
        const std::optional<size_t> r = runOf(pending.document);
        if (!r)
            continue;
        QTextDocument *d = pending.document;
        QAbstractTextDocumentLayout *layout = d->documentLayout();
        const QTextBlock first = d->findBlockByNumber(pending.firstBlock);
        const QTextBlock last = d->findBlockByNumber(pending.lastBlock);
        if (!first.isValid() || !last.isValid())
            continue;
        const QRectF top = layout->blockBoundingRect(first);
        const QRectF bottom = layout->blockBoundingRect(last);
        const auto [pageIndex, y] = locate(*r, top.top());
        DocxPageCell cell = pending.cell;
        QStringList texts;
        for (QTextBlock b = first; b.isValid(); b = b.next()) {
            const QString t = blockText(b);
            if (!t.trimmed().isEmpty())
                texts << t;
            if (b == last)
                break;
        }
        cell.text = texts.join(u'\n');
        // The width the cell's text wraps at: its first line's.
        const qreal width = first.layout()->lineCount() > 0 ? first.layout()->lineAt(0).width() : top.width();
        cell.rect = QRectF(top.left(), y, width, bottom.bottom() - top.top());
        pages[size_t(pageIndex)].facts.cells.append(cell);
    }

    // Pictures placed by position.
    for (const PendingOverlay &o : state.overlays) {
        const std::optional<size_t> r = runOf(o.document);
        if (!r)
            continue;
        const QTextBlock block = o.document->findBlockByNumber(o.block);
        const QRectF anchor = block.isValid() ? o.document->documentLayout()->blockBoundingRect(block) : QRectF();
        const auto [pageIndex, anchorY] = locate(*r, anchor.top());
        DocxPageLayout::Data::Page &page = pages[size_t(pageIndex)];
        const QSizeF pageSize = page.facts.size;
        const QMarginsF m = page.facts.margins;
        qreal x0 = m.left(), span = pageSize.width() - m.left() - m.right();
        if (o.horizontalFrom == u"page") {
            x0 = 0;
            span = pageSize.width();
        } else if (o.horizontalFrom == u"leftMargin" || o.horizontalFrom == u"insideMargin") {
            x0 = 0;
            span = m.left();
        } else if (o.horizontalFrom == u"rightMargin" || o.horizontalFrom == u"outsideMargin") {
            x0 = pageSize.width() - m.right();
            span = m.right();
        } else if (o.horizontalFrom == u"character") {
            x0 = anchor.left();
        }
        qreal x = x0 + o.horizontalOffset;
        if (o.horizontalAlign == u"center")
            x = x0 + (span - o.size.width()) / 2;
        else if (o.horizontalAlign == u"right" || o.horizontalAlign == u"outside")
            x = x0 + span - o.size.width();
        else if (o.horizontalAlign == u"left" || o.horizontalAlign == u"inside")
            x = x0;
        qreal y0 = anchorY, vspan = anchor.height();
        if (o.verticalFrom == u"page") {
            y0 = 0;
            vspan = pageSize.height();
        } else if (o.verticalFrom == u"margin") {
            y0 = m.top();
            vspan = pageSize.height() - m.top() - m.bottom();
        } else if (o.verticalFrom == u"topMargin") {
            y0 = 0;
            vspan = m.top();
        } else if (o.verticalFrom == u"bottomMargin") {
            y0 = pageSize.height() - m.bottom();
            vspan = m.bottom();
        }
        qreal y = y0 + o.verticalOffset;
        if (o.verticalAlign == u"center")
            y = y0 + (vspan - o.size.height()) / 2;
        else if (o.verticalAlign == u"bottom" || o.verticalAlign == u"outside")
            y = y0 + vspan - o.size.height();
        else if (o.verticalAlign == u"top" || o.verticalAlign == u"inside")
            y = y0;
        const QRectF rect(QPointF(x, y), o.size);
        page.overlays.push_back({rect, o.image, o.behindText});
        page.facts.boxes.append(DocxPageBox{DocxPageBox::Kind::Picture, rect, true});
    }

    // Every document is laid out now; from here on they are only drawn, on the application's
    // thread, which also takes over their layouts' timers (and deletes them).
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || state.stopped())
        return fail(u"预览已取消"_s);
    for (const auto &d : state.data->documents) {
        d->documentLayout()->documentSize();
        d->moveToThread(application->thread());
    }
    return DocxPageLayout(std::move(state.data));
}

} // namespace tolvane
