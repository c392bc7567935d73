/*
 * Loads what the categorizer shows: owner names from the records library, the scans waiting in the
 * inbox and the picture of the selected one. File and folder work runs on workers through
 * runInBackground and m_list.run, and results come back on the screen. select sets m_selected,
 * syncs the combo and calls showScan, which clears the old picture and OCR state before reading
 * the file. A reading is applied only if m_show says it is the latest, and recognition restarts
 * after it when switched on. scheduleRefresh goes through m_refreshTimer, which refreshWaiting
 * stops.
 */
#include "ElectronicRecords/screens/CategorizerScreen.h"

#include "ElectronicRecords/RecordsPaths.h"
#include "ElectronicRecords/RecordsTree.h"
#include "ElectronicRecords/ScanFiling.h"
#include "ElectronicRecords/screens/ScanImageView.h"
#include "ui/MessageService.h"
#include "ui/Services.h"
#include "ui/Spinner.h"
#include "core/async/RunInBackground.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tolvane {

namespace {

// A waiting scan as read from the inbox.
struct LoadedScan {
    // True once the file was opened and read, even if its bytes do not decode; image is then null
    // and error stays empty.
    bool read = false;
    QString error;
    QImage image;
    // Base64 of the raw file bytes, kept as m_imageText for the OCR service request.
    QByteArray base64;
};

LoadedScan readScan(const QString &resourceDir, const QString &scan)
{
    LoadedScan out;
    // A scan name the path lookup refuses is reported with that lookup's message.
    const Result<QString> path = waitingScanPath(resourceDir, scan);
    if (!path) {
        out.error = path.error().message;
        return out;
    }
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.error = file.errorString();
        return out;
    }
    const QByteArray bytes = file.readAll();
    out.read = true;
    out.image = QImage::fromData(bytes);
    out.base64 = bytes.toBase64();
    return out;
}

} // namespace

void CategorizerScreen::loadOwners()
{
    const QString library = recordsLibraryPath(m_resourceDir);
    runInBackground(
        this,
        [library] {
            SkippedNames skipped;
            const Result<QStringList> names = listOwnerNames(library, &skipped);
            // A failed listing becomes an empty name set here, so owners end up empty rather than
            // an error being shown.
            return std::pair(KeyedNames::fromNames(names ? *names : QStringList()), skipped.warning());
        },
        [this](const Result<std::pair<KeyedNames, QString>> &owners) {
            if (!owners) {
                m_services.messages->error(owners.error().message);
                // ownersLoaded is emitted on failure too.
                Q_EMIT ownersLoaded();
                return;
            }
            m_owners = owners->first;
            // Owners found on the page are matched again against the new names.
            updatePageOwners();
            // Owners whose folder names cannot be read are not offered; say so.
            if (!owners->second.isEmpty())
                m_services.messages->warning(owners->second);
            Q_EMIT ownersLoaded();
        });
}

void CategorizerScreen::scheduleRefresh()
{
    // QTimer::start restarts a running timer, so calls in quick succession lead to one timeout.
    m_refreshTimer.start();
}

void CategorizerScreen::refreshWaiting()
{
    // A pending scheduled refresh is dropped because this one does the work now.
    m_refreshTimer.stop();
    const QString resourceDir = m_resourceDir;
    // When a later refresh is on its way, this one is dropped.
    m_list.run(
        this, [resourceDir] { return listWaitingScans(resourceDir); },
        [this](const Result<QStringList> &scans) {
            if (scans) {
                m_waiting = *scans;
                // The selection stays if still waiting, otherwise the first scan is taken; for
                // example, waiting [a, c] after b, the selected one, left gives a, and an empty
                // inbox gives no selection.
                QString next = m_waiting.contains(m_selected) ? m_selected : QString();
                if (next.isEmpty() && !m_waiting.isEmpty())
                    next = m_waiting.first();
                // The combo is filled before select so it can find the new entry; select does
                // nothing when next is already selected.
                updateScanList();
                if (next != m_selected)
                    select(next);
            }
            // An inbox that cannot be listed keeps the list it had; a missing one is pointed out.
            m_inboxHint->setVisible(!scans && !QFileInfo::exists(scanInboxPath(m_resourceDir)));
            fitPicture();
            updateScanList();
            Q_EMIT waitingScansRefreshed();
        });
}

