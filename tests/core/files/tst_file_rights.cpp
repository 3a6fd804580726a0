#include "core/files/file_rights.h"
#include "support/system_call_faults.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>

using namespace lumivu;

namespace
{

using Attributes = QMap<QByteArray, QByteArray>;

// An access ACL as the system stores it: the owner may read and write, user 4242 and the group
// may read, others nothing.
QByteArray AclGivingUser4242Read()
{
    QByteArray acl;
    // Every field is stored little-endian whatever the host's byte order, so the bytes are the
    // same on any machine.
    const auto put32 = [&acl](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        acl.append(bytes, 4);
    };
    // Each entry takes 8 bytes: a 16-bit tag, 16-bit permission bits, then a 32-bit id; with the
    // 4-byte header, five entries make 44 bytes.
    const auto entry = [&](quint16 tag, quint16 permissions, quint32 id) {
        char bytes[4];
        qToLittleEndian(tag, bytes);
        qToLittleEndian(permissions, bytes + 2);
        acl.append(bytes, 4);
        put32(id);
    };
    constexpr quint32 kNoId = 0xFFFFFFFF;
    put32(2);              // the format's version
    entry(0x01, 6, kNoId); // the owner
    entry(0x02, 4, 4242);  // one user
    entry(0x04, 4, kNoId); // the group
    entry(0x10, 4, kNoId); // the mask
    entry(0x20, 0, kNoId); // others
    return acl;
}

Attributes AttributesOf(int fd)
{
    Attributes attributes;
    char names[4096];
    // The names come back as one buffer of NUL-terminated strings; on failure size is -1, which is
    // clamped to an empty buffer so the loop finds nothing.
    const ssize_t size = ::flistxattr(fd, names, sizeof names);
    // Splitting on the terminators leaves an empty piece after the last one, which the next check
    // skips.
    for (const QByteArray &name : QByteArray(names, size < 0 ? 0 : size).split('\0')) {
        if (name.isEmpty())
            continue;
        char value[4096];
        const ssize_t length = ::fgetxattr(fd, name.constData(), value, sizeof value);
        // A value that cannot be read is stored as empty, so its name still shows in the
        // comparison.
        attributes.insert(name, QByteArray(value, length < 0 ? 0 : length));
    }
    return attributes;
}

// Stops at the first attribute refused and returns false, leaving the earlier ones set; the caller
// takes false as a file system that keeps no such attributes.
bool Set(int fd, const Attributes &attributes)
{
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        if (::fsetxattr(fd, it.key().constData(), it.value().constData(), size_t(it.value().size()),
                        0) != 0)
            return false;
    }
    return true;
}

} // namespace

// The rights of a file carried to another: every attribute that can be, whatever others fail.
class TestFileRights : public QObject
{
    Q_OBJECT
private slots:
    void carriesEveryAttributeThatCanBe_data()
    {
        QTest::addColumn<QString>("fault");   // the call that fails, as FailingCalls names it
        QTest::addColumn<QByteArray>("lost"); // the attribute that cannot arrive, or none
        QTest::addColumn<bool>("staleKept");  // the new file's own attribute cannot be removed

        QTest::newRow("nothing refused") << "" << QByteArray() << false;
        QTest::newRow("the ACL refused") << "fsetxattr:system.posix_acl_access"
                                         << QByteArray("system.posix_acl_access") << false;
        QTest::newRow("the first user attribute refused")
            << "fsetxattr:user.a" << QByteArray("user.a") << false;
        // The refused removal loses nothing from the source, but the target's own attribute stays
        // beside the copied ones.
        QTest::newRow("a stale attribute not removed") << "fremovexattr" << QByteArray() << true;
    }
    void carriesEveryAttributeThatCanBe()
    {
        QFETCH(QString, fault);
        QFETCH(QByteArray, lost);
        QFETCH(bool, staleKept);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const int from =
            ::open(QFile::encodeName(dir.filePath("from")).constData(), O_RDWR | O_CREAT, 0644);
        const int to =
            ::open(QFile::encodeName(dir.filePath("to")).constData(), O_RDWR | O_CREAT, 0644);
        QVERIFY(from >= 0 && to >= 0);
        const Attributes wanted{{"system.posix_acl_access", AclGivingUser4242Read()},
                                {"user.a", "first"},
                                {"user.b", "second"}};
        if (!Set(from, wanted) || !Set(to, {{"user.stale", "the new file's own"}})) {
            ::close(from);
            ::close(to);
            QSKIP("this file system keeps no ACLs or user attributes");
        }

        bool carried = false;
        {
            std::vector<FailingCalls::Rule> rules;
            if (!fault.isEmpty())
                rules.push_back({fault.toStdString(), EPERM});
            const FailingCalls failing(rules);
            carried = CopyRights(from, to);
        }

        // For the ACL row, the expected map keeps only user.a and user.b; for the removal row, all
        // three plus user.stale.
        Attributes expected = wanted;
        expected.remove(lost);
        if (staleKept)
            expected.insert("user.stale", "the new file's own");
        const Attributes arrived = AttributesOf(to);
        ::close(from);
        ::close(to);
        QCOMPARE(carried, fault.isEmpty());
        QCOMPARE(arrived, expected);
    }
};

QTEST_GUILESS_MAIN(TestFileRights)
#include "tst_file_rights.moc"
