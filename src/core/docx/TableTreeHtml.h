#pragma once

#include "core/docx/DocxNode.h"

#include <QByteArray>

namespace tolvane {

// Writes a table tree as HTML (UTF-8) for tests and the command line: the body's children
// without a wrapper, cells with colspan/rowspan above 1, pictures as <img src="data:...">.
QByteArray tableTreeToHtml(const DocxNode &tree);

} // namespace tolvane
