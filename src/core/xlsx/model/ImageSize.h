#pragma once

#include <QByteArray>
#include <QSize>
#include <optional>

namespace tolvane {

// The pixel size of an image read from its own header: PNG, JPEG, GIF, BMP and WebP are
// read directly; TIFF, ICO, SVG and other formats through Qt's image readers. None when
// the bytes are not a readable image.
std::optional<QSize> imagePixelSize(const QByteArray &bytes);

} // namespace tolvane
