/*
 * Builds one result row per document from its table tree. Each label rule is looked up by walking
 * the tree for td cells whose text matches the label and collecting what lies in the cells right
 * after them. The optional order, first-table-picture and file-name columns are added around the
 * rule columns. buildDocxExtraction checks the column count before any tree is walked, then passes
 * the records to extractedRecordsToWorkbook.
 */
#include "ExcelFileTools/DocxTableExtraction.h"

#include "ExcelFileTools/ExtractedRecordsWorkbook.h"
#include "ExcelFileTools/WorkbookToolTexts.h"

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

bool matches(const DocxNode &cell, const LabelRule &rule)
{
    const QString text = cell.allText();
    // Strict rules compare the trimmed text with the whole label; the others match a substring, so
    // the label "姓名" also matches a cell reading "申请人姓名".
    return rule.strict ? text.trimmed() == rule.label : text.contains(rule.label);
}

// Walks the tree in document order and gathers what lies inside the value cells: the cells
// right of td cells that match the rule (cells of nested tables included). Each paragraph
// counts once, even inside a value cell that is itself inside another.
struct ValueWalk {
    const LabelRule &rule;
    const DocxNode *firstImage = nullptr;
    QStringList texts;

    void walk(const DocxNode &node, bool inValue)
    {
        // Inside a value cell, a paragraph or heading ends the descent once its text is taken, so
        // paragraphs nested inside it are not counted again.
        if (inValue) {
            // This catches a picture that sits in a value cell outside any paragraph.
            if (node.tag == DocxTag::Img && !firstImage)
                firstImage = &node;
            if (node.tag == DocxTag::P || node.isHeading()) {
                texts << node.allText();
                if (!firstImage)
                    findImage(node);
                return;
            }
        }
        if (node.tag == DocxTag::Row) {
            bool leftMatches = false;
            for (const DocxNode &cell : node.children) {
                // Only the sibling right before a cell decides whether it is a value cell; a child
                // that is not a td resets this. In the row [姓名][X][年龄][Y], the rule 姓名 makes only
                // [X] a value cell. A value cell that also matches the label makes the cell after
                // it a value cell too.
                const bool isValue = leftMatches && cell.tag == DocxTag::Td;
                leftMatches = cell.tag == DocxTag::Td && matches(cell, rule);
                // Once inside a value cell, every row nested in it stays a value, whatever its
                // labels are.
                walk(cell, inValue || isValue);
            }
            return;
        }
        for (const DocxNode &child : node.children)
            walk(child, inValue);
    }

    void findImage(const DocxNode &node)
    {
        for (const DocxNode &child : node.children) {
            if (firstImage)
                return;
            if (child.tag == DocxTag::Img)
                firstImage = &child;
            else
                findImage(child);
        }
    }
};

const DocxNode *firstPicture(const DocxNode &node)
{
    if (node.tag == DocxTag::Img)
        return &node;
    for (const DocxNode &child : node.children) {
        if (const DocxNode *found = firstPicture(child))
            return found;
    }
    return nullptr;
}

} // namespace

ExtractedValue extractLabelValue(const DocxNode &tree, const LabelRule &rule)
{
    ValueWalk walk{rule};
    walk.walk(tree, false);
    // Any picture found wins, and the gathered text is dropped.
    if (walk.firstImage)
        return ExtractedValue::ofPicture(walk.firstImage->imageBytes);
    // When no cell matches, the join of an empty list gives the empty text.
    return ExtractedValue::of(CellValue::text(walk.texts.join(u'\n')));
}

const DocxNode *firstTablePicture(const DocxNode &tree)
{
    // Tables stand among the body's blocks (text box content included); lists hold none.
    for (const DocxNode &child : tree.children) {
        if (child.tag != DocxTag::Table)
            continue;
        if (const DocxNode *img = firstPicture(child))
            return img;
    }
    return nullptr;
}

ExtractedRecord extractDocxRecord(const DocumentEntry &document, const QList<LabelRule> &rules,
                                  const DocxExtractionOptions &options)
{
    ExtractedRecord record;
    if (options.showOrder)
        record.entries.append({u"序号"_s, ExtractedValue::of(CellValue::number(document.index))});
    for (const LabelRule &rule : rules)
        record.entries.append({rule.label, extractLabelValue(*document.tree, rule)});
    if (options.extractFirstImage) {
        const DocxNode *img = firstTablePicture(*document.tree);
        // When no table has a picture, the entry still appears with an empty value, so every
        // record keeps the same columns.
        record.entries.append({u"表格内第一张图片"_s,
                               img ? ExtractedValue::ofPicture(img->imageBytes) : ExtractedValue::of(CellValue())});
    }
    if (options.showFileName)
        record.entries.append({u"文件名"_s, ExtractedValue::of(CellValue::text(document.fileName))});
    return record;
}

QList<ExtractedRecord> extractDocxRecords(const QList<DocumentEntry> &documents, const QList<LabelRule> &rules,
                                          const DocxExtractionOptions &options)
{
    QList<ExtractedRecord> records;
    for (const DocumentEntry &document : documents)
        records.append(extractDocxRecord(document, rules, options));
    return records;
}

qsizetype docxExtractionColumns(const QList<LabelRule> &rules, const DocxExtractionOptions &options)
{
    QStringList titles, fixed;
    titles.reserve(rules.size());
    for (const LabelRule &r : rules)
        titles << r.label;
    if (options.showOrder)
        fixed << u"序号"_s;
    if (options.extractFirstImage)
        fixed << u"表格内第一张图片"_s;
    if (options.showFileName)
        fixed << u"文件名"_s;
    // The rule labels and the fixed titles are passed separately to extractionColumnCount.
    return extractionColumnCount(titles, fixed);
}

Result<QByteArray> buildDocxExtraction(const QList<DocumentEntry> &documents, const QList<LabelRule> &rules,
                                       const DocxExtractionOptions &options)
{
    // The check runs before extraction, so no document is walked when the result would be too
    // wide. The message gets both the column count and the number of rules.
    if (const qsizetype columns = docxExtractionColumns(rules, options); columns > maxResultColumns)
        return fail(tooManyColumnsText(columns, rules.size()));
    return extractedRecordsToWorkbook(extractDocxRecords(documents, rules, options));
}

} // namespace tolvane
