/*
 * Opens the named X display, lists the root window's direct children, and destroys each one whose
 * _NET_WM_PID holds exactly pid. It then syncs before closing, so the destroy requests reach the
 * server before the count is returned.
 */
#include "WindowCloser.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace test
{

int destroyWindowsOf(pid_t pid, char const* name)
{
	Display* display = XOpenDisplay(name);
	if (!display)
		return 0;
	Atom const pidAtom = XInternAtom(display, "_NET_WM_PID", False);
	int destroyed = 0;
	Window root = 0, parent = 0;
	Window* children = nullptr;
	unsigned count = 0;
	if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
	{
		for (unsigned i = 0; i < count; ++i)
		{
			Atom type = 0;
			int format = 0;
			unsigned long items = 0, after = 0;
			unsigned char* data = nullptr;
			if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
					&after, &data) == Success && data)
			{
				// A window without the property gives no data and is skipped; only a one-item
				// value is compared with pid.
				if (items == 1 && *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid))
				{
					XDestroyWindow(display, children[i]);
					++destroyed;
				}
				XFree(data);
			}
		}
		if (children)
			XFree(children);
	}
	XSync(display, False);
	XCloseDisplay(display);
	return destroyed;
}

} // test
