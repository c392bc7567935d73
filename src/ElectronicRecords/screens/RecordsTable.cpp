/*
 * A table built from two grids: a fixed header grid and a scrolling body grid. Both get the same
 * column setup so their columns line up. The owner column has a fixed width, and the type columns
 * share the remaining width equally. setRows deletes and recreates every body cell and records in
 * m_shown what each cell lists, for shownOwners and shownFiles. It also wires each cell's links to
 * emit pageHovered, pageLeft and pageClicked with the owner, type and file. An empty-state label
 * shows under the grid only when there are no rows.
 */
#include "ElectronicRecords/screens/RecordsTable.h"

#include "ui/Theme.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// A table cell: its text with the grid lines on its right and bottom edges.
class GridCell : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The lines are drawn after the label so they sit over its background. Each cell draws
        // only its right and bottom edges; the frame's top and left borders close the grid, so no
        // line is drawn twice.
        QLabel::paintEvent(event);
        QPainter p(this);
        p.setPen(QColor(theme::borderLighter));
        p.drawLine(width() - 1, 0, width() - 1, height() - 1);
        p.drawLine(0, height() - 1, width() - 1, height() - 1);
    }
};

QLabel *cell(const QString &text, QWidget *parent, bool header)
{
    auto *label = new GridCell(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(header ? 36 : 40);
    label->setStyleSheet(theme::themed(u"QLabel { padding: 6px 8px; %1 }"_s.arg(
        header ? u"background: @fill; color: @textRegular; font-weight: bold;"_s : u"color: @textMain;"_s)));
    return label;
}

// `name` with a word joiner between its characters, so that a line is never broken inside it.
QString unbroken(const QString &name)
{
    QString out;
    // Twice the size is enough, since at most one joiner is added per character.
    out.reserve(name.size() * 2);
    for (qsizetype i = 0; i < name.size(); ++i) {
        // U+2060 goes before every character except the first and except low surrogates, so a
        // surrogate pair stays joined. For example, "ab" becomes a, U+2060, b.
        if (i > 0 && !name[i].isLowSurrogate())
            out += QChar(0x2060);
        out += name[i];
    }
    return out;
}

// The links of one cell as rich text; each link's target is the file's position in the list.
QString linksHtml(const QStringList &files)
{
    QStringList links;
    for (qsizetype i = 0; i < files.size(); ++i) {
        // The row of names wraps between names, never inside one.
        links << u"<a href=\"%1\" style=\"color:%3; text-decoration:none;\">%2</a>"_s.arg(i).arg(
            unbroken(files[i]).toHtmlEscaped(), theme::primary);
    }
    // The separator is two non-breaking spaces and one ordinary space, so a line can break only at
    // that space between two names.
    return links.join(u"&nbsp;&nbsp; "_s);
}

void setColumnStretches(QGridLayout *grid, int typeCount)
{
    // Column 0 gets a fixed minimum and no stretch; columns 1 to typeCount stretch equally. With
    // no types, there are no stretching columns.
    grid->setColumnMinimumWidth(0, RecordsTable::ownerColumnWidth);
    grid->setColumnStretch(0, 0);
    for (int c = 1; c <= typeCount; ++c)
        grid->setColumnStretch(c, 1);
}

} // namespace

