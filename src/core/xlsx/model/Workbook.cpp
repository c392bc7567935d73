/*
 * Owns a workbook's sheets and the state they share, and carries out the operations that change
 * them. m_sheets holds the sheets in tab order. m_sheetsByName (keyed by case-folded name) and
 * m_usedNumbers index them, and are kept in step on each add, remove, move and rename or rebuilt
 * by reindexSheets. Renaming and removing end in rewriteSheetReferences, which updates names,
 * cells, kept XML and chart parts. Copying a sheet or a row into another workbook maps styles,
 * dxfs, media, parts, dates and defined names through PartCopier and the StyleTable imports. The
 * file ends with cell pictures shown through DISPIMG formulas.
 */
#include "core/xlsx/model/Workbook.h"

#include "core/xlsx/model/FormulaText.h"
#include "core/xlsx/model/ImageSize.h"
#include "core/xlsx/display/NumberFormat.h"
#include "core/xlsx/package/PackagePaths.h"
#include "core/xml/XmlUtil.h"

#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cstring>

namespace tolvane {

Workbook::Workbook() : m_styles(StyleTable::minimal(StyleFont{QStringLiteral("宋体"), 11.0}))
{
    m_styles.fonts[0].family = 2;
    m_styles.fonts[0].charset = 134;
    m_styles.fonts[0].scheme = QStringLiteral("minor");
}

// Each sheet points back to its workbook, and the name index holds sheet pointers. After the move
// the sheets are pointed at this object, and both objects' indexes are rebuilt from the sheets
// each now holds.
Workbook::Workbook(Workbook &&other) noexcept
    : m_sheets(std::move(other.m_sheets)), m_styles(std::move(other.m_styles)), m_date1904(other.m_date1904),
      m_theme(std::move(other.m_theme)), m_definedNames(std::move(other.m_definedNames)),
      m_properties(std::move(other.m_properties)), m_media(std::move(other.m_media)),
      m_cellImages(std::move(other.m_cellImages)), m_cellImageRelations(std::move(other.m_cellImageRelations)),
      m_carried(std::move(other.m_carried))
{
    rebindSheets();
    reindexSheets();
    other.reindexSheets();
}

// A self-move returns at once. Otherwise the steps match the move constructor, including rebinding
// and reindexing both sides.
Workbook &Workbook::operator=(Workbook &&other) noexcept
{
    if (this == &other)
        return *this;
    m_sheets = std::move(other.m_sheets);
    m_styles = std::move(other.m_styles);
    m_date1904 = other.m_date1904;
    m_theme = std::move(other.m_theme);
    m_definedNames = std::move(other.m_definedNames);
    m_properties = std::move(other.m_properties);
    m_media = std::move(other.m_media);
    m_cellImages = std::move(other.m_cellImages);
    m_cellImageRelations = std::move(other.m_cellImageRelations);
    m_carried = std::move(other.m_carried);
    rebindSheets();
    reindexSheets();
    other.reindexSheets();
    return *this;
}

Workbook::~Workbook() = default;

void Workbook::rebindSheets()
{
    for (auto &sheet : m_sheets)
        sheet->m_workbook = this;
}

namespace {

// The key of a sheet name in the index: names that differ only in letter case share it.
QString nameKey(const QString &name)
{
    return name.toCaseFolded();
}

} // namespace

// Only the first sheet met under a folded key enters the index. A later one only sets m_nameClash,
// which makes removal, moving and renaming rebuild the index, because the sheet that key should
// find may change.
void Workbook::indexSheet(Worksheet *sheet)
{
    m_usedNumbers.insert(sheet->m_sheetNumber);
    const QString key = nameKey(sheet->m_name);
    if (m_sheetsByName.contains(key))
        m_nameClash = true;
    else
        m_sheetsByName.insert(key, sheet);
}

// Rebuilds in tab order, so under a shared key the leftmost sheet is the one found.
// m_freeNumberFrom restarts at 1, and lowestFreeSheetNumber walks up from there.
void Workbook::reindexSheets()
{
    m_sheetsByName.clear();
    m_usedNumbers.clear();
    m_freeNumberFrom = 1;
    m_nameClash = false;
    m_sheetsByName.reserve(qsizetype(m_sheets.size()));
    for (const auto &sheet : m_sheets)
        indexSheet(sheet.get());
}

QList<Worksheet *> Workbook::sheetsInOrder() const
{
    QList<Worksheet *> list;
    list.reserve(qsizetype(m_sheets.size()));
    for (const auto &sheet : m_sheets)
        list.append(sheet.get());
    return list;
}

Worksheet *Workbook::sheetAt(int position) const
{
    return position >= 0 && position < int(m_sheets.size()) ? m_sheets[size_t(position)].get() : nullptr;
}

// Case-insensitive through nameKey: "SHEET1" finds "Sheet1".
Worksheet *Workbook::sheetByName(const QString &name) const
{
    return m_sheetsByName.value(nameKey(name), nullptr);
}

int Workbook::positionOf(const Worksheet *sheet) const
{
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        if (m_sheets[i].get() == sheet)
            return int(i);
    }
    return -1;
}

// The rules run in the order of SheetNameError::Reason, and the first failure is returned. A name
// over 31 characters is not refused but shortened, and the duplicate check runs on the shortened
// name.
std::expected<QString, SheetNameError> Workbook::checkSheetName(const CellValue &candidate) const
{
    using R = SheetNameError::Reason;
    if (candidate.kind() != CellValue::Kind::Text)
        return std::unexpected(SheetNameError{R::NotText, QStringLiteral("工作表名必须是文本")});
    QString name = candidate.plainText();
    if (name.isEmpty())
        return std::unexpected(SheetNameError{R::Empty, QStringLiteral("工作表名不能为空")});
    // Spreadsheet programs reserve the name in any letter case.
    if (name.compare(u"History", Qt::CaseInsensitive) == 0)
        return std::unexpected(SheetNameError{R::Reserved, QStringLiteral("工作表名不能是 History")});
    for (QChar c : name) {
        if (c == u'*' || c == u'?' || c == u':' || c == u'\\' || c == u'/' || c == u'[' || c == u']')
            return std::unexpected(
                SheetNameError{R::ForbiddenCharacter, QStringLiteral("工作表名不能包含以下字符：* ? : \\ / [ ]")});
    }
    // Control characters (tab and line breaks among them) cannot stand in a tab's name, and
    // most cannot be written in the file at all.
    for (QChar c : name) {
        // Everything below 0x20 is refused, including tab, line feed and carriage return.
        if (c.unicode() < 0x20)
            return std::unexpected(SheetNameError{R::ControlCharacter, QStringLiteral("工作表名不能包含控制字符")});
    }
    if (name.startsWith(u'\'') || name.endsWith(u'\''))
        return std::unexpected(SheetNameError{R::Apostrophe, QStringLiteral("工作表名不能以单引号开头或结尾")});
    // The limit counts UTF-16 units. A 33-unit name keeps its first 31, or 30 when unit 31 is the
    // first half of a surrogate pair, and trailing apostrophes are then stripped.
    if (name.size() > 31) {
        name.truncate(31);
        // Never leave half of a surrogate pair at the end, nor an apostrophe (the cut may
        // end the name with one, which the rules refuse): the cut name is made valid again.
        if (name.back().isHighSurrogate())
            name.chop(1);
        while (name.endsWith(u'\''))
            name.chop(1);
    }
    // Checked through the case-folded index, so "Data" counts as a duplicate of "DATA".
    if (sheetByName(name))
        return std::unexpected(SheetNameError{R::Duplicate, QStringLiteral("工作表名“%1”已存在").arg(name)});
    return name;
}

