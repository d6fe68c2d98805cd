/*
 * Runs the shell without a window, driving the AppController from scripted events and a virtual
 * clock. The nested Surface wraps a HeadlessGL off-screen view whose pixel size is the host's
 * window size in points times the switches' scale. run launches, then at each tick delivers the
 * events whose tick has come and runs that tick. runTicks moves the exact tick time and the
 * SoundClock forward before the controller's turn, and calls update when the display link is due.
 * nowMicros is the tick time plus whatever moveClock added. The switches are read at each platform
 * call, so a test may change them between calls.
 */
#include "HeadlessHost.h"
#include "AppController.h"
#include "EventScript.h"
#include "GLSurface.h"
#include "HeadlessGL.h"
#include "ShellEvents.h"
#include "StartReport.h"
#include "StopSignals.h"
#include <audio/SoundClock.h>
#include <algorithm>
#include <cmath>

namespace framework
{

/** An off-screen GL view sized from the host's window. */
class HeadlessHost::Surface : public GLSurface
{
public:
	Surface(HeadlessHost& host, HeadlessGL::Backend const& backend, int width, int height, HeadlessGL::Format format) :
		m_host(host), m_gl(backend, width, height, format)
	{
	}

	bool makeCurrent() override
	{
		// With the fault switched on, GL is left untouched; MyEAGLView then returns null at
		// creation or throws from makeCurrent.
		if (m_host.m_switches.failMakeCurrent)
			return false;
		m_gl.makeCurrent();
		return true;
	}

	bool isCurrent() const override { return m_gl.isCurrent(); }

	bool createFramebuffer(uint32_t& framebuffer, int& width, int& height) override
	{
		float const scale = m_host.m_switches.scale;
		// Points times scale, truncated: a 320x480 window at scale 2 asks for 640x960 pixels.
		int w = int(float(m_host.m_windowWidth) * scale);
		int h = int(float(m_host.m_windowHeight) * scale);
		// A size of 0 makes rebuild build a frame buffer without storage, so complete comes back
		// false.
		if (m_host.m_switches.incompleteFramebuffer)
			w = h = 0;
		bool const complete = m_gl.rebuild(w, h);
		// The name and size are read back from the view rather than taken from w and h.
		framebuffer = m_gl.frameBuffer();
		width = m_gl.width();
		height = m_gl.height();
		return complete;
	}

	// Nothing to delete here: rebuild replaces the previous frame buffer itself, and the
	// HeadlessGL destructor deletes the last one.
	void destroyFramebuffer() override {}

	int maxSize() const override
	{
		int const limit = m_host.m_switches.maxSize;
		// A positive switch can only lower the driver's limit: a switch of 512 with a driver limit
		// of 4096 gives 512, and a switch of 0 gives 4096.
		return limit > 0 ? std::min(limit, m_gl.maxSize()) : m_gl.maxSize();
	}

	int width() const { return m_gl.width(); }
	int height() const { return m_gl.height(); }

