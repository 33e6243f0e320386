// Opens a web address in the desktop's default browser.
#pragma once

// Starts `xdg-open address` without a shell and without waiting for it; the
// child is reaped when it ends. Returns 0 when it could be started.
int open_url(const char *address);
