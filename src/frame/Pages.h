#pragma once

#include <QWidget>

class QLabel;

namespace tolvane {

class ManageStore;

// The home page: logo, name, description, version with the change-log link, main features
// and contact lines.
QWidget *createHomePage(ManageStore &manage, QWidget *parent = nullptr);

// The change log, newest version first.
QWidget *createChangeLogPage(QWidget *parent = nullptr);

// The page of a tool that this build does not have yet.
QWidget *createUnavailablePage(const QString &toolName, QWidget *parent = nullptr);

// The error page shown in place of the frame: status code, message and "回到首页 ".
class ErrorPage : public QWidget {
    Q_OBJECT
public:
    explicit ErrorPage(QWidget *parent = nullptr);
    // Shows `status` and its message ("Page not found" for 404).
    void setError(int status, const QString &message = QString());

Q_SIGNALS:
    // The user chose "回到首页 ".
    void backHome();

private:
    QLabel *m_status;
    QLabel *m_message;
};

// Where the contact lines of the home page point.
inline constexpr char contactWebsite[] = "https://tolvane.example.org";
inline constexpr char contactMail[] = "support@tolvane.example.org";

} // namespace tolvane