// m_freeNumberFrom only rises here and is lowered by removeSheets, so the search starts at the
// lowest number that may be free. With 1, 2 and 4 used and the start at 1, the result is 3.
int Workbook::lowestFreeSheetNumber() const
{
    while (m_usedNumbers.contains(m_freeNumberFrom))
        ++m_freeNumberFrom;
    return m_freeNumberFrom;
}

Worksheet *Workbook::appendSheet(const QString &name, int sheetNumber)
{
    // The sheet is indexed at once, so sheetByName and the number search see it before the next
    // call.
    m_sheets.push_back(std::unique_ptr<Worksheet>(new Worksheet(this, name, sheetNumber)));
    indexSheet(m_sheets.back().get());
    return m_sheets.back().get();
}

std::expected<Worksheet *, SheetNameError> Workbook::addSheet(const std::optional<CellValue> &name)
{
    // The number is chosen before the name is checked, but nothing is stored until appendSheet, so
    // a refused name changes nothing.
    const int number = lowestFreeSheetNumber();
    QString finalName;
    if (name) {
        auto checked = checkSheetName(*name);
        if (!checked)
            return std::unexpected(checked.error());
        finalName = *checked;
    } else {
        // The default name; should a sheet already carry it, the next free number is used.
        int k = number;
        // The default name starts at the sheet's own number. If the new number is 3 but another
        // sheet is already called "sheet3", the name becomes "sheet4".
        do {
            finalName = QStringLiteral("sheet%1").arg(k++);
        } while (sheetByName(finalName));
    }
    Worksheet *sheet = appendSheet(finalName, number);
    sheet->m_format.defaultRowHeight = 13.5;
    return sheet;
}

void Workbook::removeSheet(Worksheet *sheet)
{
    removeSheets({sheet});
}

// Sheets not in this workbook and repeats in the list are skipped. removed keeps the names, in
// list order, for the reference rewrite at the end.
void Workbook::removeSheets(const QList<Worksheet *> &sheets)
{
    QStringList removed;
    QSet<const Worksheet *> gone;
    for (Worksheet *sheet : sheets) {
        if (positionOf(sheet) < 0 || gone.contains(sheet))
            continue;
        gone.insert(sheet);
        removed.append(sheet->name());
    }
    if (gone.isEmpty())
        return;
    // A sheet's local names go with it, as do its entries in the sheet list.
    m_definedNames.erase(std::remove_if(m_definedNames.begin(), m_definedNames.end(),
                                        [&](const DefinedName &d) { return gone.contains(d.localSheet); }),
                         m_definedNames.end());
    // Each freed number may lower the search start. The name entry is dropped only if it points at
    // this sheet, because under a clash the key may belong to another sheet.
    for (const Worksheet *sheet : gone) {
        m_usedNumbers.remove(sheet->m_sheetNumber);
        m_freeNumberFrom = std::min(m_freeNumberFrom, sheet->m_sheetNumber);
        if (auto it = m_sheetsByName.constFind(nameKey(sheet->m_name)); it != m_sheetsByName.constEnd() && *it == sheet)
            m_sheetsByName.erase(it);
    }
    m_sheets.erase(std::remove_if(m_sheets.begin(), m_sheets.end(),
                                  [&](const std::unique_ptr<Worksheet> &s) { return gone.contains(s.get()); }),
                   m_sheets.end());
    // After a clash, a sheet that had lost its key to a removed sheet can now take it.
    if (m_nameClash)
        reindexSheets();
    // References are rewritten after the sheets are gone, across everything rewriteSheetReferences
    // covers.
    rewriteSheetReferences(removingSheets(removed));
}

namespace {

// The same formula with another text, keeping its sharing, result and attributes.
CellValue withFormulaText(const CellValue &value, const QString &text)
{
    // Rebuilt through sharedFormula with the value's own share kind, ref, index and result, so
    // only the text changes.
    return CellValue::sharedFormula(text, value.formulaShare(), value.formulaRef(), value.formulaSharedIndex(),
                                    value.formulaResult())
        .withFormulaAttributes(value.formulaAttributes());
}

// Rewrites the charts and drawings reached from a list of relationships, each part once.
void rewriteParts(const QList<PartRelation> &relations, const SheetPrefixRewrite &rewrite,
                  QSet<const CarriedPart *> &seen)
{
    // Only parts whose content type mentions "chart" have their bytes rewritten. Every part is
    // still followed into its own relations, so a chart reached through a drawing is found. `seen`
    // stops parts reached twice and cycles.
    for (const PartRelation &r : relations) {
        if (!r.part || seen.contains(r.part.get()))
            continue;
        seen.insert(r.part.get());
        if (r.part->contentType.contains(u"chart"))
            r.part->bytes = rewriteSheetReferencesInXml(r.part->bytes, rewrite);
        rewriteParts(r.part->relations, rewrite, seen);
    }
}

} // namespace

