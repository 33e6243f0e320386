// Held keys that stay held on X11.
//
// The X server repeats a held key as a release and a press with one time
// stamp. Allegro folds such a pair back into "still held" only when it finds
// both in its queue at once; on a busy machine it sometimes reads the release
// alone, and for a pass or two `key` shows a held key as let go. The screens
// that wait for ENTER's release (the opening scene, the level-end screens)
// then go on with ENTER still down, and the next screen takes it as a fresh
// press: holding ENTER through the opening scene could start level 1. With
// detectable auto-repeat the server sends repeats as presses only, so `key`
// changes only when the player lets go; the key buffer still gets every
// repeated character.
#include <allegro.h>
#include <xalleg.h>
#include <X11/XKBlib.h>

#include "game.h"

void steady_held_keys()
{
    if (system_driver->id != SYSTEM_XWINDOWS || !_xwin.display)
        return;
    XLOCK();
    Bool supported = False;
    XkbSetDetectableAutoRepeat(_xwin.display, True, &supported);
    XUNLOCK();
}
