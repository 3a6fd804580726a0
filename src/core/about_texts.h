#pragma once

#include <QString>

namespace lumivu
{

// The About box credits in tag markup: five lines joined by "\r", the bold headings
// "Author:" and "Disclaimer:", the indented author and the disclaimer at 10 points.
QString AboutCreditsText();

// Two lines joined by "\r": the year and the rights holder, ending in a comma, then the
// reservation of rights.
QString AboutRightsNotice();

// The disclaimer the credits show: one line in capital letters.
QString AboutDisclaimer();

} // namespace lumivu