// `seen` is shared by all sheets, so a part that several sheets reach is rewritten only once.
void Workbook::rewriteSheetReferences(const SheetPrefixRewrite &rewrite)
{
    for (DefinedName &d : m_definedNames)
        d.formula = tolvane::rewriteSheetReferences(d.formula, rewrite);
    QSet<const CarriedPart *> seen;
    for (const auto &sheet : m_sheets) {
        for (auto &[number, row] : sheet->m_rows) {
            for (Cell &cell : row.cells) {
                if (cell.value.kind() == CellValue::Kind::Link) {
                    // A link to a place in the workbook ("#Sheet1!A1", or without "#" when it is
                    // no address) follows the sheet like a reference.
                    const QString target = cell.value.linkTarget();
                    const bool place = target.startsWith(u'#');
                    // A "#" target is always taken as a place. One without "#" counts as a place
                    // only when it has "!" and no "/" or ":". So "Sheet1!A1" is rewritten, but
                    // "dir/book.xlsx!x" is left alone.
                    if (!target.contains(u'!') || (!place && (target.contains(u'/') || target.contains(u':'))))
                        continue;
                    const QString before = place ? target.mid(1) : target;
                    const QString after = tolvane::rewriteSheetReferences(before, rewrite);
                    // The link is rebuilt only when the target changed, keeping its shown text and
                    // putting the "#" back.
                    if (after != before)
                        cell.value = CellValue::link(cell.value.plainText(), place ? u'#' + after : after);
                    continue;
                }
                if (cell.value.kind() != CellValue::Kind::Formula)
                    continue;
                const QString text = cell.value.formulaText();
                // A formula without "!" names no sheet, so it skips the rewrite.
                if (!text.contains(u'!'))
                    continue;
                const QString rewritten = tolvane::rewriteSheetReferences(text, rewrite);
                if (rewritten != text)
                    cell.value = withFormulaText(cell.value, rewritten);
            }
        }
        // XML fragments the model keeps as written are rewritten as text in the same pass.
        for (SheetFragment &f : sheet->m_fragments)
            f.xml = rewriteSheetReferencesInXml(f.xml, rewrite);
        rewriteParts(sheet->m_relations, rewrite, seen);
        for (const AnchoredPicture &p : sheet->m_pictures)
            rewriteParts(p.relations, rewrite, seen);
        // The other sheet part has no relation of its own here, so it is wrapped in a one-off
        // PartRelation to go through the same walk.
        if (sheet->m_otherSheetPart)
            rewriteParts({PartRelation{QString(), QString(), false, QString(), sheet->m_otherSheetPart, -1}}, rewrite,
                         seen);
    }
}

// A sheet not in this workbook is ignored.
void Workbook::moveSheet(Worksheet *sheet, int position)
{
    int from = positionOf(sheet);
    if (from < 0)
        return;
    // Out-of-range positions are clamped. With five sheets, 9 becomes 4 and -2 becomes 0.
    position = std::clamp(position, 0, int(m_sheets.size()) - 1);
    auto owned = std::move(m_sheets[size_t(from)]);
    m_sheets.erase(m_sheets.begin() + from);
    m_sheets.insert(m_sheets.begin() + position, std::move(owned));
    if (m_nameClash)
        reindexSheets(); // the first sheet of a shared name may have changed
}

std::expected<void, SheetNameError> Workbook::renameSheet(Worksheet *sheet, const CellValue &name)
{
    // A null sheet, or one from another workbook, is refused with the Empty reason.
    if (!sheet || sheet->m_workbook != this)
        return std::unexpected(SheetNameError{SheetNameError::Reason::Empty, QStringLiteral("工作表不存在")});
    // An unchanged name, exact in letter case, succeeds without a check. Otherwise the duplicate
    // rule would find the sheet itself.
    if (name.kind() == CellValue::Kind::Text && name.plainText() == sheet->name())
        return {};
    auto checked = checkSheetName(name);
    if (!checked)
        return std::unexpected(checked.error());
    const QString oldName = sheet->m_name;
    // As in removal, the old key is freed only when it points at this sheet.
    if (auto it = m_sheetsByName.constFind(nameKey(oldName)); it != m_sheetsByName.constEnd() && *it == sheet)
        m_sheetsByName.erase(it);
    sheet->m_name = *checked;
    m_sheetsByName.insert(nameKey(sheet->m_name), sheet);
    if (m_nameClash)
        reindexSheets();
    rewriteSheetReferences(renamingSheet(oldName, *checked));
    return {};
}

// An entry with the same extension, in any case, and identical bytes is reused. A new entry is
// named image + N, with N starting at the list size + 1 and rising until name and extension are
// free in any case. With image1.png and image3.png held, image3 is taken, so image4.png is used.
int Workbook::mediaIndexFor(const MediaImage &image)
{
    for (qsizetype i = 0; i < m_media.size(); ++i) {
        if (m_media[i].extension.compare(image.extension, Qt::CaseInsensitive) == 0 && m_media[i].bytes == image.bytes)
            return int(i);
    }
    MediaImage copy = image;
    QSet<QString> names;
    for (const MediaImage &m : m_media)
        names.insert(m.name.toLower() + u'.' + m.extension.toLower());
    int n = int(m_media.size()) + 1;
    copy.name = QStringLiteral("image%1").arg(n);
    while (names.contains(copy.name.toLower() + u'.' + copy.extension.toLower()))
        copy.name = QStringLiteral("image%1").arg(++n);
    m_media.append(copy);
    return int(m_media.size() - 1);
}

QString Workbook::displayedText(const Worksheet &sheet, int row, int column) const
{
    int masterRow = row, masterColumn = column;
    // A cell inside a merged range shows its master's text.
    if (auto range = sheet.mergedRangeAt(row, column)) {
        masterRow = range->first.row;
        masterColumn = range->first.column;
    }
    const Cell *cell = sheet.findCell(masterRow, masterColumn);
    if (!cell)
        return QString();
    // cellFormats.value gives a default record for an out-of-range style index, whose number
    // format id is 0.
    return formatCellText(
        cell->value, m_styles.numberFormatCode(m_styles.cellFormats.value(cell->style).numberFormatId), m_date1904);
}

// ---- copying between workbooks

namespace {

// Copies carried parts for a sheet copy: every part reached from the sheet is duplicated
// (so that the copy owns its comments, VML, tables and charts), media are mapped into the
// target, and pivot tables are left out (their caches belong to the source workbook).
class PartCopier {
public:
    PartCopier(const Workbook &source, Workbook &target) : m_source(source), m_target(target) {}

