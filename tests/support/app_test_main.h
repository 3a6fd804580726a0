#pragma once

#include "app/app.h"
#include "app/file_types.h"
#include "app/menu_bar.h"
#include "framework/window.h"
#include "support/recording_desktop.h"

#include <QTest>

// A test main that brings the application up the way start-up does (file types, the App object
// with its menu bar, registered), with the recording desktop installed, and takes it down after.
#define LUMIVU_APP_TEST_MAIN(TestObject)                                                           \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        qputenv("QT_QPA_PLATFORM",                                                                 \
                qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));  \
        InstallRecordingDesktop();                                                                 \
        FileTypes1::_Initialize();                                                                 \
        int status = 0;                                                                            \
        {                                                                                          \
            App app(argc, argv);                                                                   \
            app.SetMenuBar(instance::MenuBar1());                                                  \
            framework::RegisterAppObject(&app);                                                    \
            TestObject test;                                                                       \
            QTEST_SET_MAIN_SOURCE_PATH                                                             \
            status = QTest::qExec(&test, argc, argv);                                              \
            qDeleteAll(framework::Window::openWindows());                                          \
            instance::ReleaseMenuBar1();                                                           \
            framework::RegisterAppObject(nullptr);                                                 \
        }                                                                                          \
        FileTypes1::ReleaseRss();                                                                  \
        FileTypes1::ReleaseHtml();                                                                 \
        return status;                                                                             \
    }
