#pragma once

// Binds the Help menu's items to the application's handlers (start-up step 5).
void _ApplicationAddMenuHandlers();
