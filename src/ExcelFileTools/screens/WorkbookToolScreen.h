#pragma once

#include "ExcelFileTools/ToolProgress.h"
#include "core/async/RunInBackground.h"
#include "ui/LatestJob.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace tolvane {

struct Services;
class FileDropArea;
class ResultPreviewDialog;

// What the workbook tools' screens share: the note, the drop area for .xlsx files, a row of
// large buttons, a progress bar while work runs, and work on a worker thread whose result
// reaches the screen only when no later work was started meanwhile.
class WorkbookToolScreen : public QWidget {
    Q_OBJECT
public:
    // The text of the drop area.
    static QString dropText();
    // The house message for a file that is not a readable workbook.
    static QString unreadableText();
    // The message for an export without a result.
    static QString noResultText();

    FileDropArea *dropArea() const { return m_drop; }
    QProgressBar *progressBar() const { return m_progress; }
    QLabel *noteLabel() const { return m_note; }
    // True while work runs.
    bool isBusy() const { return m_job.isBusy(); }
    // The preview dialog "表格预览" (made at its first opening).
    ResultPreviewDialog *previewDialog() const { return m_preview; }

Q_SIGNALS:
    // The screen went busy or idle.
    void busyChanged(bool busy);

protected:
    // `multiple`: the drop area takes several files at once. `noteAbove` goes above the note.
    WorkbookToolScreen(Services &services, const QString &note, bool multiple, QWidget *parent,
                       QWidget *noteRow = nullptr);

    Services &services() { return m_services; }
    // The layout under the button row, for the screen's own parts.
    QVBoxLayout *body() const { return m_body; }
    // The layout above the drop area (between the note and the drop area).
    QVBoxLayout *aboveDrop() const { return m_aboveDrop; }
    // Adds a large button to the button row.
    QPushButton *addLargeButton(const QString &text, const QString &objectName, bool primary);
    // One file from the drop area.
    virtual void takeFile(const QString &fileName, const QByteArray &bytes) = 0;
    // Called after the busy state changed, to enable the screen's buttons.
    virtual void updateButtons() {}
    // Opens "表格预览" on these bytes.
    void openPreview(const QByteArray &bytes);

    // Runs `work` on a worker, the screen busy meanwhile with its progress shown, and hands the
    // result to `done` on this thread unless a later job was started since (latest wins). A job
    // cut short by an exception (out of memory) leaves the screen as it was: the busy state ends
    // and the error is shown, `done` is not called.
    template <typename T>
    void runJob(std::function<T(const ToolProgress &)> work, std::function<void(T)> done)
    {
        // Boxed so that a job's own Result stays apart from the error of a job that threw.
        struct Boxed {
            T value;
        };
        m_job.run(
            this, [work](const WorkProgress &progress) { return Boxed{work(progress)}; },
            [this](int value, int total) { showProgress(value, total); },
            [this, done](Result<Boxed> result) {
                if (!result) {
                    showJobFailure(result.error());
                    return;
                }
                done(std::move(result->value));
            });
    }

private:
    void startBusy();
    void showJobFailure(const Error &error);
    void endBusy();
    void showProgress(int value, int maximum);

    Services &m_services;
    QLabel *m_note;
    QVBoxLayout *m_aboveDrop;
    FileDropArea *m_drop;
    QHBoxLayout *m_buttons;
    QProgressBar *m_progress;
    QVBoxLayout *m_body;
    ResultPreviewDialog *m_preview = nullptr;
    LatestJob m_job{[this](bool busy) { busy ? startBusy() : endBusy(); }};
};

} // namespace tolvane
