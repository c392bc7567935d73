// Choosing the resource folder: the program's own folder unless it runs from the folder the
// package installs it into, however that folder is named.
#include "core/fs/ResourceFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace tolvane;

namespace {

// A scratch tree: prefix/bin is the install folder, beside it a portable folder, a sibling
// whose name starts like the install folder, a subfolder of it, and symbolic links to it.
class ResourceFolderChoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        for (const char *dir : {"prefix/bin/sub", "prefix/bin2", "portable"})
            ASSERT_TRUE(QDir(tmp.path()).mkpath(QString::fromUtf8(dir)));
        ASSERT_TRUE(QFile::link(at(u"prefix/bin"_s), at(u"bin-link"_s)));
        ASSERT_TRUE(QFile::link(at(u"prefix"_s), at(u"prefix-link"_s)));
    }
    QString at(const QString &relative) const { return tmp.path() + u'/' + relative; }

    QTemporaryDir tmp;
    const QString dataDir = u"/home/clerk/.local/share/Tolvane"_s;
};

TEST_F(ResourceFolderChoice, InstallFolderUnderAnyNameMeansTheUserDataFolder)
{
    struct Case {
        const char *name;
        QString programDir;
        QString installBinDir;
        bool installed;
    };
    const QString bin = at(u"prefix/bin"_s);
    const Case cases[] = {
        {"portable folder", at(u"portable"_s), bin, false},
        {"the install folder", bin, bin, true},
        {"trailing separator", bin + u'/', bin, true},
        {"dot-dot on the way", at(u"prefix/bin/sub/.."_s), bin, true},
        {"dot segment", at(u"prefix/./bin"_s), bin, true},
        {"symbolic link to the install folder", at(u"bin-link"_s), bin, true},
        {"symbolic link to the prefix", at(u"prefix-link/bin"_s), bin, true},
        {"install folder given through a link", bin, at(u"bin-link"_s), true},
        {"sibling with the same beginning", at(u"prefix/bin2"_s), bin, false},
        {"subfolder of the install folder", at(u"prefix/bin/sub"_s), bin, false},
        {"the prefix itself", at(u"prefix"_s), bin, false},
        {"build knows no install folder", bin, QString(), false},
        {"install folder that does not exist here", u"/opt/none/bin"_s, u"/opt/none/./bin/"_s, true},
        {"other folder that does not exist", u"/opt/none/bin"_s, u"/opt/other/bin"_s, false},
#ifdef Q_OS_LINUX
        {"letter case differs", at(u"prefix/BIN"_s), bin, false},
#endif
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Result<tolvane::ResourceFolder> folder = chooseResourceFolder(c.programDir, c.installBinDir, dataDir);
        ASSERT_TRUE(folder) << folder.error().message.toStdString();
        if (c.installed) {
            EXPECT_EQ(folder->layout, ResourceLayout::Installed);
            EXPECT_EQ(folder->path, dataDir);
        } else {
            EXPECT_EQ(folder->layout, ResourceLayout::Portable);
            EXPECT_EQ(folder->path, c.programDir);
        }
    }
}

TEST_F(ResourceFolderChoice, FolderWithoutANameFails)
{
    const QString bin = at(u"prefix/bin"_s);
    EXPECT_FALSE(chooseResourceFolder(QString(), bin, dataDir));
    // Installed, but the user's data folder is unknown (no home folder): no folder to use.
    EXPECT_FALSE(chooseResourceFolder(bin, bin, QString()));
    // A portable program does not need it.
    Result<tolvane::ResourceFolder> portable = chooseResourceFolder(at(u"portable"_s), bin, QString());
    ASSERT_TRUE(portable);
    EXPECT_EQ(portable->path, at(u"portable"_s));
}

TEST_F(ResourceFolderChoice, UserDataFolderCleaned)
{
    Result<tolvane::ResourceFolder> folder =
        chooseResourceFolder(at(u"prefix/bin"_s), at(u"prefix/bin"_s), dataDir + u"/"_s);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->path, dataDir);
}

#ifdef Q_OS_LINUX
// The user's data folder follows the XDG data home and the application name Tolvane, whatever
// the executable is called.
TEST(UserDataFolder, IsTolvaneUnderTheDataHome)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    const bool hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QString savedName = QCoreApplication::applicationName();
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    QCoreApplication::setApplicationName(u"Tolvane"_s);
    const QString folder = userDataFolder();
    QCoreApplication::setApplicationName(savedName);
    if (hadDataHome)
        qputenv("XDG_DATA_HOME", savedDataHome);
    else
        qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(folder, home.path() + u"/Tolvane"_s);
}
#endif

} // namespace
