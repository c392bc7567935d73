/*
 * Builds the frame's fixed pages as plain widgets: the home page, the change log rendered from a
 * static table into one rich-text label, a placeholder for tools without a screen, and the error
 * page. textLabel gives every multi-line text the same wrapping, clickable-link setup. The home
 * page's version link goes through ManageStore::jump, so the change log opens as a tab like any
 * tool. ErrorPage only emits backHome when its link is clicked; what follows is left to whoever
 * connects to it.
 */
#include "frame/Pages.h"

#include "core/text/Version.h"
#include "frame/ManageStore.h"
#include "ui/Theme.h"
#include "frame/ToolRegistry.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSvgWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// Word wrap makes the label's height depend on its width; TextBrowserInteraction lets links be
// clicked and text be selected.
QLabel *textLabel(const QString &html, QWidget *parent)
{
    auto *label = new QLabel(html, parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setProperty("copyMenu", true);
    return label;
}

// Pointers to string literals, which live for the whole program; a null intro means the section
// has no paragraph.
struct ChangeLogSection {
    const char16_t *heading;
    const char16_t *intro;
    QList<const char16_t *> entries;
};

const QList<ChangeLogSection> &changeLog()
{
    // A function-local static, built once on the first call; later calls reuse it. Sections are
    // listed newest first, and the page keeps that order.
    static const QList<ChangeLogSection> log = {
        {u"1.3.5", nullptr, {u"🌟工作表合并新增根据第一张表设置列宽功能"}},
        {u"1.3.4",
         nullptr,
         {u"🌟新增工作表拆分功能", u"🌟新增工作表合并功能", u"🌟新增工作表名批量修改功能",
          u"📝表格文件处理选项更名为表格处理", u"📝表格拆分功能更名为工作簿拆分", u"📝表格合并功能更名为工作簿合并",
          u"📝工作表提取功能更名为工作表数据提取", u"📝文档表格提取功能更名为文档表格数据提取"}},
        {u"1.3.3", nullptr, {u"🌟JSON 转表格数据新增按数量分页功能"}},
        {u"1.3.2", nullptr, {u"🐞修复表格模板生成预览功能失效的问题"}},
        {u"1.3.1",
         nullptr,
         {u"🌟工作表提取工具支持提取图片", u"🌟文档表格提取工具支持提取图片", u"🐞统一所有信息框的文本描述"}},
        {u"1.3.0",
         nullptr,
         {u"🌟新增工作表提取工具，支持自定义整合多张 Excel 工作表数据",
          u"🌟新增文档表格提取工具，支持自定义提取 Docx 中的表格数据", u"🌟新增表格与 JSON 数据互转工具",
          u"🐞修复部分工具导出文件失败后缺少提示的问题", u"🐞修复小窗口预览电子档案时内容超界的问题",
          u"🐞修复 OCR 下载链接失效的问题"}},
        {u"1.2.0",
         nullptr,
         {u"🌟新增档案归类 OCR 识别功能", u"🌟新增近似查找工具，支持根据相似度搜索表格数据",
          u"🌟新增如何正确放入表格数据的提示信息", u"🌟优化页面切换逻辑，保留切换页面的数据",
          u"🐞修复档案归类工具拉伸框边缘无法触发调整大小的问题"}},
        {u"1.1.3", nullptr, {u"🌟投票统计工具新增一键全部 +1 或 -1 功能"}},
        {u"1.1.2",
         nullptr,
         {u"🌟表格标记和表格投票工具新增变动记录显示功能", u"🐞修复重新安装软件后电子档案库设置被初始化的问题"}},
        {u"1.1.1",
         nullptr,
         {u"🌟新增档案查询分页设置，支持一次显示最多 100 条数据", u"🌟优化表格表头显示逻辑，超出界面时自动冻结到顶部",
          u"🐞修复电子档案库设置需重启应用才能生效的问题"}},
        {u"1.1.0",
         nullptr,
         {u"🌟新增电子档案库管理工具，支持实时检测指定文件夹内容",
          u"🌟新增 file-watcher 文件夹，用于实时归类扫描机扫描文件",
          u"🌟新增 electronic-records 文件夹，用于存储已归类的扫描件", u"🌟新增表格拆分和表格合并工具",
          u"🐞修复表格搜索修改查找项后提示框不更新的问题",
          u"🐞修复表格标记、投票统计和表格备注修改查找项后用户输入内容被清空的问题"}},
        {u"1.0.3",
         nullptr,
         {u"🌟表格模板生成工具新增统一长宽、统一打印范围、隐藏未改动表功能", u"🐞修复表格模板生成预览滚动条过长的问题"}},
        {u"1.0.2", nullptr, {u"🌟新增表格模板生成工具，支持根据表格内容批量生成 Excel 表格"}},
        {u"1.0.1",
         nullptr,
         {u"🌟新增表格标记工具", u"🌟新增投票统计工具", u"🌟新增表格备注工具", u"🐞修复顶部标签栏遮挡移动框的问题",
          u"🐞优化顶部标签栏超出部分的处理逻辑", u"🐞修复侧边栏折叠时滚动条样式问题",
          u"🐞修复表格速查放入特殊表格数据卡死的问题", u"🐞修复文档模板生成换页错位的问题"}},
        {u"1.0.0 正式版发布 💖",
         u"一款专注于提升工作效率的自动化工具合集",
         {u"🌟支持通过拼音或首字母快速定位表格数据", u"🌟支持根据表格内容批量生成 Docx 文档"}},
    };
    return log;
}

} // namespace

