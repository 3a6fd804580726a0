/*
 * Backup names are the page name, ".bak" and a decimal number; numberOf reads back only names that
 * name() could have made, and firstFree asks the caller which names are in use.
 */
#include "core/files/backup_naming.h"

namespace lumivu
{

namespace
{
const QString kSuffix = QStringLiteral(".bak");
} // namespace

QString BackupNaming::name(qint64 k) const
{
    return m_pageName + kSuffix + QString::number(k);
}

std::optional<qint64> BackupNaming::numberOf(const QString &name) const
{
    const qsizetype prefix = m_pageName.size() + kSuffix.size();
    // With page "a", "a.bak7" gives 7, while "a.bak", "a.bak07" and "a.bakx" give nothing.
    if (name.size() <= prefix || !name.startsWith(m_pageName) ||
        QStringView(name).mid(m_pageName.size(), kSuffix.size()) != kSuffix)
        return std::nullopt;
    const QStringView digits = QStringView(name).mid(prefix);
    // Only the names this type makes: decimal digits, no sign, no leading zero but for 0 itself.
    if (digits.size() > 18 || (digits.size() > 1 && digits.front() == u'0'))
        return std::nullopt;
    qint64 number = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        number = number * 10 + (c.unicode() - u'0');
    }
    return number;
}

qint64 BackupNaming::firstFree(qint64 first,
                               const std::function<bool(const QString &name)> &taken) const
{
    qint64 k = first;
    // taken is asked once per candidate, in rising order from first.
    while (taken(name(k)))
        ++k;
    return k;
}

} // namespace lumivu
