#include "core/xlsx/display/NumberText.h"

#include "core/text/JsNumber.h"

namespace tolvane {

QString shortestNumberText(double value)
{
    // The same text a script engine prints for a number.
    return formatJsNumber(value);
}

} // namespace tolvane
