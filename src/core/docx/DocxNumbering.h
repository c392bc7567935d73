#pragma once

#include "core/text/Error.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace tolvane {

// The numbering definitions of a document (word/numbering.xml): for a list paragraph's
// numbering instance and level, whether it shows bullets or numbers.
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

private:
    struct Instance {
        QString abstractId;
        QHash<int, QString> overrides; // level → number format
    };
    QHash<QString, Instance> m_nums;
    QHash<QString, QHash<int, QString>> m_abstract; // abstract id → level → number format
};

} // namespace tolvane
