#pragma once

#include "core/docx/DocxParagraphProperties.h"
#include "core/docx/DocxRunProperties.h"
#include "core/docx/DocxTableProperties.h"
#include "core/text/Error.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace tolvane {

// The styles of a document (word/styles.xml): which paragraph styles are headings 1-6 and which
// carry list numbering, and the formatting of every style and of the document defaults.
class DocxStyles {
public:
    // List numbering that a style or paragraph carries.
    struct Numbering {
        QString numId;
        int level = 0;
    };

    // No styles: no headings, no numbering, no default style.
    DocxStyles() = default;
    // Reads the styles part; fails when it is not well-formed XML.
    static Result<DocxStyles> read(const QByteArray &xml);

    // The paragraph style used when a paragraph names none ("" when the part names none).
    const QString &defaultParagraphStyle() const { return m_default; }
    // The heading level 1-6 of a paragraph style, from its own id or name or from the styles
    // it is based on (heading 1, Heading1, 标题 1, …); 0 when it is no heading.
    int headingLevel(const QString &styleId) const;
    // The numbering that a paragraph style carries, itself or through the styles it is based on.
    std::optional<Numbering> numbering(const QString &styleId) const;

    // The document's default character and paragraph formatting (w:docDefaults).
    const DocxRunProperties &defaultRun() const { return m_defaultRun; }
    const DocxParagraphProperties &defaultParagraph() const { return m_defaultParagraph; }
    // The table style used when a table names none ("" when the part names none).
    const QString &defaultTableStyle() const { return m_defaultTable; }
    // The paragraph formatting of a style with what it inherits (based-on styles first).
    DocxParagraphProperties paragraphProperties(const QString &styleId) const;
    // The character formatting of a paragraph or character style with what it inherits.
    DocxRunProperties runProperties(const QString &styleId) const;
    // The table formatting of a table style with what it inherits.
    DocxTableProperties tableProperties(const QString &styleId) const;

private:
    // The formatting of a style of any type.
    struct Format {
        QString basedOn;
        DocxParagraphProperties paragraph;
        DocxRunProperties run;
        DocxTableProperties table;
    };
    // The chain of formats from the root base style to `styleId` (cycles and long chains cut).
    QList<const Format *> chain(const QString &styleId) const;

    struct Style {
        QString name;
        QString basedOn;
        std::optional<QString> numId;
        std::optional<int> level;
    };
    QHash<QString, Style> m_styles;
    QString m_default;
    QHash<QString, Format> m_formats;
    DocxRunProperties m_defaultRun;
    DocxParagraphProperties m_defaultParagraph;
    QString m_defaultTable;
};

} // namespace tolvane
