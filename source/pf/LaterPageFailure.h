#pragma once

#include <pf/MainThread.h>
#include <pf/PageEngine.h>
#include <lang/Debug.h>
#include <memory>
#include <string>

namespace pf
{

/**
 * A load that cannot start fails at the next turn of the main-thread queue,
 * never inside the game's own load call (the game's script may load again
 * from its callback), with its line written at once. The failure goes to
 * the listener its owner holds at that turn; one the owner dropped (it
 * closed, or went) goes to no one. Each page engine that fails loads so,
 * and the web view's own checks, use this one. Main thread only.
 */
class LaterPageFailure
{
public:
	/** listener: the owner's member that holds its listener, read at the turn (it must outlive this). */
	explicit LaterPageFailure(PageEngineListener* const& listener) : m_listener(&listener), m_alive(std::make_shared<bool>(true)) {}

	/** The failures not told yet go to no one. */
	~LaterPageFailure() { *m_alive = false; }

	/** Writes line ("" none) now, and tells the listener of a failed load (not cancelled) at the next turn. */
	void fail(std::string const& line)
	{
		if (!line.empty())
			lang::Debug::printf("%s\n", line.c_str());
		std::weak_ptr<bool> alive = m_alive;
		PageEngineListener* const* listener = m_listener;
		postToMainThread([alive, listener]() {
			std::shared_ptr<bool> still = alive.lock();
			if (still && *still && *listener)
				(*listener)->pageFailed(false);
		});
	}

	/** The failures not told yet go to no one; later ones are told. */
	void drop()
	{
		*m_alive = false;
		m_alive = std::make_shared<bool>(true);
	}

private:
	PageEngineListener* const* m_listener;
	std::shared_ptr<bool> m_alive;

	LaterPageFailure(LaterPageFailure const&) = delete;
	LaterPageFailure& operator=(LaterPageFailure const&) = delete;
};

} // pf