    // Pivot relations are dropped. A relation is kept only if, after mapping, it is external,
    // points at a part or media entry, or has a verbatim target. A media index outside the source
    // list maps to -1 and can leave a relation with nothing.
    QList<PartRelation> copyRelations(const QList<PartRelation> &relations)
    {
        QList<PartRelation> out;
        for (const PartRelation &r : relations) {
            const QString kind = package::relationKind(r.type);
            if (kind == u"pivotTable" || kind == u"pivotCacheDefinition")
                continue;
            PartRelation c = r;
            if (r.mediaIndex >= 0)
                c.mediaIndex = mapMedia(r.mediaIndex);
            if (r.part)
                c.part = copyPart(r.part);
            if (!c.external && !c.part && c.mediaIndex < 0 && c.verbatimTarget.isEmpty())
                continue;
            out.append(c);
        }
        return out;
    }

    // Within one workbook indices stay as they are. Across workbooks each source index is mapped
    // once through mediaIndexFor, which reuses identical images already in the target.
    int mapMedia(int index)
    {
        if (&m_source == &m_target)
            return index;
        if (index < 0 || index >= m_source.media().size())
            return -1;
        auto it = m_media.constFind(index);
        if (it != m_media.constEnd())
            return *it;
        int mapped = m_target.mediaIndexFor(m_source.media()[index]);
        m_media.insert(index, mapped);
        return mapped;
    }

    // Memoised by source pointer. The copy is recorded before its relations are copied, so a part
    // reached twice, or through a cycle, maps to a single copy.
    std::shared_ptr<CarriedPart> copyPart(const std::shared_ptr<CarriedPart> &part)
    {
        auto it = m_parts.constFind(part.get());
        if (it != m_parts.constEnd())
            return *it;
        auto copy = std::make_shared<CarriedPart>(*part);
        m_parts.insert(part.get(), copy);
        copy->relations = copyRelations(part->relations);
        if (copy->contentType.contains(u"table+xml"))
            renameTable(*copy);
        return copy;
    }

private:
    // Gives a copied table a new id and a name unique in the target workbook.
    void renameTable(CarriedPart &part)
    {
        pugi::xml_document doc;
        if (!xml::parse(doc, part.bytes, part.path))
            return;
        pugi::xml_node root = doc.document_element();
        if (!xml::is(root, "table"))
            return;
        // The target is scanned lazily, at the first copied table, and only once per copier.
        if (!m_tablesScanned)
            scanTables();
        // Ids continue from the highest id found, so tables copied together get consecutive ids.
        int id = ++m_maxTableId;
        QString base = QString::fromUtf8(xml::attr(root, "name").value());
        if (base.isEmpty())
            base = QStringLiteral("Table");
        QString name = base;
        int k = 1;
        // Names are compared lower-cased against defined names and the target's table names and
        // display names. If "Sales" is taken, "Sales_2" is tried, then "Sales_3". Each chosen name
        // is recorded so later tables avoid it.
        while (m_tableNames.contains(name.toLower()))
            name = base + u'_' + QString::number(++k);
        m_tableNames.insert(name.toLower());
        root.attribute("id").set_value(id);
        if (pugi::xml_attribute a = root.attribute("name"))
            a.set_value(name.toUtf8().constData());
        if (pugi::xml_attribute a = root.attribute("displayName"))
            a.set_value(name.toUtf8().constData());
        // The part is replaced whole: an XML declaration followed by the printed root.
        QByteArray out = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
        out += xml::print(root);
        part.bytes = out;
    }

    // Collects every defined name and every table name, display name and the highest table id
    // reachable from the target's sheet relations.
    void scanTables()
    {
        m_tablesScanned = true;
        for (const DefinedName &d : m_target.definedNames())
            m_tableNames.insert(d.name.toLower());
        QSet<const CarriedPart *> seen;
        std::function<void(const QList<PartRelation> &)> walk = [&](const QList<PartRelation> &rels) {
            for (const PartRelation &r : rels) {
                if (!r.part || seen.contains(r.part.get()))
                    continue;
                seen.insert(r.part.get());
                if (r.part->contentType.contains(u"table+xml")) {
                    pugi::xml_document doc;
                    if (xml::parse(doc, r.part->bytes, r.part->path)) {
                        pugi::xml_node root = doc.document_element();
                        m_maxTableId = std::max(m_maxTableId, root.attribute("id").as_int());
                        m_tableNames.insert(QString::fromUtf8(root.attribute("name").value()).toLower());
                        m_tableNames.insert(QString::fromUtf8(root.attribute("displayName").value()).toLower());
                    }
                }
                walk(r.part->relations);
            }
        };
        for (Worksheet *s : m_target.sheetsInOrder())
            walk(s->relations());
    }

    const Workbook &m_source;
    Workbook &m_target;
    QHash<int, int> m_media;
    QHash<const CarriedPart *, std::shared_ptr<CarriedPart>> m_parts;
    bool m_tablesScanned = false;
    int m_maxTableId = 0;
    QSet<QString> m_tableNames;
};

// Re-indexes the dxfId attributes of conditional formats copied into another workbook.
QByteArray remapDxfIds(const QByteArray &fragment, StyleTable &target, const StyleTable &source, QHash<int, int> &cache)
{
    // A cheap substring test comes before parsing. A fragment that fails to parse is returned
    // unchanged.
    if (!fragment.contains("dxfId"))
        return fragment;
    pugi::xml_document doc;
    if (!doc.load_buffer(fragment.constData(), size_t(fragment.size()), pugi::parse_default))
        return fragment;
    std::function<void(pugi::xml_node)> walk = [&](pugi::xml_node n) {
        // Every dxfId attribute is mapped, at any depth. An index importDxf cannot map (-1) is
        // left as written.
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
            if (std::strcmp(a.name(), "dxfId") == 0) {
                int mapped = target.importDxf(source, a.as_int(-1), cache);
                if (mapped >= 0)
                    a.set_value(mapped);
            }
        }
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
            walk(c);
    };
    walk(doc.document_element());
    return xml::print(doc.document_element());
}

QByteArray clearTabSelected(const QByteArray &fragment)
{
    if (!fragment.contains("tabSelected"))
        return fragment;
    pugi::xml_document doc;
    if (!doc.load_buffer(fragment.constData(), size_t(fragment.size()), pugi::parse_default))
        return fragment;
    // Removes tabSelected from each direct child of the root, for instance each sheetView under
    // sheetViews.
    for (pugi::xml_node v = doc.document_element().first_child(); v; v = v.next_sibling())
        v.remove_attribute("tabSelected");
    return xml::print(doc.document_element());
}

