/*
 * Sets every folder name to the game's default, or empties them all.
 */
#include "GameFolders.h"

void GameFolders::setDefaults()
{
	data = "data_ipad";
	images = "images";
	fonts = "fonts";
	audio = "audio";
	localization = "localization";
	levels = "levels";
	scripts = "scripts";
	commonScripts = "scripts_common";
	shaders = "shaders";
	device = "ipad";
}

void GameFolders::clear()
{
	*this = GameFolders();
}
