#pragma once

#include <QByteArray>
#include <QList>

// The main window's design-time values: its window block and its thirteen controls in creation
// order, each with its class and block.
namespace window1_design
{

struct ControlDeclaration {
    const char *name;
    const char *controlClass;
    QByteArray block;
};

QByteArray WindowBlock();
const QList<ControlDeclaration> &Controls();

} // namespace window1_design
