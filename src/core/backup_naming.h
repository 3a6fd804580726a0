#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace lumivu
{

// The backup names of one page: "<pageName>.bak<k>", k = 0, 1, 2, ... in decimal without leading
// zeros. Every place that makes or reads a backup name goes through this.
class BackupNaming
{
public:
    explicit BackupNaming(QString pageName) : m_pageName(std::move(pageName)) {}

    const QString &pageName() const { return m_pageName; }
    // The name of backup number k.
    QString name(qint64 k) const;
    // The number of a name, when it is one of this page's backup names.
    std::optional<qint64> numberOf(const QString &name) const;

private:
    QString m_pageName;
};

} // namespace lumivu