RecordsTable::RecordsTable(const QStringList &typeColumns, QWidget *parent)
    : QWidget(parent), m_typeColumns(typeColumns)
{
    setObjectName(u"recordsTable"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *frame = new QFrame(this);
    frame->setObjectName(u"recordsTableFrame"_s);
    frame->setStyleSheet(theme::themed(
        u"#recordsTableFrame { border-top: 1px solid @borderLighter; border-left: 1px solid @borderLighter; }"_s));
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);

    const int typeCount = int(typeColumns.size());
    auto *header = new QWidget(frame);
    auto *headerGrid = new QGridLayout(header);
    headerGrid->setContentsMargins(0, 0, 0, 0);
    headerGrid->setSpacing(0);
    QLabel *owner = cell(u"文件夹"_s, header, true);
    owner->setFixedWidth(ownerColumnWidth);
    // "文件夹" spans both header rows. "文件" spans every type column, and at least one column when
    // there are no types, so it still gets a cell.
    headerGrid->addWidget(owner, 0, 0, 2, 1);
    headerGrid->addWidget(cell(u"文件"_s, header, true), 0, 1, 1, qMax(1, typeCount));
    for (int c = 0; c < typeCount; ++c) {
        QLabel *type = cell(typeColumns[c], header, true);
        type->setObjectName(u"typeColumn"_s);
        headerGrid->addWidget(type, 1, c + 1);
    }
    setColumnStretches(headerGrid, typeCount);
    frameLayout->addWidget(header);

    m_scroll = new QScrollArea(frame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // With horizontal scrolling off, the body follows the viewport's width and its columns keep
    // matching the header's.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body = new QWidget(m_scroll);
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    auto *rows = new QWidget(m_body);
    m_grid = new QGridLayout(rows);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(0);
    setColumnStretches(m_grid, typeCount);
    bodyLayout->addWidget(rows);
    m_empty = cell(u"暂无数据"_s, m_body, false);
    m_empty->setObjectName(u"emptyText"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMinimumHeight(60);
    m_empty->setStyleSheet(theme::themed(u"color: @textSecondary;"_s));
    bodyLayout->addWidget(m_empty);
    bodyLayout->addStretch();
    m_scroll->setWidget(m_body);
    frameLayout->addWidget(m_scroll, 1);
    layout->addWidget(frame, 1);

    // The header keeps the columns of the body: it leaves room for the body's scroll bar.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, header, [this, headerGrid](int, int max) {
        // A maximum above 0 means the vertical bar is needed, so the header's right margin takes
        // the bar's hinted width; otherwise the margin is 0.
        headerGrid->setContentsMargins(0, 0, max > 0 ? m_scroll->verticalScrollBar()->sizeHint().width() : 0, 0);
    });
}

void RecordsTable::setRows(const QList<const OwnerRecords *> &rows, const QStringList &typesInForce)
{
    while (QLayoutItem *item = m_grid->takeAt(0)) {
        // Deleting the widget removes it from its layout as well; the item is then freed
        // separately.
        delete item->widget();
        delete item;
    }
    m_shown.clear();
    QWidget *parent = m_grid->parentWidget();
    int r = 0;
    for (const OwnerRecords *row : rows) {
        ShownRow shown{row->name, {}};
        QLabel *owner = cell(row->name, parent, false);
        owner->setObjectName(u"ownerCell"_s);
        owner->setFixedWidth(ownerColumnWidth);
        owner->setTextInteractionFlags(Qt::TextSelectableByMouse);
        owner->setProperty("copyMenu", true);
        m_grid->addWidget(owner, r, 0);
        for (int c = 0; c < m_typeColumns.size(); ++c) {
            const QString &type = m_typeColumns[c];
            const QStringList *files = row->filesOf(type);
            // A cell is empty when the owner has no files of that type or when the type is not in
            // force; m_shown records the same empty list.
            const QStringList listed = files && typesInForce.contains(type) ? *files : QStringList();
            shown.files.append(listed);
            QLabel *files_ = cell(linksHtml(listed), parent, false);
            files_->setObjectName(u"filesCell"_s);
            files_->setTextFormat(Qt::RichText);
            files_->setWordWrap(true);
            files_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
            const QString ownerName = row->name;
            // listed is captured by value, so an index always resolves against this cell's own
            // files. An empty link means the pointer has left the links.
            connect(files_, &QLabel::linkHovered, this, [this, ownerName, type, listed](const QString &link) {
                if (link.isEmpty()) {
                    Q_EMIT pageLeft();
                    return;
                }
                // A link that is not a number becomes 0; the bounds check drops any index outside
                // the list.
                const qsizetype i = link.toLongLong();
                if (i >= 0 && i < listed.size())
                    Q_EMIT pageHovered(ownerName, type, listed[i]);
            });
            connect(files_, &QLabel::linkActivated, this, [this, ownerName, type, listed](const QString &link) {
                const qsizetype i = link.toLongLong();
                if (i >= 0 && i < listed.size())
                    Q_EMIT pageClicked(ownerName, type, listed[i]);
            });
            m_grid->addWidget(files_, r, c + 1);
        }
        m_shown.append(shown);
        ++r;
    }
    m_empty->setVisible(rows.isEmpty());
}

QStringList RecordsTable::shownOwners() const
{
    QStringList out;
    for (const ShownRow &row : m_shown)
        out << row.owner;
    return out;
}

QStringList RecordsTable::shownFiles(const QString &owner, const QString &type) const
{
    // The column comes from the constructor's type order. An unknown type or owner gives an empty
    // list, and when owners repeat, the first match wins.
    const qsizetype c = m_typeColumns.indexOf(type);
    for (const ShownRow &row : m_shown) {
        if (row.owner == owner && c >= 0)
            return row.files[c];
    }
    return {};
}

} // namespace tolvane
