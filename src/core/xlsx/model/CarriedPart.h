#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

namespace tolvane {

struct CarriedPart;

// A relationship from a part to another part, to a media image or to an external address.
// Ids are kept as read, so that the XML that refers to them needs no change.
struct PartRelation {
    QString id;
    QString type;
    bool external = false;
    QString externalTarget;            // external relationships only
    std::shared_ptr<CarriedPart> part; // a carried part, or null
    int mediaIndex = -1;               // an image of the workbook's media list, or -1
    QString verbatimTarget;            // a target that names no part ("#Sheet1!A1"), as written
};

// A package part that the model does not interpret (comments, VML, tables, charts, pivot
// tables, printer settings, custom XML, ...), carried with its bytes and relationships.
struct CarriedPart {
    QString path; // part name as read, without leading '/', e.g. "xl/comments1.xml"
    QString contentType;
    QByteArray bytes;
    QList<PartRelation> relations;
};

} // namespace tolvane
