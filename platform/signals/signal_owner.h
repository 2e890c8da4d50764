// The one owner of the program's signal handlers: the break signals
// (SIGINT, SIGTERM, SIGHUP and those of a crash), the stop (SIGTSTP, and the
// continue after it) and the resize (SIGWINCH). A signal handler cannot be
// given its data, so what the handlers reach is one table here, the
// program's only mutable global: the break and suspend handlers in charge,
// and the count of resizes. The table's pointers are written only outside
// signal handlers; everything a handler does through them is
// async-signal-safe.
#pragma once

namespace tq {

class BreakHandler;
class SuspendHandler;

namespace signal_owner {

// Puts `handler` in charge of the break signals and returns the one it
// replaces; the first takes the signals, and the dispositions they had are
// put back when the last is taken away (nullptr given after it).
BreakHandler* SetBreakHandler(BreakHandler* handler);
void ClearBreakHandler(BreakHandler* previous);

// The same for SIGTSTP, taken only where it has its default action (a shell
// without job control ignores it, and another handler is left in charge) or
// is ours already; false when it was not taken.
bool SetSuspendHandler(SuspendHandler* handler, SuspendHandler** previous);
void ClearSuspendHandler(SuspendHandler* previous);

// Starts counting SIGWINCH where nobody else handles it; false where another
// handler had it first (the size must then be asked always).
bool CountResizes();
// The resizes counted so far.
unsigned Resizes();

// From a signal handler: `signal` raised again under its default action,
// unblocked, so that it ends (or stops) the program as it would have
// without the handler. Returns only where the default lets it go on.
void RaiseAsByDefault(int signal);

}  // namespace signal_owner

}  // namespace tq
