#pragma once

#include <QByteArray>
#include <QFrame>
#include <QString>

class QLabel;

namespace tolvane {

struct Services;

// A framed area that takes files of one extension, by click (the system file picker) or by
// drop. Every kept file is read whole and handed over through fileLoaded, one at a time in
// the order given. Disabled while the tool is busy.
class FileDropArea : public QFrame {
    Q_OBJECT
public:
    // `extension` without the dot ("xlsx", "docx"); `multiple` allows several files at once.
    FileDropArea(Services &services, const QString &text, const QString &extension, bool multiple,
                 QWidget *parent = nullptr);

    // Disables the area while the tool works.
    void setBusy(bool busy);

    // Hands over the files at `paths` as a drop would: only names ending with the extension
    // (ignoring case), only the first one when the area takes a single file.
    void takeFiles(const QStringList &paths);

    // Gives the area a round ✓ in its top right corner, named `objectName`, that tells the
    // tool holds a file from it; hidden until the tool shows it, kept in its corner and above
    // the area's other children.
    QLabel *addCheckMark(const QString &objectName);

Q_SIGNALS:
    // One kept file: its name (without folder) and its bytes.
    void fileLoaded(const QString &fileName, const QByteArray &bytes);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setHover(bool hover);
    void placeCheckMark();
    Services &m_services;
    QString m_extension;
    bool m_multiple;
    QLabel *m_checkMark = nullptr;
};

// The whole content of a file the user picked or dropped; empty with `ok` false when it
// cannot be read.
QByteArray readFileBytes(const QString &path, bool *ok = nullptr);

} // namespace tolvane
