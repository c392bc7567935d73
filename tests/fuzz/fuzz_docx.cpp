// The .docx reader over arbitrary bytes: the package, the document's table tree and its HTML
// form, as the document extraction tool shows it.
#include "FuzzMain.h"

#include "core/docx/DocxPackage.h"
#include "core/docx/TableTreeHtml.h"
#include "core/docx/TableTreeReader.h"

void fuzzOne(const QByteArray &input)
{
    using namespace tolvane;
    auto package = DocxPackage::read(input);
    if (!package)
        return;
    auto tree = readTableTree(*package);
    if (tree)
        (void)tableTreeToHtml(*tree);
}
