/*
 * Builds the encoded property blocks that declare a window and its controls, from a control's
 * place and extra settings passed through its class's property table.
 */
#include "framework/control_blocks.h"

#include "framework/window.h"

namespace framework
{

ControlDeclaration Declare(const ControlProperties &controlClass, RectControl *(*create)(),
                           const ControlPlace &p, const PropertyBlock &settings)
{
    // The place is spelled out as ordinary property rows, so it is encoded the same way as any
    // other setting.
    const PropertyBlock place{
        {prop::Name, QString::fromLatin1(p.name)},
        {prop::Left, p.left},
        {prop::Top, p.top},
        {prop::Width, p.width},
        {prop::Height, p.height},
        {prop::LockLeft, p.lockLeft},
        {prop::LockTop, p.lockTop},
        {prop::LockRight, p.lockRight},
        {prop::LockBottom, p.lockBottom},
        {prop::TabIndex, p.tabIndex},
    };
    return {p.name, &controlClass, create,
            EncodePropertyBlock(controlClass.block(place + settings))};
}

QByteArray WindowBlock(const PropertyBlock &settings)
{
    return EncodePropertyBlock(Window::classProperties().block(settings));
}

// A multiline, styled, read-only field showing the text, as a settings block to pass to Declare.
PropertyBlock ReadOnlyStyledField(const QString &text)
{
    return {
        {prop::Multiline, true}, {prop::Styled, true}, {prop::Text, text}, {prop::ReadOnly, true}};
}

} // namespace framework
