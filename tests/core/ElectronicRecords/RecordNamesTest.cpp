/*
 * Checks validateRecordName against a table of names for the file name, owner and type fields.
 * Each name is paired with the exact error message expected, or with an empty message meaning the
 * name is accepted. The parameterized test reads one NameCase, calls the validator once, and
 * either expects success or expects failure with exactly that message. For a refused character or
 * a reserved device name, the expected message is the field's label followed by a shared suffix,
 * so the same name gives a different message per field.
 */
#include "ElectronicRecords/RecordNames.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using tolvane::RecordNameField;
using tolvane::validateRecordName;

namespace {

// One row of the table. The field decides which label starts the error message.
struct NameCase {
    RecordNameField field;
    QString name;
    QString message; // empty: the name is accepted
};

class RecordNameCheck : public ::testing::TestWithParam<NameCase> {};

TEST_P(RecordNameCheck, RefusesNamesThatLeaveTheLibraryOrThatWindowsRefuses)
{
    const NameCase &c = GetParam();
    tolvane::Result<void> checked = validateRecordName(c.field, c.name);
    if (c.message.isEmpty()) {
        // GoogleTest evaluates the streamed operands only when the expectation fails, so error()
        // is read only from a failed result.
        EXPECT_TRUE(checked) << c.name.toStdString() << ": " << checked.error().message.toStdString();
    } else {
        // ASSERT ends the case on an unexpected success, so the following line never reads error()
        // from a successful result.
        ASSERT_FALSE(checked) << c.name.toStdString();
        EXPECT_EQ(checked.error().message, c.message) << c.name.toStdString();
    }
}

// Shared suffix for refused characters; a case builds the full message by prefixing the field
// label, for example 文件名 followed by this text for a FileName case.
const QString forbidden = u"不能包含以下字符：< > : \" | ? * 或控制字符"_s;
const QString reserved = u"不能使用系统保留的名称（如 CON、NUL、COM1、LPT1）"_s;

// Per the cases, a trailing dot or space is refused only for owner and type names, while file
// names keep it. A device name is refused even with an extension (con.txt) or in lower case.
// CONSOLE and COM0 pass. "..." gets the trailing-dot message, not the dot-name one.
INSTANTIATE_TEST_SUITE_P(
    Names, RecordNameCheck,
    ::testing::Values(
        // accepted exactly as typed
        NameCase{RecordNameField::FileName, u"户口本第1页"_s, {}}, NameCase{RecordNameField::Owner, u"张三"_s, {}},
        NameCase{RecordNameField::Owner, u" 张三"_s, {}}, NameCase{RecordNameField::Type, u"默认"_s, {}},
        NameCase{RecordNameField::FileName, u"第1页."_s, {}}, NameCase{RecordNameField::FileName, u"..第1页"_s, {}},
        NameCase{RecordNameField::Owner, u"CONSOLE"_s, {}}, NameCase{RecordNameField::Owner, u"COM0"_s, {}},
        NameCase{RecordNameField::FileName, u"name with space "_s, {}},
        // required fields, with the form's own messages
        NameCase{RecordNameField::FileName, u""_s, u"请输入文件名！"_s},
        NameCase{RecordNameField::Owner, u""_s, u"请输入所属者！"_s},
        NameCase{RecordNameField::Type, u""_s, u"请选择类型"_s},
        // separators never make nested folders or leave the library
        NameCase{RecordNameField::Owner, u"张三/默认"_s, u"所属者不能包含“/”或“\\”"_s},
        NameCase{RecordNameField::Owner, u"..\\..\\Windows"_s, u"所属者不能包含“/”或“\\”"_s},
        NameCase{RecordNameField::Type, u"/etc"_s, u"类型不能包含“/”或“\\”"_s},
        NameCase{RecordNameField::FileName, u"../../evil"_s, u"文件名不能包含“/”或“\\”"_s},
        NameCase{RecordNameField::Owner, u"."_s, u"所属者不能是“.”或“..”"_s},
        NameCase{RecordNameField::Type, u".."_s, u"类型不能是“.”或“..”"_s},
        NameCase{RecordNameField::FileName, u".."_s, u"文件名不能是“.”或“..”"_s},
        // characters Windows refuses in names
        NameCase{RecordNameField::FileName, u"a:b"_s, u"文件名"_s + forbidden},
        NameCase{RecordNameField::Owner, u"C:"_s, u"所属者"_s + forbidden},
        NameCase{RecordNameField::Type, u"a*"_s, u"类型"_s + forbidden},
        NameCase{RecordNameField::FileName, u"what?"_s, u"文件名"_s + forbidden},
        NameCase{RecordNameField::FileName, u"<p>"_s, u"文件名"_s + forbidden},
        NameCase{RecordNameField::FileName, u"a|b"_s, u"文件名"_s + forbidden},
        NameCase{RecordNameField::FileName, u"\"q\""_s, u"文件名"_s + forbidden},
        NameCase{RecordNameField::Owner, u"tab\there"_s, u"所属者"_s + forbidden},
        NameCase{RecordNameField::Owner, QString(QChar(0)), u"所属者"_s + forbidden},
        // device names, also with an extension and in any case
        NameCase{RecordNameField::FileName, u"NUL"_s, u"文件名"_s + reserved},
        NameCase{RecordNameField::FileName, u"con.txt"_s, u"文件名"_s + reserved},
        NameCase{RecordNameField::Owner, u"com1"_s, u"所属者"_s + reserved},
        NameCase{RecordNameField::Type, u"LPT9"_s, u"类型"_s + reserved},
        // a folder name that Windows would silently shorten
        NameCase{RecordNameField::Owner, u"张三."_s, u"所属者不能以“.”或空格结尾"_s},
        NameCase{RecordNameField::Owner, u"..."_s, u"所属者不能以“.”或空格结尾"_s},
        NameCase{RecordNameField::Type, u"默认 "_s, u"类型不能以“.”或空格结尾"_s}));

} // namespace
