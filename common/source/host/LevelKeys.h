#pragma once

#include <string_view>

namespace host
{

/**
 * The keys of a level file, in one place: those of the level itself and
 * those of each object of its "world", each with the rule by which the
 * level writer (Levels::saveLevel, Levels::saveLevelForReload) takes it
 * from the scene the scripts keep in "objects". The writer walks these
 * rows in order; a key of an object read from a level file that no row
 * names is written back as it was read (isObjectKey); an object of a
 * definition of SKIPPED is left out. A new key of the level editor is one
 * row here. The sample game's data check names the keys it reads; a test
 * holds them to these rows.
 */
namespace LevelKeys
{

/** When a row's key is taken from what the scripts keep (and only when it is there). */
enum class When
{
	/** Always. */
	ALWAYS,
	/** Not for a reload (the editor's file only). */
	NOT_FOR_RELOAD,
	/** Not for a reload, and only a string other than "NONE". */
	FILTER_CATEGORY,
	/** Not for a reload, and only a table. */
	TRIGGERS,
	/** When the object has no "scale". */
	WITHOUT_SCALE,
	/** Only a non-empty string. */
	SENSOR_TYPE,
	/** When "sensorType" is "gravitation". */
	GRAVITATION,
	/** When "sensorType" is "gravitation" and the object has no "radius" (an area, not a well). */
	GRAVITATION_AREA,
	/** When "sensorType" is "stream". */
	STREAM,
	/** When "sensorType" is "killing". */
	KILLING,
	/** When "canBeEdited" is true, and only a number. */
	EDITABLE_NUMBER,
};

struct Row
{
	char const* key;
	When when;
};

/** The level's own keys, in the order they are written (ALWAYS or NOT_FOR_RELOAD). */
inline constexpr Row LEVEL[] = {
	{"trainCarts", When::ALWAYS},
	{"theme", When::ALWAYS},
	{"flyerCameraData", When::ALWAYS},
	{"castleCameraData", When::ALWAYS},
	{"focusCameraData", When::ALWAYS},
	{"physicsToWorld", When::ALWAYS},
	{"joints", When::ALWAYS},
	{"compounds", When::ALWAYS},
	{"counts", When::ALWAYS},
	{"doNotWaitForMovingObjects", When::ALWAYS},
	{"themeSprites", When::ALWAYS},
	{"gravityForceMultiplier", When::ALWAYS},
	{"worldGravity", When::NOT_FOR_RELOAD},
};

/** A scene object's keys, in the order they are taken; a key may have more than one row. */
inline constexpr Row OBJECT[] = {
	{"angle", When::ALWAYS},
	{"x", When::ALWAYS},
	{"y", When::ALWAYS},
	{"name", When::ALWAYS},
	{"definition", When::ALWAYS},
	{"gravityFilterCategory", When::FILTER_CATEGORY},
	{"triggerEvents", When::TRIGGERS},
	{"type", When::ALWAYS},
	{"scale", When::ALWAYS},
	{"scaleX", When::WITHOUT_SCALE},
	{"scaleY", When::WITHOUT_SCALE},
	{"themeTexture", When::ALWAYS},
	{"startNumber", When::ALWAYS},
	{"episodeType", When::ALWAYS},
	{"pageNumber", When::ALWAYS},
	{"shotPattern", When::ALWAYS},
	{"useEmotionSensor", When::ALWAYS},
	{"sensorType", When::SENSOR_TYPE},
	{"gravitationMinForce", When::GRAVITATION},
	{"gravitationMaxForce", When::GRAVITATION},
	{"radius", When::GRAVITATION},
	{"width", When::GRAVITATION_AREA},
	{"height", When::GRAVITATION_AREA},
	{"forceAngle", When::GRAVITATION_AREA},
	{"radius", When::STREAM},
	{"force", When::STREAM},
	{"nodes", When::STREAM},
	{"vertices", When::STREAM},
	{"width", When::KILLING},
	{"height", When::KILLING},
	{"explosionRadius", When::EDITABLE_NUMBER},
	{"explosionForce", When::EDITABLE_NUMBER},
	{"explosionDamageRadius", When::EDITABLE_NUMBER},
	{"explosionDamage", When::EDITABLE_NUMBER},
	{"startingForce", When::EDITABLE_NUMBER},
	{"forceAngle", When::EDITABLE_NUMBER},
};

/** A definition whose objects the writer leaves out of the level's "world". */
struct SkippedDefinition
{
	char const* definition;
	/** Left out only of the level kept for a reload (Levels::saveLevelForReload). */
	bool reloadOnly;
};

/** The definitions the writer leaves out: the target sensors, the second pair only for a reload. */
inline constexpr SkippedDefinition SKIPPED[] = {
	{"BLOCK_SENSOR_TARGET_A", false},
	{"BLOCK_SENSOR_TARGET_B", false},
	{"BLOCK_SENSOR_TARGET_A_2", true},
	{"BLOCK_SENSOR_TARGET_B_2", true},
};

/** True when the writer leaves an object of definition out (of a level for a reload when forReload). */
constexpr bool isSkipped(std::string_view definition, bool forReload)
{
	for (SkippedDefinition const& skipped : SKIPPED)
	{
		if (definition == skipped.definition && (forReload || !skipped.reloadOnly))
			return true;
	}
	return false;
}

/** True when a row of OBJECT names key. */
constexpr bool isObjectKey(std::string_view key)
{
	for (Row const& row : OBJECT)
	{
		if (key == row.key)
			return true;
	}
	return false;
}

} // namespace LevelKeys

} // namespace host