// Only values of kind Date move. Numbers merely formatted as dates are not shifted.
CellValue shiftDateSystem(const CellValue &value, double shift)
{
    if (shift == 0.0)
        return value;
    if (value.kind() == CellValue::Kind::Date)
        return CellValue::date(value.numberValue() + shift);
    return value;
}

} // namespace

// The name is checked here and again by addSheet, which creates the sheet under the lowest free
// number. Past that point nothing fails, and the copy is filled from the source.
std::expected<Worksheet *, SheetNameError> Workbook::copySheet(const Worksheet &source, const CellValue &name,
                                                               bool keepPictures)
{
    auto checked = checkSheetName(name);
    if (!checked)
        return std::unexpected(checked.error());
    const Workbook &sourceBook = *source.workbook();
    const bool same = &sourceBook == this;
    auto added = addSheet(CellValue::text(*checked));
    if (!added)
        return std::unexpected(added.error());
    Worksheet &copy = **added;
    QHash<int, int> styleCache, dxfCache;
    // styleCache is shared by every row, column and cell, so each source format is imported only
    // once.
    auto mapStyle = [&](int index) {
        return same ? index : m_styles.importFormat(sourceBook.m_styles, index, styleCache);
    };
    // Dates keep their calendar day when the two workbooks count days differently.
    const double shift = sourceBook.m_date1904 == m_date1904 ? 0.0 : (sourceBook.m_date1904 ? 1462.0 : -1462.0);

    copy.m_format = source.m_format;
    for (const auto &[first, run] : source.m_columns) {
        ColumnRun c = run;
        if (c.column.style)
            c.column.style = mapStyle(*c.column.style);
        copy.m_columns.emplace_hint(copy.m_columns.end(), first, c);
    }
    for (const auto &[number, row] : source.m_rows) {
        Row r;
        r.height = row.height;
        r.customHeight = row.customHeight;
        r.style = row.style ? std::optional<int>(mapStyle(*row.style)) : std::nullopt;
        r.hidden = row.hidden;
        r.outlineLevel = row.outlineLevel;
        r.collapsed = row.collapsed;
        r.thickTop = row.thickTop;
        r.thickBottom = row.thickBottom;
        r.cells.reserve(row.cells.size());
        for (const Cell &cell : row.cells) {
            Cell c = cell;
            c.style = mapStyle(cell.style);
            // The shift is 1462 days. With a 1904-based source and a 1900-based target, a date
            // serial of 100 becomes 1562.
            c.value = shiftDateSystem(cell.value, shift);
            if (!same) {
                c.valueMetadata = 0; // metadata indices belong to the source workbook
                c.cellMetadata = 0;
            }
            r.cells.push_back(std::move(c));
        }
        copy.m_rows.emplace_hint(copy.m_rows.end(), number, std::move(r));
    }
    // Notes, namespaces and the print area are copied as they stand.
    copy.m_notes = source.m_notes;
    copy.m_removedNotes = source.m_removedNotes;
    copy.m_namespaces = source.m_namespaces;
    copy.m_drawingNamespaces = source.m_drawingNamespaces;
    copy.m_printArea = source.m_printArea;
    PartCopier copier(sourceBook, *this);
    for (const SheetFragment &f : source.m_fragments) {
        SheetFragment c = f;
        // sheetViews lose tabSelected. Conditional formatting and extLst fragments from another
        // workbook have their dxfIds mapped, all through one dxfCache.
        if (f.name == u"sheetViews")
            c.xml = clearTabSelected(f.xml);
        else if (!same && (f.name == u"conditionalFormatting" || f.name == u"extLst"))
            c.xml = remapDxfIds(f.xml, m_styles, sourceBook.m_styles, dxfCache);
        copy.m_fragments.append(c);
    }
    copy.m_relations = copier.copyRelations(source.m_relations);
    // Without keepPictures, pictures and the drawing relation id are left out, but the sheet's
    // relations are still copied.
    if (keepPictures) {
        for (const AnchoredPicture &p : source.m_pictures) {
            AnchoredPicture c = p;
            c.relations = copier.copyRelations(p.relations);
            if (p.mediaIndex >= 0)
                c.mediaIndex = copier.mapMedia(p.mediaIndex);
            copy.m_pictures.append(c);
        }
        copy.m_drawingRelationId = source.m_drawingRelationId;
    }
    if (source.m_otherSheetPart) {
        copy.m_otherSheetPart = copier.copyPart(source.m_otherSheetPart);
        copy.m_otherSheetType = source.m_otherSheetType;
    }
    // Merges are reapplied through merge(), and its result is ignored, so any range merge refuses
    // is missing from the copy.
    for (const MergedRange &m : source.m_merges.list())
        (void)copy.merge(m);
    // The copy is made visible whatever the source's state.
    copy.setState(SheetState::Visible);
    copyNamesOf(source, copy);
    return &copy;
}

