// Paragraphs, runs, fields and list labels.
#include "core/docx/DocxLayoutWriter.h"

#include "core/docx/DocxListLabel.h"
#include "core/xml/XmlUtil.h"

#include <algorithm>
#include <array>
#include <cstring>

using namespace Qt::StringLiterals;

namespace tolvane::docxlayout {

void Writer::blocks(QTextCursor &cursor, const pugi::xml_node &container, bool &fresh, int depth)
{
    // The enter() guard checks the nesting depth before any child is walked.
    if (!enter(depth))
        return;
    // fresh is shared by all children, so only the first block written may reuse the empty block
    // at the cursor.
    for (pugi::xml_node n = container.first_child(); n; n = n.next_sibling())
        block(cursor, n, fresh, depth);
}

void Writer::block(QTextCursor &cursor, const pugi::xml_node &n, bool &fresh, int depth)
{
    // Once the shared state is refused, every further block is skipped.
    if (n.type() != pugi::node_element || m_state.refused())
        return;
    if (xml::is(n, "p")) {
        paragraph(cursor, n, fresh, depth + 1);
    } else if (xml::is(n, "tbl")) {
        table(cursor, n, fresh, depth + 1);
    } else if (xml::is(n, "sdt")) {
        // Content controls show only their sdtContent.
        blocks(cursor, xml::child(n, "sdtContent"), fresh, depth + 1);
    } else if (xml::is(n, "customXml") || xml::is(n, "ins") || xml::is(n, "moveTo") || xml::is(n, "smartTag")) {
        blocks(cursor, n, fresh, depth + 1);
    } else if (xml::is(n, "AlternateContent")) {
        blocks(cursor, chosenBranch(n), fresh, depth + 1);
    }
    // Deleted and moved-away content, section properties, bookmarks and the like show nothing.
}

void Writer::paragraph(QTextCursor &cursor, const pugi::xml_node &p, bool &fresh, int depth)
{
    const pugi::xml_node pPr = xml::child(p, "pPr");
    const DocxParagraphProperties direct = DocxParagraphProperties::read(pPr);
    // A paragraph without its own style falls back to the document's default paragraph style.
    QString styleId = direct.style.value_or(QString());
    if (styleId.isEmpty())
        styleId = m_state.styles.defaultParagraphStyle();

    // Layers run from document defaults, to the style, to direct formatting. withDirect exists
    // only to find numId and level, which may come from the style or the paragraph.
    DocxParagraphProperties props = m_state.styles.defaultParagraph();
    props.overlay(m_state.styles.paragraphProperties(styleId));
    DocxParagraphProperties withDirect = props;
    withDirect.overlay(direct);
    const QString numId = withDirect.numId.value_or(QString());
    // Levels are held to 0–8, the nine counters per list, so an ilvl of 12 is treated as 8.
    const int level = std::clamp(withDirect.level.value_or(0), 0, 8);
    const DocxNumbering::Level *listLevel =
        numId.isEmpty() || numId == u"0" ? nullptr : m_state.numbering.level(numId, level);
    if (listLevel)
        props.overlay(listLevel->paragraph);
    // Direct properties are laid on again after the list level's, so the order of precedence is
    // style, then list level, then direct.
    props.overlay(direct);

    DocxRunProperties base = m_state.styles.defaultRun();
    base.overlay(m_state.styles.runProperties(styleId));
    // mark adds the paragraph mark's run properties. Its style is cleared, so only those direct
    // values count. fontSize comes from base, not mark.
    DocxRunProperties mark = base;
    mark.overlay(DocxRunProperties::read(xml::child(pPr, "rPr")));
    mark.style.reset();
    const qreal fontSize = base.size.value_or(defaultFontSize);

    m_blockFormat = blockFormat(props, fontSize);
    QTextCharFormat markFormat = m_state.charFormat(mark, Script::EastAsian);
    // The block is started before floats(), so frames go into this paragraph and overlays record
    // its block number.
    startBlock(cursor, fresh, m_blockFormat, markFormat);

    // Pictures and text boxes that float beside the text go in before the paragraph's text.
    floats(cursor, p, depth);

    // Complex field state does not carry from one paragraph into the next.
    m_fields.clear();
    if (listLevel)
        listLabel(cursor, numId, level, *listLevel, mark);
    inlines(cursor, p, base, depth + 1);
}

void Writer::startBlock(QTextCursor &cursor, bool &fresh, const QTextBlockFormat &format,
                        const QTextCharFormat &charFormat)
{
    // Every block counts against maxBlocks in the shared state. Past the limit, tooLarge is set
    // and nothing is inserted.
    if (++m_state.blocks > maxBlocks) {
        m_state.tooLarge = true;
        return;
    }
    // When the page-break budget in addPageBreak is used up, the block is not inserted at all.
    if ((format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) && !m_state.addPageBreak())
        return;
    // In the fresh case the existing block's character format is merged with, not replaced by, the
    // new one, so a table cell's settings on it survive.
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

// Inserts a block of zero height whose font size is fontScale, so it takes no visible space.
void Writer::makeSpacer(QTextCursor &cursor, bool &fresh)
{
    QTextBlockFormat spacer;
    spacer.setLineHeight(0, QTextBlockFormat::FixedHeight);
    QTextCharFormat tiny;
    tiny.setFontPointSize(m_state.fontScale);
    startBlock(cursor, fresh, spacer, tiny);
}

QTextBlockFormat Writer::blockFormat(const DocxParagraphProperties &p, qreal fontSize) const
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
    // A negative left indent stays in left, which the tab stops below also use, but the margin
    // itself is never below 0. The first-line indent may be negative, which makes a hanging
    // indent.
    left = std::clamp(left, -200.0, 1000.0);
    first = std::clamp(first, -1000.0, 1000.0);
    f.setLeftMargin(std::max(0.0, left));
    f.setRightMargin(std::clamp(p.right.value_or(0), 0.0, 1000.0));
    f.setTextIndent(first);
    // One line for the spacing counts is 1.3 × the font size: beforeLines 1 at 12 pt gives 15.6
    // pt.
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
        else if (*p.lineRule == u"auto" && *p.line > 0 && m_linePitch <= 0)
            f.setLineHeight(std::clamp(*p.line, 0.3, 10.0) * 100, QTextBlockFormat::ProportionalHeight);
    }
    // On a line grid, single and multiple spacing count in grid lines: a line is at least as
    // many of them as the spacing says.
    const bool proportional = !p.lineRule || *p.lineRule == u"auto" || !p.line || *p.line <= 0;
    if (m_linePitch > 0 && proportional && p.snapToGrid.value_or(true)) {
        const qreal lines = p.line && p.lineRule && *p.line > 0 ? std::clamp(*p.line, 0.3, 10.0) : 1.0;
        f.setLineHeight(lines * m_linePitch, QTextBlockFormat::MinimumHeight);
    }
    // Page breaks before a paragraph and paragraph borders apply only in the body story.
    if (p.pageBreakBefore.value_or(false) && m_story == Story::Body)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (m_story == Story::Body) {
        auto border = [&](const std::optional<DocxBorder> &b, int property) {
            if (!b || !b->visible)
                return;
            // A doubled border is drawn as one pen of twice the width; an invalid colour falls
            // back to black.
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
    // A stop at 72 pt with a 36 pt indent becomes 36. Stops at or left of the indent are dropped.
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

void Writer::listLabel(QTextCursor &cursor, const QString &numId, int level, const DocxNumbering::Level &def,
                       const DocxRunProperties &mark)
{
    // Counters are kept per numId in the shared state, so numbering continues across paragraphs.
    // New counters start at start − 1, so the first increment gives the start value.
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
    // A deeper level is reset unless it has a level definition whose restartAfter is 0 or more and
    // below the current level.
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
        // Each %1–%9 names a level, 0–8. A % not followed by one of those digits is copied as it
        // is.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'9') {
                const int which = text[i + 1].unicode() - u'1';
                const DocxNumbering::Level *l = m_state.numbering.level(numId, which);
                const QString format = l ? l->format : u"decimal"_s;
                // Another level that is still below its start shows its start value, not start −
                // 1.
                const int value =
                    std::max(counters[size_t(which)], which == level ? 0 : m_state.numbering.start(numId, which));
                // With legal numbering, other levels show as decimal, and a bullet-formatted level
                // is always shown as decimal. With "%1.%2." and counters 3 and 1 the label is
                // "3.1.".
                label +=
                    docxNumberText(value, (def.legal && which != level) || format == u"bullet" ? u"decimal"_s : format);
                ++i;
            } else {
                label += text[i];
            }
        }
    }
    // A label that comes out empty inserts nothing, not even its suffix.
    if (label.isEmpty())
        return;
    if (def.suffix == u"tab")
        label += u'\t';
    else if (def.suffix == u"space")
        label += u' ';
    // The label uses the paragraph mark's properties with the level's run properties on top, and
    // never underline or highlight.
    DocxRunProperties props = mark;
    props.overlay(def.run);
    props.underline.reset();
    props.highlight.reset();
    m_state.insertText(cursor, label, props);
}

