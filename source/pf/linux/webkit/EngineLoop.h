#pragma once

#include <string>

namespace pf
{

/**
 * One turn of GLib's default main context, run by its documented steps
 * (prepare, query, poll, check, dispatch), with one look between the check
 * and the dispatch: whether a process the page engine started has ended
 * before it told the engine who it is (among the polled descriptors the
 * poll found ended). The engine waits for that word on a
 * socket of its own (a Unix socket of packets that passes credentials);
 * were the end of such a socket dispatched, the engine would end this whole
 * process (g_error, which nothing can catch). So when the look finds one
 * whose other end is gone, nothing of that turn is dispatched, and the
 * page engine stops for the rest of the process: no turn runs again, and
 * engineStopped() says why. What the poll saw is what the dispatch would
 * act on, and a socket's end stays seen, so no such end slips between the
 * look and the dispatch.
 *
 * Main thread only (the thread that runs GLib's loop).
 */

/**
 * Runs one turn: waits for a source when block is true (else only polls),
 * then dispatches what is ready. False when nothing was ready, or the page
 * engine has stopped (then nothing is ever dispatched again).
 */
bool turnEngineLoop(bool block);

/** "" while the page engine runs; once it stopped, why (in words). */
std::string const& engineStopped();

} // pf
