#include "app/help_menu.h"

void _ApplicationAddMenuHandlers()
{
    // The Help and About commands are bound here once their windows exist.
}
