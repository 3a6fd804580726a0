#pragma once

#include "framework/property_table.h"

// The declarations of a window's design: its window block and its controls, each with the values
// particular to it; every other property of the class keeps the value its table gives it.
namespace framework
{

// A control's name, place, tab order and the edges it follows: the records every block begins
// with.
struct ControlPlace {
    const char *name;
    int left, top, width, height;
    int tabIndex;
    bool lockLeft = false, lockTop = false, lockRight = false, lockBottom = false;
};

// One control of a window's declaration: its name, its framework class, how a new one is made
// and its encoded block.
struct ControlDeclaration {
    const char *name;
    const ControlProperties *controlClass;
    RectControl *(*create)();
    QByteArray block;
};

ControlDeclaration Declare(const ControlProperties &controlClass, RectControl *(*create)(),
                           const ControlPlace &place, const PropertyBlock &settings);

// A control of class C at that place with those values.
template <typename C>
ControlDeclaration Declare(const ControlPlace &place, const PropertyBlock &settings = {})
{
    return Declare(
        C::classProperties(), []() -> RectControl * { return new C; }, place, settings);
}

// A window's encoded block with those values.
QByteArray WindowBlock(const PropertyBlock &settings);

// The values of a multi-line, styled, read-only text field showing `text` (the About box's
// credits, the help text).
PropertyBlock ReadOnlyStyledField(const QString &text);

} // namespace framework
