#pragma once

#include "framework/control_blocks.h"

#include <QByteArray>
#include <QList>

// The About box's design-time values: its window block and its six controls in creation order
// (which is also their tab order), each with its class and block. The texts are placeholders
// that the box replaces whenever it is shown.
namespace about_window_design
{

using framework::ControlDeclaration;

QByteArray WindowBlock();
const QList<ControlDeclaration> &Controls();

} // namespace about_window_design
