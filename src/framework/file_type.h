#pragma once

#include <QString>
#include <QStringList>

namespace framework
{

// A file type: a name by which the rest of the system refers to it, its extensions
// (".htm;.html"), and the classic type and creator codes. It registers itself with the
// platform's registry the first time it is converted to text, and withdraws when a setter
// changes it or when it is destroyed.
class FileType
{
public:
    FileType() = default;
    ~FileType();
    FileType(const FileType &) = delete;
    FileType &operator=(const FileType &) = delete;

    QString Name() const { return m_name; }
    QString Extensions() const { return m_extensions; }
    QString MacType() const { return m_macType; }
    QString MacCreator() const { return m_macCreator; }
    void SetName(const QString &name);
    void SetExtensions(const QString &extensions);
    void SetMacType(const QString &code);
    void SetMacCreator(const QString &code);

    // FileType.Operator_Convert: registers the type on first use and returns its name.
    QString toText();
    bool isRegistered() const { return m_registered; }

private:
    void withdraw();

    QString m_name, m_extensions, m_macType, m_macCreator;
    bool m_registered = false;
};

// The platform's registry of file types, by name.
namespace FileTypeRegistry
{
bool contains(const QString &name);
int registrations(const QString &name);
// The extensions of the registered type, each with its leading full stop.
QStringList extensions(const QString &name);
// Whether the file name carries an extension of the registered type (case-insensitive).
bool matches(const QString &name, const QString &fileName);
} // namespace FileTypeRegistry

} // namespace framework
