#pragma once

typedef struct _GtkWidget GtkWidget;

namespace pf
{

/**
 * The window a page engine shows its view in: undecorated, never taking
 * the keyboard focus (so the game keeps running), kept above the game's
 * window at the view's rectangle (points of the game's window), with a
 * clear background; hidden at opacity 0. Main thread only, GTK started.
 */
class PageWindow
{
public:
	/** A window for the rectangle, not made yet (see make). */
	PageWindow(int x, int y, int width, int height);

	/** Destroys the window. */
	~PageWindow();

	/** Makes the window, invisible, holding child. */
	void make(GtkWidget* child);

	/** Destroys the window (the child with it). */
	void destroy();

	bool made() const { return m_window != nullptr; }

	/** Whether the window is shown (opacity above 0). */
	bool shown() const { return m_shown; }

	/** The opacity now (0 hidden, 1 shown). */
	double opacity() const { return m_alpha; }

	/** Keeps the shown window at the rectangle over the game's window as it moves. */
	void place();

	/** Raises the shown window above the others. */
	void raise();

	/** Changes the opacity from where it is to alpha (clamped to 0..1) over seconds (0: at once; 60 at most). */
	void fadeTo(float alpha, float seconds);

private:
	int m_x;
	int m_y;
	int m_width;
	int m_height;
	GtkWidget* m_window = nullptr;
	bool m_shown = false;
	int m_placedX = 0;
	int m_placedY = 0;
	double m_alpha = 0.0;
	double m_fadeFrom = 0.0;
	double m_fadeTo = 0.0;
	long long m_fadeStart = 0;
	long long m_fadeMicros = 0;
	unsigned m_fadeSource = 0;

	void setOpacity(double alpha);
	bool stepFade();
	static int fade(void* data);

	PageWindow(PageWindow const&) = delete;
	PageWindow& operator=(PageWindow const&) = delete;
};

} // pf
