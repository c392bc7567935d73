#include "core/docx/DocxLayoutBuilder.h"

#include "core/docx/DocxLayoutWriter.h"
#include "core/docx/DocxListLabel.h"
#include "core/xlsx/package/PackagePaths.h"
#include "core/xml/XmlUtil.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace tolvane {

using namespace docxlayout;

namespace {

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

// One build: the package, its sections and the text documents made for them, and the pages
// they are cut into. Each phase below works on what the ones before it left.
struct Build {
    explicit Build(const DocxPackage &p) : package(p), state(p) {}

    // The relationships of the main part and the parts they name; styles, numbering, settings
    // and theme read into the state.
    Result<void> readParts();
    // The main part parsed and its body cut into sections.
    Result<void> readSections();
    // The sections written into text documents, then the notes after them.
    Result<void> writeBody();
    Result<void> writeNotes();
    // The document of a header or footer part at a width (made once, or per page when it
    // shows page numbers); null when the part is missing or unreadable.
    QTextDocument *story(const QString &part, Story kind, int pageNumber, qreal width);
    // Each body document fitted below its headers and above its footers, and laid out.
    Result<void> layOut();
    // Moves the text of a body document's first page down by `space` points.
    void pushFirstPageDown(QTextDocument *d, qreal space);
    // Which page of which document each page shows, with its number, header and footer.
    Result<void> planPages();
    // The pages: their pieces, headers and footers.
    Result<void> makePages();
    // The page of a position in a run's document, and the position on that page.
    std::pair<int, qreal> locate(size_t r, qreal y) const;
    // The run a body document belongs to.
    std::optional<size_t> runOf(QTextDocument *d) const;
    // Body text, pictures and text boxes of the pages of run `r`.
    void collectText(size_t r);
    // Paragraph borders: around the lines of each paragraph (of each run of paragraphs with the
    // same borders), on every page the lines reach.
    void drawBorders(size_t r);
    // Table cells on their pages.
    void placeCells();
    // Pictures placed by position.
    void placeOverlays();

    const DocxPackage &package;
    QString mainPart;
    Relations byId;
    QString stylesPart, numberingPart, settingsPart, footnotesPart, endnotesPart;
    LayoutState state;
    pugi::xml_document doc;
    // Sections: the body's blocks up to each paragraph that carries section properties, and
    // the rest with the body's own.
    struct Section {
        std::vector<pugi::xml_node> blocks;
        SectionInfo info;
    };
    std::vector<Section> sections;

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
    std::vector<std::unique_ptr<Writer>> writers;
    int total = 1;
    // Headers and footers: one small document per part, or per page when it shows page numbers.
    QHash<QString, QTextDocument *> storyCache;
    QHash<QString, std::shared_ptr<pugi::xml_document>> storyXml;
    // Pages: each document's pages in turn, numbered on from the section before unless a
    // section restarts its numbers.
    struct PagePlan {
        size_t run;
        int index; // page within the run's document
        int number;
        QString header, footer;
    };
    std::vector<PagePlan> plan;
    std::vector<int> firstPageOfRun;
};

Result<void> Build::readParts()
{
    mainPart = package.mainPart();
    auto relations = package.relationships(mainPart);
    if (!relations)
        return std::unexpected(relations.error());
    for (const PackageRelationship &r : *relations) {
        byId.insert(r.id, r);
        if (r.external)
            continue;
        const QString kind = package::relationKind(r.type);
        QString *slot = kind == u"styles" ? &stylesPart
            : kind == u"numbering"        ? &numberingPart
            : kind == u"settings"         ? &settingsPart
            : kind == u"footnotes"        ? &footnotesPart
            : kind == u"endnotes"         ? &endnotesPart
                                          : nullptr;
        if (slot && slot->isEmpty())
            *slot = r.target;
    }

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
    return {};
}

Result<void> Build::readSections()
{
    if (auto ok = xml::parse(doc, *package.part(mainPart), mainPart); !ok)
        return std::unexpected(ok.error());
    const pugi::xml_node body = xml::child(doc.document_element(), "body");
    if (!xml::is(doc.document_element(), "document") || !body)
        return fail(u"不是有效的 docx 文件：文档正文缺少 body 元素"_s);

    sections.emplace_back();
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
    return {};
}

Result<void> Build::writeBody()
{
    Writer *writer = nullptr;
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
        writer->setLinePitch(info.linePitch);
        for (const pugi::xml_node &n : sections[s].blocks) {
            writer->block(cursor, n, fresh, 1);
            if (state.refused())
                return std::unexpected(refusal(state));
        }
    }
    return {};
}

Result<void> Build::writeNotes()
{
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
        rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                         QTextLength(QTextLength::PercentageLength, 30));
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
    return {};
}

QTextDocument *Build::story(const QString &part, Story kind, int pageNumber, qreal width)
{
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
}

