#pragma once

namespace lumivu
{

class StyledText;

// Where the markup is applied: the About box credits take only the tags, the help text also
// spells angle brackets as the entities "&lt;" and "&gt;".
enum class TagMarkupForm { AboutCredits, HelpText };

// Turns the tags held in field (b, /b, i, /i, font with a quoted size, /font) into bold,
// italic and point size, removing every tag; each tag styles all of the text from its place to
// the end. The help form then turns the entities back into the brackets. Last the field is
// scrolled to its top with nothing selected.
//
// Text that is no markup stays as it is: a "<" without a ">" after it and an "&" that begins
// no known entity are left in place, and the routine always ends.
void ApplyTagMarkup(StyledText &field, TagMarkupForm form);

} // namespace lumivu
