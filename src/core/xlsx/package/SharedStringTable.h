#pragma once

#include "core/xlsx/model/CellValue.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>

namespace tolvane {

// The shared strings of a workbook being written: each distinct text once, found through a
// hash map, with its <si> element serialized as it is added.
class SharedStringTable {
public:
    // The index of a plain text, added when new.
    int indexOf(const QString &text);
    // The index of a rich text, added when new.
    int indexOf(const QList<RichTextRun> &runs);
    // Number of distinct entries.
    int uniqueCount() const { return m_count; }
    // Number of references made through indexOf.
    qint64 referenceCount() const { return m_references; }
    // The whole sharedStrings part.
    QByteArray toXml() const;
    // The whole sharedStrings part, handed to `write` in pieces (the items are not copied).
    void writeXml(const std::function<void(QByteArrayView)> &write) const;

private:
    QHash<QString, int> m_plain;
    QHash<QByteArray, int> m_rich;
    QByteArray m_items;
    int m_count = 0;
    qint64 m_references = 0;
};

// Appends a <t> element (with xml:space="preserve" when needed) holding `text`, with the
// characters XML cannot hold written as _xHHHH_ escapes.
void appendStringElement(QByteArray &out, const QString &text);
// Appends text for an element or attribute of string type (ST_Xstring): XML-escaped, with the
// characters XML cannot hold written as _xHHHH_ escapes.
void appendXstring(QByteArray &out, const QString &text);
// Appends a font as the children of an rPr or font element (name under `nameElement`).
void appendFontChildren(QByteArray &out, const StyleFont &font, const char *nameElement);

} // namespace tolvane
