#pragma once

#include "ElectronicRecords/OcrReply.h"
#include "core/text/Error.h"

#include <QImage>
#include <QList>
#include <functional>

namespace tolvane {

// Asked now and then during a recognition: true when its answer is no longer wanted, so that the
// work can stop early.
using RecognitionCancelled = std::function<bool()>;

// A text recognition engine that runs inside the program. Both calls may come from any thread
// (the screens call them on a worker); an engine serialises the work it cannot share.
class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;

    // Makes the engine ready: loads what it needs the first time, answers at once afterwards.
    // The error says what is missing.
    virtual Result<void> load() = 0;

    // The text found on `image`, as boxes in the image's own pixels and in reading order (rows
    // from the top, each from the left). A cancelled recognition ends with an error.
    virtual Result<QList<OcrTextBox>> recognize(const QImage &image, const RecognitionCancelled &cancelled = {}) = 0;
};

// The text of a recognition that stopped because a newer one was asked for.
QString recognitionCancelledMessage();

} // namespace tolvane
