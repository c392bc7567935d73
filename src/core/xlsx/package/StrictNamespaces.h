#pragma once

#include "core/zip/ZipArchive.h"

namespace tolvane::package {

// A "Strict Open XML" workbook uses the namespaces and relationship types under
// http://purl.oclc.org/ooxml/ where a transitional one uses those under
// http://schemas.openxmlformats.org/; part names and element names are the same. When the
// package is Strict, rewrites every XML part (and every .rels part) of `zip` to the
// transitional names as each is loaded, so that it reads, is carried and is saved as a transitional workbook.
// True when the package was Strict.
bool mapStrictToTransitional(ZipArchive &zip);

} // namespace tolvane::package
