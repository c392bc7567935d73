#pragma once

#include "core/table/PastedTable.h"
#include "core/text/Error.h"
#include "ui/LookupTableModel.h"
#include "ui/UnsavedWork.h"

#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tolvane {

struct Services;
class FlowLayout;
class LookupTableView;
class Pager;
class PasteTableDialog;
class SuggestBox;

// The common screen of the lookup tools: a toolbar (paste button, search box with suggestions,
// key column field, then the tool's own controls), the paste dialog, and a paged table whose
// header stays at the top. Tools change what happens by overriding the three reactions below.
class LookupScreen : public QWidget, public UnsavedWork {
    Q_OBJECT
public:
    explicit LookupScreen(Services &services, QWidget *parent = nullptr);

    // Whether the user changed ticks, votes or notes since the last export or paste.
    bool hasUnsavedWork() const override { return m_unsavedWork; }

    // Adds one of the tool's own controls to the end of the toolbar.
    void addToolbarWidget(QWidget *widget);

    // Builds an export's bytes on a worker; it must own copies of what it reads.
    using ExportJob = std::function<Result<QByteArray>()>;
    // Adds the button "导出": a click runs the job from `makeJob` on a worker (the button
    // waits meanwhile), then offers the bytes in the save dialog under `defaultName`.
    QPushButton *addExportButton(std::function<ExportJob()> makeJob, const QString &defaultName);

    // The current table and the key column in effect.
    PastedTable &table() { return m_table; }
    const PastedTable &table() const { return m_table; }
    QString keyColumn() const { return m_keyColumn; }
    // The text in the search box.
    QString query() const;

    PasteTableDialog *pasteDialog() const { return m_dialog; }
    QPushButton *pasteButton() const { return m_pasteButton; }
    SuggestBox *searchBox() const { return m_search; }
    QLineEdit *keyColumnField() const { return m_keyField; }
    LookupTableView *tableView() const { return m_view; }
    LookupTableModel *model() const { return m_model; }
    Pager *pager() const { return m_pager; }

    // Rows per page.
    static constexpr int pageSize = 10;
    // Height of a row without an editor taller than its text.
    static constexpr int rowHeight = 40;
    // Least width of a text column, and of a column of growing editors (note boxes).
    static constexpr int minimumTextWidth = 48;
    static constexpr int minimumEditorWidth = 120;
    // Height of the rows' part of an empty table, where "暂无数据" shows.
    static constexpr int emptyHeight = 120;

protected:
    // "确定" in the paste dialog: by default the table becomes the parse of the dialog's text.
    virtual void pasteConfirmed();
    // The key column field lost focus: by default the key column is applied to the rows.
    virtual void keyColumnLeft(const QString &typed);
    // Shows the table again for the current query: by default the pasted columns, filtered.
    virtual void refresh();

    // The pasted columns as the table shows them.
    QList<LookupTableModel::Column> pastedColumns() const;
    // The pasted columns with `added` in place of the pasted column of its title, or at the
    // end when the paste has none.
    QList<LookupTableModel::Column> pastedColumnsWith(LookupTableModel::Column added) const;
    // Shows these columns and these rows (all of them; the pager cuts pages).
    void showRows(QList<LookupTableModel::Column> columns, std::vector<qsizetype> rows, bool toFirstPage = true);
    // Parses `text` into the table with the current key column.
    void parseIntoTable(const QString &text);
    void setKeyColumn(const QString &keyColumn) { m_keyColumn = keyColumn; }
    // Notes that the user changed what an export would write (cleared by an export or a paste).
    void setUnsavedWork(bool unsaved) { m_unsavedWork = unsaved; }

    Services &services() { return m_services; }

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Draws the current page again (editors made afresh from the tool's values).
    void showPage();
    // Sizes the rows to their text and editors (call after an editor changed its size hint),
    // then the table to its rows.
    void fitRows();

private:
    void updateSuggestions(const QString &typed);
    void fitColumns();
    void fitHeight();

    Services &m_services;
    PastedTable m_table;
    QString m_keyColumn;
    bool m_unsavedWork = false;
    std::vector<qsizetype> m_shownRows;
    QList<LookupTableModel::Column> m_columns;

    FlowLayout *m_toolbar;
    QPushButton *m_pasteButton;
    SuggestBox *m_search;
    QLineEdit *m_keyField;
    PasteTableDialog *m_dialog = nullptr;
    LookupTableView *m_view;
    LookupTableModel *m_model;
    QLabel *m_empty;
    Pager *m_pager;
};

} // namespace tolvane
