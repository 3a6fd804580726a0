/*
 * Builds the About box texts as plain QStrings whose lines are separated by carriage returns. The
 * credits embed the disclaimer inside a 10-point font tag, and both the credits and the rights
 * notice name the holder through one shared constant.
 */
#include "core/about_texts.h"

#include <QStringList>

namespace lumivu
{

namespace
{

// Shared by the credits and the rights notice, so the two always name the same holder.
const char *const kAuthors = "The Lumivu Enabler Authors";

} // namespace

QString AboutCreditsText()
{
    // The empty QString between the entries becomes a blank line after join, separating the author
    // block from the disclaimer block.
    return QStringList{
        QStringLiteral("<b>Author:</b>"),
        QStringLiteral("      ") + QLatin1String(kAuthors),
        QString(),
        QStringLiteral("<b>Disclaimer:</b>"),
        QStringLiteral("<font size=\"10\">") + AboutDisclaimer() + QStringLiteral("</font>"),
    }
        .join(QLatin1Char('\r'));
}

QString AboutRightsNotice()
{
    // Short enough for one line of the About box's notice at 10 points.
    return QString::fromUtf8("\u00a9 2026 ") + QLatin1String(kAuthors) +
           QStringLiteral(",\rAll rights reserved.");
}

QString AboutDisclaimer()
{
    return QStringLiteral(
        "LUMIVU ENABLER IS OFFERED AS IT IS, WITH ALL ITS FAULTS AND WITHOUT A WARRANTY OF ANY "
        "KIND, WHETHER EXPRESS OR IMPLIED. NO PROMISE IS GIVEN THAT IT IS FIT TO BE SOLD OR FIT "
        "FOR ANY PARTICULAR TASK, OR THAT IT DOES NOT INFRINGE THE RIGHTS OF OTHERS; THE ENTIRE "
        "RISK AS TO ITS QUALITY AND USE LIES WITH YOU. IN NO EVENT SHALL ITS AUTHORS OR OTHER "
        "RIGHTS HOLDERS BE LIABLE TO YOU OR TO ANYONE ELSE FOR ANY CLAIM, DAMAGES OR OTHER "
        "LIABILITY, WHETHER THE CLAIM RESTS ON A CONTRACT, A CIVIL WRONG OR ANY OTHER GROUND, "
        "THAT ARISES FROM THIS SOFTWARE, FROM ITS USE OR FROM ANY OTHER DEALINGS WITH IT.");
}

} // namespace lumivu
