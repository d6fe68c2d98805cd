#pragma once

#include <string>

/**
 * The names of the data folder and of its sub-folders the game starts with
 * (the application's GameApp::folders, which framework::configure fills):
 * the data folder itself, each kind of file's folder in it, the device's
 * name and the effects' folder.
 */
struct GameFolders
{
	std::string data;
	std::string images;
	std::string fonts;
	std::string audio;
	std::string localization;
	std::string levels;
	std::string scripts;
	std::string commonScripts;
	std::string device;
	std::string shaders;

	/** Sets every name to its game default ("data_ipad", "images", ...). */
	void setDefaults();

	/** Empties every name. */
	void clear();
};
