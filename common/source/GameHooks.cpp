// The game's start-up hooks for the platform shell.
#include "GameApp.h"
#include <framework/Hooks.h>
#include <gr/gl/GLBackends.h>

namespace framework
{

// Allows orientations 1 and 3, asks for a 768 by 1024 surface on the GLES2 renderer, and fills the
// folder names before the application is built.
void configure(App::Configuration& config, OSInterface&)
{
	config.allowedOrientations.push_back(1);
	config.allowedOrientations.push_back(3);
	config.width = 768;
	config.height = 1024;
	config.renderers.push_back(gr::gl::GL_BACKEND_GLES2.renderer);
	GameApp::folders().setDefaults();
}

// The constructor runs the whole start-up and may throw.
App* init(OSInterface* os, gr::Context* context)
{
	return new GameApp(context, os);
}

} // framework
