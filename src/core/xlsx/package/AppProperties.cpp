/*
 * Builds the docProps/app.xml bytes for a workbook being saved. appPropertiesXml parses the source
 * part and either falls back to freshProperties, which fills a fixed template, or keeps the parsed
 * tree as it is. groupsOf reads the existing heading pairs and titles into named groups, and
 * withSheets replaces the worksheet and chart groups with the sheets being saved. setTitles then
 * writes both vectors back under the vt prefix that vtPrefix finds or declares on the root.
 * printDocument serializes the root after a new UTF-8 declaration.
 */
#include "core/xlsx/package/AppProperties.h"

#include "core/xml/XmlUtil.h"

#include <cstring>
#include <pugixml.hpp>

namespace tolvane {

namespace {

// Namespace URIs used in the template; nsVTypes is also compared against the root's xmlns
// attribute values to find the vt prefix.
const char *const nsExtended = "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties";
const char *const nsVTypes = "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";

// A group of the heading pairs with the titles that belong to it.
struct TitleGroup {
    // The heading text of the group, as read from the source or set by withSheets.
    QString name;
    // The titles the group's count covers, in their order in TitlesOfParts.
    QStringList titles;
};

// The English name is matched case-insensitively; the other name must match exactly.
bool isWorksheetGroup(const QString &name)
{
    return name.compare(u"Worksheets", Qt::CaseInsensitive) == 0 || name == u"工作表";
}

bool isChartGroup(const QString &name)
{
    return name.compare(u"Charts", Qt::CaseInsensitive) == 0 || name == u"图表";
}

// The groups of the source's heading pairs and titles; none when they do not add up.
std::optional<QList<TitleGroup>> groupsOf(const pugi::xml_node &headingPairs, const pugi::xml_node &titlesOfParts)
{
    QList<TitleGroup> groups;
    QList<int> counts;
    const pugi::xml_node pairs = xml::child(headingPairs, "vector");
    QString pendingName;
    bool haveName = false;
    // Heading pairs must alternate a string name and an integer count. For example, variants lpstr
    // "Worksheets", i4 "2", lpstr "Named Ranges", i4 "1" give two groups with counts 2 and 1. Two
    // names in a row, a count first, or any other value type makes the whole set unusable.
    for (pugi::xml_node v = pairs.first_child(); v; v = v.next_sibling()) {
        if (v.type() != pugi::node_element)
            continue;
        const pugi::xml_node value = v.first_child();
        const char *kind = xml::localName(value.name());
        if (!haveName && (!std::strcmp(kind, "lpstr") || !std::strcmp(kind, "lpwstr") || !std::strcmp(kind, "bstr"))) {
            pendingName = QString::fromUtf8(value.child_value());
            haveName = true;
        } else if (haveName && (!std::strcmp(kind, "i4") || !std::strcmp(kind, "int") || !std::strcmp(kind, "ui4"))) {
            groups.append({pendingName, {}});
            counts.append(QString::fromUtf8(value.child_value()).trimmed().toInt());
            haveName = false;
        } else {
            return std::nullopt;
        }
    }
    // A trailing name without its count.
    if (haveName)
        return std::nullopt;
    QStringList titles;
    for (pugi::xml_node t = xml::child(titlesOfParts, "vector").first_child(); t; t = t.next_sibling()) {
        if (t.type() == pugi::node_element)
            titles.append(QString::fromUtf8(t.child_value()));
    }
    // Titles are handed out in order. With counts 2 and 1 and titles [A, B, R], the first group
    // takes A and B, the second takes R, and `at` ends at 3.
    qsizetype at = 0;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        // A negative count, or one that runs past the titles, breaks the pairing.
        if (counts[i] < 0 || at + counts[i] > titles.size())
            return std::nullopt;
        groups[i].titles = titles.mid(at, counts[i]);
        at += counts[i];
    }
    // Titles left over after the last group also mean the counts do not add up.
    if (at != titles.size())
        return std::nullopt;
    return groups;
}

// The groups with the sheet groups rewritten from `sheets`; other groups (named ranges, ...)
// stay as they were.
QList<TitleGroup> withSheets(QList<TitleGroup> groups, const QList<SheetTitle> &sheets)
{
    // Splits the sheets by kind and keeps their order within each kind.
    QStringList worksheets, charts;
    for (const SheetTitle &s : sheets)
        (s.chart ? charts : worksheets).append(s.name);
    qsizetype worksheetAt = -1, chartAt = -1;
    // Only the first worksheet group and the first chart group are kept. Later ones are removed in
    // place, and `i` is not advanced after a removal.
    for (qsizetype i = 0; i < groups.size();) {
        const bool sheetGroup = isWorksheetGroup(groups[i].name), chartGroup = isChartGroup(groups[i].name);
        if ((sheetGroup && worksheetAt >= 0) || (chartGroup && chartAt >= 0)) {
            groups.removeAt(i); // one group of each kind
            continue;
        }
        if (sheetGroup)
            worksheetAt = i;
        if (chartGroup)
            chartAt = i;
        ++i;
    }
    // A missing worksheet group is put first. Any chart group found before then moves down by one.
    if (worksheetAt < 0 && !worksheets.isEmpty()) {
        groups.prepend({QStringLiteral("Worksheets"), {}});
        worksheetAt = 0;
        if (chartAt >= 0)
            ++chartAt;
    }
    // A missing chart group goes right after the worksheet group. When there is no worksheet group
    // (worksheetAt is -1), it goes to index 0.
    if (chartAt < 0 && !charts.isEmpty()) {
        groups.insert(worksheetAt + 1, {QStringLiteral("Charts"), {}});
        chartAt = worksheetAt + 1;
    }
    if (worksheetAt >= 0)
        groups[worksheetAt].titles = worksheets;
    if (chartAt >= 0)
        groups[chartAt].titles = charts;
    // Sheet groups that end up with no titles are dropped, for example a Charts group when no
    // chart sheets are saved.
    groups.removeIf(
        [](const TitleGroup &g) { return g.titles.isEmpty() && (isWorksheetGroup(g.name) || isChartGroup(g.name)); });
    return groups;
}

// Replaces the children of `parent` with one vt:vector; `prefix` is the vt prefix in scope.
pugi::xml_node newVector(pugi::xml_node parent, const QByteArray &prefix, qsizetype size, const char *baseType)
{
    // Every child is removed, text and comments included, so nothing of the old vector remains.
    while (parent.first_child())
        parent.remove_child(parent.first_child());
    pugi::xml_node vector = parent.append_child((prefix + "vector").constData());
    vector.append_attribute("size").set_value(QByteArray::number(size).constData());
    vector.append_attribute("baseType").set_value(baseType);
    return vector;
}

void setTitles(pugi::xml_node root, const QByteArray &prefix, const QList<TitleGroup> &groups)
{
    pugi::xml_node headingPairs = xml::child(root, "HeadingPairs");
    pugi::xml_node titlesOfParts = xml::child(root, "TitlesOfParts");
    // The root's own prefix, so new elements match it. A root named "ep:Properties" gives "ep:";
    // an unprefixed root gives an empty prefix.
    const QByteArray rootPrefix = [&] {
        const char *name = root.name();
        const char *colon = std::strchr(name, ':');
        return colon ? QByteArray(name, int(colon - name) + 1) : QByteArray();
    }();
    // A missing HeadingPairs is appended at the end of the root, and a missing TitlesOfParts is
    // placed right after it.
    if (!headingPairs)
        headingPairs = root.append_child((rootPrefix + "HeadingPairs").constData());
    if (!titlesOfParts)
        titlesOfParts = root.insert_child_after((rootPrefix + "TitlesOfParts").constData(), headingPairs);
    // Each group takes two variants, a name and a count. Worksheets(2) plus Named Ranges(1) give a
    // pairs vector of size 4 and a titles vector of size 3.
    pugi::xml_node pairs = newVector(headingPairs, prefix, groups.size() * 2, "variant");
    qsizetype total = 0;
    for (const TitleGroup &g : groups) {
        pairs.append_child((prefix + "variant").constData())
            .append_child((prefix + "lpstr").constData())
            .text()
            .set(g.name.toUtf8().constData());
        pairs.append_child((prefix + "variant").constData())
            .append_child((prefix + "i4").constData())
            .text()
            .set(int(g.titles.size()));
        total += g.titles.size();
    }
    pugi::xml_node titles = newVector(titlesOfParts, prefix, total, "lpstr");
    for (const TitleGroup &g : groups) {
        for (const QString &t : g.titles)
            titles.append_child((prefix + "lpstr").constData()).text().set(t.toUtf8().constData());
    }
}

// The prefix (with its colon) under which `root` declares the vt namespace, declared as "vt"
// when it is missing.
QByteArray vtPrefix(pugi::xml_node root)
{
    // Only the root's own attributes are searched. A default declaration gives an empty prefix,
    // and "xmlns:x" gives "x:".
    for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute()) {
        if (!std::strcmp(a.value(), nsVTypes)) {
            if (!std::strcmp(a.name(), "xmlns"))
                return QByteArray();
            if (!std::strncmp(a.name(), "xmlns:", 6))
                return QByteArray(a.name() + 6) + ':';
        }
    }
    // When the root does not declare the vt namespace, it is declared here as "vt", so the prefix
    // returned is always in scope at the root.
    root.append_attribute("xmlns:vt").set_value(nsVTypes);
    return QByteArrayLiteral("vt:");
}

