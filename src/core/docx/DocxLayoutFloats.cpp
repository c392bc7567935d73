// Pictures and text boxes: in the line of text, floating beside it, or placed by position.
#include "core/docx/DocxLayoutWriter.h"

#include "core/xml/XmlUtil.h"

#include <QTextFrame>
#include <vector>

using namespace Qt::StringLiterals;

namespace tolvane::docxlayout {

QSizeF Writer::extentOf(const pugi::xml_node &holder)
{
    // The extent's cx and cy are in EMU and are divided by emuPerPoint to get points. A missing
    // extent or attribute reads as 0, so it yields an empty size. Callers test isEmpty() to skip
    // the object.
    pugi::xml_node extent = xml::child(holder, "extent");
    const qreal w = xml::attr(extent, "cx").as_double() / emuPerPoint;
    const qreal h = xml::attr(extent, "cy").as_double() / emuPerPoint;
    // The negated test also rejects NaN, because every comparison with NaN is false. Sides of 0.1
    // pt or less, or over maxPictureSide, give an empty size.
    if (!(w > 0.1 && h > 0.1) || w > maxPictureSide || h > maxPictureSide)
        return {};
    return QSizeF(w, h);
}

// Depth-first search that returns the first element with the given name in document order, or a
// null node when none is found or the nesting passes 40 levels.
pugi::xml_node Writer::descendant(const pugi::xml_node &node, const char *name, int depth)
{
    if (depth > 40)
        return {};
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        if (xml::is(c, name))
            return c;
        // The name test comes first, so txbxContent itself can still be found. Its insides are
        // skipped, so a picture inside a text box is never taken as the holder's own picture.
        if (xml::is(c, "txbxContent"))
            continue; // what a text box holds is its own content
        if (pugi::xml_node found = descendant(c, name, depth + 1))
            return found;
    }
    return {};
}

// Only inline children are laid out here; anchored ones are skipped.
void Writer::drawing(QTextCursor &cursor, const pugi::xml_node &drawing, int depth)
{
    for (pugi::xml_node holder = drawing.first_child(); holder; holder = holder.next_sibling()) {
        if (named(holder, "inline"))
            inlineObject(cursor, holder, depth);
        // Anchored objects went in before the paragraph's text (floats()).
    }
}

void Writer::inlineObject(QTextCursor &cursor, const pugi::xml_node &holder, int depth)
{
    const QSizeF size = extentOf(holder);
    if (size.isEmpty())
        return;
    // A text box is checked before a picture, so a holder with both is shown as a box.
    if (pugi::xml_node content = descendant(holder, "txbxContent")) {
        // An inline text box: a framed box in its own line.
        textBoxFrame(cursor, content, size, QTextFrameFormat::InFlow, depth);
        return;
    }
    pugi::xml_node blip = descendant(holder, "blip");
    // A holder without a blip passes an empty relation id to pictureResource.
    const QString name = m_state.pictureResource(m_doc, m_relations, blip ? attrText(blip, "embed") : QString(), size);
    QTextImageFormat image;
    image.setName(name);
    image.setWidth(size.width());
    image.setHeight(size.height());
    cursor.insertImage(image);
}

