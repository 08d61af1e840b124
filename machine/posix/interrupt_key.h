// Ctrl-Break on the stand-in PC is Ctrl-C, SIGINT, and this file alone
// installs its handler.  Three parts of the machine want the key:
//
//   - the TCP/IP stack while it runs: its break handler, then its Ctrl-C
//     handler (on DOS it hooks the BIOS break interrupt and INT 23h, and
//     the PC sees the key in that order);
//   - the program's own INT 23h handler, set through DOS;
//   - the terminal, which restores the screen before the key ends the
//     program, as DOS ends a program that took no Ctrl-C handler.
//
// While anyone listens, every listener hears the key and the program goes
// on; with no listener it ends the program through the terminal's ending,
// or as SIGINT did before the program took it over.
#ifndef QUARVEL_MACHINE_POSIX_INTERRUPT_KEY_H
#define QUARVEL_MACHINE_POSIX_INTERRUPT_KEY_H

#include <cstdint>

enum class InterruptListener : uint8_t { stackBreak, stackCtrlC, dosBreak };

// Starts (handler) or stops (null) a listener.
void interruptListen(InterruptListener listener, void (*handler)());

// How often a listener heard the key since the program started: a host
// call that waits can tell the key from other signals that end its wait.
uint32_t interruptsHeard();

// What the key does when nobody listens.  Taken only while SIGINT has its
// default action for this program: an ignored SIGINT (a job started in the
// background) stays ignored.
void interruptEndWith(void (*ending)(int));

#endif
