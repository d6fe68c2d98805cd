#pragma once

#include <mpg123.h>
#include <soundgen/SoundGenerator.h>

namespace audiotest
{

/**
 * The whole decode of an MP3 by the decoder library alone, fed in one
 * piece, with the library's defaults but replay gain rva: what the engine's
 * reader is held to.
 */
inline soundgen::Bytes libraryDecode(soundgen::Bytes const& data, long rva = MPG123_RVA_OFF)
{
	mpg123_init();
	int error = 0;
	mpg123_handle* h = mpg123_new(nullptr, &error);
	mpg123_param2(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
	mpg123_param2(h, MPG123_RVA, rva, 0);
	mpg123_open_feed(h);
	mpg123_feed(h, data.data(), data.size());
	soundgen::Bytes out;
	for (;;)
	{
		unsigned char buf[4096];
		size_t done = 0;
		int r = mpg123_read(h, buf, sizeof(buf), &done);
		out.insert(out.end(), buf, buf + done);
		if (r != MPG123_OK && r != MPG123_NEW_FORMAT)
			break;
	}
	mpg123_delete(h);
	return out;
}

} // audiotest
