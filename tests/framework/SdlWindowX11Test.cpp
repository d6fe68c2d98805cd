#include <support/PrivateDisplay.h>
#include <support/RecordingApp.h>
#include <support/ScopedVariable.h>
#include <framework/linux/SdlHost.h>
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
// After gtest: SDL_syswm.h brings Xlib, whose macros (None, Bool, Status)
// would rename gtest's own.
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>

namespace
{

using framework::App;

void configureHook(App::Configuration& c, framework::OSInterface&)
{
	c.name = "Lantern Drift";
	c.renderers = {1};
	c.colorBits = 32;
	c.allowedOrientations = {0};
}

App* initHook(framework::OSInterface* os, gr::Context*)
{
	return new test::RecordingApp(os, nullptr);
}

/**
 * The 32-bit cardinal property name of window on display; -1 when the
 * window has none.
 */
long cardinalProperty(Display* display, Window window, char const* name)
{
	Atom const atom = XInternAtom(display, name, True);
	if (atom == None)
		return -1;
	Atom type = None;
	int format = 0;
	unsigned long count = 0, after = 0;
	unsigned char* data = nullptr;
	long value = -1;
	if (XGetWindowProperty(display, window, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
		type == XA_CARDINAL && format == 32 && count == 1)
		value = *reinterpret_cast<long*>(data);
	if (data)
		XFree(data);
	return value;
}

/** True when window takes part in the window manager's protocol name (WM_PROTOCOLS). */
bool speaksProtocol(Display* display, Window window, char const* name)
{
	Atom* atoms = nullptr;
	int count = 0;
	bool found = false;
	if (XGetWMProtocols(display, window, &atoms, &count))
	{
		for (int i = 0; i < count; ++i)
			found = found || atoms[i] == XInternAtom(display, name, True);
		XFree(atoms);
	}
	return found;
}

// SDL's video lives as long as the process, on the driver it started
// with: these run in a process of their own (ctest), on an X display of
// their own.
TEST(SdlWindowOnX11, DISABLED_TheDesktopsCompositorStaysOn)
{
	test::PrivateDisplay display;
	if (display.name().empty())
		GTEST_SKIP() << "no Xvfb here";
	ASSERT_FALSE(SDL_WasInit(SDL_INIT_VIDEO)) << "run apart: SDL's video started in this process already";
	test::ScopedVariable x11("DISPLAY", display.name().c_str());
	test::ScopedVariable driver("SDL_VIDEODRIVER", "x11");
	ASSERT_TRUE(framework::SdlHost::displayAvailable()) << framework::SdlHost::displayProblem();
	// The player's SDL_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR wins.
	struct Case
	{
		char const* players;
		long bypass;
	};
	for (Case const& k : {Case{nullptr, -1}, Case{"1", 1}})
	{
		SCOPED_TRACE(k.players ? k.players : "unset");
		std::unique_ptr<test::ScopedVariable> players;
		if (k.players)
			players.reset(new test::ScopedVariable("SDL_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR", k.players));
		framework::ShellOptions options;
		options.screenWidth = 40;
		options.screenHeight = 30;
		options.frames = 100;
		framework::SdlHost host(options, &configureHook, &initHook);
		host.launch();
		ASSERT_NE(host.window(), nullptr);
		SDL_SysWMinfo info;
		SDL_VERSION(&info.version);
		ASSERT_TRUE(SDL_GetWindowWMInfo(host.window(), &info));
		ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
		Display* const x = info.info.x11.display;
		Window const window = info.info.x11.window;
		long const bypass = cardinalProperty(x, window, "_NET_WM_BYPASS_COMPOSITOR");
		EXPECT_EQ(bypass <= 0 ? -1 : bypass, k.bypass);
		// The window manager may ask whether the game still answers.
		EXPECT_TRUE(speaksProtocol(x, window, "_NET_WM_PING"));
		EXPECT_EQ(host.finish(), 0);
	}
}

} // namespace
