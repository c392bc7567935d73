#pragma once

#include "ExcelFileTools/DocumentEntry.h"
#include "ExcelFileTools/ExtractedRecord.h"
#include "ExcelFileTools/LabelRule.h"
#include "core/text/Error.h"

#include <QList>

namespace tolvane {

// The check boxes of the document table data extraction.
struct DocxExtractionOptions {
    bool showOrder = true;          // the column "序号"
    bool showFileName = true;       // the column "文件名"
    bool extractFirstImage = false; // the column "表格内第一张图片"
};

// The value of a label rule in a table tree: the first picture inside the cells right of the
// matching td cells, else the texts of their paragraphs and headings joined by "\n"; the empty
// text when no cell matches.
ExtractedValue extractLabelValue(const DocxNode &tree, const LabelRule &rule);
// The first picture inside any table of the tree, or null.
const DocxNode *firstTablePicture(const DocxNode &tree);

// The record of one document: "序号", one entry per rule, "表格内第一张图片", "文件名".
ExtractedRecord extractDocxRecord(const DocumentEntry &document, const QList<LabelRule> &rules,
                                  const DocxExtractionOptions &options);
// One record per document, in list order: "序号", one entry per rule, "表格内第一张图片", "文件名".
QList<ExtractedRecord> extractDocxRecords(const QList<DocumentEntry> &documents, const QList<LabelRule> &rules,
                                          const DocxExtractionOptions &options);

// The number of columns of the result: "序号", the rule labels, "表格内第一张图片", "文件名" (a
// title met twice is one column).
qsizetype docxExtractionColumns(const QList<LabelRule> &rules, const DocxExtractionOptions &options);

// The result workbook; fails when there is no document, or, before any document is searched,
// when the result would have more columns than a sheet holds (tooManyColumnsText).
Result<QByteArray> buildDocxExtraction(const QList<DocumentEntry> &documents, const QList<LabelRule> &rules,
                                       const DocxExtractionOptions &options);

} // namespace tolvane