// Walks a paragraph's inline content under the same depth guard as blocks(). Wrappers pass their
// children through.
void Writer::inlines(QTextCursor &cursor, const pugi::xml_node &parent, const DocxRunProperties &base, int depth)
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
            // A simple field that is not a page field just shows its stored result runs.
            if (pageField(instruction)) {
                writePageField(cursor, instruction, base, n, depth);
            } else {
                inlines(cursor, n, base, depth + 1);
            }
        } else if (xml::is(n, "hyperlink") || xml::is(n, "smartTag") || xml::is(n, "customXml") || xml::is(n, "ins")
                   || xml::is(n, "moveTo") || xml::is(n, "dir") || xml::is(n, "bdo")) {
            inlines(cursor, n, base, depth + 1);
        } else if (xml::is(n, "sdt")) {
            inlines(cursor, xml::child(n, "sdtContent"), base, depth + 1);
        } else if (xml::is(n, "AlternateContent")) {
            inlines(cursor, chosenBranch(n), base, depth + 1);
        }
    }
}

void Writer::writePageField(QTextCursor &cursor, const QString &instruction, const DocxRunProperties &base,
                            const pugi::xml_node &fldSimple, int depth)
{
    // In the body the stored result is kept. Only headers and footers get a computed number.
    if (m_story == Story::Body) {
        inlines(cursor, fldSimple, base, depth + 1);
        return;
    }
    DocxRunProperties props = base;
    // The number takes the formatting of the field's first run, when there is one.
    if (pugi::xml_node r = xml::child(fldSimple, "r"))
        props = runProperties(r, base);
    const QString word = instruction.section(u' ', 0, 0, QString::SectionSkipEmpty).toUpper();
    // The first word decides: PAGE gives the current page, and any other page field pageField
    // accepts gives the total.
    m_state.insertText(cursor, QString::number(word == u"PAGE" ? m_pageNumber : m_pageTotal), props);
    m_usedPageNumber = true;
}

