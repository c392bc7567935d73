/*
 * Gives the message a recognition ends with when a newer request cancels it.
 */
#include "ElectronicRecords/TextRecognizer.h"

namespace tolvane {

QString recognitionCancelledMessage()
{
    return QStringLiteral("识别已取消：另一张图片在等待识别");
}

} // namespace tolvane
