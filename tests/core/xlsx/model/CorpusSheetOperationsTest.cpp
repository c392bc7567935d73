// Split-like sequences over every corpus workbook: keep one sheet, copy every sheet into a
// new workbook, rename every sheet. Each result is saved and read back; no defined name,
// formula or setting may then refer to a sheet that is not there (unless the source already
// did), every localSheetId names a sheet, and the parts we wrote validate against the schemas.
#include "core/TestEnvironment.h"
#include "core/xlsx/model/BlankWorkbook.h"
#include "core/xlsx/model/FormulaText.h"
#include "core/xlsx/model/Workbook.h"
#include "core/zip/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Both paths hang off the build-time test data root. A missing corpus skips the whole test, while
// a missing schema directory only turns validation off.
const QString corpusDir = QStringLiteral(TOLVANE_TEST_DATA "/data/corpus/xlsx");
const QString schemaDir = QStringLiteral(TOLVANE_TEST_DATA "/data/ooxml-schemas");

// An unreadable file gives an empty array, so the caller sees the same thing it would for an empty
// file.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The sheet names that the workbook's formulas, names and settings refer to, with where.
QMap<QString, QString> referencedSheets(const Workbook &workbook)
{
    // Keys are lower-cased so that names differing only in letter case count as one sheet. The
    // value keeps the first place a name was met, with the name as written there, for the failure
    // message.
    QMap<QString, QString> found; // lower-case name → first place seen
    // collect(where) makes a fresh callback for one place. The callback is handed the first and
    // last sheet name of each reference and only records them.
    auto collect = [&](const QString &where) {
        return [&found, where](const QString &first, const QString &last) -> std::optional<QString> {
            // A reference over a sheet range such as Jan:Data!B2 needs both ends to exist, so both
            // names are recorded. The contains check keeps a name seen again from replacing the
            // first place recorded.
            for (const QString &n : {first, last}) {
                if (!found.contains(n.toLower()))
                    found.insert(n.toLower(), where + QStringLiteral(" → ") + n);
            }
            return std::nullopt;
        };
    };
    // The rewritten text is thrown away. rewriteSheetReferences is run only so that the callback
    // visits every sheet prefix.
    for (const DefinedName &d : workbook.definedNames())
        (void)rewriteSheetReferences(d.formula, collect(QStringLiteral("name ") + d.name));
    for (const Worksheet *s : workbook.sheetsInOrder()) {
        for (const auto &[number, row] : s->rows()) {
            for (const Cell &cell : row.cells) {
                // Only a formula containing '!' can carry a sheet prefix, so the others are
                // skipped without being scanned.
                if (cell.value.kind() == CellValue::Kind::Formula && cell.value.formulaText().contains(u'!'))
                    (void)rewriteSheetReferences(
                        cell.value.formulaText(),
                        collect(s->name() + u'!' + CellAddress{number, cell.column}.toString()));
            }
        }
        // Carried XML settings of the sheet, such as data validations or hyperlinks, are scanned
        // the same way and labelled with the fragment's name.
        for (const SheetFragment &f : s->fragments())
            (void)rewriteSheetReferencesInXml(f.xml, collect(s->name() + QStringLiteral(" <") + f.name + u'>'));
    }
    return found;
}

// Failures of the check of one result: references to sheets that neither it nor the source
// has, and localSheetId values past the last sheet.
QStringList danglingReferences(const QByteArray &package, const QSet<QString> &danglingInSource)
{
    QStringList problems;
    // The saved package is read back, so the check covers what the writer produced, not the
    // in-memory workbook that was saved.
    auto workbook = loadWorkbook(package);
    if (!workbook)
        return {QStringLiteral("cannot read back: ") + workbook.error().message};
    // Lower-cased like the keys of referencedSheets, so the membership test below ignores letter
    // case.
    QSet<QString> present;
    for (const Worksheet *s : workbook->sheetsInOrder())
        present.insert(s->name().toLower());
    const QMap<QString, QString> refs = referencedSheets(*workbook);
    for (auto it = refs.constBegin(); it != refs.constEnd(); ++it) {
        // A name the source already referred to without having the sheet is not blamed on the
        // operation.
        if (!present.contains(it.key()) && !danglingInSource.contains(it.key()))
            problems.append(QStringLiteral("refers to a missing sheet: ") + it.value());
    }
    // localSheetId is checked in the raw workbook part because a loaded defined name holds a sheet
    // pointer instead of the number.
    auto zip = ZipArchive::read(package);
    const ZipEntry *wb = zip ? zip->find(QStringLiteral("xl/workbook.xml")) : nullptr;
    if (!wb)
        return problems << QStringLiteral("no workbook part");
    // localSheetId is a zero-based position in the sheet list. With three sheets only 0, 1 and 2
    // are valid, and 3 is reported.
    static const QRegularExpression local(QStringLiteral("localSheetId=\"(\\d+)\""));
    auto it = local.globalMatch(QString::fromUtf8(wb->data));
    while (it.hasNext()) {
        const int id = it.next().captured(1).toInt();
        if (id >= workbook->sheetCount())
            problems.append(QStringLiteral("localSheetId %1 of %2 sheets").arg(id).arg(workbook->sheetCount()));
    }
    return problems;
}

