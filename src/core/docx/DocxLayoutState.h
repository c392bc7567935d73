#pragma once

// The pieces the document layout builder shares between its phases: limits, small readers of
// WordprocessingML, the state of one build and what waits for the layout.

#include "core/docx/DocxNumbering.h"
#include "core/docx/DocxPackage.h"
#include "core/docx/DocxPageLayoutData.h"
#include "core/docx/DocxStyles.h"
#include "core/xml/XmlUtil.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QImage>
#include <QMarginsF>
#include <QSizeF>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrameFormat>
#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <vector>

namespace tolvane::docxlayout {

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
extern std::atomic<quint64> layoutGeneration;

inline bool named(const pugi::xml_node &n, const char *name)
{
    return n.type() == pugi::node_element && xml::is(n, name);
}

inline bool isOn(const pugi::xml_node &property)
{
    if (!property)
        return false;
    const char *v = xml::attr(property, "val").value();
    return !(std::strcmp(v, "0") == 0 || std::strcmp(v, "false") == 0 || std::strcmp(v, "off") == 0);
}

inline QString attrText(const pugi::xml_node &n, const char *name)
{
    return QString::fromUtf8(xml::attr(n, name).value());
}

// The branch of a markup-compatibility choice that a reader without the extensions shows: the
// first choice when it holds a drawing we can show, else the fallback.
pugi::xml_node chosenBranch(const pugi::xml_node &alternate);

// Characters written with the East Asian font of a run: CJK ideographs and punctuation, kana,
// hangul, full-width forms (and characters beyond the basic plane, mostly rare ideographs).
bool isEastAsian(QChar c);

// The fonts and sizes a run gives its text come in three sets, one per kind of script.
enum class Script { Latin, EastAsian, Complex };

// The kind of script a character is written in: East Asian (isEastAsian()), complex (Hebrew,
// Arabic, Syriac, Thaana, N'Ko, the Indic scripts, Thai, Lao and their presentation forms) or
// Latin (everything else). In a run marked right-to-left or complex, all but East Asian
// characters are complex.
Script scriptOf(QChar c, bool complexRun);

// A font that fontconfig finds for a font named in a document, by kind: Chinese, Japanese and
// Korean families map to the matching Noto CJK face, common Latin families to DejaVu.
QString substituteFont(const QString &family, bool eastAsian);

// A length of a VML style ("width:120pt;height:3cm"), in points.
qreal vmlLength(const QString &style, const QString &name);

QTextFrameFormat::BorderStyle borderStyle(const DocxBorder &b);

// The page geometry and header/footer references of one section (w:sectPr), in points.
struct SectionInfo {
    QSizeF size{595.3, 841.9};
    QMarginsF margins{90, 72, 90, 72};
    qreal headerDistance = 42.55;
    qreal footerDistance = 49.6;
    bool titlePage = false;
    bool continuous = false;
    std::optional<int> pageStart;
    // The height of a line of the section's line grid (w:docGrid of type lines), 0 = no grid.
    qreal linePitch = 0;
    QHash<QString, QString> headers; // "default" / "first" / "even" → part
    QHash<QString, QString> footers;

    bool sameGeometry(const SectionInfo &o) const { return size == o.size && margins == o.margins; }
};

// A part's relationships by id.
using Relations = QHash<QString, PackageRelationship>;

Relations relationsOf(const DocxPackage &package, const QString &part);

SectionInfo readSection(const pugi::xml_node &sectPr, const Relations &relations);

// Theme fonts of the document (word/theme/theme1.xml): Latin and East Asian, minor and major.
struct ThemeFonts {
    QString minorLatin, majorLatin, minorEastAsia, majorEastAsia, minorComplex, majorComplex;

    QString resolve(const QString &theme) const
    {
        if (theme.endsWith(u"Bidi"))
            return theme.startsWith(u"major") ? majorComplex : minorComplex;
        if (theme.startsWith(u"major"))
            return theme.endsWith(u"EastAsia") ? majorEastAsia : majorLatin;
        return theme.endsWith(u"EastAsia") ? minorEastAsia : minorLatin;
    }
};

ThemeFonts readTheme(const DocxPackage &package);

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

    explicit LayoutState(const DocxPackage &p) : package(p) {}

    // True when stopRunningDocxLayouts() was called since this layout started.
    bool stopped() const { return layoutGeneration.load() != generation; }
    // True when writing must end: the document is refused or the layout was asked to stop.
    bool refused() const { return tooLarge || tooDeep || tooManyPages || stopped(); }

    // Counts text about to be written; false (and the document too large) past the limit.
    bool addCharacters(qint64 count);

    // Counts a page started by a break; false (and too many pages) past the limit.
    bool addPageBreak()
    {
        if (++pageBreaks >= maxPreviewPages)
            tooManyPages = true;
        return !tooManyPages;
    }

    QTextDocument *newDocument();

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
    void finish(QTextDocument *doc);

    // The image of a picture part under a resource name of `doc` (a grey box when it cannot be
    // decoded, e.g. a metafile), or an empty name when the relationship names no part.
    QString pictureResource(QTextDocument *doc, const Relations &relations, const QString &relationId, QSizeF size,
                            QImage *out = nullptr);

    static QImage decode(const QByteArray *bytes, QSizeF size);

    // Character format of a run's text in a kind of script: its font, size, bold and italic
    // come from the run's set for that script.
    QTextCharFormat charFormat(const DocxRunProperties &p, Script script) const;

    // Inserts text, each stretch in the font of its script. A paragraph that grows past the
    // block limit goes on in a new block of the same format.
    void insertText(QTextCursor &cursor, const QString &text, const DocxRunProperties &p);

    // Ends the block at the cursor and goes on in a piece of it: the same format, with the
    // spacing below moved to the piece and no spacing above it, no indent of a first line and
    // no break before it.
    bool continueBlock(QTextCursor &cursor);
};

} // namespace tolvane::docxlayout
