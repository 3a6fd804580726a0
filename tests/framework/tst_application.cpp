#include "framework/application.h"
#include "support/failing_object.h"
#include "support/recording_desktop.h"

#include <QEventLoop>
#include <QTest>

// The one report of an unexpected error, and the end of the run after it.
class TestApplication : public QObject
{
    Q_OBJECT
private slots:
    void aFailureWhileTheReportIsShownLeavesItOpen()
    {
        RecordingDesktop &desktop = InstallRecordingDesktop();
        FailingObject failing;
        int boxResult = 0;
        desktop.onMessage = [&](const QString &) {
            // The report's box runs events, and another handler fails meanwhile. A modal box
            // opened after that must still wait for the user: it ends only when dismissed (5),
            // not at once because the run was ended (-1).
            QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
            QCoreApplication::processEvents();
            QEventLoop box;
            QMetaObject::invokeMethod(
                &box, [&box] { box.exit(5); }, Qt::QueuedConnection);
            boxResult = box.exec();
        };

        QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
        QCoreApplication::processEvents();

        QCOMPARE(desktop.messages.size(), 1);
        QVERIFY(desktop.messages[0].contains("NilObjectException"));
        QCOMPARE(boxResult, 5);
        QVERIFY(static_cast<framework::Application *>(qApp)->exceptionReported());
    }
};

int main(int argc, char *argv[])
{
    framework::Application app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_application.moc"
