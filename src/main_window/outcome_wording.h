#pragma once

#include "core/outcome.h"

#include <QString>

// The words for what became of a page or of the feed. The core hands over an outcome kind, an
// error number and a path; the windows say it, each kind from its one row of the table in
// outcome_wording.cpp, which holds both the page's words and the feed's.
namespace outcome_wording
{

// The text of an error number: the system's for its own numbers ("No space left on device"), ours
// for those the core adds to them; empty for 0.
QString ErrorText(int error);

// What became of a page, as its line of the Step 2 report says it after "<page>: ", for example
// "cannot write (No space left on device); left unchanged". Backups are named by file name.
QString PageText(const lumivu::Outcome &outcome);

// The Step 1 message for the feed saved, or not, at feedPath. Paths are given in full, with the
// system's separators.
QString FeedText(const lumivu::Outcome &outcome, const QString &feedPath);

} // namespace outcome_wording
