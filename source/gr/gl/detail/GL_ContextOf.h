#pragma once

#include "GL_ContextBase.h"
#include <map>
#include <string>

namespace gr
{
namespace gl
{

/**
 * The rendering context of a back end whose GL state shadow is State (the
 * process-wide record State::sm_current, State::reset() making it a
 * default record): the named copies of the shadow that every back end keeps
 * alike. Main thread only, as GL_ContextBase.
 */
template <class State>
class GL_ContextOf : public GL_ContextBase
{
public:
	using GL_ContextBase::GL_ContextBase;

	/** Keeps a copy of the state shadow under name. No GL call. */
	void saveCachedState(std::string const& name) override { m_cachedStates[name] = State::sm_current; }

	/** Makes the shadow what was saved under name; unknown names do nothing. No GL call. */
	void restoreCachedState(std::string const& name) override
	{
		auto it = m_cachedStates.find(name);
		if (it != m_cachedStates.end())
			State::sm_current = it->second;
	}

	/** The shadow becomes a default record. No GL call. */
	void resetCachedState() override { State::reset(); }

private:
	std::map<std::string, State> m_cachedStates;
};

} // gl
} // gr
