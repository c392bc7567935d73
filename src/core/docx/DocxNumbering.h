#pragma once

#include "core/docx/DocxParagraphProperties.h"
#include "core/docx/DocxRunProperties.h"
#include "core/text/Error.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace tolvane {

// The numbering definitions of a document (word/numbering.xml): for a list paragraph's
// numbering instance and level, whether it shows bullets or numbers, and how its label reads.
class DocxNumbering {
public:
    // No definitions.
    DocxNumbering() = default;
    // Reads the numbering part; fails when it is not well-formed XML.
    static Result<DocxNumbering> read(const QByteArray &xml);

    // True when the instance is defined (a paragraph naming an undefined one is no list).
    bool isDefined(const QString &numId) const { return m_nums.contains(numId); }
    // True when the level of the instance shows a bullet; numbers otherwise.
    bool isBullet(const QString &numId, int level) const;

    // One level of a list: its number format, label text ("%1." …), first number, what follows
    // the label, and the formatting of its paragraphs and of the label.
    struct Level {
        QString format = QStringLiteral("decimal");
        QString text;
        int start = 1;
        QString suffix = QStringLiteral("tab");
        bool legal = false;    // numbers of all levels shown as decimals
        int restartAfter = -1; // restart after this level (-1: after any higher level)
        DocxParagraphProperties paragraph;
        DocxRunProperties run;
    };
    // The level of an instance (an override of the instance first), or null when undefined.
    const Level *level(const QString &numId, int level) const;
    // The number a level starts at in an instance (its start override first).
    int start(const QString &numId, int level) const;

private:
    struct Instance {
        QString abstractId;
        QHash<int, QString> overrides; // level → number format
        QHash<int, Level> levels;      // level → overriding definition
        QHash<int, int> starts;        // level → start override
    };
    QHash<QString, QHash<int, Level>> m_levels; // abstract id → level → definition
    QHash<QString, Instance> m_nums;
    QHash<QString, QHash<int, QString>> m_abstract; // abstract id → level → number format
};

} // namespace tolvane
