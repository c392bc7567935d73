/*
 * Parses word/numbering.xml into per-abstract-numbering level formats and full level definitions,
 * plus numbering instances keyed by numId that each name one abstract numbering and may override
 * its levels. The three lookups take an instance and level and consult the instance's own
 * overrides first, falling back to the abstract numbering it names. readLevels keeps only each
 * level's number format, while readDefinitions keeps whole Level values. Everything is read once
 * in read(); afterwards the object is only queried.
 */
#include "core/docx/DocxNumbering.h"

#include "core/xml/XmlUtil.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {
// The number format of each level defined under an abstract numbering or an override.
void readLevels(const pugi::xml_node &parent, QHash<int, QString> &formats)
{
    // Only lvl elements count; a later lvl with the same ilvl replaces an earlier one, and a
    // missing ilvl reads as level 0.
    for (pugi::xml_node lvl = parent.first_child(); lvl; lvl = lvl.next_sibling()) {
        if (lvl.type() != pugi::node_element || !xml::is(lvl, "lvl"))
            continue;
        const int level = xml::attr(lvl, "ilvl").as_int();
        pugi::xml_node fmt = xml::child(lvl, "numFmt");
        // A level without numFmt counts as decimal, so it is never reported as a bullet.
        formats.insert(level, fmt ? QString::fromUtf8(xml::attr(fmt, "val").value()) : u"decimal"_s);
    }
}
// The full definitions of the levels under an abstract numbering or an override.
void readDefinitions(const pugi::xml_node &parent, QHash<int, DocxNumbering::Level> &levels)
{
    for (pugi::xml_node lvl = parent.first_child(); lvl; lvl = lvl.next_sibling()) {
        if (lvl.type() != pugi::node_element || !xml::is(lvl, "lvl"))
            continue;
        const int index = xml::attr(lvl, "ilvl").as_int();
        // Levels outside 0..8 are dropped, the same range that DocxParagraphProperties::read
        // clamps a paragraph's ilvl to.
        if (index < 0 || index > 8)
            continue;
        // Anything the lvl does not set keeps Level's defaults: decimal, start 1, tab suffix, not
        // legal, restartAfter -1.
        DocxNumbering::Level level;
        if (pugi::xml_node fmt = xml::child(lvl, "numFmt"))
            level.format = QString::fromUtf8(xml::attr(fmt, "val").value());
        if (pugi::xml_node text = xml::child(lvl, "lvlText"))
            level.text = QString::fromUtf8(xml::attr(text, "val").value());
        if (pugi::xml_node start = xml::child(lvl, "start"))
            level.start = std::clamp(xml::attr(start, "val").as_int(), 0, 1000000);
        if (pugi::xml_node suffix = xml::child(lvl, "suff"))
            level.suffix = QString::fromUtf8(xml::attr(suffix, "val").value());
        if (pugi::xml_node legal = xml::child(lvl, "isLgl")) {
            const QByteArray v = xml::attr(legal, "val").value();
            // An isLgl without a val turns legal numbering on; only "0", "false" and "off" turn it
            // off.
            level.legal = !(v == "0" || v == "false" || v == "off");
        }
        if (pugi::xml_node restart = xml::child(lvl, "lvlRestart"))
            level.restartAfter = xml::attr(restart, "val").as_int() - 1;
        // A missing pPr or rPr is read as a null node and yields properties with nothing set.
        level.paragraph = DocxParagraphProperties::read(xml::child(lvl, "pPr"));
        level.run = DocxRunProperties::read(xml::child(lvl, "rPr"));
        levels.insert(index, std::move(level));
    }
}
} // namespace

Result<DocxNumbering> DocxNumbering::read(const QByteArray &bytes)
{
    DocxNumbering numbering;
    pugi::xml_document doc;
    if (auto ok = xml::parse(doc, bytes, u"word/numbering.xml"_s); !ok)
        return std::unexpected(ok.error());
    // Abstract numberings and instances may come in any order, because lookups only run after the
    // whole part is read.
    for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        if (xml::is(n, "abstractNum")) {
            QHash<int, QString> formats;
            readLevels(n, formats);
            const QString id = QString::fromUtf8(xml::attr(n, "abstractNumId").value());
            // A repeated abstract id replaces the format table, but its definitions merge into the
            // existing entry, each index overwriting only the same index.
            numbering.m_abstract.insert(id, formats);
            readDefinitions(n, numbering.m_levels[id]);
        } else if (xml::is(n, "num")) {
            Instance instance;
            instance.abstractId = QString::fromUtf8(xml::attr(xml::child(n, "abstractNumId"), "val").value());
            for (pugi::xml_node o = n.first_child(); o; o = o.next_sibling()) {
                if (o.type() == pugi::node_element && xml::is(o, "lvlOverride")) {
                    QHash<int, QString> formats;
                    readLevels(o, formats);
                    // The override's level is its own ilvl; an lvl inside it with a different ilvl
                    // is ignored.
                    const int level = xml::attr(o, "ilvl").as_int();
                    if (formats.contains(level))
                        instance.overrides.insert(level, formats.value(level));
                    QHash<int, Level> levels;
                    readDefinitions(o, levels);
                    if (levels.contains(level))
                        instance.levels.insert(level, levels.value(level));
                    if (pugi::xml_node start = xml::child(o, "startOverride"))
                        instance.starts.insert(level, std::clamp(xml::attr(start, "val").as_int(), 0, 1000000));
                }
            }
            // A later num with the same numId replaces the earlier instance.
            numbering.m_nums.insert(QString::fromUtf8(xml::attr(n, "numId").value()), std::move(instance));
        }
    }
    return numbering;
}

// An unknown instance, or a level with no format at either place, counts as numbered, not
// bulleted.
bool DocxNumbering::isBullet(const QString &numId, int level) const
{
    auto it = m_nums.constFind(numId);
    if (it == m_nums.constEnd())
        return false;
    if (auto o = it->overrides.constFind(level); o != it->overrides.constEnd())
        return *o == u"bullet";
    return m_abstract.value(it->abstractId).value(level) == u"bullet";
}

// The pointer refers into this object's hashes and stays valid while the DocxNumbering lives and
// is not modified.
const DocxNumbering::Level *DocxNumbering::level(const QString &numId, int level) const
{
    auto it = m_nums.constFind(numId);
    if (it == m_nums.constEnd())
        return nullptr;
    if (auto o = it->levels.constFind(level); o != it->levels.constEnd())
        return &*o;
    auto a = m_levels.constFind(it->abstractId);
    if (a == m_levels.constEnd())
        return nullptr;
    auto l = a->constFind(level);
    return l == a->constEnd() ? nullptr : &*l;
}

// The start override wins, then the level's start, else 1; e.g. a startOverride of 5 gives 5 even
// if the level says 3.
int DocxNumbering::start(const QString &numId, int level) const
{
    auto it = m_nums.constFind(numId);
    if (it != m_nums.constEnd()) {
        if (auto s = it->starts.constFind(level); s != it->starts.constEnd())
            return *s;
    }
    const Level *l = this->level(numId, level);
    return l ? l->start : 1;
}

} // namespace tolvane
