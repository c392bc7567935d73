#pragma once

#include "ElectronicRecords/OcrReply.h"
#include "ElectronicRecords/RecordsSearch.h"
#include "ui/LatestJob.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace tolvane {

struct Services;
class OcrClient;
class ScanImageView;
class Spinner;
class SuggestBox;

// The scan categorizer: lists the page images waiting in the inbox (following it by itself,
// 500 ms after the last change), shows one at a time, optionally with its recognised text laid
// over it, and files it into the library under a file name, an owner and a scan type, or
// deletes it.
class CategorizerScreen : public QWidget {
    Q_OBJECT
public:
    explicit CategorizerScreen(Services &services, QWidget *parent = nullptr);
    ~CategorizerScreen() override;

    // Delay between the last inbox change and the refresh of the list.
    static constexpr int refreshDelayMsecs = 500;
    // Width of the filing panel at first, and the least it can be dragged to.
    static constexpr int initialPanelWidth = 400;
    static constexpr int minPanelWidth = 200;
    // Width the inbox column keeps before the panel's share is cut.
    static constexpr int inboxMinimumWidth = 280;
    // The least height of the scan picture; below it the inbox column scrolls.
    static constexpr int minimumPictureHeight = 200;
    // The first line of the toasts shown when recognition fails.
    static QString ocrFailureText();

    // The waiting scans, in order.
    QStringList waitingScans() const { return m_waiting; }
    // The scan shown (empty: none).
    QString selectedScan() const { return m_selected; }
    // Whether the shown scan is being read.
    bool isLoading() const { return m_show.isBusy(); }
    bool recognitionOn() const { return m_recognition; }
    // Where the text comes from while recognition is on.
    enum class OcrEngine { None, Service, BuiltIn };
    OcrEngine ocrEngine() const { return m_engine; }
    // The owners of the library whose names the recognised text of the shown scan contains, in
    // the order they appear; offered first in the owner box.
    QStringList pageOwners() const { return m_pageOwners; }
    // The recognised text of the shown scan.
    const QList<OcrTextBox> &textBoxes() const { return m_boxes; }
    // Display pixels per pixel of the shown scan.
    qreal layerScale() const { return m_layerScale; }
    // The pixel size of the shown scan.
    QSize naturalSize() const { return m_naturalSize; }
    // The width asked for the filing panel (initial, or dragged to).
    int panelWidth() const { return m_panelWidth; }
    // The width it is shown at: the width asked for, capped at its share of the page.
    int shownPanelWidth() const;
    // The extension of the shown scan (case kept).
    QString extension() const { return m_extension; }
    // The scan type chosen in the form.
    QString chosenType() const { return m_type; }
    // The client of the recognition service (tests point it at a stand-in).
    OcrClient *ocrClient() const { return m_ocr; }
    // Whether a refresh of the list is pending.
    bool refreshPending() const { return m_refreshTimer.isActive(); }

    // Sets the filing panel's width (what dragging its edge does).
    void setPanelWidth(int width);

Q_SIGNALS:
    // The list of waiting scans was read again (also when it could not be read).
    void waitingScansRefreshed();
    // The shown scan has been read (or could not be).
    void scanShown();
    // The owner list has been read.
    void ownersLoaded();
    // A recognition ended (applied or ignored) or the service check ended.
    void recognitionFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The fields of the filing form, in order; each has its message line.
    enum Field { FileNameField = 0, OwnerField = 1, TypeField = 2 };

    void buildInboxPanel(QWidget *panel);
    QWidget *buildFilingPanel();
    // Lets the scan picture take the height the inbox column leaves after its other rows.
    void fitPicture();
    void loadOwners();
    void refreshWaiting();
    void scheduleRefresh();
    void select(const QString &scan);
    void showScan();
    void setLoading(bool loading);
    void updateEnabled();
    void updateScanList();
    void setTypes(const QStringList &types);
    void fitPanel();
    void chooseType(const QString &type);
    void switchRecognition(bool on);
    void useBuiltInEngine();
    void enableRecognition(OcrEngine engine, const QString &toast);
    void refuseRecognition(const QString &missing);
    void startRecognition();
    void startBuiltInRecognition(quint64 serial);
    void applyBoxes(const QList<OcrTextBox> &boxes);
    void updatePageOwners();
    void offerPageOwners();
    void updateLayer();
    void recomputeScale();
    bool validateForm();
    bool validateField(int field);
    void fileSelected();
    void deleteSelected();
    void askDelete();

    Services &m_services;
    QString m_resourceDir;
    int m_listenerId = 0;

    QStringList m_waiting;
    QString m_selected;
    QImage m_image;
    QByteArray m_imageText;
    bool m_recognition = false;
    bool m_checking = false;
    OcrEngine m_engine = OcrEngine::None;
    QList<OcrTextBox> m_boxes;
    QStringList m_pageOwners;
    QSize m_naturalSize{0, 0};
    qreal m_layerScale = 1;
    QString m_extension;
    QString m_type;
    KeyedNames m_owners;
    int m_panelWidth = initialPanelWidth;
    bool m_dragging = false;
    QTimer m_refreshTimer;
    LatestJob m_list;                                          // listing the waiting scans
    LatestJob m_show{[this](bool busy) { setLoading(busy); }}; // reading the scan shown
    // Counts the recognitions asked for; an answer applies only while it is the last. Shared
    // with the built-in engine's jobs, which stop early once they are no longer the last.
    std::shared_ptr<std::atomic<quint64>> m_ocrSerial = std::make_shared<std::atomic<quint64>>(0);

    OcrClient *m_ocr;
    QScrollArea *m_inboxScroll;
    QLabel *m_count;
    QLabel *m_inboxHint;
    QComboBox *m_scans;
    ScanImageView *m_view;
    QPushButton *m_reload;
    QCheckBox *m_recognitionBox;
    Spinner *m_checkingIcon;
    QCheckBox *m_previewBox;
    QWidget *m_filingPanel;
    QPointer<QWidget> m_page;
    QWidget *m_resizeStrip;
    QLineEdit *m_fileName;
    SuggestBox *m_owner = nullptr;
    QComboBox *m_typeBox;
    QLabel *m_messages[3];
    QPushButton *m_delete;
    QPushButton *m_submit;
};

} // namespace tolvane