void Workbook::copyNamesOf(const Worksheet &source, Worksheet &copy)
{
    const Workbook &sourceBook = *source.workbook();
    const bool same = &sourceBook == this;
    // In the copy's names, the source sheet becomes the copy, and sheets that this workbook
    // lacks become #REF!.
    const QString sourceName = source.name();
    const QString copyName = copy.name();
    // Rewrites one sheet reference. The source's name becomes the copy's, and other names known
    // here take this workbook's spelling. Any unknown name gives an empty result, which is the
    // #REF! case. A reference that needs no change returns nullopt and stays as written.
    auto rewrite = [&](const QString &first, const QString &last) -> std::optional<QString> {
        bool changed = false;
        auto map = [&](const QString &name) -> std::optional<QString> {
            if (name.compare(sourceName, Qt::CaseInsensitive) == 0) {
                changed = true;
                return copyName;
            }
            if (Worksheet *s = sheetByName(name); s && s != &copy)
                return s->name();
            return std::nullopt;
        };
        auto a = map(first), b = map(last);
        if (!a || !b)
            return QString();
        if (!changed)
            return std::nullopt;
        return sheetPrefix(*a, *b);
    };
    // Whether a name's formula refers to the source sheet and to no other sheet.
    auto refersToSourceOnly = [&](const QString &formula) {
        // The callback only records which sheets appear and changes nothing. A formula with no
        // sheet reference is not "source only".
        bool source = false, other = false;
        (void)tolvane::rewriteSheetReferences(formula,
                                              [&](const QString &first, const QString &last) -> std::optional<QString> {
                                                  for (const QString &n : {first, last}) {
                                                      if (n.compare(sourceName, Qt::CaseInsensitive) == 0)
                                                          source = true;
                                                      else
                                                          other = true;
                                                  }
                                                  return std::nullopt;
                                              });
        return source && !other;
    };
    QList<DefinedName> added;
    for (const DefinedName &d : sourceBook.m_definedNames) {
        // A name local to the source becomes local to the copy, with its references rewritten.
        if (d.localSheet == &source) {
            DefinedName c = d;
            c.localSheet = &copy;
            c.formula = tolvane::rewriteSheetReferences(d.formula, rewrite);
            added.append(c);
            continue;
        }
        // A workbook-level name that points into the copied sheet comes along into another
        // workbook: as a workbook-level name when the name is free there (or only names
        // #REF!), else as a name of the copy.
        if (same || d.localSheet || d.name.startsWith(u"_xlnm.", Qt::CaseInsensitive) || !refersToSourceOnly(d.formula))
            continue;
        // From here the name is workbook-level, comes from another workbook and points into the
        // source sheet alone.
        DefinedName c = d;
        c.formula = tolvane::rewriteSheetReferences(d.formula, rewrite);
        auto existing = std::find_if(m_definedNames.begin(), m_definedNames.end(), [&](const DefinedName &t) {
            return !t.localSheet && t.name.compare(d.name, Qt::CaseInsensitive) == 0;
        });
        // Looks for a workbook-level name of the same spelling, in any case, already in this
        // workbook.
        if (existing == m_definedNames.end()) {
            added.append(c);
        } else if (tolvane::rewriteSheetReferences(existing->formula, rewrite) == c.formula) {
            // This workbook already has the name, pointing at the same place (a workbook cut
            // out of the source): it is written once.
        } else if (existing->formula.trimmed() == u"#REF!") {
            // A target name that only holds #REF! takes the copied formula in place.
            existing->formula = c.formula;
        } else {
            // A clash with a different formula keeps the name, but makes it local to the copy.
            c.localSheet = &copy;
            added.append(c);
        }
    }
    // A name already defined in the same scope, compared case-insensitively, is not added a second
    // time.
    for (const DefinedName &c : added) {
        const bool taken = std::any_of(m_definedNames.begin(), m_definedNames.end(), [&](const DefinedName &t) {
            return t.localSheet == c.localSheet && t.name.compare(c.name, Qt::CaseInsensitive) == 0;
        });
        if (!taken)
            m_definedNames.append(c);
    }
}

// ---- free operations

QList<Worksheet *> sheetsInOrder(const Workbook &workbook)
{
    return workbook.sheetsInOrder();
}

std::expected<Worksheet *, SheetNameError> addSheet(Workbook &workbook, const std::optional<CellValue> &name)
{
    return workbook.addSheet(name);
}

void removeSheet(Workbook &workbook, Worksheet *sheet)
{
    workbook.removeSheet(sheet);
}

void removeSheets(Workbook &workbook, const QList<Worksheet *> &sheets)
{
    workbook.removeSheets(sheets);
}

std::expected<void, SheetNameError> renameSheet(Worksheet *sheet, const CellValue &name)
{
    if (!sheet)
        return std::unexpected(SheetNameError{SheetNameError::Reason::Empty, QStringLiteral("工作表不存在")});
    return sheet->workbook()->renameSheet(sheet, name);
}

std::expected<Worksheet *, SheetNameError> copySheet(Workbook &target, const Worksheet &source, const CellValue &name,
                                                     bool keepPictures)
{
    return target.copySheet(source, name, keepPictures);
}

MergeRule sameOffsetRule(int offset)
{
    // The master's target row is its source row plus offset. A master on row 4 with offset 10 goes
    // to row 14, whatever row is being copied to.
    return [offset](int, int masterRow, int) -> std::optional<int> { return masterRow + offset; };
}

MergeRule samePositionsRule()
{
    // Masters keep their rows.
    return [](int, int masterRow, int) -> std::optional<int> { return masterRow; };
}

MergeRule relativeRule(int headerRow)
{
    // Keeps the master's distance above the copied row. Source row 5 with its master on row 3,
    // copied to row 20, puts the master on row 18. A master that would land at or above headerRow
    // gives nullopt, so that range is not merged.
    return [headerRow](int sourceRow, int masterRow, int targetRow) -> std::optional<int> {
        int row = targetRow - (sourceRow - masterRow);
        if (row <= headerRow)
            return std::nullopt;
        return row;
    };
}

namespace {

// The master of a shared formula group in a sheet, found by scanning (groups are few).
const Cell *sharedMaster(const Worksheet &sheet, int si, int *masterRow)
{
    // The first cell in row order with this shared index and a non-empty text is taken as the
    // master. Null when no such cell exists.
    for (const auto &[number, row] : sheet.rows()) {
        for (const Cell &cell : row.cells) {
            if (cell.value.formulaShare() == FormulaShare::Shared && cell.value.formulaSharedIndex() == si
                && !cell.value.formulaText().isEmpty()) {
                *masterRow = number;
                return &cell;
            }
        }
    }
    return nullptr;
}

// A copied formula that no longer shares: a shared formula becomes a plain formula (followers
// get the master's text moved to their own position); array and data-table formulas keep
// their kind only while their range stays the cell itself.
CellValue unshare(const Worksheet &source, int row, int column, const CellValue &value,
                  QHash<int, std::pair<int, const Cell *>> &masters)
{
    // Plain formulas and non-formula values pass through unchanged.
    if (value.kind() != CellValue::Kind::Formula || value.formulaShare() == FormulaShare::None)
        return value;
    QString text = value.formulaText();
    if (value.formulaShare() == FormulaShare::Shared) {
        // A follower of the group stores no text of its own. Its text is the master's, moved by
        // the follower's offset from the master. The master is looked up once per shared index
        // through `masters`.
        if (text.isEmpty()) {
            int si = value.formulaSharedIndex();
            auto it = masters.constFind(si);
            if (it == masters.constEnd()) {
                int masterRow = 0;
                const Cell *m = sharedMaster(source, si, &masterRow);
                it = masters.insert(si, {masterRow, m});
            }
            // With no master found, the follower becomes its cached result.
            if (!it->second)
                return value.formulaResult();
            // With the master at C2 holding "=A2" and a follower at C5, the text is translated by
            // 3 rows and 0 columns.
            text = translateFormula(it->second->value.formulaText(), row - it->first, column - it->second->column);
        }
        return CellValue::formula(text, value.formulaResult()).withFormulaAttributes(value.formulaAttributes());
    }
    if (value.formulaShare() == FormulaShare::Array) {
        QString ref = value.formulaRef();
        auto range = MergedRange::parse(ref);
        // A one-cell array keeps its array form. A larger array becomes a plain formula where the
        // text is present, and its cached result elsewhere.
        if (range && range->cellCount() == 1)
            return value;
        if (text.isEmpty())
            return value.formulaResult();
        return CellValue::formula(text, value.formulaResult());
    }
    // Any other share kind becomes its cached result.
    return value.formulaResult();
}

} // namespace

