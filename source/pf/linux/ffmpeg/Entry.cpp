// The video plugin's makers, which the program finds by name once it
// opens the plugin (pf/linux/VideoPlugin.h), and its table of FFmpeg's
// options (VideoRules.h).
#include "FFmpegVideoDecoder.h"
#include "FFmpegVideoSound.h"
#include "VideoRules.h"
#include <pf/linux/VideoPlugin.h>

extern "C"
{

__attribute__((visibility("default"))) pf::VideoDecoder* engCreateVideoDecoder()
{
	return new pf::FFmpegVideoDecoder();
}

__attribute__((visibility("default"))) pf::VideoSound* engCreateVideoSound()
{
	return new pf::FFmpegVideoSound();
}

__attribute__((visibility("default"))) void engVideoRules(pf::VideoRule const** rules, std::size_t* count, char const** containers, char const** codecs)
{
	*rules = pf::videoRules().data();
	*count = pf::videoRules().size();
	*containers = pf::VIDEO_CONTAINERS;
	*codecs = pf::VIDEO_CODECS;
}

} // extern "C"
