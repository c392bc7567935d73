#pragma once

#include "core/docx/DocxLayoutState.h"

#include <QTextBlockFormat>
#include <QTextFrameFormat>
#include <vector>

namespace tolvane::docxlayout {

// Open complex fields of a paragraph: their instruction and whether their result has started.
struct Field {
    QString instruction;
    bool inResult = false;
    bool replaced = false; // result replaced by a page number
};

// Writes WordprocessingML block content into a text document at a cursor.
// Paragraphs and runs are written in DocxLayoutParagraphs.cpp, pictures and text boxes in
// DocxLayoutFloats.cpp, tables in DocxLayoutTables.cpp.
class Writer {
public:
    Writer(LayoutState &state, QTextDocument *doc, Relations relations, Story story)
        : m_state(state), m_doc(doc), m_relations(std::move(relations)), m_story(story)
    {}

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
    // Lines of single or multiple spacing are at least this many points a line (the section's
    // line grid; 0 = none).
    void setLinePitch(qreal points) { m_linePitch = points; }

    // Writes the block content of a container (body, cell, text box, note).
    void blocks(QTextCursor &cursor, const pugi::xml_node &container, bool &fresh, int depth);

    // Writes one block-level element: a paragraph, a table, or a wrapper of such.
    void block(QTextCursor &cursor, const pugi::xml_node &n, bool &fresh, int depth);

    // Writes one paragraph (without the blocks that follow it).
    void paragraph(QTextCursor &cursor, const pugi::xml_node &p, bool &fresh, int depth);

private:
    bool enter(int depth)
    {
        if (depth > maxDepth)
            m_state.tooDeep = true;
        return !m_state.tooDeep;
    }

    // Starts a new block, or takes the empty one a new document, cell or frame begins with.
    void startBlock(QTextCursor &cursor, bool &fresh, const QTextBlockFormat &format,
                    const QTextCharFormat &charFormat);

    // Makes the block at the cursor a line of no height: what stands before a table or frame.
    void makeSpacer(QTextCursor &cursor, bool &fresh);

    QTextBlockFormat blockFormat(const DocxParagraphProperties &p, qreal fontSize) const;

    void listLabel(QTextCursor &cursor, const QString &numId, int level, const DocxNumbering::Level &def,
                   const DocxRunProperties &mark);

    void inlines(QTextCursor &cursor, const pugi::xml_node &parent, const DocxRunProperties &base, int depth);

    static bool pageField(const QString &instruction)
    {
        const QString word = instruction.section(u' ', 0, 0, QString::SectionSkipEmpty).toUpper();
        return word == u"PAGE" || word == u"NUMPAGES" || word == u"SECTIONPAGES";
    }

    // Writes the number a page field shows (headers and footers); the body keeps the result
    // the document holds.
    void writePageField(QTextCursor &cursor, const QString &instruction, const DocxRunProperties &base,
                        const pugi::xml_node &fldSimple, int depth);

    DocxRunProperties runProperties(const pugi::xml_node &r, const DocxRunProperties &base) const;

    bool suppressed() const;

    void text(QTextCursor &cursor, const QString &text, const DocxRunProperties &props)
    {
        if (text.isEmpty() || suppressed() || props.hidden.value_or(false))
            return;
        m_state.insertText(cursor, text, props);
    }

    void run(QTextCursor &cursor, const pugi::xml_node &r, const DocxRunProperties &base, int depth);

    // Continues the paragraph on a new page.
    void pageBreak(QTextCursor &cursor);

    // The size of a DrawingML object (wp:extent), in points; empty when damaged.
    static QSizeF extentOf(const pugi::xml_node &holder);

    static pugi::xml_node descendant(const pugi::xml_node &node, const char *name, int depth = 0);

    void drawing(QTextCursor &cursor, const pugi::xml_node &drawing, int depth);

    void inlineObject(QTextCursor &cursor, const pugi::xml_node &holder, int depth);

    void vml(QTextCursor &cursor, const pugi::xml_node &pict, int depth);

    // A text box as a framed box of its size holding its paragraphs.
    void textBoxFrame(QTextCursor &cursor, const pugi::xml_node &content, QSizeF size,
                      QTextFrameFormat::Position position, int depth);

    // The anchored objects of a paragraph (outside its text boxes and deleted content).
    void collectAnchors(const pugi::xml_node &node, std::vector<pugi::xml_node> &out, int depth);

    // Anchored pictures and text boxes: those that text wraps around become floating frames
    // before the paragraph; those in front of or behind the text are placed by position once
    // the layout is known.
    void floats(QTextCursor &cursor, const pugi::xml_node &p, int depth);

    void table(QTextCursor &cursor, const pugi::xml_node &tbl, bool &fresh, int depth);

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
    qreal m_linePitch = 0;
    bool m_usedPageNumber = false;
};

} // namespace tolvane::docxlayout
