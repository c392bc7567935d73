#pragma once

#include <QtGlobal>

namespace tolvane {

// Backs the pages of a large buffer that is about to be written whole with memory in one
// request, instead of one fault at the first write of each page (each costs a trip into the
// system, which dominates the filling of tens of megabytes). Only the whole pages inside
// [data, data + size) are touched; buffers under a megabyte are left alone. A hint: where the
// system lacks it, nothing happens.
void prefaultForWriting(void *data, qsizetype size);

} // namespace tolvane
