#pragma once

#include <QByteArray>

namespace tolvane {

// Lets independently compressed raw deflate streams be laid end to end as one stream, so that
// the pieces of one large entry can be compressed on several threads at once.
// `stream` must be one complete raw deflate stream. Its last block is marked as not the last,
// and an empty stored block follows it, which ends the piece on a byte boundary; the next
// piece's blocks then continue the stream. Returns false, leaving `stream` unchanged, when
// `stream` is not a complete valid deflate stream.
bool makeDeflateJoinable(QByteArray &stream);

} // namespace tolvane
