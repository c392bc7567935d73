/*
 * Checks a name typed for a library folder or file and returns the message of the first rule it
 * breaks, with the field's label filled in. validateRecordName applies the rules in a fixed order:
 * empty, path separators, dot names, forbidden characters, reserved device names, and then a
 * trailing dot or space for folder fields only. The helpers supply the labels, the messages and
 * the character and device tests.
 */
#include "ElectronicRecords/RecordNames.h"

#include <QStringList>

namespace tolvane {

namespace {

QString fieldLabel(RecordNameField field)
{
    switch (field) {
    case RecordNameField::FileName: return QStringLiteral("文件名");
    case RecordNameField::Owner: return QStringLiteral("所属者");
    case RecordNameField::Type: return QStringLiteral("类型");
    }
    // Reached only for a value outside the enumerators, which gives an empty label.
    return {};
}

QString requiredMessage(RecordNameField field)
{
    switch (field) {
    case RecordNameField::FileName: return QStringLiteral("请输入文件名！");
    case RecordNameField::Owner: return QStringLiteral("请输入所属者！");
    case RecordNameField::Type: return QStringLiteral("请选择类型");
    }
    return {};
}

bool isForbiddenCharacter(QChar c)
{
    // Every code below 0x20 counts as a control character.
    if (c.unicode() < 0x20)
        return true;
    switch (c.unicode()) {
    case u'<':
    case u'>':
    case u':':
    case u'"':
    case u'|':
    case u'?':
    case u'*': return true;
    default: return false;
    }
}

// Windows maps these names, with or without an extension, to devices instead of files.
bool isReservedDeviceName(const QString &name)
{
    // Only the part before the first dot counts, with trailing spaces dropped: "nul .txt" gives
    // the stem "NUL".
    QString stem = name.section(u'.', 0, 0);
    while (stem.endsWith(u' '))
        stem.chop(1);
    stem = stem.toUpper();
    static const QStringList plain = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                      QStringLiteral("NUL")};
    if (plain.contains(stem))
        return true;
    // Only COM1 to COM9 and LPT1 to LPT9 are reserved; COM0 is refused by the digit test, and
    // COM10 is refused by the length test.
    if (stem.size() == 4 && (stem.startsWith(u"COM") || stem.startsWith(u"LPT")))
        return stem[3] >= u'1' && stem[3] <= u'9';
    return false;
}

} // namespace

Result<void> validateRecordName(RecordNameField field, const QString &name)
{
    const QString label = fieldLabel(field);
    // Empty is checked first, so a blank field shows the required message rather than a format
    // refusal.
    if (name.isEmpty())
        return fail(requiredMessage(field));
    if (name.contains(u'/') || name.contains(u'\\'))
        return fail(QStringLiteral("%1不能包含“/”或“\\”").arg(label));
    if (name == u"." || name == u"..")
        return fail(QStringLiteral("%1不能是“.”或“..”").arg(label));
    for (QChar c : name) {
        if (isForbiddenCharacter(c))
            return fail(QStringLiteral("%1不能包含以下字符：< > : \" | ? * 或控制字符").arg(label));
    }
    if (isReservedDeviceName(name))
        return fail(QStringLiteral("%1不能使用系统保留的名称（如 CON、NUL、COM1、LPT1）").arg(label));
    // FileName is exempt here; only the Owner and Type folder names are refused for a trailing dot
    // or space.
    if (field != RecordNameField::FileName && (name.endsWith(u'.') || name.endsWith(u' ')))
        return fail(QStringLiteral("%1不能以“.”或空格结尾").arg(label));
    return {};
}

} // namespace tolvane