Result<void> Build::layOut()
{
    // The body starts below a header taller than the top margin leaves room for, and ends
    // above such a footer, as in word processors. Only the headers and footers the pages
    // show count; a taller header of the first page moves only that page's text down.
    for (size_t r = 0; r < runs.size(); ++r) {
        const SectionInfo &info = sections[size_t(runs[r].firstSection)].info;
        const qreal width = info.size.width() - info.margins.left() - info.margins.right();
        auto shown = [&](const QString &type) {
            return type == u"first" ? info.titlePage : type == u"even" ? state.evenAndOddHeaders : true;
        };
        qreal header = 0, firstHeader = 0, footer = 0;
        for (auto it = info.headers.constBegin(); it != info.headers.constEnd(); ++it) {
            QTextDocument *h = shown(it.key()) ? story(it.value(), Story::Header, 1, width) : nullptr;
            if (h && it.key() == u"first")
                firstHeader = h->size().height();
            else if (h)
                header = std::max(header, h->size().height());
        }
        for (auto it = info.footers.constBegin(); it != info.footers.constEnd(); ++it) {
            if (QTextDocument *f = shown(it.key()) ? story(it.value(), Story::Footer, 1, width) : nullptr)
                footer = std::max(footer, f->size().height());
        }
        auto topFor = [&](qreal headerHeight) {
            return std::min(std::max(info.margins.top(), info.headerDistance + headerHeight), info.size.height() / 2);
        };
        QTextFrameFormat root = runs[r].document->rootFrame()->frameFormat();
        root.setTopMargin(topFor(header));
        root.setBottomMargin(
            std::min(std::max(info.margins.bottom(), info.footerDistance + footer), info.size.height() / 3));
        runs[r].document->rootFrame()->setFrameFormat(root);
        if (const qreal extra = topFor(firstHeader) - root.topMargin(); info.titlePage && extra > 0)
            pushFirstPageDown(runs[r].document, extra);
        if (state.refused())
            return std::unexpected(refusal(state));
        state.finish(runs[r].document);
        if (!positionsSound(runs[r].document, info.size.height())) {
            state.tooManyPages = true;
            return std::unexpected(refusal(state));
        }
    }
    return {};
}

void Build::pushFirstPageDown(QTextDocument *d, qreal space)
{
    // A line of that height before the first block (the layout leaves out the space above the
    // first block of a page); what waits for the layout counts its blocks one further on.
    QTextCursor start(d);
    start.insertBlock(start.blockFormat(), start.blockCharFormat());
    start.movePosition(QTextCursor::Start);
    QTextBlockFormat spacer;
    spacer.setLineHeight(space, QTextBlockFormat::FixedHeight);
    start.setBlockFormat(spacer);
    for (PendingCell &cell : state.cells) {
        if (cell.document == d) {
            ++cell.firstBlock;
            ++cell.lastBlock;
        }
    }
    for (PendingOverlay &overlay : state.overlays) {
        if (overlay.document == d)
            ++overlay.block;
    }
}

Result<void> Build::planPages()
{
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
    return {};
}

Result<void> Build::makePages()
{
    auto &pages = state.data->pages;
    pages.resize(plan.size());
    firstPageOfRun.assign(runs.size(), 0);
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
        page.pieces.push_back({run.document,
                               QRectF(0, p.index * info.size.height(), info.size.width(), info.size.height()),
                               QPointF(0, 0)});
        if (QTextDocument *h = story(p.header, Story::Header, p.number, width)) {
            const QSizeF size = h->size();
            page.pieces.push_back({h, QRectF(QPointF(0, 0), size), QPointF(info.margins.left(), info.headerDistance)});
            page.facts.headerText = documentText(h);
        }
        if (QTextDocument *f = story(p.footer, Story::Footer, p.number, width)) {
            const QSizeF size = f->size();
            page.pieces.push_back(
                {f, QRectF(QPointF(0, 0), size),
                 QPointF(info.margins.left(), info.size.height() - info.footerDistance - size.height())});
            page.facts.footerText = documentText(f);
        }
        if (state.refused())
            return std::unexpected(refusal(state));
    }
    return {};
}

std::pair<int, qreal> Build::locate(size_t r, qreal y) const
{
    const Run &run = runs[r];
    const qreal h = sections[size_t(run.firstSection)].info.size.height();
    const int count = std::max(1, run.document->pageCount());
    const int k = std::clamp(int(std::floor((y + 0.01) / h)), 0, count - 1);
    return {firstPageOfRun[r] + k, y - k * h};
}

std::optional<size_t> Build::runOf(QTextDocument *d) const
{
    for (size_t r = 0; r < runs.size(); ++r) {
        if (runs[r].document == d)
            return r;
    }
    return std::nullopt;
}

void Build::collectText(size_t r)
{
    auto &pages = state.data->pages;
    QTextDocument *d = runs[r].document;
    QAbstractTextDocumentLayout *layout = d->documentLayout();
    QStringList lines;
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
        const QRectF rect = layout->blockBoundingRect(b);
        // A paragraph's text counts on the page of its first line (the space above it may
        // end the page before).
        const qreal firstLine = b.layout() && b.layout()->lineCount() > 0
            ? b.layout()->position().y() + b.layout()->lineAt(0).y()
            : rect.top();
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

void Build::drawBorders(size_t r)
{
    auto &pages = state.data->pages;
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
        const bool joinedBelow =
            i + 1 < bordered.size() && bordered[i + 1].isValid() && pens(bordered[i + 1].blockFormat()) == mine;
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

void Build::placeCells()
{
    auto &pages = state.data->pages;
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
}

void Build::placeOverlays()
{
    auto &pages = state.data->pages;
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
}

} // namespace

void stopRunningDocxLayouts()
{
    layoutGeneration.fetch_add(1);
}

Result<DocxPageLayout> DocxLayoutBuilder::build(const DocxPackage &package)
{
    Build b(package);
    for (auto phase : {&Build::readParts, &Build::readSections, &Build::writeBody, &Build::writeNotes, &Build::layOut,
                       &Build::planPages, &Build::makePages}) {
        if (auto ok = (b.*phase)(); !ok)
            return std::unexpected(ok.error());
    }
    for (size_t r = 0; r < b.runs.size(); ++r)
        b.collectText(r);
    for (size_t r = 0; r < b.runs.size(); ++r)
        b.drawBorders(r);
    b.placeCells();
    b.placeOverlays();

    LayoutState &state = b.state;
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