// Only the document element is printed, so anything before the root in the source, such as its own
// declaration or comments, is replaced by this declaration.
QByteArray printDocument(const pugi::xml_document &doc)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n")
        + xml::print(doc.document_element());
}

// The complete properties of a workbook we write ourselves.
QByteArray freshProperties(const QList<SheetTitle> &sheets)
{
    // The version as major, then minor×100+patch in four digits. For example "1.2.3" gives 1, 2, 3
    // and then "1.0203". A missing part counts as 0, so "2.1" gives "2.0100".
    const QByteArray version = [] {
        const QList<QByteArray> parts = QByteArray(TOLVANE_VERSION).split('.');
        const int minor = parts.value(1).toInt(), patch = parts.value(2).toInt();
        return parts.value(0) + '.' + QByteArray::number(minor * 100 + patch).rightJustified(4, '0');
    }();
    pugi::xml_document doc;
    // The element order is fixed. HeadingPairs and TitlesOfParts start empty for setTitles to
    // fill.
    const QByteArray xml = QByteArrayLiteral("<Properties xmlns=\"") + nsExtended + "\" xmlns:vt=\"" + nsVTypes
        + "\"><Application>Tolvane</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>"
          "<HeadingPairs/><TitlesOfParts/><Company></Company><LinksUpToDate>false</LinksUpToDate>"
          "<SharedDoc>false</SharedDoc><HyperlinksChanged>false</HyperlinksChanged><AppVersion>"
        + version + "</AppVersion></Properties>";
    doc.load_buffer(xml.constData(), size_t(xml.size()));
    // With no groups to start from, only the Worksheets and Charts groups the sheets need are
    // created. With no sheets, both vectors are written with size 0.
    setTitles(doc.document_element(), "vt:", withSheets({}, sheets));
    return printDocument(doc);
}

} // namespace

