#pragma once

#include "framework/menu_item.h"

// The system's one menu bar: File, Edit and Help. The application and the main window show
// this same object; it outlives every window and is released at program end.
class MenuBar1 : public framework::MenuItem
{
    Q_OBJECT
public:
    MenuBar1();
    const char *className() const override { return "MenuBar1"; }

    void Untitled0(); // File
    void Untitled1(); // Edit
    void Untitled2(); // Help
};

namespace instance
{
// The single menu bar, built on first use.
::MenuBar1 *MenuBar1();
// Program end: releases the single menu bar.
void ReleaseMenuBar1();
} // namespace instance
