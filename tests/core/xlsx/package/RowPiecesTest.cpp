#include "core/xlsx/package/RowPieces.h"
#include "core/xml/XmlScanner.h"
#include "core/zip/ZipArchive.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// What a scan found, one line a token, so that scans can be compared.
struct Trace {
    QStringList lines;
    bool failed = false;
    void token(const XmlScanner &scan, XmlScanner::Token t)
    {
        switch (t) {
        case XmlScanner::Token::StartElement: {
            QString line = QStringLiteral("<%1").arg(QString::fromUtf8(scan.localName()));
            for (const auto &[name, value] : scan.attributes())
                line += QStringLiteral(" %1=%2").arg(QString::fromUtf8(name), QString::fromUtf8(value));
            lines.append(line + QStringLiteral(" @%1").arg(scan.depth()));
            break;
        }
        case XmlScanner::Token::EndElement:
            lines.append(QStringLiteral("</%1").arg(QString::fromUtf8(scan.localName())));
            break;
        case XmlScanner::Token::Text:
            // Pieces of text next to each other are one text.
            if (!lines.isEmpty() && lines.last().startsWith(u'"'))
                lines.last().insert(lines.last().size() - 1, QString::fromUtf8(scan.text()));
            else
                lines.append(u'"' + QString::fromUtf8(scan.text()) + u'"');
            break;
        default: break;
        }
    }
};

Trace scanWhole(const QByteArray &xml)
{
    Trace trace;
    XmlScanner scan(xml.constData(), xml.constData() + xml.size());
    for (XmlScanner::Token t; (t = scan.next()) != XmlScanner::Token::End;) {
        if (t == XmlScanner::Token::Error) {
            trace.failed = true;
            break;
        }
        trace.token(scan, t);
    }
    return trace;
}

// The same part, deflated in an archive and scanned in pieces of about `pieceSize` bytes.
Trace scanInPieces(const QByteArray &xml, qsizetype pieceSize, int *pieceCount = nullptr)
{
    Trace trace;
    auto zip = ZipArchive::open(*ZipArchive::write({{QStringLiteral("sheet.xml"), xml, true}}));
    auto stream = zip->stream(QStringLiteral("sheet.xml"));
    RowPieces pieces(**stream, pieceSize);
    EXPECT_TRUE(*pieces.next());
    int count = 1;
    XmlScanner scan(pieces.begin(), pieces.end());
    scan.setMore(pieces.more());
    for (XmlScanner::Token t; (t = scan.next()) != XmlScanner::Token::End;) {
        if (t == XmlScanner::Token::More) {
            EXPECT_TRUE(*pieces.next());
            ++count;
            scan.resume(pieces.begin(), pieces.end(), pieces.more());
            continue;
        }
        if (t == XmlScanner::Token::Error) {
            trace.failed = true;
            break;
        }
        trace.token(scan, t);
    }
    if (pieceCount)
        *pieceCount = count;
    return trace;
}

QByteArray sheet(const QByteArray &rows, const QByteArray &prefix = {})
{
    const QByteArray p = prefix.isEmpty() ? QByteArray() : prefix + ':';
    return "<?xml version=\"1.0\"?>\n<" + p + "worksheet xmlns" + (prefix.isEmpty() ? "" : ":" + prefix)
        + "=\"urn:x\"><" + p + "dimension ref=\"A1:C300\"/><" + p + "sheetData>" + rows + "</" + p + "sheetData></" + p
        + "worksheet>";
}

QByteArray rows(int count, const QByteArray &prefix = {}, int longRow = -1)
{
    const QByteArray p = prefix.isEmpty() ? QByteArray() : prefix + ':';
    QByteArray out;
    for (int r = 1; r <= count; ++r) {
        out += "<" + p + "row r=\"" + QByteArray::number(r) + "\">";
        const int cells = r == longRow ? 400 : 3;
        for (int c = 0; c < cells; ++c)
            out += "<" + p + "c t=\"str\"><" + p + "v>row " + QByteArray::number(r) + " &amp; cell "
                + QByteArray::number(c) + "</" + p + "v></" + p + "c>";
        out += "</" + p + "row>\n";
    }
    return out;
}

} // namespace

// A part scanned in pieces that end after row end tags gives the tokens of the whole part,
// whatever the piece size, with prefixed names and rows longer than a piece.
TEST(RowPieces, ScanInPiecesGivesTheTokensOfTheWhole)
{
    struct Case {
        const char *what;
        QByteArray xml;
    };
    const QList<Case> cases = {
        {"plain rows", sheet(rows(300))},
        {"prefixed rows", sheet(rows(300, "x"), "x")},
        {"a row longer than a piece", sheet(rows(300, {}, 150))},
        {"rows and empty rows", sheet(rows(100) + "<row r=\"101\"/>" + rows(50).replace("r=\"", "s=\""))},
        {"no rows", sheet(QByteArray())},
    };
    for (const Case &c : cases) {
        const Trace whole = scanWhole(c.xml);
        ASSERT_FALSE(whole.failed) << c.what;
        for (qsizetype pieceSize : {64, 1000, 4096, 1 << 22}) {
            int pieceCount = 0;
            const Trace pieces = scanInPieces(c.xml, pieceSize, &pieceCount);
            EXPECT_FALSE(pieces.failed) << c.what << " in pieces of " << pieceSize;
            EXPECT_EQ(pieces.lines, whole.lines) << c.what << " in pieces of " << pieceSize;
            if (pieceSize == 1000 && c.xml.size() > 20000)
                EXPECT_GT(pieceCount, 10) << c.what;
        }
    }
}

// A row end tag inside a comment, a processing instruction or CDATA cuts a piece in a token: the
// scan then fails (and a reader leaves the part to the full reader), it never reads it wrong.
TEST(RowPieces, RowEndTagsThatAreNoTagsMakeTheScanFailNotWrong)
{
    const QByteArray filler = rows(40);
    const QList<QByteArray> tricky = {
        "<!-- </row> -->",
        "<?keep </row> ?>",
        "<row r=\"41\"><c t=\"str\"><v><![CDATA[</row>]]></v></c></row>",
    };
    for (const QByteArray &t : tricky) {
        const QByteArray xml = sheet(filler + t + QByteArray(8000, ' ') + rows(2));
        const Trace whole = scanWhole(xml);
        ASSERT_FALSE(whole.failed) << t.constData();
        for (qsizetype pieceSize : {64, 700, 3000}) {
            const Trace pieces = scanInPieces(xml, pieceSize);
            if (!pieces.failed)
                EXPECT_EQ(pieces.lines, whole.lines) << t.constData() << " in pieces of " << pieceSize;
        }
    }
}
