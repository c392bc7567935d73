/*
 * A scripted TextRecognizer for tests. load() counts its calls and fails with `m_missing` unless
 * that text is empty. recognize() records the image size, and while a hold is on it polls
 * cancellation on the condition variable that release() signals; it then returns the set boxes.
 * All state sits under one mutex because recognitions run on workers while tests read the
 * counters.
 */
#include "support/FakeRecognizer.h"

#include <chrono>

namespace tolvane::test {

// The fake starts "missing", so load() fails until setMissing() is given an empty string.
FakeRecognizer::FakeRecognizer() : m_missing(missingDataText()) {}

FakeRecognizer::~FakeRecognizer()
{
    release();
}

QString FakeRecognizer::missingDataText()
{
    return QStringLiteral("内置识别缺少语言数据 chi_sim.traineddata");
}

void FakeRecognizer::setMissing(const QString &message)
{
    std::lock_guard lock(m_mutex);
    m_missing = message;
}

void FakeRecognizer::setBoxes(const QList<OcrTextBox> &boxes)
{
    std::lock_guard lock(m_mutex);
    m_boxes = boxes;
}

void FakeRecognizer::hold()
{
    std::lock_guard lock(m_mutex);
    m_held = true;
}

void FakeRecognizer::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
    }
    // The notify happens after the lock is dropped, so woken waiters can take the mutex at once.
    m_released.notify_all();
}

int FakeRecognizer::loads() const
{
    std::lock_guard lock(m_mutex);
    return m_loads;
}

int FakeRecognizer::recognitions() const
{
    std::lock_guard lock(m_mutex);
    return int(m_asked.size());
}

QList<QSize> FakeRecognizer::askedSizes() const
{
    std::lock_guard lock(m_mutex);
    return m_asked;
}

int FakeRecognizer::cancelledSeen() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

Result<void> FakeRecognizer::load()
{
    std::lock_guard lock(m_mutex);
    ++m_loads;
    if (!m_missing.isEmpty())
        return fail(m_missing);
    return {};
}

Result<QList<OcrTextBox>> FakeRecognizer::recognize(const QImage &image, const RecognitionCancelled &cancelled)
{
    std::unique_lock lock(m_mutex);
    // The size is recorded before any wait, so recognitions() also counts calls that end up
    // cancelled.
    m_asked.append(image.size());
    // Waits as a real engine works: checking now and then whether the answer is still wanted.
    while (m_held) {
        if (cancelled && cancelled()) {
            ++m_cancelled;
            return fail(recognitionCancelledMessage());
        }
        // wait_for() frees the mutex while waiting, so setters and release() can run. The 20 ms
        // timeout makes sure cancellation is checked even without a notify.
        m_released.wait_for(lock, std::chrono::milliseconds(20));
    }
    // Cancellation is checked once more after the hold ends, so a cancelled call fails even if it
    // was never held.
    if (cancelled && cancelled()) {
        ++m_cancelled;
        return fail(recognitionCancelledMessage());
    }
    return m_boxes;
}

} // namespace tolvane::test
