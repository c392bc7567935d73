#pragma once

#include "core/docx/DocxNode.h"

#include <QString>
#include <memory>

namespace tolvane {

// A document added to the document table data extraction: its position from 1, its file
// name with extension, and its table tree (shared, read once).
struct DocumentEntry {
    int index = 0;
    QString fileName;
    std::shared_ptr<const DocxNode> tree;
};

} // namespace tolvane
