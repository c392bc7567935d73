#pragma once

#include <QString>

namespace tolvane {

// One relationship of a package part: its id, its type, and the part it points at (a part name
// resolved against the source part's folder, or the target as written when external).
struct PackageRelationship {
    QString id;
    QString type;
    QString target;
    bool external = false;
};

} // namespace tolvane
