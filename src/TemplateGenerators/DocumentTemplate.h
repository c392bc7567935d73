#pragma once

#include "TemplateGenerators/TemplateRecord.h"
#include "core/text/Error.h"

#include <QByteArray>
#include <QList>
#include <memory>

namespace tolvane {

// The name under which a template finds the list of records.
inline constexpr QStringView kRecordListName = u"loop";
// The logical entry that is true on every record but the last one printed.
inline constexpr QStringView kNextFlagName = u"next";
// Elements may lie at most this many levels below the root of a part that is filled.
inline constexpr int kTemplateDepthLimit = 20;
// What the user is told when a template is no .docx package (another kind of file given a
// .docx name, a damaged file).
inline constexpr QStringView kTemplateFailedMessage =
    u"模板生成失败，请检查文档模板是否是正确的 docx 格式文件，而不是只修改了文件后缀";
// A filled document may hold at most this many elements made by repeating content.
inline constexpr qint64 kTemplateElementBudget = 4'000'000;

// Fills a .docx template with `records` (the list named "loop"): the tags in braces of the
// body (tables and text boxes included) and of the headers and footers of the last section
// are replaced by values, blocks {#name}…{/name} are repeated per record or kept or removed
// by their value, pictures become inline pictures of their own media parts. Every other part
// is copied unchanged; the package is written deflated (level 6). Fails with a readable error
// when the bytes are no .docx package or the template breaks the tag rules.
Result<QByteArray> renderDocumentTemplate(const QByteArray &templateBytes, const QList<TemplateRecord> &records);

// A template read once to be filled many times, as one document per record is: the package
// is read and its unchanged parts compressed only once. Cheap to copy; render() may run on
// several threads at once.
class DocumentTemplate {
public:
    // Reads the template; fails as renderDocumentTemplate does on bytes that are no .docx package.
    static Result<DocumentTemplate> prepare(const QByteArray &templateBytes);
    // The filled document, as renderDocumentTemplate gives it.
    Result<QByteArray> render(const QList<TemplateRecord> &records) const;

private:
    struct Data;
    explicit DocumentTemplate(std::shared_ptr<const Data> data) : d(std::move(data)) {}
    std::shared_ptr<const Data> d;
};

// The text a value prints as: "" for the empty value and pictures, the text itself, the
// shortest decimal form of a number (exponent form from 1e21 and below 1e-6), true or false.
QString templateValueText(const TemplateValue &value);

} // namespace tolvane
