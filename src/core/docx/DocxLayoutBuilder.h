#pragma once

#include "core/docx/DocxPackage.h"
#include "core/docx/DocxPageLayout.h"
#include "core/text/Error.h"

namespace tolvane {

// Turns a .docx package into laid out pages: one text document per run of sections that share
// their page geometry (paginated by Qt's text layout), small documents for headers and footers,
// and pictures placed by position on top of (or behind) the text.
class DocxLayoutBuilder {
public:
    // Lays out the package's main document.
    static Result<DocxPageLayout> build(const DocxPackage &package);
};

} // namespace tolvane
