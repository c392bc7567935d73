#pragma once

#include "ElectronicRecords/RecordsSearch.h"
#include "ElectronicRecords/RecordsTree.h"
#include "ui/LatestJob.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

class QPushButton;

namespace tolvane {

struct Services;
class Pager;
class PreviewBubble;
class RecordsTable;
class Spinner;
class SuggestBox;

// The records search: one row per owner from the saved index (resource.map.json), one column
// per scan type, filtered by name, full pinyin or initials, a page at a time. Pointing at a
// page previews it; clicking it saves a copy. "更新数据" lists the library again.
class SearcherScreen : public QWidget {
    Q_OBJECT
public:
    explicit SearcherScreen(Services &services, QWidget *parent = nullptr);

    // The type columns, fixed when the screen was created.
    QStringList typeColumns() const { return m_typeColumns; }
    // Every row of the index, in order.
    const RecordsIndex &rows() const { return m_rows; }
    // The owners shown on the current page.
    QStringList shownOwners() const;
    bool isUpdating() const { return m_updating; }
    RecordsTable *table() const { return m_table; }
    Pager *pager() const { return m_pager; }
    SuggestBox *searchBox() const { return m_search; }
    PreviewBubble *previewBubble() const { return m_preview; }

    // Rows per page at first.
    static constexpr int initialPageSize = 5;

public Q_SLOTS:
    // "更新数据": lists the library again and saves the index.
    void updateData();
    // Opens the preview of a page above the pointer.
    void previewPage(const QString &owner, const QString &type, const QString &file);
    // Saves a copy of a page where the user chooses.
    void saveCopy(const QString &owner, const QString &type, const QString &file);

Q_SIGNALS:
    // The rows were replaced (index read or rebuilt).
    void rowsLoaded();
    // The saved index has been read when the screen was first shown (a rebuild may follow).
    void indexRead();
    // An update has ended, successfully or not.
    void updateFinished();
    // The page of the open preview has been read (or could not be).
    void previewLoaded();
    // A copy's page has been read and the save flow has ended.
    void copyFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setRows(const RecordsIndex &rows, const KeyedNames &keys);
    void setUpdating(bool updating);
    void applyFilter();
    void showPage();

    Services &m_services;
    QString m_resourceDir;
    QStringList m_typeColumns;
    RecordsIndex m_rows;
    KeyedNames m_keys;
    QList<qsizetype> m_filtered;
    bool m_updating = false;
    bool m_loadedOnce = false;
    LatestJob m_previewJob{{}, QStringLiteral("预览失败：")}; // the page previewed last

    QPushButton *m_update;
    Spinner *m_updateSpin;
    SuggestBox *m_search;
    RecordsTable *m_table;
    Pager *m_pager;
    PreviewBubble *m_preview = nullptr;
};

} // namespace tolvane