// Chooses a schema file by part path. An empty result means the part is not validated, as for the
// VML drawing or any part matching none of these patterns.
QString schemaFor(const QString &part)
{
    if (part.endsWith(u".rels"))
        return QStringLiteral("opc-relationships.xsd");
    if (part == u"[Content_Types].xml")
        return QStringLiteral("opc-contentTypes.xsd");
    if (part.startsWith(u"xl/drawings/") && part.endsWith(u".xml"))
        return QStringLiteral("dml-spreadsheetDrawing.xsd");
    if (part == u"xl/workbook.xml" || (part.startsWith(u"xl/worksheets/") && part.endsWith(u".xml"))
        || (part.startsWith(u"xl/comments") && part.endsWith(u".xml")))
        return QStringLiteral("sml.xsd");
    return QString();
}

// Validates many parts in a few tool runs (xsltproc strips markup compatibility, then one
// xmllint run per schema). Gives the labels of the failing parts with their messages.
class Validator {
public:
    // Raw parts go under dir/raw. failures() later writes their stripped copies to dir/clean under
    // the same file names.
    explicit Validator(const QString &dir) : m_dir(dir) { QDir(dir).mkpath(QStringLiteral("raw")); }
    void add(const QString &label, const QByteArray &xml, const QString &schema)
    {
        // A running counter gives each added part a unique file name within this validator:
        // part0.xml, part1.xml, and so on.
        const QString name = QStringLiteral("part%1.xml").arg(m_count++);
        QFile f(m_dir + QStringLiteral("/raw/") + name);
        // A part whose file cannot be written is dropped without notice, so it can never appear
        // among the failures.
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write(xml);
        m_raw.append(f.fileName());
        // The part is registered under its clean path, which exists only after failures() has run
        // the stripping step.
        m_bySchema[schema].append({m_dir + QStringLiteral("/clean/") + name, label});
    }
    // Call this after every add(). It runs both tools over all parts added so far and maps each
    // failing part's label to its xmllint lines, cut to 300 characters each.
    QMap<QString, QString> failures()
    {
        QMap<QString, QString> result;
        QDir(m_dir).mkpath(QStringLiteral("clean"));
        QProcess strip;
        // A single xsltproc run applies the stripping stylesheet to every raw file. With -o naming
        // a directory that ends in a slash, each output goes there under its input's file name,
        // which is what the clean paths stored by add() rely on.
        strip.start(QStringLiteral("xsltproc"),
                    QStringList{QStringLiteral("--nonet"), QStringLiteral("-o"), m_dir + QStringLiteral("/clean/"),
                                schemaDir + QStringLiteral("/mce-strip.xsl")}
                        + m_raw);
        // Each wait allows 600000 ms, that is ten minutes. The tools' exit codes are not read, so
        // results come only from xmllint's printed lines.
        strip.waitForFinished(600000);
        // There is one xmllint run per schema over all files registered under it. labels maps each
        // clean path back to its part label.
        for (auto it = m_bySchema.begin(); it != m_bySchema.end(); ++it) {
            QStringList args = {QStringLiteral("--nonet"), QStringLiteral("--noout"), QStringLiteral("--schema"),
                                schemaDir + u'/' + it.key()};
            QHash<QString, QString> labels;
            for (const auto &[file, label] : it.value()) {
                args.append(file);
                labels.insert(file, label);
            }
            QProcess lint;
            lint.setProcessChannelMode(QProcess::MergedChannels);
            lint.start(QStringLiteral("xmllint"), args);
            lint.waitForFinished(600000);
            for (const QString &line : QString::fromUtf8(lint.readAll()).split(u'\n')) {
                // Each xmllint line starts with the file name, followed by a colon for a position
                // or a space before the verdict. The name ends at whichever of the two comes
                // first.
                const qsizetype colon = line.indexOf(u':');
                const qsizetype space = line.indexOf(u' ');
                // For "…/clean/part3.xml:12: element …" the colon comes before the first space, so
                // the colon ends the name. When only one of the two is found, that one is used.
                // With neither, left(-1) gives the whole line, which matches no file.
                const qsizetype end = colon < 0 ? space : space < 0 ? colon : std::min(colon, space);
                const QString file = line.left(end);
                // Every line of a failing file is collected, including its summary line. A line
                // ending in "validates" marks a passing file and is skipped.
                if (labels.contains(file) && !line.endsWith(QStringLiteral("validates")))
                    result[labels.value(file)] += line.left(300) + u'\n';
            }
        }
        return result;
    }

private:
    QString m_dir;
    int m_count = 0;
    QStringList m_raw;
    // Maps each schema file name to its (clean path, label) pairs. As a QMap, it runs the schemas
    // in name order.
    QMap<QString, QList<std::pair<QString, QString>>> m_bySchema;
};

