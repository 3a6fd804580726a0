/*
 * Keeps a process-wide registry of file types keyed by name. Each entry holds the parsed
 * extensions and a count of the FileType objects currently registered under that name. A FileType
 * registers on toText, and any setter or the destructor withdraws it, so a changed type appears
 * again only after it is converted again.
 */
#include "framework/file_type.h"

#include <QHash>

namespace framework
{

namespace
{
struct Registration {
    QStringList extensions;
    int count = 0;
};
QHash<QString, Registration> &Registry()
{
    static QHash<QString, Registration> types;
    return types;
}
} // namespace

FileType::~FileType()
{
    withdraw();
}

void FileType::withdraw()
{
    if (!m_registered)
        return;
    auto it = Registry().find(m_name);
    // The entry is removed only when its last registrant withdraws, so two FileTypes sharing a
    // name keep the entry until both have withdrawn.
    if (it != Registry().end() && --it->count <= 0)
        Registry().erase(it);
    m_registered = false;
}

void FileType::SetName(const QString &name)
{
    withdraw();
    m_name = name;
}

void FileType::SetExtensions(const QString &extensions)
{
    withdraw();
    m_extensions = extensions;
}

void FileType::SetMacType(const QString &code)
{
    withdraw();
    m_macType = code;
}

void FileType::SetMacCreator(const QString &code)
{
    withdraw();
    m_macCreator = code;
}

QString FileType::toText()
{
    if (!m_registered) {
        Registration &registration = Registry()[m_name];
        // Each registration overwrites the extensions, so the last FileType to register under a
        // name decides them. Empty parts are skipped: ".htm;;.html" gives two extensions.
        registration.extensions = m_extensions.split(u';', Qt::SkipEmptyParts);
        ++registration.count;
        m_registered = true;
    }
    return m_name;
}

namespace FileTypeRegistry
{

bool contains(const QString &name)
{
    return Registry().contains(name);
}

int registrations(const QString &name)
{
    return Registry().value(name).count;
}

QStringList extensions(const QString &name)
{
    return Registry().value(name).extensions;
}

bool matches(const QString &name, const QString &fileName)
{
    for (const QString &extension : Registry().value(name).extensions) {
        // The length check rejects a name that is only the extension: ".htm" does not match, but
        // "a.htm" does.
        if (fileName.endsWith(extension, Qt::CaseInsensitive) && fileName.size() > extension.size())
            return true;
    }
    return false;
}

} // namespace FileTypeRegistry

} // namespace framework
