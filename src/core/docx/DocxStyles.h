#pragma once

#include "core/text/Error.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace tolvane {

// The paragraph styles of a document (word/styles.xml) as far as reading needs them: which
// styles are headings 1-6 and which carry list numbering.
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

private:
    struct Style {
        QString name;
        QString basedOn;
        std::optional<QString> numId;
        std::optional<int> level;
    };
    QHash<QString, Style> m_styles;
    QString m_default;
};

} // namespace tolvane
