#pragma once

#include "framework/control_blocks.h"

#include <QByteArray>
#include <QList>

// The main window's design-time values: its window block and its thirteen controls in creation
// order, each with its class and block.
namespace window1_design
{

using framework::ControlDeclaration;

QByteArray WindowBlock();
const QList<ControlDeclaration> &Controls();

} // namespace window1_design
