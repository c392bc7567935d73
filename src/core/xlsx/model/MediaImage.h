#pragma once

#include <QByteArray>
#include <QString>

namespace tolvane {

// An image of the workbook's media list, stored as xl/media/<name>.<extension>.
struct MediaImage {
    QString name;      // letters and digits, e.g. "image1"
    QString extension; // e.g. "png", "jpeg"
    QByteArray bytes;
    bool operator==(const MediaImage &) const = default;
    // The path relative to xl/: "media/" + name + "." + extension.
    QString target() const { return QStringLiteral("media/") + name + u'.' + extension; }
};

} // namespace tolvane
