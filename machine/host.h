// On a real PC the video memory is the screen.  On a host that only imitates
// it, the picture must be brought up to date whenever the program waits
// (keyboard status, network steps, clock reads).
#ifndef QUARVEL_MACHINE_HOST_H
#define QUARVEL_MACHINE_HOST_H

void hostRefreshScreen();

#endif
