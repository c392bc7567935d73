#pragma once

#include <QString>
#include <optional>

namespace tolvane {

// The text clipboard.
class ClipboardService {
public:
    virtual ~ClipboardService() = default;
    // The clipboard's text, or nothing when it holds no text (an image, say).
    virtual std::optional<QString> readText() = 0;
    // Puts exactly `text` on the clipboard.
    virtual void writeText(const QString &text) = 0;
};

} // namespace tolvane