QByteArray appPropertiesXml(const QByteArray &source, const QList<SheetTitle> &sheets)
{
    pugi::xml_document doc;
    // An empty source, or one that does not parse, gets the complete set.
    if (source.isEmpty() || !xml::parse(doc, source, QStringLiteral("docProps/app.xml")))
        return freshProperties(sheets);
    pugi::xml_node root = doc.document_element();
    // A root whose local name is not Properties is not treated as extended properties.
    if (std::strcmp(xml::localName(root.name()), "Properties") != 0)
        return freshProperties(sheets);
    // Our own earlier output held only the application's name: it gets the whole set now.
    const pugi::xml_node application = xml::child(root, "Application");
    // A part without Application, or one naming Tolvane but lacking DocSecurity, is replaced by
    // the full set. Any other part keeps all of its elements.
    if (!application
        || (QString::fromUtf8(application.child_value()) == u"Tolvane" && !xml::child(root, "DocSecurity")))
        return freshProperties(sheets);
    // When the source groups do not add up, only the sheet groups are written and the other source
    // groups are lost.
    const auto groups = groupsOf(xml::child(root, "HeadingPairs"), xml::child(root, "TitlesOfParts"));
    // vtPrefix may add xmlns:vt to the root, so it runs before the vectors are built with its
    // prefix.
    setTitles(root, vtPrefix(root), withSheets(groups.value_or(QList<TitleGroup>()), sheets));
    return printDocument(doc);
}

} // namespace tolvane
