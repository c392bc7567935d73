#pragma once

#include <QByteArray>
#include <QWidget>
#include <memory>

class QLabel;
class QTabBar;
class QTableView;

namespace tolvane {

class PreviewWorkbook;
class SheetPreviewModel;
class Spinner;

// The read-only spreadsheet view `preview`: the cells of a workbook with their displayed
// text, fonts, colours, alignment, wrapping, borders and merged ranges, row numbers and
// column letters, and one tab per sheet at the bottom (hidden sheets included). The bytes
// are loaded on a worker while a spinner turns; without bytes it shows an empty grid.
// No editing and no context menu.
class WorkbookPreview : public QWidget {
    Q_OBJECT
public:
    // An empty grid.
    explicit WorkbookPreview(QWidget *parent = nullptr);
    // A preview that starts loading `bytes` at once.
    explicit WorkbookPreview(const QByteArray &bytes, QWidget *parent = nullptr);
    ~WorkbookPreview() override;

    // Shows the workbook in `bytes` (loaded on a worker); empty bytes show an empty grid.
    void setBytes(const QByteArray &bytes);
    // The bytes shown (or being loaded).
    const QByteArray &bytes() const { return m_bytes; }
    // True while bytes are being loaded.
    bool isLoading() const { return m_loading; }

    // Shows the sheet at a tab position.
    void showSheet(int position);
    // The tab position shown (-1 when no workbook is shown).
    int currentSheet() const;

    // The grid.
    QTableView *table() const { return m_table; }
    // The sheet tabs.
    QTabBar *sheetTabs() const { return m_tabs; }
    // The model of the sheet shown.
    SheetPreviewModel *model() const { return m_model; }

Q_SIGNALS:
    // The bytes were loaded and the first sheet is shown.
    void loaded();
    // Loading the bytes failed; the grid is empty and shows the error.
    void loadFailed(const QString &error);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showWorkbook(std::shared_ptr<const PreviewWorkbook> workbook);
    void setModel(SheetPreviewModel *model);
    void placeOverlays();

    QByteArray m_bytes;
    QTableView *m_table;
    QTabBar *m_tabs;
    Spinner *m_spinner;
    QLabel *m_errorLabel;
    SheetPreviewModel *m_model = nullptr;
    std::shared_ptr<const PreviewWorkbook> m_workbook;
    quint64 m_generation = 0;
    bool m_loading = false;
    QString m_error;
};

} // namespace tolvane
