#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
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
    // The one search for the first free backup name: offers the names from number `first` on, in
    // order, to `taken`, which tries to take the name and answers true when it was taken already;
    // returns the number of the name it stopped at.
    qint64 firstFree(qint64 first, const std::function<bool(const QString &name)> &taken) const;

private:
    QString m_pageName;
};

} // namespace lumivu
