#include "GL_Check.h"
#include <GLES2/gl2.h>
#include <lang/Debug.h>
#include <lang/LogOutput.h>
#include <cstdlib>

namespace gr
{
namespace gl
{

void glCheckError(char const* file, int line)
{
	GLenum err = glGetError();
	if (err != GL_NO_ERROR)
	{
		lang::Debug::printf("%s:%d: glGetError() == GL_NO_ERROR failed (GL error 0x%04X)\n", file, line, unsigned(err));
		// abort runs no exit handler: the line is given the exit's time.
		lang::LogOutput::drain(lang::LogOutput::EXIT_SECONDS);
		std::abort();
	}
}

} // gl
} // gr
