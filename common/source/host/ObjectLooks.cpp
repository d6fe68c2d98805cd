// An object's look: finding the composite or plain sprite of a name, giving
// it to the object, reporting one that is missing, and the sheet the object
// is drawn with.
#include <host/ObjectLooks.h>
#include <host/RenderObjectData.h>
#include <host/SheetsSearched.h>
#include <game/CompoSprite.h>
#include <game/Resources.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <lang/Debug.h>
#include <algorithm>
#include <vector>

namespace host
{

ObjectLook findLook(game::Resources& res, std::string const& name, LookSheets sheets)
{
	ObjectLook look;
	look.compo = res.getCompoSprite(name);
	if (look.compo || name.empty())
		return look;
	if (sheets == LookSheets::OwnName)
	{
		// The sheet may have gone since the creation checked it.
		if (game::SpriteSheet* sheet = res.getSpriteSheet(name))
			look.sprite = sheet->getSprite(name);
	}
	else
		look.sprite = res.getSprite(name);
	return look;
}

void setLook(RenderObjectData& object, ObjectLook const& look)
{
	object.compoSprite = look.compo;
	object.isCompoSprite = look.compo != nullptr;
	object.sprite = look.compo ? nullptr : look.sprite;
}

std::string searchedSheets(game::Resources const& res, std::string const& name, LookSheets sheets)
{
	if (sheets == LookSheets::OwnName)
		return "the sheet searched: the one loaded as \"" + name + "\"";
	return sheetsSearched(res);
}

void reportMissingSprite(RenderObjectData& object, std::string const& sprite, std::string const& searched, char const* outcome)
{
	std::vector<std::string>& reported = object.missingSprites;
	if (std::find(reported.begin(), reported.end(), sprite) != reported.end())
		return;
	reported.push_back(sprite);
	lang::Debug::printf("Sprite \"%s\" of object %s is missing: no sprite sheet or composite set holds it (%s); %s\n", sprite.c_str(),
		object.name.c_str(), searched.c_str(), outcome);
}

game::SpriteSheet const* drawKey(RenderObjectData const& object)
{
	if (object.isCompoSprite)
	{
		game::CompoSprite const* compo = object.compoSprite;
		if (compo->getSpriteCount() == 0)
			return nullptr;
		game::Sprite const* first = compo->getSpriteEntry(0).sprite;
		return first ? first->getSheet() : nullptr;
	}
	game::Sprite const* sprite = object.sprite;
	return sprite ? sprite->getSheet() : nullptr;
}

} // namespace host
