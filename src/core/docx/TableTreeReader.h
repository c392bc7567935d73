#pragma once

#include "core/docx/DocxNode.h"
#include "core/docx/DocxPackage.h"
#include "core/text/Error.h"

namespace tolvane {

// The most markup ("<") the main part of a document may hold to be read into a table tree,
// which then takes up to some 300 MB: a few thousand pages as word processors write them,
// four times the largest document seen.
inline constexpr qsizetype kTableTreeTagLimit = 2'000'000;

// Reads the body of a .docx document into its table tree: tables of rows and td/th cells
// (leading repeated header rows give th; a horizontal span is one cell; a vertical merge is
// one cell in its first row), paragraphs, headings h1-h6 by style, list items in ul/ol,
// pictures (inline, anchored, in text boxes), nested tables in their cells. Content controls,
// smart tags, hyperlinks, field results and inserted text are read as shown; field codes and
// deleted text are not. Fails on bytes that are not a readable .docx package, and on a body
// of more than kTableTreeTagLimit tags.
Result<DocxNode> readTableTree(const QByteArray &bytes);
// Same, from a package already read.
Result<DocxNode> readTableTree(const DocxPackage &package);

// What the user is told about a document that cannot be read: the file name, then
// " 解析失败，请检查此文件是否是正确的 docx 格式文件，而不是只修改了文件后缀".
QString unreadableDocxMessage(const QString &fileName);

} // namespace tolvane
