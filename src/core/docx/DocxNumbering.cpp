#include "core/docx/DocxNumbering.h"

#include "core/xml/XmlUtil.h"

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {
// The number format of each level defined under an abstract numbering or an override.
void readLevels(const pugi::xml_node &parent, QHash<int, QString> &formats)
{
    for (pugi::xml_node lvl = parent.first_child(); lvl; lvl = lvl.next_sibling()) {
        if (lvl.type() != pugi::node_element || !xml::is(lvl, "lvl"))
            continue;
        const int level = xml::attr(lvl, "ilvl").as_int();
        pugi::xml_node fmt = xml::child(lvl, "numFmt");
        formats.insert(level, fmt ? QString::fromUtf8(xml::attr(fmt, "val").value()) : u"decimal"_s);
    }
}
} // namespace

Result<DocxNumbering> DocxNumbering::read(const QByteArray &bytes)
{
    DocxNumbering numbering;
    pugi::xml_document doc;
    if (auto ok = xml::parse(doc, bytes, u"word/numbering.xml"_s); !ok)
        return std::unexpected(ok.error());
    for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        if (xml::is(n, "abstractNum")) {
            QHash<int, QString> formats;
            readLevels(n, formats);
            numbering.m_abstract.insert(QString::fromUtf8(xml::attr(n, "abstractNumId").value()), formats);
        } else if (xml::is(n, "num")) {
            Instance instance;
            instance.abstractId = QString::fromUtf8(xml::attr(xml::child(n, "abstractNumId"), "val").value());
            for (pugi::xml_node o = n.first_child(); o; o = o.next_sibling()) {
                if (o.type() == pugi::node_element && xml::is(o, "lvlOverride")) {
                    QHash<int, QString> formats;
                    readLevels(o, formats);
                    const int level = xml::attr(o, "ilvl").as_int();
                    if (formats.contains(level))
                        instance.overrides.insert(level, formats.value(level));
                }
            }
            numbering.m_nums.insert(QString::fromUtf8(xml::attr(n, "numId").value()), std::move(instance));
        }
    }
    return numbering;
}

bool DocxNumbering::isBullet(const QString &numId, int level) const
{
    auto it = m_nums.constFind(numId);
    if (it == m_nums.constEnd())
        return false;
    if (auto o = it->overrides.constFind(level); o != it->overrides.constEnd())
        return *o == u"bullet";
    return m_abstract.value(it->abstractId).value(level) == u"bullet";
}

} // namespace tolvane
