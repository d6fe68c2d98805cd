/*
 * Forwards the game's platform calls to the AppController and its host: resolution and orientation
 * changes reset the GL context and notify the App, the sleep switch goes to the host, and update
 * start and stop go to the controller. Window and mouse calls are fixed answers.
 */
#include "IOSOSInterface.h"
#include "AppController.h"
#include "Host.h"
#include <framework/App.h>

namespace framework
{

IOSOSInterface::IOSOSInterface(AppController* controller) :
	m_controller(controller), m_orientation(0), m_updateStopped(false)
{
}

void IOSOSInterface::loadShaders(std::string const&, bool)
{
}

std::string IOSOSInterface::getDefaultDataPath()
{
	return m_defaultDataPath;
}

void IOSOSInterface::setResolution(int width, int height)
{
	if (width < 1 || height < 1)
		return;
	// The context is reset only when it exists, and the App is told only once it is initialized.
	if (gr::Context* context = m_controller->context())
		context->reset(width, height);
	if (App::initialized())
		App::get().resolutionChanged();
}

void IOSOSInterface::setOrientation(gr::Context::OrientationType orientation)
{
	m_orientation = orientation;
	gr::Context* context = m_controller->context();
	// The orientation is stored even when there is no context or it is unchanged.
	if (!context || context->orientation() == orientation)
		return;
	context->setOrientation(orientation);
	int width = 0, height = 0;
	m_controller->screenBounds(width, height);
	float const scale = m_controller->host().screenScale();
	// Example: screen bounds of 320x480 at scale 2 give 640x960.
	setResolution(int(float(width) * scale), int(float(height) * scale));
	if (App::initialized())
		App::get().orientationChanged();
}

void IOSOSInterface::allowSleep(bool allow)
{
	m_controller->host().allowSleep(allow);
}

bool IOSOSInterface::isSilentProfile()
{
	return false;
}

void IOSOSInterface::startUpdate()
{
	m_updateStopped = false;
	// The stop flag is cleared even when allowUpdate refuses; the loop then stays stopped until a
	// later call.
	if (m_controller->allowUpdate())
		m_controller->startUpdate();
}

void IOSOSInterface::stopUpdate()
{
	m_updateStopped = true;
	m_controller->stopUpdate();
}

void IOSOSInterface::setFullscreen(bool)
{
}

bool IOSOSInterface::isFullscreen() const
{
	return true;
}

bool IOSOSInterface::captureMouse(bool)
{
	return true;
}

bool IOSOSInterface::isMouseCaptured() const
{
	return false;
}

void IOSOSInterface::setMousePosition(int, int)
{
}

void IOSOSInterface::setCursor(std::string const&)
{
}

} // framework