// Copies one source row into one target row in a fixed order. Values come first, then row style
// and height, then cell styles, then the merges the source's ranges across the row call for.
// `rule` places each range's master in the target. A target row outside 1..maxRow is ignored.
void copyRowInto(Worksheet &target, int targetRow, const Worksheet &source, int sourceRow, const MergeRule &rule)
{
    if (targetRow < 1 || targetRow > CellAddress::maxRow)
        return;
    Workbook &targetBook = *target.workbook();
    const Workbook &sourceBook = *source.workbook();
    const bool same = &targetBook == &sourceBook;
    QHash<int, int> styleCache;
    auto mapStyle = [&](int index) {
        return same ? index : targetBook.styles().importFormat(sourceBook.styles(), index, styleCache);
    };
    const double shift =
        sourceBook.date1904() == targetBook.date1904() ? 0.0 : (sourceBook.date1904() ? 1462.0 : -1462.0);
    QHash<int, std::pair<int, const Cell *>> masters;

    // Columns 1 to the source row's last cell column are handled, and target cells beyond that are
    // not touched.
    const int last = source.lastCellColumn(sourceRow);
    // The source's merged ranges across this row, left to right.
    std::vector<MergedRange> ranges;
    // Collected once and sorted by first column, so rangeAt and coveredBy can use binary search.
    source.mergeIndex().forRows(sourceRow, sourceRow, [&](const MergedRange &m) { ranges.push_back(m); });
    std::sort(ranges.begin(), ranges.end(),
              [](const MergedRange &a, const MergedRange &b) { return a.first.column < b.first.column; });
    // Finds the last range starting at or before c, then checks that it really contains the cell.
    auto rangeAt = [&](int c) -> const MergedRange * {
        auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                                   [](int col, const MergedRange &m) { return col < m.first.column; });
        return it != ranges.begin() && std::prev(it)->contains(sourceRow, c) ? &*std::prev(it) : nullptr;
    };
    // The merges this row makes. Covered cells of one source range are met left to right
    // and each merges the rectangle from the master to itself, so the range's last covered
    // cell in this row decides: one merge per range gives the same result. The cells such a
    // merge covers are emptied and restyled by it, so they are not written one by one first.
    struct Wanted {
        MergedRange rectangle;
        int masterTargetRow;
        const MergedRange *source;
    };
    // Built in the ranges' column order, which coveredBy's binary search relies on.
    std::vector<Wanted> merges; // in column order, like the ranges
    for (const MergedRange &range : ranges) {
        // A one-column range whose master is on this row has only the master cell here, so nothing
        // is merged.
        if (range.first.row == sourceRow && range.first.column == range.last.column)
            continue; // no covered cell in this row
        // A null rule, a nullopt answer or a row off the sheet leaves the range unmerged. Its
        // cells are then copied like ordinary ones.
        std::optional<int> masterTarget = rule ? rule(sourceRow, range.first.row, targetRow) : std::nullopt;
        if (!masterTarget || *masterTarget < 1 || *masterTarget > CellAddress::maxRow)
            continue;
        MergedRange wanted;
        // Source B2:D3, source row 3, target row 10 and sameOffsetRule(7), with the last column D,
        // give master row 9 and the merge B9:D10. The rectangle spans only the master's row and
        // this row, and is cut at the last column.
        wanted.first = {std::min(targetRow, *masterTarget), range.first.column};
        wanted.last = {std::max(targetRow, *masterTarget), std::min(range.last.column, last)};
        // A one-cell rectangle needs no merge.
        if (wanted.cellCount() < 2)
            continue;
        merges.push_back({wanted, *masterTarget, &range});
    }
    // The merge that covers target cell (targetRow, c), if any.
    auto coveredBy = [&](int c) -> const Wanted * {
        // Finds the last merge starting at or before c. When the master cell lies in this row it
        // is not covered, so it is still written and styled.
        auto it = std::upper_bound(merges.begin(), merges.end(), c,
                                   [](int col, const Wanted &w) { return col < w.rectangle.first.column; });
        if (it == merges.begin())
            return nullptr;
        const Wanted &w = *std::prev(it);
        if (c > w.rectangle.last.column || (targetRow == w.rectangle.first.row && c == w.rectangle.first.column))
            return nullptr;
        return &w;
    };

    // 1. values, column by column (a covered cell brings its master's value)
    auto writeValue = [&](int c) {
        // A cell inside a source range reads its master. A formula from a master is translated by
        // the cell's offset from that master before it is stored.
        Row &row = target.rowAt(targetRow);
        int masterRow = sourceRow, masterColumn = c;
        if (const MergedRange *range = rangeAt(c)) {
            masterRow = range->first.row;
            masterColumn = range->first.column;
        }
        const Cell *src = source.findCell(masterRow, masterColumn);
        const Cell *existing = row.find(c);
        // Nothing to write and nothing to clear.
        if (!src && !existing)
            return;
        // A missing source cell over an existing target cell writes an empty value, clearing the
        // target.
        CellValue value = src ? src->value : CellValue();
        value = unshare(source, masterRow, masterColumn, value, masters);
        if (value.kind() == CellValue::Kind::Formula && (masterRow != sourceRow || masterColumn != c))
            value = CellValue::formula(translateFormula(value.formulaText(), sourceRow - masterRow, c - masterColumn),
                                       value.formulaResult());
        if (value.kind() == CellValue::Kind::Formula && targetRow != sourceRow)
            value = value.formulaShare() == FormulaShare::None
                ? CellValue::formula(value.formulaText(), value.formulaResult())
                      .withFormulaAttributes(value.formulaAttributes())
                : value;
        value = shiftDateSystem(value, shift);
        Cell &cell = row.at(c);
        cell.value = value;
        // Value metadata is kept only when copying within one workbook. Cell metadata is always
        // reset.
        cell.valueMetadata = same && src ? src->valueMetadata : 0;
        cell.cellMetadata = 0;
    };
    for (int c = 1; c <= last; ++c) {
        if (const Wanted *w = coveredBy(c)) {
            // Jumping to the rectangle's last column skips every column it covers in this row.
            c = w->rectangle.last.column; // emptied by the merge
            continue;
        }
        writeValue(c);
    }
    // 2. row style and height
    {
        Row &row = target.rowAt(targetRow);
        const Row *src = source.findRow(sourceRow);
        // Style, height and the custom-height flag are overwritten even when the source row does
        // not exist.
        row.style = src && src->style ? std::optional<int>(mapStyle(*src->style)) : std::nullopt;
        row.height = src ? src->height : std::nullopt;
        row.customHeight = src ? src->customHeight : false;
    }
    // 3. cell styles, then the merges (which style the cells they cover like their master)
    auto styleCell = [&](int c) {
        const Cell *src = source.findCell(sourceRow, c);
        // A cell the source does not store takes whatever style source.cellStyle gives for its
        // position.
        const int style = src ? src->style : source.cellStyle(sourceRow, c);
        target.setCellStyle(targetRow, c, mapStyle(style));
    };
    for (int c = 1; c <= last; ++c) {
        if (const Wanted *w = coveredBy(c)) {
            c = w->rectangle.last.column;
            continue;
        }
        styleCell(c);
    }
    for (const Wanted &w : merges) {
        // If the merge is refused, the range holding the master's target cell is unmerged and the
        // merge is tried once more.
        if (target.merge(w.rectangle))
            continue;
        target.unmerge(w.masterTargetRow, w.source->first.column);
        if (target.merge(w.rectangle))
            continue;
        // Still overlapping another range: its cells are written as if not merged.
        for (int c = w.rectangle.first.column; c <= w.rectangle.last.column; ++c) {
            writeValue(c);
            styleCell(c);
        }
    }
}

