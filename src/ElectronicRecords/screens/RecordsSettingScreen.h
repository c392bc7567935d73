#pragma once

#include <QStringList>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tolvane {

struct Services;
class FlowLayout;

// The records settings: the list of scan types as tags, edited freely and written to
// config.json only by "保存", which puts the new list in force at once; below, the folder that
// holds the inbox and the library, with a button that shows it in the file manager.
class RecordsSettingScreen : public QWidget {
    Q_OBJECT
public:
    explicit RecordsSettingScreen(Services &services, QWidget *parent = nullptr);

    // The types being edited, in order.
    QStringList editingList() const { return m_types; }
    // Whether the list is being read or saved.
    bool isBusy() const { return m_busy; }

    // Longest tag text shown whole; longer ones are cut and end in "...".
    static constexpr int maxTagChars = 20;
    // The text of a tag for `type`.
    static QString tagText(const QString &type);

Q_SIGNALS:
    // The list was read, or a save has ended.
    void idle();

private:
    void setBusy(bool busy);
    void rebuildTags();
    void startAdding();
    void finishAdding();
    void removeType(const QString &type);
    void save();
    void addDataFolderSection(QVBoxLayout *layout);
    void openDataFolder();

    Services &m_services;
    QStringList m_types;
    bool m_busy = true;
    bool m_adding = false;
    QWidget *m_tagArea;
    FlowLayout *m_tags;
    QWidget *m_addTag;
    QLineEdit *m_newType;
    QPushButton *m_save;
    QLineEdit *m_dataFolder;
};

} // namespace tolvane
