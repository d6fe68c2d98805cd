#include "Throwable.h"
#include "Debug.h"
#include "OutOfMemoryException.h"

namespace lang
{

Throwable::Throwable() {}

Throwable::Throwable(Format const& msg) : m_msg(msg)
{
	char buf[256];
	m_msg.format(buf, sizeof(buf));
	Debug::debug("Created Throwable( \"%s\" )\n", buf);
}

void Throwable::showExceptionDialog() const
{
	// A line of the log, after the log's lines before it.
	Debug::output("EXCEPTION: " + m_msg.format() + "\n");
}

void throw_OutOfMemoryException()
{
	throwError(OutOfMemoryException());
}

} // lang
