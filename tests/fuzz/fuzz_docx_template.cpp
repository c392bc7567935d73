// Filling document templates over arbitrary input: bytes that start like a zip archive are
// taken as the template package; any other bytes as the main document part of a small
// package. Whatever fills must be a package whose filled document is well-formed XML.
#include "FuzzMain.h"

#include "TemplateGenerators/DocumentTemplate.h"
#include "core/zip/ZipArchive.h"

#include <pugixml.hpp>
#include <cstdlib>

namespace {

// Non-zip input becomes word/document.xml of a small package whose other parts are fixed. The
// header part carries a loop tag around the field that holds a picture in each record. That gives
// the filler a second part besides the main document, which the checks below also parse.
QByteArray packageAround(const QByteArray &document)
{
    using namespace tolvane;
    // Both the main document and the header are named by overrides, beside the defaults for .rels
    // and .xml.
    static const QByteArray types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "<Override PartName=\"/word/header1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>"
        "</Types>";
    static const QByteArray rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
        "</Relationships>";
    static const QByteArray documentRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" Target=\"header1.xml\"/>"
        "</Relationships>";
    static const QByteArray header =
        "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:p><w:r><w:t>{#loop}{照片}{/loop}</w:t></w:r></w:p></w:hdr>";
    // A failed write falls back to an empty byte array, which is then handed to
    // renderDocumentTemplate as the package.
    return ZipArchive::write({{QStringLiteral("[Content_Types].xml"), types, false},
                              {QStringLiteral("_rels/.rels"), rels, false},
                              {QStringLiteral("word/document.xml"), document, false},
                              {QStringLiteral("word/_rels/document.xml.rels"), documentRels, false},
                              {QStringLiteral("word/header1.xml"), header, false}},
                             1)
        .value_or(QByteArray());
}

} // namespace

void fuzzOne(const QByteArray &input)
{
    using namespace tolvane;
    // The records are built once per process, since a persistent fuzz run calls fuzzOne many
    // times. The two records differ in every field: text against an empty string, a nonzero
    // against a zero number, true against false, and distinct picture bytes.
    static const QList<TemplateRecord> records = [] {
        QList<TemplateRecord> list{
            {{QStringLiteral("姓名"), QStringLiteral("张三")},
             {QStringLiteral("年龄"), 30.0},
             {QStringLiteral("备注"), QStringLiteral("a\nb")},
             {QStringLiteral("照片"), PictureValue{QByteArray("\xFF\xD8\xFF picture one")}},
             {QStringLiteral("next"), true}},
            {{QStringLiteral("姓名"), QStringLiteral("李四")},
             {QStringLiteral("年龄"), 0.0},
             {QStringLiteral("备注"), QString()},
             {QStringLiteral("照片"), PictureValue{QByteArray("\xFF\xD8\xFF picture two")}},
             {QStringLiteral("next"), false}},
        };
        return list;
    }();
    // Input starting with the zip signature "PK" is used unchanged, so seeds can be whole template
    // files.
    const QByteArray package = input.startsWith("PK") ? input : packageAround(input);
    auto filled = renderDocumentTemplate(package, records);
    // Rejecting the input is allowed; only a fill that reports success is checked.
    if (!filled)
        return;
    // A reported success that is not a readable zip is turned into a crash, so the fuzzer keeps
    // the input.
    auto zip = ZipArchive::read(*filled);
    if (!zip)
        std::abort(); // a filled package must read back
    for (const ZipEntry &e : zip->entries()) {
        // Only the two parts that can hold template text are parsed; every other entry is skipped.
        if (e.name != QStringLiteral("word/document.xml") && e.name != QStringLiteral("word/header1.xml"))
            continue;
        pugi::xml_document doc;
        // load_buffer() parses with pugixml's default options, and its result converts to false on
        // any parse error.
        if (!doc.load_buffer(e.data.constData(), size_t(e.data.size())))
            std::abort(); // a filled part must be well-formed
    }
}
