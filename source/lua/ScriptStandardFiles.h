#pragma once

struct lua_State;

namespace lua
{

/**
 * Points the io library's three standard files of lua (io.stdin, io.stdout,
 * io.stderr, which are also the default input and output) at files of the
 * process's own that never hold the thread that uses them, so that a
 * script's use of the standard streams cannot stop a frame:
 *
 * - io.stdout and io.stderr write each text, unbuffered and as it is, to
 *   the log (lang::Debug::output), whose queue writes it to standard
 *   output: io.write, io.stdout:write, io.stderr:write, io.output():write
 *   and print keep their order. A text to io.stderr goes to standard
 *   output with the rest of the log. Reading them fails as reading an
 *   output does ("Bad file descriptor"); seek fails ("Illegal seek").
 * - io.stdin reads what standard input holds now and never waits: with
 *   nothing waiting, a read ends as at the end of the input (io.read gives
 *   nil, a line cut short is given as it is, io.lines() ends), and a later
 *   read (io.read, a new io.lines() or io.stdin:lines() loop) takes what
 *   came since. Writing to it fails ("Bad file descriptor").
 * - file:setvbuf on the three changes nothing and returns true: the log
 *   takes each text as it comes, and buffering one state's text would hold
 *   it back from the lines around it, in every state at once.
 * - file:close and io.close on them keep the library's own answer (nil,
 *   "cannot close standard file"); io.flush and file:flush return true.
 *
 * io.popen and os.execute are left as they are: the command they start is
 * a program of its own, with the process's standard descriptors.
 *
 * The three files are made once a process and shared by every state. Call
 * it once the io library is open, on the state's thread; false (the state
 * left as it was) when the files cannot be made. Any number of states, on
 * any threads.
 */
bool routeStandardFiles(lua_State* lua);

} // lua
