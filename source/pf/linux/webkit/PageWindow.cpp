/*
 * Shows a page view in a borderless, non-focusing, always-above GTK window placed relative to the
 * game's window, with opacity deciding visibility. setOpacity alone hides the window at 0 and
 * shows, places and raises it once opacity rises above 0. fadeTo starts a 16 ms GLib timeout whose
 * callback, fade, calls stepFade until the target is reached. destroy removes any pending timeout
 * before destroying the window, so no step runs after the window is gone.
 */
#include "PageWindow.h"
#include <pf/PageEngine.h>
#include <gtk/gtk.h>
#include <algorithm>

namespace pf
{

// Sizes are kept at least 1, so a 0 by -5 request gives a 1 by 1 window.
PageWindow::PageWindow(int x, int y, int width, int height) : m_x(x), m_y(y), m_width(std::max(1, width)), m_height(std::max(1, height))
{
}

PageWindow::~PageWindow()
{
	destroy();
}

void PageWindow::make(GtkWidget* child)
{
	m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
	GtkWindow* window = GTK_WINDOW(m_window);
	gtk_window_set_decorated(window, FALSE);
	gtk_window_set_skip_taskbar_hint(window, TRUE);
	gtk_window_set_skip_pager_hint(window, TRUE);
	gtk_window_set_keep_above(window, TRUE);
	gtk_window_set_accept_focus(window, FALSE);
	gtk_window_set_focus_on_map(window, FALSE);
	gtk_window_set_default_size(window, m_width, m_height);
	gtk_widget_set_app_paintable(m_window, TRUE);
	// An RGBA visual plus app-paintable gives the clear background; with no RGBA visual the
	// default one stays.
	if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(m_window)))
		gtk_widget_set_visual(m_window, visual);
	gtk_container_add(GTK_CONTAINER(m_window), child);
}

void PageWindow::destroy()
{
	if (m_fadeSource)
	{
		g_source_remove(m_fadeSource);
		m_fadeSource = 0;
	}
	if (m_window)
		gtk_widget_destroy(m_window);
	m_window = nullptr;
	m_shown = false;
}

void PageWindow::raise()
{
	if (m_window && m_shown && gtk_widget_get_window(m_window))
		gdk_window_raise(gtk_widget_get_window(m_window));
}

void PageWindow::place()
{
	if (!m_window || !m_shown)
		return;
	PageWindowPlace const game = pageWindowPlace();
	// The offset is added in long long and clamped to ±1000000 so a large offset cannot overflow
	// int.
	int const x = int(std::clamp((long long)game.x + m_x, -1000000LL, 1000000LL));
	int const y = int(std::clamp((long long)game.y + m_y, -1000000LL, 1000000LL));
	if (x == m_placedX && y == m_placedY)
		return;
	m_placedX = x;
	m_placedY = y;
	gtk_window_move(GTK_WINDOW(m_window), x, y);
}

void PageWindow::setOpacity(double alpha)
{
	m_alpha = alpha;
	if (!m_window)
		return;
	gtk_widget_set_opacity(m_window, alpha);
	if (alpha <= 0.0 && m_shown)
	{
		gtk_widget_hide(m_window);
		m_shown = false;
	}
	else if (alpha > 0.0 && !m_shown)
	{
		// Forgets the cached position so place moves the window again after it was hidden.
		m_placedX = m_placedY = -1;
		m_shown = true;
		place();
		gtk_widget_show(m_window);
		gtk_window_resize(GTK_WINDOW(m_window), m_width, m_height);
		raise();
	}
}

bool PageWindow::stepFade()
{
	long long const elapsed = g_get_monotonic_time() - m_fadeStart;
	if (elapsed >= m_fadeMicros)
	{
		setOpacity(m_fadeTo);
		return false;
	}
	// Linear step; from 0 to 1 over 500000 µs, at 250000 µs elapsed the opacity is 0.5.
	setOpacity(m_fadeFrom + (m_fadeTo - m_fadeFrom) * double(elapsed) / double(m_fadeMicros));
	return true;
}

int PageWindow::fade(void* data)
{
	PageWindow* self = static_cast<PageWindow*>(data);
	if (self->stepFade())
		return G_SOURCE_CONTINUE;
	// Clears the id so destroy and fadeTo do not remove a source GLib already dropped.
	self->m_fadeSource = 0;
	return G_SOURCE_REMOVE;
}

void PageWindow::fadeTo(float alpha, float seconds)
{
	if (m_fadeSource)
	{
		g_source_remove(m_fadeSource);
		m_fadeSource = 0;
	}
	double const target = std::clamp(double(alpha), 0.0, 1.0);
	// Zero, negative or NaN seconds, or no window yet, set the opacity at once.
	if (!(seconds > 0.f) || !m_window)
	{
		setOpacity(target);
		return;
	}
	m_fadeFrom = m_alpha;
	m_fadeTo = target;
	m_fadeStart = g_get_monotonic_time();
	// For example, 0.25 s gives 250000 µs; longer fades are cut to 60 s.
	m_fadeMicros = (long long)(std::min(seconds, 60.f) * 1e6f);
	// A fade in shows the window at once (at alpha 0 it is hidden).
	if (m_alpha <= 0.0 && target > 0.0)
		setOpacity(0.01);
	m_fadeSource = g_timeout_add(16, &PageWindow::fade, this);
}

} // pf