// manage is captured by reference in the link handler, so the store must outlive the page.
QWidget *createHomePage(ManageStore &manage, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(u"homePage"_s);
    // A centred column: stretches on both sides keep the labels' height-for-width working.
    auto *outer = new QHBoxLayout(page);
    // Margins and spacing kept small enough for the whole page to fit the default window
    // (800 x 600) and the smallest one (600 x 600) without a scroll bar.
    outer->setContentsMargins(24, 16, 24, 16);
    auto *column = new QWidget(page);
    column->setMaximumWidth(640);
    outer->addStretch(1);
    // Stretch factors 1 : 100 : 1 give the column nearly all the width up to its 640 px cap; past
    // that the two side stretches share the rest and keep it centred.
    outer->addWidget(column, 100);
    outer->addStretch(1);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto *logo = new QSvgWidget(u":/icons/logo.svg"_s, column);
    logo->setFixedSize(112, 112);
    layout->addWidget(logo, 0, Qt::AlignHCenter);

    auto *name = new QLabel(productName(), column);
    name->setObjectName(u"productName"_s);
    // theme::primary is put straight into the style sheet by arg, unlike the other labels, which
    // go through theme::themed.
    name->setStyleSheet(u"color: %1; font-size: 28px; font-weight: bold;"_s.arg(theme::primary));
    layout->addWidget(name, 0, Qt::AlignHCenter);

    layout->addWidget(textLabel(
        u"一款功能强大且操作灵活的自动化工具，可以将日常工作中高重复性以及易出错的任务自动化，提高工作效率。"_s,
        column));

    auto *divider = new QFrame(column);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(theme::themed(u"color: @borderLight;"_s));
    layout->addWidget(divider);

    // The href value is never read: activating any link in this label opens the change log.
    auto *version = textLabel(u"当前版本：%1 <a href=\"changelog\">[更新日志]</a>"_s.arg(productVersion()), column);
    version->setObjectName(u"versionLine"_s);
    // page is the connection's context, so the handler is dropped when the page is destroyed.
    QObject::connect(version, &QLabel::linkActivated, page,
                     [&manage] { manage.jump(QString::fromUtf16(changeLogKey), u"更新日志"_s); });
    layout->addWidget(version);

    layout->addWidget(textLabel(u"<b>主要功能：</b>"_s, column));
    layout->addWidget(textLabel(
        u"<ul style='margin-left:-20px'>"
        "<li>支持通过<b>拼音或首字母</b>快速定位表格数据，告别繁琐的手动搜索，让数据查找更高效；</li>"
        "<li>可根据需求<b>批量生成、提取</b>表格和文档数据，支持一键导出，大幅减少重复操作，提升工作效率；</li>"
        "<li>提供从<b>整理、归档到存储</b>的全流程电子档案管理系统，高效管理，轻松查找；</li>"
        "<li>所有文件和数据均在您的设备本地处理，确保隐私与安全。</li></ul>"_s,
        column));

    // Both arguments are filled in one arg call: every %1 becomes the website and every %2 the
    // mail address, so each shows as both link target and text.
    auto *contact = textLabel(u"目前还在持续开发中，如果您有什么好的建议和相关自动化的需求，也欢迎联系我：<br>"
                              "网站：<a href=\"%1\">%1</a><br>邮箱：<a href=\"mailto:%2\">%2</a>"_s.arg(
                                  QLatin1String(contactWebsite), QLatin1String(contactMail)),
                              column);
    // Unlike the version line, whose link is handled by the signal above, these links are handed
    // to the desktop to open.
    contact->setOpenExternalLinks(true);
    layout->addWidget(contact);
    layout->addStretch();
    return page;
}

