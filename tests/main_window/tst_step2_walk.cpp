#include "framework/listbox.h"
#include "framework/push_button.h"
#include "main_window/page_enabler.h"
#include "main_window/window1.h"
#include "support/app_test_main.h"
#include "support/file_bytes.h"

#include <QTemporaryDir>

using namespace framework;

namespace
{

const QByteArray kPage =
    "<html>\n<head><title>Album</title></head>\n<body>\nPhotos\n</body>\n</html>\n";

QByteArray enabledOnce()
{
    return "<html>\r\n<head><title>Album</title>" + lumivu::HeadSnippet() +
           "</head>\r\n<body>\r\nPhotos\r\n" + lumivu::SlideshowSnippet() +
           "</body>\r\n</html>\r\n";
}

} // namespace

class TestStep2Walk : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        qDeleteAll(Window::openWindows());
        m_desktop = &InstallRecordingDesktop();
        m_window = instance::Window1();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void emptyListTouchesNothing()
    {
        pressGo();
        QVERIFY(m_desktop->launchedFolders.isEmpty());
        QVERIFY(m_desktop->messages.isEmpty());
        QVERIFY(QDir(m_dir->path()).isEmpty());
    }

    void onePageIsBackedUpAndEnabled()
    {
        const QString page = addPage("index.html", kPage);
        pressGo();
        QCOMPARE(ReadFileBytes(page + ".bak0"), kPage);
        QCOMPARE(ReadFileBytes(page), enabledOnce());
        QCOMPARE(m_desktop->launchedFolders, QStringList{m_dir->path()});
        QVERIFY(m_desktop->messages.isEmpty());
        // The list is left as it was.
        QCOMPARE(list()->ListCount(), 1);
        QCOMPARE(list()->Cell(0, 0), QString("index.html"));
    }

    void secondPressMakesBak1AndInsertsAgain()
    {
        const QString page = addPage("index.html", kPage);
        pressGo();
        pressGo();
        QCOMPARE(ReadFileBytes(page + ".bak0"), kPage);
        QCOMPARE(ReadFileBytes(page + ".bak1"), enabledOnce());
        const QByteArray twice = ReadFileBytes(page);
        QVERIFY(twice.contains(lumivu::HeadSnippet() + lumivu::HeadSnippet() + "</head>"));
        QVERIFY(
            twice.contains(lumivu::SlideshowSnippet() + lumivu::SlideshowSnippet() + "</body>"));
        QCOMPARE(m_desktop->launchedFolders.size(), 2);
    }

    void samePageListedTwiceIsDoneTwice()
    {
        const QString page = addPage("index.html", kPage);
        addRow("index.html", page);
        pressGo();
        QCOMPARE(ReadFileBytes(page + ".bak0"), kPage);
        QCOMPARE(ReadFileBytes(page + ".bak1"), enabledOnce());
        QVERIFY(
            ReadFileBytes(page).contains(lumivu::SlideshowSnippet() + lumivu::SlideshowSnippet()));
        QCOMPARE(m_desktop->launchedFolders.size(), 1);
    }

    void lastRowDecidesTheFolder()
    {
        QVERIFY(QDir(m_dir->path()).mkpath("a"));
        QVERIFY(QDir(m_dir->path()).mkpath("b"));
        addPage("b/index.html", kPage);
        addPage("a/index.html", kPage);
        pressGo();
        QCOMPARE(m_desktop->launchedFolders, QStringList{m_dir->filePath("a")});
    }

    void failuresAreListedAndTheOthersStillDone()
    {
        const QString gone = addPage("gone.html", kPage);
        QVERIFY(QFile::remove(gone));
        const QString folder = m_dir->filePath("folder.html");
        QVERIFY(QDir().mkpath(folder));
        addRow("folder.html", folder);
        // The backup's name would be longer than any file name may be.
        const QString longName = QString(248, u'x') + ".html";
        const QString unbackable = addPage(longName, kPage);
        const QString good = addPage("index.html", kPage);
        pressGo();
        QCOMPARE(ReadFileBytes(good), enabledOnce());
        QCOMPARE(ReadFileBytes(unbackable), kPage);
        QVERIFY(!QFileInfo::exists(gone));
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(m_desktop->messages.size(), 1);
        const QString message = m_desktop->messages[0];
        QVERIFY(message.contains(QDir::toNativeSeparators(gone) + ": " +
                                 lumivu::DescribePageFailure(lumivu::PageFailure::Missing)));
        QVERIFY(message.contains(QDir::toNativeSeparators(folder) + ": " +
                                 lumivu::DescribePageFailure(lumivu::PageFailure::CannotRead)));
        QVERIFY(message.contains(QDir::toNativeSeparators(unbackable) + ": " +
                                 lumivu::DescribePageFailure(lumivu::PageFailure::NoBackup)));
        QVERIFY(!message.contains("index.html:"));
        QCOMPARE(m_desktop->launchedFolders, QStringList{m_dir->path()});
    }

    void rowWithoutAFileIsPassedOver()
    {
        const QString page = addPage("index.html", kPage);
        list()->AddRow("no file");
        pressGo();
        QCOMPARE(ReadFileBytes(page), enabledOnce());
        // The last row held no file: no folder opens.
        QVERIFY(m_desktop->launchedFolders.isEmpty());
    }

private:
    Listbox *list() { return m_window->ControlAs<Listbox>("MainList1"); }
    void pressGo() { m_window->ControlAs<PushButton>("PushButton2")->click(); }
    void addRow(const QString &text, const QString &path)
    {
        list()->AddRow(text);
        list()->SetCellTag(list()->LastIndex(), 0, path);
    }
    QString addPage(const QString &relative, const QByteArray &bytes)
    {
        const QString path = m_dir->filePath(relative);
        if (!WriteFileBytes(path, bytes))
            QTest::qFail("cannot write the page", __FILE__, __LINE__);
        addRow(QFileInfo(path).fileName(), path);
        return path;
    }

    RecordingDesktop *m_desktop = nullptr;
    Window1 *m_window = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;
};

LUMIVU_APP_TEST_MAIN(TestStep2Walk)
#include "tst_step2_walk.moc"
