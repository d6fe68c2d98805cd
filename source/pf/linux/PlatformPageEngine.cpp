#include "PagePlugin.h"
#include "Plugin.h"
#include <pf/LaterPageFailure.h>
#include <lang/Debug.h>
#include <memory>

namespace pf
{

namespace
{

Plugin& plugin()
{
	static Plugin p(PAGE_PLUGIN);
	return p;
}

/**
 * The page engine of a program that cannot open the page-engine plugin:
 * each load fails at the next turn of the main-thread queue, with one line
 * naming the page and why, as loads do without a display.
 */
class MissingPageEngine : public PageEngine
{
public:
	explicit MissingPageEngine(std::string const& why) : m_why(why), m_listener(nullptr), m_later(m_listener) {}

	void setListener(PageEngineListener* listener) override { m_listener = listener; }
	void loadUrl(std::string const& url) override { fail(url); }
	void loadHtml(std::string const&, std::string const& baseUrl) override { fail(baseUrl); }
	void reload() override {}
	std::string evaluate(std::string const&) override { return ""; }
	void bringToFront() override {}
	void fadeTo(float, float) override {}

private:
	std::string m_why;
	PageEngineListener* m_listener;
	LaterPageFailure m_later;

	void fail(std::string const& what) { m_later.fail("WebView: cannot load " + what + ": " + m_why); }
};

} // namespace

lang::Ptr<PageEngine> createPlatformPageEngine(int x, int y, int width, int height)
{
	auto create = reinterpret_cast<EngCreatePageEngine>(plugin().function("engCreatePageEngine"));
	if (!create)
		return new MissingPageEngine("the page engine cannot be loaded: " + plugin().error());
	lang::Ptr<PageEngine> engine = create(x, y, width, height);
	if (!engine)
		return new MissingPageEngine("the page engine cannot be loaded: " + plugin().path() + " made no page engine");
	return engine;
}

void turnPageLoop()
{
	// Nothing to turn before a page engine was made; the shell asks every
	// turn, so the function is looked up once.
	static EngTurnPageLoop turn = nullptr;
	if (!turn && plugin().isOpen())
		turn = reinterpret_cast<EngTurnPageLoop>(plugin().function("engTurnPageLoop"));
	if (turn)
		turn();
}

} // pf