// Builds the whole log as one HTML string and shows it in a single label.
QWidget *createChangeLogPage(QWidget *parent)
{
    QString html;
    for (const ChangeLogSection &section : changeLog()) {
        // Headings and entries are escaped so characters such as < show as text; the intro is
        // inserted unescaped, so it is read as markup.
        html += u"<h3 style='color:"_s + theme::textMain + u"'>"_s + QString::fromUtf16(section.heading).toHtmlEscaped()
            + u"</h3>"_s;
        if (section.intro)
            html += u"<p>"_s + QString::fromUtf16(section.intro) + u"</p>"_s;
        // The negative margin pulls the bullets left, as in the home page's feature list.
        html += u"<ul style='margin-left:-20px'>"_s;
        for (const char16_t *entry : section.entries)
            html += u"<li>"_s + QString::fromUtf16(entry).toHtmlEscaped() + u"</li>"_s;
        html += u"</ul>"_s;
    }
    auto *page = new QWidget(parent);
    page->setObjectName(u"changeLogPage"_s);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(32, 16, 32, 32);
    auto *label = textLabel(html, page);
    label->setObjectName(u"changeLog"_s);
    layout->addWidget(label);
    layout->addStretch();
    return page;
}

// Shows the route's title and a fixed notice; the page has no actions.
QWidget *createUnavailablePage(const QString &toolName, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(u"unavailablePage"_s);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    auto *title = new QLabel(toolName, page);
    title->setStyleSheet(theme::themed(u"font-size: 20px; font-weight: bold; color: @textMain;"_s));
    layout->addWidget(title, 0, Qt::AlignHCenter);
    auto *text = new QLabel(u"该工具暂未开放，敬请期待。"_s, page);
    text->setStyleSheet(theme::themed(u"color: @textSecondary;"_s));
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

ErrorPage::ErrorPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"errorPage"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    m_status = new QLabel(this);
    m_status->setObjectName(u"errorStatus"_s);
    m_status->setStyleSheet(theme::themed(u"font-size: 64px; font-weight: bold; color: @primary;"_s));
    layout->addWidget(m_status, 0, Qt::AlignHCenter);
    m_message = new QLabel(this);
    m_message->setObjectName(u"errorMessage"_s);
    m_message->setStyleSheet(theme::themed(u"font-size: 18px; color: @textRegular;"_s));
    layout->addWidget(m_message, 0, Qt::AlignHCenter);
    // The href is not checked: any activated link emits backHome.
    auto *back = new QLabel(u"<a href=\"home\">回到首页 </a>"_s, this);
    back->setObjectName(u"errorBackHome"_s);
    // A signal-to-signal connection: linkActivated's string argument is dropped, since backHome
    // takes none.
    connect(back, &QLabel::linkActivated, this, &ErrorPage::backHome);
    layout->addWidget(back, 0, Qt::AlignHCenter);
    layout->addStretch();
}

// The status is shown as a number. For 404 the message argument is ignored; for any other status
// it is shown as given, empty by default.
void ErrorPage::setError(int status, const QString &message)
{
    m_status->setText(QString::number(status));
    m_message->setText(status == 404 ? u"Page not found"_s : message);
}

} // namespace tolvane
