/*
 * Builds the GL view on a GLSurface from the host. The view picks the first renderer whose back
 * end the host can make, then builds the back buffer through the surface. It keeps
 * EAGLBackbufferFrameBuffer and the global GL presenter pointing at itself, or at its present
 * handler. A renderer code with no back end turns createFramebuffer, destroyFramebuffer and
 * present into no-ops.
 */
#include "MyEAGLView.h"
#include "GLSurface.h"
#include "Host.h"
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Format.h>

namespace framework
{

std::unique_ptr<MyEAGLView> MyEAGLView::initWithFrameAndParameters(Host& host, int width, int height, int colorBits,
	bool depth, std::vector<int> const& renderers)
{
	std::unique_ptr<MyEAGLView> view(new MyEAGLView());
	view->m_useDepth = depth;
	// Codes without a back end are skipped, and a null surface from the host moves on to the next
	// code.
	for (int renderer : renderers)
	{
		gr::gl::GL_BackendDescription const* backend = gr::gl::GL_backendOfRenderer(renderer);
		if (!backend)
			continue;
		view->m_context.reset(host.createGLSurface(*backend, width, height, colorBits, depth));
		if (view->m_context)
		{
			view->m_selectedRenderer = renderer;
			break;
		}
	}
	if (!view->m_context)
		lang::throwError(lang::Exception(lang::Format("No renderer was chosen")));
	// The unique_ptr then destroys the view; its context is not current, so no back buffer is
	// destroyed.
	if (!view->m_context->makeCurrent())
		return nullptr;
	gr::setCurrentPresenter(view.get());
	view->createFramebuffer();
	return view;
}

MyEAGLView::~MyEAGLView()
{
	if (m_context)
	{
		if (m_context->isCurrent())
			destroyFramebuffer();
		m_context.reset();
	}
	// The global presenter is cleared only when it still points at this view or its handler.
	if (gr::currentPresenter() == this || (m_presentHandler && gr::currentPresenter() == m_presentHandler))
		gr::setCurrentPresenter(nullptr);
}

void MyEAGLView::makeCurrent()
{
	if (!m_context->makeCurrent())
		lang::throwError(lang::Exception(lang::Format("The GL context could not be made current")));
	// This is the surface's frame buffer name, or 0 after destroyFramebuffer.
	EAGLBackbufferFrameBuffer = m_viewFramebuffer;
	gr::setCurrentPresenter(m_presentHandler ? m_presentHandler : this);
}

void MyEAGLView::layoutSubviews()
{
	makeCurrent();
	destroyFramebuffer();
	createFramebuffer();
}

bool MyEAGLView::createFramebuffer()
{
	m_complete = false;
	if (!gr::gl::GL_backendOfRenderer(m_selectedRenderer))
		return false;
	uint32_t fbo = 0;
	int w = 0, h = 0;
	bool const complete = m_context->createFramebuffer(fbo, w, h);
	// The surface may have taken over the present call while it worked.
	gr::setCurrentPresenter(m_presentHandler ? m_presentHandler : this);
	m_viewFramebuffer = fbo;
	EAGLBackbufferFrameBuffer = fbo;
	m_backingWidth = w;
	m_backingHeight = h;
	if (!complete)
	{
		lang::Debug::printf("failed to make complete framebuffer object!\n");
		return false;
	}
	m_complete = true;
	return true;
}

void MyEAGLView::destroyFramebuffer()
{
	if (!gr::gl::GL_backendOfRenderer(m_selectedRenderer))
		return;
	m_context->destroyFramebuffer();
	m_viewFramebuffer = 0;
	m_complete = false;
}

void MyEAGLView::present()
{
	if (gr::gl::GL_backendOfRenderer(m_selectedRenderer))
		m_context->present();
}

} // framework