// Takes the name between =DISPIMG(" and ",1), then the first cell image with that name, then the
// media entry with the same target. Returns nullopt when any step finds nothing.
std::optional<CellImageData> readCellImage(const Workbook &workbook, const QString &text)
{
    static const QString prefix = QStringLiteral("=DISPIMG(\"");
    static const QString suffix = QStringLiteral("\",1)");
    qsizetype start = text.indexOf(prefix);
    if (start < 0)
        return std::nullopt;
    qsizetype nameStart = start + prefix.size();
    qsizetype end = text.indexOf(suffix, nameStart);
    if (end < 0)
        return std::nullopt;
    const QString name = text.mid(nameStart, end - nameStart);
    for (const CellImage &image : workbook.cellImages()) {
        if (image.name != name)
            continue;
        for (const MediaImage &media : workbook.media()) {
            if (media.target() == image.target)
                return CellImageData{media.bytes, media.name, media.extension};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

Result<QString> placeCellImage(Workbook &workbook, Worksheet &sheet, int row, int column, const QByteArray &bytes,
                               const QString &extension)
{
    // The size is read first, so bytes with no readable size leave the workbook unchanged.
    auto size = imagePixelSize(bytes);
    if (!size)
        return fail(QStringLiteral("无法读取图片的尺寸（图片格式未知或已损坏）"));
    // The extension is normalised, so " .PNG " becomes "png".
    QString ext = extension.trimmed().toLower();
    if (ext.startsWith(u'.'))
        ext.remove(0, 1);
    if (ext.isEmpty())
        return fail(QStringLiteral("图片扩展名不能为空"));

    // 1. the name
    auto base36 = [](quint64 v) { return QString::number(v, 36).toUpper(); };
    QString name;
    do {
        // The name is "ID_" plus the current time and a random number, both in base 36. It is
        // drawn again until no cell image has it.
        QString token = base36(quint64(QDateTime::currentMSecsSinceEpoch()));
        quint64 random = QRandomGenerator::global()->generate64() % 3656158440062976ULL; // 36^10
        token += base36(random);
        name = QStringLiteral("ID_") + token;
    } while (std::any_of(workbook.cellImages().begin(), workbook.cellImages().end(),
                         [&](const CellImage &c) { return c.name == name; }));

    // 2. the media entry, named image + N (N = new length of the list)
    MediaImage media;
    media.extension = ext;
    media.bytes = bytes;
    // Appended without looking for identical bytes, unlike mediaIndexFor. The number starts at the
    // new list length and rises until the name and extension are free in any case.
    int n = int(workbook.media().size()) + 1;
    auto taken = [&](const QString &mediaName) {
        return std::any_of(workbook.media().begin(), workbook.media().end(), [&](const MediaImage &m) {
            return m.name.compare(mediaName, Qt::CaseInsensitive) == 0
                && m.extension.compare(ext, Qt::CaseInsensitive) == 0;
        });
    };
    while (taken(QStringLiteral("image%1").arg(n)))
        ++n;
    media.name = QStringLiteral("image%1").arg(n);
    workbook.media().append(media);

    // 3. the relationship "rId" + N to the image
    QString relId = QStringLiteral("rId%1").arg(workbook.media().size());
    auto relTaken = [&](const QString &id) {
        return std::any_of(workbook.cellImageRelations().begin(), workbook.cellImageRelations().end(),
                           [&](const auto &r) { return r.first == id; });
    };
    // Starts from the new media count and rises until no cell image relation uses the id. With 3
    // media and rId3 in use, it gives rId4.
    int k = int(workbook.media().size());
    while (relTaken(relId))
        relId = QStringLiteral("rId%1").arg(++k);
    workbook.cellImageRelations().append({relId, media.target()});

    // 4-5. the extent and the entry
    CellImage image;
    image.name = name;
    image.relationshipId = relId;
    image.target = media.target();
    // Pixels become 914400 units per inch at 96 pixels per inch: 96 px give 914400 and 192 px give
    // 1828800.
    image.extentCx = qint64(size->width()) * 914400 / 96;
    image.extentCy = qint64(size->height()) * 914400 / 96;
    workbook.cellImages().append(image);

    // 6. the cell
    const QString shown = QStringLiteral("=DISPIMG(\"%1\",1)").arg(name);
    // The stored formula carries the _xlfn. prefix. Its cached result is the =DISPIMG text, which
    // is the form readCellImage parses.
    sheet.setCellValue(row, column,
                       CellValue::formula(QStringLiteral("_xlfn.DISPIMG(\"%1\",1)").arg(name), CellValue::text(shown)));
    return name;
}

} // namespace tolvane