// Validation needs both tools at these fixed paths and the schema directory. Without them the
// reference checks still run and the test skips at the end.
bool validatorAvailable()
{
    return QFile::exists(QStringLiteral("/usr/bin/xmllint")) && QFile::exists(QStringLiteral("/usr/bin/xsltproc"))
        && QDir(schemaDir).exists();
}

} // namespace

TEST(CorpusSheetOperations, SplitCopyAndRenameLeaveNoDanglingReferences)
{
    QDir dir(corpusDir);
    if (!dir.exists())
        TOLVANE_SKIP_MISSING("corpus not available");
    const bool validating = validatorAvailable();
    QTemporaryDir temp;
    Validator ours(temp.path() + QStringLiteral("/ours"));
    Validator theirs(temp.path() + QStringLiteral("/theirs"));
    // Our part label → the source part whose failure excuses it (a deviation carried over).
    QHash<QString, QString> excusedBy;
    int files = 0, results = 0;
    // Checks one saved result: it must have saved, must read back with no dangling references and,
    // when validating, queues each of its schema-covered parts. An ASSERT here returns only from
    // the lambda, so the loop goes on with the next operation.
    auto check = [&](const QString &file, const QString &what, const Result<QByteArray> &saved,
                     const QSet<QString> &danglingInSource) {
        ASSERT_TRUE(saved.has_value()) << what.toStdString() << ": " << saved.error().message.toStdString();
        ++results;
        for (const QString &p : danglingReferences(*saved, danglingInSource))
            ADD_FAILURE() << file.toStdString() << " " << what.toStdString() << ": " << p.toStdString();
        if (!validating)
            return;
        auto zip = ZipArchive::read(*saved);
        ASSERT_TRUE(zip.has_value());
        for (const ZipEntry &e : zip->entries()) {
            const QString schema = schemaFor(e.name);
            if (schema.isEmpty())
                continue;
            const QString label = file + u' ' + what + u' ' + e.name;
            ours.add(label, e.data, schema);
            // The excusing label leaves out the operation. It is then exactly the label under
            // which the same part of the source was added to theirs: "a.xlsx keep 0
            // xl/workbook.xml" is excused by "a.xlsx xl/workbook.xml".
            excusedBy.insert(label, file + u' ' + e.name);
        }
    };
    for (const QString &name : dir.entryList({QStringLiteral("*.xlsx")}, QDir::Files)) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = readFile(dir.filePath(name));
        auto source = loadWorkbook(bytes);
        ASSERT_TRUE(source.has_value()) << source.error().message.toStdString();
        ++files;
        // danglingInSource holds the names the source itself refers to without having such a
        // sheet. Results may keep those references.
        QSet<QString> present, danglingInSource;
        for (const Worksheet *s : source->sheetsInOrder())
            present.insert(s->name().toLower());
        for (const QString &n : referencedSheets(*source).keys()) {
            if (!present.contains(n))
                danglingInSource.insert(n);
        }
        if (validating) {
            // A source whose zip cannot be read adds no parts to theirs, so none of its results'
            // failures can be excused.
            if (auto zip = ZipArchive::read(bytes)) {
                for (const ZipEntry &e : zip->entries()) {
                    if (const QString schema = schemaFor(e.name); !schema.isEmpty())
                        theirs.add(name + u' ' + e.name, e.data, schema);
                }
            }
        }
        const int sheetCount = source->sheetCount();

        // 1. Keep one sheet (each of the first five in turn), as a workbook split does.
        for (int keep = 0; keep < std::min(sheetCount, 5); ++keep) {
            auto work = loadWorkbook(bytes);
            ASSERT_TRUE(work.has_value());
            QList<Worksheet *> others = work->sheetsInOrder();
            others.removeAt(keep);
            removeSheets(*work, others);
            ASSERT_EQ(work->sheetCount(), 1);
            // The kept sheet may have been hidden in the source. As the only sheet left, it is
            // made visible before saving.
            work->sheetAt(0)->setState(SheetState::Visible);
            check(name, QStringLiteral("keep %1").arg(keep), saveWorkbook(*work), danglingInSource);
        }

        // 2. Copy every sheet into a new workbook, then drop the blank sheet it started with.
        {
            Workbook target = makeBlankWorkbook();
            // Renames the starting sheet so no copied sheet's name collides with it. The copies
            // then take the source names unchanged.
            ASSERT_TRUE(renameSheet(target.sheetAt(0), CellValue::text(QStringLiteral("__blank__"))).has_value());
            for (const Worksheet *s : source->sheetsInOrder()) {
                if (s->otherSheetPart())
                    continue; // chart sheets are not worksheets to copy
                auto copied = copySheet(target, *s, CellValue::text(s->name()), false);
                ASSERT_TRUE(copied.has_value())
                    << s->name().toStdString() << ": " << copied.error().message.toStdString();
            }
            // When nothing was copied, as for a source of chart sheets only, the blank sheet is
            // all there is and no result is checked.
            if (target.sheetCount() > 1) {
                removeSheet(target, target.sheetAt(0));
                // Sheets not copied (chart sheets) may be named by the copies: they are the
                // source's own and dangle in the source's sense only if it lacks them too.
                QSet<QString> allowed = danglingInSource;
                for (const Worksheet *s : source->sheetsInOrder()) {
                    if (s->otherSheetPart())
                        allowed.insert(s->name().toLower());
                }
                check(name, QStringLiteral("copied"), saveWorkbook(target), allowed);
            }
        }

        // 3. Rename every sheet (quotes and blanks make every reference need quoting).
        {
            auto work = loadWorkbook(bytes);
            ASSERT_TRUE(work.has_value());
            const QList<Worksheet *> sheets = work->sheetsInOrder();
            for (int i = 0; i < sheets.size(); ++i) {
                // A name such as "第1 it's" holds a blank and an apostrophe, so every reference to
                // it must be written as '第1 it''s'!… with the apostrophe doubled.
                auto renamed = renameSheet(sheets[i], CellValue::text(QStringLiteral("第%1 it's").arg(i + 1)));
                ASSERT_TRUE(renamed.has_value()) << renamed.error().message.toStdString();
            }
            auto saved = saveWorkbook(*work);
            check(name, QStringLiteral("renamed"), saved, danglingInSource);
            // The renamed workbook refers to no old name that is gone.
            if (saved) {
                auto again = loadWorkbook(*saved);
                ASSERT_TRUE(again.has_value());
                for (const Worksheet *s : source->sheetsInOrder()) {
                    // A source name that still exists after renaming may stay referenced, so only
                    // names that are gone are looked for.
                    if (again->sheetByName(s->name()))
                        continue;
                    EXPECT_FALSE(referencedSheets(*again).contains(s->name().toLower()))
                        << "old name still used: " << s->name().toStdString();
                }
            }
        }
    }
    // Fewer than 51 readable corpus workbooks fails the test even when every workbook passed.
    EXPECT_GT(files, 50);
    // The validators run only now, once over all queued parts. temp must be valid because both
    // validators wrote into it.
    if (validating && temp.isValid()) {
        const QMap<QString, QString> failedTheirs = theirs.failures();
        const QMap<QString, QString> failedOurs = ours.failures();
        for (auto it = failedOurs.constBegin(); it != failedOurs.constEnd(); ++it) {
            // A failing part of ours is let pass when the same part of its source failed too,
            // since the deviation came with the input.
            if (failedTheirs.contains(excusedBy.value(it.key())))
                continue;
            ADD_FAILURE() << it.key().toStdString() << ": " << it.value().toStdString();
        }
    }
    std::cout << "[ note ] " << files << " workbooks, " << results << " results checked\n";
    // The skip comes last so that the reference checks above have already run and counted.
    if (!validating)
        TOLVANE_SKIP_MISSING("schemas, xmllint or xsltproc not available: results not validated");
}
