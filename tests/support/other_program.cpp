#include "support/other_program.h"

#include "support/file_bytes.h"

#include <QFile>
#include <QTest>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void EditAsOtherProgram(const QString &path, OtherProgramEdit edit, const QByteArray &edited)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat before;
    QCOMPARE(::stat(native.constData(), &before), 0);
    switch (edit) {
    case OtherProgramEdit::SaveByRename:
        QVERIFY(WriteFileBytes(path + ".swp", edited));
        QCOMPARE(::rename(QFile::encodeName(path + ".swp").constData(), native.constData()), 0);
        break;
    case OtherProgramEdit::Touch: {
        const struct timespec later[2] = {{0, UTIME_NOW}, {::time(nullptr) + 100, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, native.constData(), later, 0), 0);
        break;
    }
    case OtherProgramEdit::WriteInPlaceTimePutBack: {
        QVERIFY(WriteFileBytes(path, edited));
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
        break;
    }
    }
}

AsOtherUser::AsOtherUser(uid_t uid) : m_ok(::setegid(gid_t(uid)) == 0 && ::seteuid(uid) == 0) {}

AsOtherUser::~AsOtherUser()
{
    if (m_ok)
        QVERIFY(::seteuid(0) == 0 && ::setegid(0) == 0);
}
