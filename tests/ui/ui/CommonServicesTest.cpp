// The edit menu of text fields, the save routines with their messages, and the message
// service's limit of three corner notifications.
#include "frame/ContextMenus.h"
#include "ui/SaveFile.h"
#include "support/Fakes.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

using namespace tolvane;
using namespace tolvane::test;
using namespace Qt::StringLiterals;

// Registered so std::optional<QString> can be a test data column. An empty optional stands for a
// clipboard holding no text, such as the image row.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Returns the first action whose text matches exactly, or nullptr.
QAction *item(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

// Fixed order: cut, copy, paste, delete, undo. The bool lists in the data rows follow it.
QList<bool> enabledStates(QMenu *menu)
{
    QList<bool> states;
    for (const QString &t : {u"剪切"_s, u"复制"_s, u"粘贴"_s, u"删除"_s, u"撤销"_s})
        states << item(menu, t)->isEnabled();
    return states;
}

} // namespace

class CommonServicesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Cut, copy and delete follow the selection, and paste follows whether the clipboard holds
    // text. Undo is enabled in every row, even for the empty field.
    void editMenuEnabling_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<std::optional<QString>>("clipboard");
        QTest::addColumn<QList<bool>>("enabled");
        QTest::newRow("empty field, empty clipboard")
            << QString() << false << std::optional<QString>() << QList<bool>{false, false, false, false, true};
        QTest::newRow("selection and clipboard text")
            << u"张三"_s << true << std::optional<QString>(u"李四"_s) << QList<bool>{true, true, true, true, true};
        QTest::newRow("no selection, clipboard text")
            << u"张三"_s << false << std::optional<QString>(u"x"_s) << QList<bool>{false, false, true, false, true};
        QTest::newRow("clipboard holds an image")
            << u"abc"_s << true << std::optional<QString>() << QList<bool>{true, true, false, true, true};
    }
    void editMenuEnabling()
    {
        QFETCH(QString, text);
        QFETCH(bool, selectAll);
        QFETCH(std::optional<QString>, clipboard);
        QFETCH(QList<bool>, enabled);
        FakeClipboard fake;
        fake.content = clipboard;
        // Both field kinds get the same text and selection, and their menus must enable the same
        // items.
        QLineEdit line(text);
        QPlainTextEdit plain(text);
        if (selectAll) {
            line.selectAll();
            plain.selectAll();
        }
        for (QWidget *field : QList<QWidget *>{&line, &plain}) {
            std::unique_ptr<QMenu> menu(buildInputContextMenu(field, fake));
            QVERIFY(menu);
            // Each menu must be at least 230 pixels wide.
            QVERIFY(menu->minimumWidth() >= 230);
            QCOMPARE(enabledStates(menu.get()), enabled);
        }
    }

    void pasteReplacesTheSelectionThroughTheFieldsOwnEditing()
    {
        FakeClipboard fake;
        fake.content = u"王五"_s;
        QLineEdit line(u"张三李四"_s);
        // Selection (2, 2) covers the third and fourth characters, "李四", so pasting "王五" gives
        // "张三王五".
        line.setSelection(2, 2);
        QSignalSpy edited(&line, &QLineEdit::textEdited);
        QSignalSpy changed(&line, &QLineEdit::textChanged);
        std::unique_ptr<QMenu> menu(buildInputContextMenu(&line, fake));
        // The clipboard changes after the menu opened: the text read at opening is pasted.
        fake.content = u"other"_s;
        item(menu.get(), u"粘贴"_s)->trigger();
        QCOMPARE(line.text(), u"张三王五"_s);
        // The paste must arrive as a single change.
        QCOMPARE(changed.count(), 1);
        // A fresh menu on the same field reverts the whole paste in one undo step.
        std::unique_ptr<QMenu> again(buildInputContextMenu(&line, fake));
        item(again.get(), u"撤销"_s)->trigger();
        QCOMPARE(line.text(), u"张三李四"_s);
    }

    void cutCopyDeleteAndUndo()
    {
        FakeClipboard fake;
        QPlainTextEdit edit(u"第一行\n第二行"_s);
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(0);
        // Positions 0 to 3 select the three characters of the first line, "第一行".
        cursor.setPosition(3, QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
        std::unique_ptr<QMenu> copyMenu(buildInputContextMenu(&edit, fake));
        item(copyMenu.get(), u"复制"_s)->trigger();
        QCOMPARE(fake.content, std::optional<QString>(u"第一行"_s));
        QCOMPARE(edit.toPlainText(), u"第一行\n第二行"_s);

        std::unique_ptr<QMenu> cutMenu(buildInputContextMenu(&edit, fake));
        // The clipboard is cleared so the check proves the cut wrote it, not the copy before.
        fake.content.reset();
        item(cutMenu.get(), u"剪切"_s)->trigger();
        QCOMPARE(fake.content, std::optional<QString>(u"第一行"_s));
        QCOMPARE(edit.toPlainText(), u"\n第二行"_s);

        std::unique_ptr<QMenu> undoMenu(buildInputContextMenu(&edit, fake));
        item(undoMenu.get(), u"撤销"_s)->trigger();
        QCOMPARE(edit.toPlainText(), u"第一行\n第二行"_s);

        // Delete removes the selection: with everything selected the field ends up empty.
        edit.selectAll();
        std::unique_ptr<QMenu> deleteMenu(buildInputContextMenu(&edit, fake));
        item(deleteMenu.get(), u"删除"_s)->trigger();
        QCOMPARE(edit.toPlainText(), QString());
    }

    void multiLineSelectionsReachTheClipboardWithLineBreaks()
    {
        // The paste box and the note boxes are plain text edits; both menus copy what the
        // user sees, line feeds and not U+2029.
        FakeClipboard fake;
        QPlainTextEdit edit(u"姓名\t电话\n张三\t1\n李四\t2"_s);
        for (const QString &action : {u"复制"_s, u"剪切"_s}) {
            edit.selectAll();
            fake.content.reset();
            std::unique_ptr<QMenu> menu(buildInputContextMenu(&edit, fake));
            item(menu.get(), action)->trigger();
            QCOMPARE(fake.content, std::optional<QString>(u"姓名\t电话\n张三\t1\n李四\t2"_s));
            QVERIFY(!fake.content->contains(QChar::ParagraphSeparator));
            if (action == u"剪切"_s)
                QCOMPARE(edit.toPlainText(), QString());
            // Puts the text back so the next action starts from the same content, since a cut
            // leaves the field empty.
            edit.setPlainText(*fake.content);
        }
        edit.setReadOnly(true);
        // A read-only edit with the copyMenu property set gets a copy-only menu from
        // buildTextContextMenu, which must copy line feeds in the same way.
        edit.setProperty("copyMenu", true);
        edit.selectAll();
        std::unique_ptr<QMenu> copyOnly(buildTextContextMenu(&edit, fake));
        fake.content.reset();
        item(copyOnly.get(), u"复制"_s)->trigger();
        QCOMPARE(fake.content, std::optional<QString>(u"姓名\t电话\n张三\t1\n李四\t2"_s));
    }

    void readOnlyFieldsGetNoEditMenu()
    {
        FakeClipboard fake;
        QLineEdit line(u"x"_s);
        line.setReadOnly(true);
        // A read-only line field gets no edit menu at all.
        QVERIFY(!buildInputContextMenu(&line, fake));
        QLabel label(u"可复制"_s);
        label.setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A selectable label gets exactly one item, copy.
        std::unique_ptr<QMenu> menu(buildTextContextMenu(&label, fake));
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), u"复制"_s);
        QVERIFY(!menu->actions().first()->isEnabled()); // nothing selected
    }

    void saveFileMessages()
    {
        TestHost host;
        const QString target = host.resourceDir.filePath(u"out.zip"_s);
        // The existing file is longer than "bytes", so the exact comparison below proves it is
        // replaced, not partly overwritten.
        QFile existing(target);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("old content that is longer");
        existing.close();

        // Cancel: nothing written, no message.
        QVERIFY(!saveFile(host.services, "bytes", {u"示例.zip"_s, {{u"zip"_s, {u"zip"_s}}}, u"保存示例文件"_s}));
        QVERIFY(host.messages.toasts().isEmpty());
        // The suggested name and the title given in the options reach the save dialog.
        QCOMPARE(host.dialogs.saveRequests.last().defaultName, u"示例.zip"_s);
        QCOMPARE(host.dialogs.saveRequests.last().title, u"保存示例文件"_s);

        // Success replaces the existing file.
        host.dialogs.saveAnswers.enqueue(target);
        QVERIFY(saveFile(host.services, "bytes"));
        // Without options, the default name "保存文件" and the title "另存为" are used.
        QCOMPARE(host.dialogs.saveRequests.last().defaultName, u"保存文件"_s);
        QCOMPARE(host.dialogs.saveRequests.last().title, u"另存为"_s);
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("bytes"));
        QCOMPARE(host.toastTexts(), QStringList{u"下载成功"_s});

        // Failure: the reason follows the fixed prefix.
        host.dialogs.saveAnswers.enqueue(host.resourceDir.filePath(u"no/such/folder/x.zip"_s));
        QVERIFY(!saveFile(host.services, "bytes"));
        QVERIFY(host.toastTexts().last().startsWith(u"下载失败："_s));
        QVERIFY(host.toastTexts().last().size() > u"下载失败："_s.size());
        // The failure toast is an error-kind message.
        QCOMPARE(host.messages.toasts().last().kind, MessageKind::Error);
    }

    void exportResultMessages()
    {
        TestHost host;
        // With no answer queued, the export ends like a cancel: false returned and no toast. It
        // uses the title "导出文件".
        QVERIFY(!exportResult(host.services, "x", u"表格备注.xlsx"_s, {u"xlsx"_s, {u"xlsx"_s}}));
        QCOMPARE(host.dialogs.saveRequests.last().title, u"导出文件"_s);
        QCOMPARE(host.dialogs.saveRequests.last().defaultName, u"表格备注.xlsx"_s);
        QVERIFY(host.messages.toasts().isEmpty());
        host.dialogs.saveAnswers.enqueue(host.resourceDir.filePath(u"a.xlsx"_s));
        QVERIFY(exportResult(host.services, "x", u"表格备注.xlsx"_s, {u"xlsx"_s, {u"xlsx"_s}}));
        QCOMPARE(host.toastTexts(), QStringList{u"导出成功"_s});
        host.dialogs.saveAnswers.enqueue(u"relative.xlsx"_s);
        QVERIFY(!exportResult(host.services, "x", u"表格备注.xlsx"_s, {u"xlsx"_s, {u"xlsx"_s}}));
        // A relative answer is refused with the file service's scope message, appended after the
        // fixed prefix.
        QCOMPARE(host.toastTexts().last(), u"导出失败：path not allowed on the configured scope: relative.xlsx"_s);
    }

    void atMostThreeNotificationsOnScreen()
    {
        TestHost host;
        QWidget window;
        window.resize(800, 600);
        host.messages.setWindow(&window);
        // Five notifications are sent; only the last three stay visible, while all five remain in
        // the history.
        for (int i = 1; i <= 5; ++i)
            host.messages.notify(MessageKind::Info, u"姓名:张三"_s, u"当前标记为：%1"_s.arg(i));
        const QList<ShownMessage> visible = host.messages.visibleNotifications();
        QCOMPARE(visible.size(), 3);
        QCOMPARE(visible.first().text, u"当前标记为：3"_s);
        QCOMPARE(visible.last().text, u"当前标记为：5"_s);
        QCOMPARE(host.messages.notifications().size(), 5);
        // Polled for up to a second, as the notification widgets may appear only after the event
        // loop runs.
        QTRY_COMPARE_WITH_TIMEOUT(window.findChildren<QWidget *>(u"notification"_s).size(), 3, 1000);
        // Clicks pass through them to the tick boxes and buttons beneath.
        for (QWidget *note : window.findChildren<QWidget *>(u"notification"_s)) {
            // The widget under each notification's centre must be neither it nor one of its
            // children.
            QWidget *hit = window.childAt(note->geometry().center());
            QVERIFY(hit != note && !note->isAncestorOf(hit));
        }
        // They close by themselves.
        QTRY_COMPARE_WITH_TIMEOUT(host.messages.visibleNotifications().size(), 0, 5000);

        host.messages.success(u"导出成功"_s);
        auto *toast = window.findChild<QWidget *>(u"toast"_s);
        QVERIFY(toast);
        // The success toast sits 80 pixels from the window's top.
        QCOMPARE(toast->y(), 80);
    }
};

QTEST_MAIN(CommonServicesTest)
#include "CommonServicesTest.moc"
