#pragma once

#include "ElectronicRecords/TextRecognizer.h"

#include <QSize>
#include <condition_variable>
#include <mutex>

namespace tolvane::test {

// A built-in recognition engine that answers as told and records what it was asked. Called on
// workers: every member is read and written under its lock through the functions below.
class FakeRecognizer : public TextRecognizer {
public:
    FakeRecognizer();
    ~FakeRecognizer() override;

    // What load() says: empty for ready, else the error text (at first: language data missing).
    void setMissing(const QString &message);
    // The boxes every recognition answers.
    void setBoxes(const QList<OcrTextBox> &boxes);
    // While held, recognitions wait until release() (or until they are cancelled).
    void hold();
    void release();

    int loads() const;
    int recognitions() const;
    // The sizes of the images asked about, in order.
    QList<QSize> askedSizes() const;
    // How many recognitions saw themselves cancelled while they waited.
    int cancelledSeen() const;

    Result<void> load() override;
    Result<QList<OcrTextBox>> recognize(const QImage &image, const RecognitionCancelled &cancelled = {}) override;

    // The missing-data text the fake starts with.
    static QString missingDataText();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    QString m_missing;
    QList<OcrTextBox> m_boxes;
    bool m_held = false;
    int m_loads = 0;
    QList<QSize> m_asked;
    int m_cancelled = 0;
};

} // namespace tolvane::test