void CategorizerScreen::updateScanList()
{
    // The count always follows m_waiting, even when the items are unchanged.
    m_count->setText(u"待处理图片：%1"_s.arg(m_waiting.size()));
    const QSignalBlocker block(m_scans);
    QStringList shown;
    for (int i = 0; i < m_scans->count(); ++i)
        shown << m_scans->itemText(i);
    // Items are rebuilt only when they differ, so an unchanged list is not cleared and refilled.
    if (shown != m_waiting) {
        m_scans->clear();
        m_scans->addItems(m_waiting);
    }
    // indexOf gives -1 when the selection is not in the list, leaving no item current.
    m_scans->setCurrentIndex(m_selected.isEmpty() ? -1 : m_waiting.indexOf(m_selected));
}

void CategorizerScreen::select(const QString &scan)
{
    // Reselecting the shown scan does not reload it.
    if (scan == m_selected)
        return;
    m_selected = scan;
    updateScanList();
    showScan();
}

void CategorizerScreen::setLoading(bool loading)
{
    m_view->setLoading(loading);
    updateEnabled();
}

void CategorizerScreen::updateEnabled()
{
    const bool selected = !m_selected.isEmpty();
    // The file name can be edited only with a scan selected and no picture loading; the buttons
    // depend on selection alone.
    m_fileName->setEnabled(selected && !isLoading());
    m_reload->setEnabled(selected);
    m_delete->setEnabled(selected);
    m_submit->setEnabled(selected);
    // The recognition box is locked while the service check runs.
    m_recognitionBox->setEnabled(!m_checking);
    m_checkingIcon->setSpinning(m_checking);
}

void CategorizerScreen::showScan()
{
    const quint64 ticket = m_show.start(); // loading until the latest reading ends
    ++*m_ocrSerial;                        // answers for the picture shown before no longer apply
    m_image = QImage();
    m_imageText.clear();
    m_boxes.clear();
    m_pageOwners.clear();
    m_naturalSize = QSize(0, 0);
    // The placeholder text appears only when nothing is selected; otherwise the view waits for the
    // reading.
    m_view->setImage(QImage(), m_selected.isEmpty() ? u"暂无待处理图片"_s : QString());
    updateLayer();
    if (m_selected.isEmpty()) {
        m_show.finish();
        Q_EMIT scanShown();
        return;
    }
    const QString resourceDir = m_resourceDir;
    const QString scan = m_selected;
    runInBackground(
        this, [resourceDir, scan] { return readScan(resourceDir, scan); },
        [this, ticket, scan](const Result<LoadedScan> &loaded) {
            // A reading overtaken by a later showScan is dropped without ending the loading state.
            if (!m_show.isLatest(ticket))
                return;
            if (!loaded) {
                m_view->setImage(QImage(), loaded.error().message);
            } else if (loaded->read) {
                m_image = loaded->image;
                m_imageText = loaded->base64;
                m_naturalSize = loaded->image.size();
                // A file that was read but does not decode shows a null image with a message.
                m_view->setImage(m_image, m_image.isNull() ? u"无法显示此图片"_s : QString());
            } else {
                m_view->setImage(QImage(), u"无法读取此图片"_s);
            }
            // The scale follows the new natural size; startRecognition returns early when there is
            // no usable image.
            recomputeScale();
            if (m_recognition)
                startRecognition();
            m_extension = scanExtension(scan);
            m_fileName->clear();
            m_show.finish();
            Q_EMIT scanShown();
        });
}

} // namespace tolvane