// Run properties: base, then the run's character style, if named, then the run's direct
// properties.
DocxRunProperties Writer::runProperties(const pugi::xml_node &r, const DocxRunProperties &base) const
{
    DocxRunProperties props = base;
    const DocxRunProperties direct = DocxRunProperties::read(xml::child(r, "rPr"));
    if (direct.style && !direct.style->isEmpty())
        props.overlay(m_state.styles.runProperties(*direct.style));
    props.overlay(direct);
    return props;
}

// True while any open field is still in its instruction part or has been replaced by a computed
// number. It keeps page breaks, note references and pictures inside such fields from showing.
bool Writer::suppressed() const
{
    for (const Field &f : m_fields) {
        if (!f.inResult || f.replaced)
            return true;
    }
    return false;
}

void Writer::run(QTextCursor &cursor, const pugi::xml_node &r, const DocxRunProperties &base, int depth)
{
    const DocxRunProperties props = runProperties(r, base);
    for (pugi::xml_node n = r.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        if (xml::is(n, "t")) {
            // A text far over the limit is refused before it is converted.
            const char *raw = n.text().get();
            const qint64 bytes = qint64(std::strlen(raw));
            // The raw byte length is checked against maxPreviewCharacters ×
            // maxUtf8BytesPerCharacter, and the rest of the run is dropped.
            if (bytes > maxPreviewCharacters * maxUtf8BytesPerCharacter) {
                m_state.tooLarge = true;
                return;
            }
            text(cursor, QString::fromUtf8(raw, bytes), props);
        } else if (xml::is(n, "tab") || xml::is(n, "ptab")) {
            text(cursor, u"\t"_s, props);
        } else if (xml::is(n, "br") || xml::is(n, "cr")) {
            const char *type = xml::attr(n, "type").value();
            // Only a page break in the body, outside a suppressed field, starts a new page. Other
            // breaks, and page breaks in headers and footers, become line separators.
            if (std::strcmp(type, "page") == 0 && m_story == Story::Body && !suppressed()) {
                pageBreak(cursor);
            } else {
                text(cursor, QString(QChar::LineSeparator), props);
            }
        } else if (xml::is(n, "noBreakHyphen")) {
            text(cursor, u"-"_s, props);
        } else if (xml::is(n, "sym")) {
            bool ok = false;
            // The char attribute is read as hex; values that fail to parse, 0, or 0xffff and above
            // insert nothing.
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
                // Only an outermost page field in a header or footer is replaced, at its
                // separator. Its stored result is then suppressed by the replaced flag.
                if (m_story != Story::Body && pageField(f.instruction.trimmed()) && m_fields.size() == 1) {
                    const QString word =
                        f.instruction.trimmed().section(u' ', 0, 0, QString::SectionSkipEmpty).toUpper();
                    m_state.insertText(cursor, QString::number(word == u"PAGE" ? m_pageNumber : m_pageTotal), props);
                    m_usedPageNumber = true;
                    f.replaced = true;
                }
            } else if (std::strcmp(type, "end") == 0 && !m_fields.empty()) {
                const Field f = m_fields.back();
                m_fields.pop_back();
                // A field without a result part: page numbers are still shown.
                if (!f.inResult && m_story != Story::Body && pageField(f.instruction.trimmed()) && m_fields.empty()) {
                    const QString word =
                        f.instruction.trimmed().section(u' ', 0, 0, QString::SectionSkipEmpty).toUpper();
                    m_state.insertText(cursor, QString::number(word == u"PAGE" ? m_pageNumber : m_pageTotal), props);
                    m_usedPageNumber = true;
                }
            }
        } else if (xml::is(n, "instrText")) {
            // Instruction text is collected only while the innermost field is still in its
            // instruction part.
            if (!m_fields.empty() && !m_fields.back().inResult)
                m_fields.back().instruction += QString::fromUtf8(n.text().get());
        } else if (xml::is(n, "footnoteReference") || xml::is(n, "endnoteReference")) {
            if (suppressed())
                continue;
            const bool foot = xml::is(n, "footnoteReference");
            auto &list = foot ? m_state.footnotes : m_state.endnotes;
            // Notes are numbered by order of appearance, counted separately. Footnotes show
            // decimal numbers and endnotes lower Roman ones, and each id is kept with its number.
            const int number = int(list.size()) + 1;
            list.append({attrText(n, "id"), number});
            DocxRunProperties mark = props;
            mark.verticalAlign = u"superscript"_s;
            m_state.insertText(cursor, foot ? QString::number(number) : docxNumberText(number, u"lowerRoman"_s), mark);
        } else if (xml::is(n, "footnoteRef") || xml::is(n, "endnoteRef")) {
            DocxRunProperties mark = props;
            mark.verticalAlign = u"superscript"_s;
            // The note's own reference mark shows m_noteLabel, and shows nothing when that label
            // is empty.
            if (!m_noteLabel.isEmpty())
                m_state.insertText(cursor, m_noteLabel, mark);
        } else if (xml::is(n, "drawing")) {
            if (!suppressed())
                drawing(cursor, n, depth);
        } else if (xml::is(n, "pict") || xml::is(n, "object")) {
            if (!suppressed())
                vml(cursor, n, depth);
        } else if (xml::is(n, "ruby")) {
            // Only the base text of ruby is shown; the annotation above it is not.
            if (pugi::xml_node rubyBase = xml::child(n, "rubyBase"))
                inlines(cursor, rubyBase, props, depth + 1);
        } else if (xml::is(n, "AlternateContent")) {
            pugi::xml_node branch = chosenBranch(n);
            // Only direct drawing and pict children of the chosen branch are laid out.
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

void Writer::pageBreak(QTextCursor &cursor)
{
    // The break starts a new block that keeps the current paragraph's format, with zero top margin
    // and first-line indent, so the rest of the paragraph starts flush at the top of the next
    // page.
    QTextBlockFormat f = m_blockFormat;
    f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    f.setTopMargin(0);
    f.setTextIndent(0);
    const QTextCharFormat charFormat = cursor.charFormat();
    if (++m_state.blocks > maxBlocks) {
        m_state.tooLarge = true;
        return;
    }
    // Like startBlock, nothing is inserted once the page-break budget is used up.
    if (!m_state.addPageBreak())
        return;
    cursor.insertBlock(f, charFormat);
}

} // namespace tolvane::docxlayout