void Writer::vml(QTextCursor &cursor, const pugi::xml_node &pict, int depth)
{
    pugi::xml_node shape;
    // Takes the first direct shape, rect or roundrect child; later shapes in the same pict are
    // ignored.
    for (pugi::xml_node c = pict.first_child(); c && !shape; c = c.next_sibling()) {
        if (named(c, "shape") || named(c, "rect") || named(c, "roundrect"))
            shape = c;
    }
    if (!shape)
        return;
    const QString style = attrText(shape, "style");
    // Width and height come from the shape's style attribute, not from an extent element. They are
    // then held to the same bounds that extentOf uses.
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

void Writer::textBoxFrame(QTextCursor &cursor, const pugi::xml_node &content, QSizeF size,
                          QTextFrameFormat::Position position, int depth)
{
    // The nesting guard runs before anything is inserted, so a refused box leaves the cursor and
    // document untouched.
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
    // Saved before the frame goes in, so the block after the frame can be given back the
    // paragraph's format and the following text continues in it.
    const QTextBlockFormat outer = cursor.blockFormat();
    QTextFrame *frame = cursor.insertFrame(f);
    QTextCursor inside = frame->firstCursorPosition();
    bool fresh = true;
    // The inner writer shares state, document, relations and story, so block counts, pictures and
    // notes stay common. The page number, page total and table nesting are copied in.
    Writer inner(m_state, m_doc, m_relations, m_story);
    inner.m_pageNumber = m_pageNumber;
    inner.m_tableNesting = m_tableNesting;
    inner.m_pageTotal = m_pageTotal;
    // fresh is true, so the box's first paragraph reuses the frame's empty first block instead of
    // adding one.
    inner.blocks(inside, content, fresh, depth + 1);
    // A page field inside the box marks the outer writer as using page numbers too.
    m_usedPageNumber = m_usedPageNumber || inner.m_usedPageNumber;
    // lastCursorPosition is still inside the frame; NextBlock moves to the first block after it.
    cursor = frame->lastCursorPosition();
    cursor.movePosition(QTextCursor::NextBlock);
    cursor.setBlockFormat(outer);
}

// Gathers anchor elements in document order. It skips deleted and moved-away content, text box
// contents and property elements, and follows only the chosen branch of AlternateContent. It does
// not search inside an anchor, and it stops at 40 levels.
void Writer::collectAnchors(const pugi::xml_node &node, std::vector<pugi::xml_node> &out, int depth)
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

void Writer::floats(QTextCursor &cursor, const pugi::xml_node &p, int depth)
{
    std::vector<pugi::xml_node> anchors;
    // Anchors are collected from the whole paragraph, including nested runs and hyperlinks, before
    // any of its text is written.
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
        // Only pictures without wrapping, in the body, become overlays. Headers, footers and text
        // boxes fall through to a float frame.
        if (wrapNone && !content && m_story == Story::Body) {
            PendingOverlay o;
            o.document = m_doc;
            // The cursor stands in the block that startBlock just made for this paragraph, so the
            // overlay is tied to that paragraph's block number.
            o.block = cursor.block().blockNumber();
            o.size = size;
            // Here the picture is loaded into o.image with a null document instead of being added
            // as a document resource.
            m_state.pictureResource(nullptr, m_relations, blip ? attrText(blip, "embed") : QString(), size, &o.image);
            o.horizontalFrom = attrText(posH, "relativeFrom");
            o.horizontalAlign = QString::fromUtf8(xml::child(posH, "align").text().get());
            // A missing posOffset reads as 0 points.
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
        // A top-and-bottom wrap wins over any alignment and gives InFlow. Otherwise "right" or
        // "outside" floats right. So does no alignment with an offset over 200 pt: 250 pt floats
        // right, 150 pt floats left. Any other value, such as "center", stays left.
        QTextFrameFormat::Position position = QTextFrameFormat::FloatLeft;
        if (topAndBottom)
            position = QTextFrameFormat::InFlow;
        else if (align == u"right" || align == u"outside" || (align.isEmpty() && offset > 200))
            position = QTextFrameFormat::FloatRight;
        if (content) {
            textBoxFrame(cursor, content, size, position, depth);
            continue;
        }
        // Picture frames have no border, padding or margin, so the frame is exactly the picture's
        // size.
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
        // A fixed line height equal to the picture's height keeps the frame's one line from
        // growing past the frame through line spacing.
        tight.setLineHeight(size.height(), QTextBlockFormat::FixedHeight);
        inside.setBlockFormat(tight);
        const QString name =
            m_state.pictureResource(m_doc, m_relations, blip ? attrText(blip, "embed") : QString(), size);
        QTextImageFormat image;
        image.setName(name);
        image.setWidth(size.width());
        image.setHeight(size.height());
        inside.insertImage(image);
        cursor = frame->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
        cursor.setBlockFormat(outer);
        // The character format is also restored, so the paragraph's text after the frame keeps its
        // font.
        cursor.setBlockCharFormat(outerChars);
    }
}

} // namespace tolvane::docxlayout
