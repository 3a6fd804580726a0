#pragma once

#include <QString>

namespace lumivu
{

// The Help window's text in tag markup, with "&lt;" and "&gt;" for the angle brackets it
// shows: 52 lines joined by "\r", no line end after the last.
QString HelpText();

} // namespace lumivu
