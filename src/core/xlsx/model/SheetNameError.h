#pragma once

#include <QString>

namespace tolvane {

// Why a sheet name was refused; the reasons follow the order in which the rules are checked.
struct SheetNameError {
    // Which rule refused the name.
    enum class Reason : quint8 {
        NotText,
        Empty,
        Reserved,
        ForbiddenCharacter,
        ControlCharacter,
        Apostrophe,
        Duplicate
    };
    Reason reason;
    QString message;
};

} // namespace tolvane