	void present() override
	{
		// This waits for the previous frame before the start report counts this one.
		m_gl.present();
		StartReport::framePresented();
	}

private:
	HeadlessHost& m_host;
	HeadlessGL m_gl;
};

HeadlessHost::HeadlessHost(ShellOptions const& options, ConfigureHook configure, InitHook init) :
	HeadlessHost(options, configure, init, Switches())
{
}

HeadlessHost::HeadlessHost(ShellOptions const& options, ConfigureHook configure, InitHook init, Switches switches) :
	m_options(options), m_switches(switches),
	m_windowWidth(0), m_windowHeight(0), m_moved(0), m_ticks(0), m_sleepAllowed(true), m_launched(false)
{
	// The sound follows the ticks, not the wall clock.
	audio::SoundClock::start(options.sound);
	// The controller is made after the SoundClock has started; the destructor undoes the two in
	// reverse order.
	m_controller.reset(new AppController(*this, configure, init, options));
}

HeadlessHost::~HeadlessHost()
{
	m_controller->applicationWillTerminate();
	m_controller.reset();
	audio::SoundClock::stop();
}

void HeadlessHost::launch()
{
	// Only the first call launches, so calling launch before run is harmless.
	if (m_launched)
		return;
	m_launched = true;
	launchShell(*m_controller, m_options);
	StartReport::launchEnds();
}

void HeadlessHost::send(ShellEvent const& e)
{
	deliverEvent(*m_controller, *this, e);
}

void HeadlessHost::resizeWindow(int width, int height)
{
	// clampViewSize may shrink width and height, so the window keeps the clamped size, not the
	// size that was asked for.
	if (width < 1 || height < 1 || m_controller->terminated())
		return;
	m_controller->clampViewSize(width, height);
	m_windowWidth = width;
	m_windowHeight = height;
	m_controller->windowResized(width, height);
}

void HeadlessHost::send(std::string const& line)
{
	// parse runs before any delivery, so a malformed line delivers none of its events.
	for (ShellEvent const& e : EventScript::parse(line, "event"))
		send(e);
}

void HeadlessHost::tickLength(int64_t& count, int64_t& perSecond) const
{
	// A frame time of interval / 60 s by default, so a tick is 1/60 s; a
	// frame time given in seconds counts in whole microseconds.
	int const interval = AppController::frameInterval(m_controller->config().framerate);
	if (m_options.frameTime < 0)
	{
		count = 1;
		perSecond = 60;
	}
	else
	{
		// Example: a frame time of 0.05 s with an interval of 2 gives 50000 / 2000000 s, so each
		// tick lasts 25 ms and two ticks make one frame.
		count = std::llround(m_options.frameTime * 1e6);
		perSecond = int64_t(1000000) * interval;
	}
}

void HeadlessHost::runTicks(int n)
{
	// A finished run or a stop signal ends the loop early; m_ticks counts only the ticks that ran.
	for (int i = 0; i < n && !m_controller->finished() && !StopSignals::requested(); ++i)
	{
		++m_ticks;
		int64_t count = 0;
		int64_t perSecond = 1;
		tickLength(count, perSecond);
		// The exact fraction is added with no rounding, so 1200 ticks of 1/60 s are 20 s.
		m_tickTime.add(count, perSecond);
		// The sound up to this frame's time first: what the frame plays starts there.
		audio::SoundClock::advance(count, perSecond);
		// turn runs on every tick, update only when the link is due: with an interval of 2, on
		// every second tick since the link started.
		m_controller->turn();
		if (tickDisplayLink())
			m_controller->update();
	}
}

int HeadlessHost::finish()
{
	m_controller->applicationWillTerminate();
	return m_controller->exitStatus();
}

int HeadlessHost::run(std::vector<ShellEvent> const& events)
{
	launch();
	size_t next = 0;
	// A negative frame count means 120. Tick 0 only delivers events, so frames 3 runs ticks 1, 2
	// and 3.
	int const frames = m_options.frames >= 0 ? m_options.frames : 120;
	for (int tick = 0; tick <= frames && !m_controller->finished() && !StopSignals::requested(); ++tick)
	{
		// Events are taken in list order: an event listed after one with a later tick waits for
		// it, and events past the last tick are never sent.
		while (next < events.size() && events[next].tick <= tick && !m_controller->finished())
			send(events[next++]);
		if (tick > 0)
			runTicks(1);
	}
	return finish();
}

void HeadlessHost::moveClock(double seconds)
{
	// Only nowMicros sees this shift; m_tickTime and the SoundClock are not moved.
	m_moved += int64_t(std::llround(seconds * 1e6));
}

void HeadlessHost::screenBounds(int& width, int& height) const
{
	width = m_options.screenWidth;
	height = m_options.screenHeight;
}

float HeadlessHost::screenScale() const
{
	return m_switches.scale;
}

GLSurface* HeadlessHost::createGLSurface(HeadlessGL::Backend const& backend, int width, int height, int colorBits, bool depth)
{
	// Refusing GLES2 returns null, and MyEAGLView then tries the next renderer in its list.
	if (&backend == &gr::gl::GL_BACKEND_GLES2 && !m_switches.gles2Available)
		return nullptr;
	m_windowWidth = width;
	m_windowHeight = height;
	HeadlessGL::Format format;
	// Any value other than 32 gives RGB 5-6-5.
	format.color = colorBits == 32 ? HeadlessGL::COLOR_RGBA8 : HeadlessGL::COLOR_RGB565;
	format.depth = depth;
	// Each side is at least 1 pixel; a positive maxSize switch then cuts each side, so 2048x1536
	// with a switch of 1024 becomes 1024x1024.
	int w = std::max(1, int(float(width) * m_switches.scale));
	int h = std::max(1, int(float(height) * m_switches.scale));
	if (m_switches.maxSize > 0)
	{
		w = std::min(w, m_switches.maxSize);
		h = std::min(h, m_switches.maxSize);
	}
	// A failure here ends the launch, and with it the start report.
	StartReport::glBegins();
	Surface* surface = new Surface(*this, backend, w, h, format);
	StartReport::glMade();
	// The view is as large as the context could make it.
	if (surface->width() < int(float(width) * m_switches.scale))
		m_windowWidth = std::max(1, int(float(surface->width()) / m_switches.scale));
	if (surface->height() < int(float(height) * m_switches.scale))
		m_windowHeight = std::max(1, int(float(surface->height()) / m_switches.scale));
	return surface;
}

void HeadlessHost::showWindow()
{
}

void HeadlessHost::allowSleep(bool allow)
{
	m_sleepAllowed = allow;
}

int64_t HeadlessHost::nowMicros()
{
	return m_tickTime.micros() + m_moved;
}

} // framework
