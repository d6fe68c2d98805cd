/*
 * Builds a sheet either around a given image or from a chunked file, whose version-1 "SPRT" bodies
 * go one by one to readBody; it loads the image, reads the named rectangles, checks each with
 * fitsImage and stores it with createSprite. Each sprite keeps a back pointer to its sheet, which
 * is cleared whenever the sheet stops holding it: on replacement, on destruction and on a failed
 * load.
 */
#include "SpriteSheet.h"
#include <game/ChunkFile.h>
#include <game/ChunkReader.h>
#include <gr/Context.h>
#include <lang/Debug.h>

namespace game
{

SpriteSheet::SpriteSheet(gr::Image* image) : m_image(image) {}

SpriteSheet::SpriteSheet(gr::Context* context, std::string const& path)
{
	// A constructor that throws runs no destructor: detach the sprites made
	// so far, so that none is left pointing at this sheet.
	try
	{
		ChunkFile file(path);
		// Each body read updates the same m_image and m_sprites, so a later body adds to or
		// overrides what earlier ones built.
		file.readBodies(chunkTag("SPRT"), 1, [&](ChunkReader& in, int) { readBody(context, file, in); });
	}
	catch (...)
	{
		detachSprites();
		throw;
	}
}

SpriteSheet::~SpriteSheet()
{
	detachSprites();
}

void SpriteSheet::detachSprites()
{
	for (auto& entry : m_sprites)
		entry.second->m_sheet = nullptr;
}

void SpriteSheet::readBody(gr::Context* context, ChunkFile const& file, ChunkReader& in)
{
	std::string const imagePath = file.imagePath(in.readUTF());
	m_image = context->createImagefromBundle(imagePath);
	int const count = in.readCount();
	// Reused on each pass; readUTF(name) fills it.
	std::string name;
	for (int i = 0; i < count; ++i)
	{
		in.readUTF(name);
		int const x = in.readShort();
		int const y = in.readShort();
		int const width = in.readShort();
		int const height = in.readShort();
		int const pivotX = in.readShort();
		int const pivotY = in.readShort();
		// A refused sprite's six fields are still read, so the stream stays aligned for the next
		// entry.
		if (fitsImage(m_image, file.name(), imagePath, "sprite " + name, x, y, width, height))
			createSprite(name, x, y, width, height, pivotX, pivotY);
	}
}

bool SpriteSheet::fitsImage(gr::Image const* image, std::string const& file, std::string const& imagePath, std::string const& what,
	int x, int y, int width, int height)
{
	if (!image)
		return true;
	// Example: a 64-pixel-wide image with x 60 and width 8 gives 68 > 64, so the sprite is
	// refused.
	if (x >= 0 && y >= 0 && width >= 0 && height >= 0 && x + width <= image->width() && y + height <= image->height())
		return true;
	lang::Debug::printf("%s: %s (x %d, y %d, %d x %d) does not lie inside its image %s (%d x %d): not loaded\n", file.c_str(), what.c_str(),
		x, y, width, height, imagePath.c_str(), image->width(), image->height());
	return false;
}

Sprite* SpriteSheet::createSprite(std::string const& name, int x, int y, int width, int height, int pivotX, int pivotY)
{
	lang::Ptr<Sprite> sprite = new Sprite(this, m_image, name, x, y, width, height, pivotX, pivotY);
	// Names usually arrive in order, so the end is the likely place.
	auto at = m_sprites.lower_bound(name);
	if (at != m_sprites.end() && at->first == name)
	{
		// Detached before the map drops its reference to it.
		at->second->m_sheet = nullptr;
		at->second = sprite;
	}
	else
	{
		m_sprites.emplace_hint(at, name, sprite);
	}
	return sprite;
}

Sprite* SpriteSheet::getSprite(std::string const& name) const
{
	auto it = m_sprites.find(name);
	// The map still holds a reference to the returned sprite.
	return it != m_sprites.end() ? it->second.ptr() : nullptr;
}

} // game
