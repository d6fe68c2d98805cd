-- The sample game's data check (scripts_common/gamelogic.lua runs it at
-- start, and on each level as it starts): what only the game knows of its
-- data, its definitions, materials, levels list, targets and star limits.
-- Each problem is one line naming the file (its path in the data folder),
-- the entry or definition and the field.
--
-- The file is read as a table text: it reaches no library and none of the
-- game's names. It sets newDataCheck, which the game calls once with what
-- the checks use (the Lua libraries as _G, the host's functions and tables,
-- the game's tables and helpers, see newDataCheck); the checks run on
-- those.

local _G, format, floor, pairs, ipairs, sort
local print, res, levelPath, themes, starTable, checkForLuaFile, loadLuaFileToObject
local DEFINITIONS, MATERIALS, LEVELS, BOUNDS, DEFINITIONS_FILE, STARS_FILE
local keysOf, nearest, contains, shown, isLuaName, inBounds

-- A level of more entries than this takes seconds to check and build
-- before the first frame (about a quarter of a millisecond an entry): the
-- start says so once, rather than waiting without a word.
local LARGE_LEVEL = 4000
local largeLevelSaid = false

-- The fields each table may hold, with the kind of value each takes:
-- "text", "number", "positive" (a number above 0), "nonnegative" (a number
-- of 0 or more), "flag" (true or false), "table". Fields the game does not read are not here, so a misspelt one is
-- found.
local FIELDS = {
	level = { filename = "text", gravityForceMultiplier = "number", worldGravity = "table", counts = "table", theme = "text",
		world = "table", joints = "table" },
	counts = { blocks = "number", flyers = "positive" },
	worldGravity = { x = "number", y = "number" },
	entry = { name = "text", definition = "text", type = "text", x = "number", y = "number", angle = "number", scale = "positive",
		scaleX = "positive", scaleY = "positive", sensorType = "text", gravitationMinForce = "number",
		gravitationMaxForce = "number", radius = "positive" },
	joint = { name = "text", type = "number", end1 = "text", end2 = "text", coordType = "number", x1 = "number", y1 = "number",
		x2 = "number", y2 = "number", frequency = "number", dampingRatio = "number", collideConnected = "flag",
		breakable = "flag", breakForce = "number", motor = "flag", motorSpeed = "number", maxTorque = "number", limit = "flag",
		lowerLimit = "number", upperLimit = "number", backAndForth = "flag", worldAxisX = "number", worldAxisY = "number",
		destroyTimer = "number" },
	definition = { shape = "text", width = "positive", height = "positive", radius = "positive", sprite = "text",
		material = "text", strength = "positive", density = "nonnegative", friction = "number", target = "flag", sensor = "flag" },
}
local SHAPES = { "box", "circle" }
local JOINT_TYPES = 5 -- 1 line (distance), 2 weld, 3 hinge (revolute), 4 slider (prismatic), 5 timed link
-- A line's anchors: 0 the ends' centres, 1 points of the world, 2 points on the ends.
local COORD_TYPES = { 0, 1, 2 }

-- Whether value is of kind (FIELDS).
local function ofKind(value, kind)
	local t = _G.type(value)
	if kind == "text" or kind == "table" then
		return t == (kind == "text" and "string" or "table")
	elseif kind == "flag" then
		return t == "boolean"
	end
	-- Numbers are finite; "positive" ones above 0, "nonnegative" ones not below.
	return t == "number" and value == value and value > -_G.math.huge and value < _G.math.huge and (kind ~= "positive" or value > 0)
		and (kind ~= "nonnegative" or value >= 0)
end

local KIND_NAMES = { text = "a text", number = "a number", positive = "a number above 0", nonnegative = "a number of 0 or more",
	flag = "true or false", table = "a table" }

-- Checks the fields of t against FIELDS[kind]; where names the table in a
-- line ("entry beam: "). Adds the problems to problems; returns the count
-- of unknown fields.
local function checkFields(problems, file, where, t, kind)
	local fields = FIELDS[kind]
	local keys = {}
	for key in pairs(t) do
		-- (A file read into an object of its own also holds the object's
		-- own names.)
		if kind ~= "level" or not (key == "gamelua" or key == "_G" or key == "this") then
			keys[#keys + 1] = key
		end
	end
	sort(keys, function(x, y) return _G.tostring(x) < _G.tostring(y) end)
	local unknown = 0
	for _, key in ipairs(keys) do
		local value = t[key]
		if not fields[key] and kind == "entry" and FIELDS.definition[key] then
			-- A definition's field written into an entry.
			problems[#problems + 1] = format("%s: %sunknown field \"%s\": a field of the definitions (%s), not of a level's entries",
				file, where, key, DEFINITIONS_FILE)
			unknown = unknown + 1
		elseif not fields[key] then
			problems[#problems + 1] = format("%s: %sunknown field \"%s\" (%s)", file, where, key, nearest(key, fields))
			unknown = unknown + 1
		elseif not ofKind(value, fields[key]) then
			problems[#problems + 1] = format("%s: %s%s is %s, not %s", file, where, key, shown(value), KIND_NAMES[fields[key]])
		end
	end
	return unknown
end

-- Whether a loaded sprite sheet (or composite set) holds the sprite name.
local function spriteKnown(name)
	local width, height = res.getSpriteBounds(name)
	return width > 0 or height > 0
end

-- "nearest known: "name"" for a sprite that no sheet holds: the sheets are
-- not listed, only asked, so the sprites one letter away (a letter
-- inserted, removed, changed, or two swapped) are asked for.
local SPRITE_LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-"

local function nearestSprite(name)
	local sub = _G.string.sub
	local found = {}
	local function try(candidate)
		if candidate ~= name and candidate ~= "" and spriteKnown(candidate) then
			found[#found + 1] = candidate
		end
	end
	for i = 1, #name + 1 do
		local head, tail = sub(name, 1, i - 1), sub(name, i)
		try(head .. sub(tail, 2))
		try(head .. sub(tail, 2, 2) .. sub(tail, 1, 1) .. sub(tail, 3))
		for j = 1, #SPRITE_LETTERS do
			local letter = sub(SPRITE_LETTERS, j, j)
			try(head .. letter .. tail)
			if tail ~= "" then
				try(head .. letter .. sub(tail, 2))
			end
		end
	end
	sort(found)
	return found[1] and format("nearest known: \"%s\"", found[1]) or "none is known one letter away"
end

-- The problems of the definitions (DEFINITIONS_FILE); the sprite sheets are
-- loaded.
local function checkDefinitions(problems)
	for _, name in ipairs(keysOf(DEFINITIONS)) do
		local d = DEFINITIONS[name]
		local where = format("definition %s: ", _G.tostring(name))
		local add = function(text, ...)
			problems[#problems + 1] = DEFINITIONS_FILE .. ": " .. where .. format(text, ...)
		end
		if _G.type(d) ~= "table" then
			add("is %s, not a table of fields", shown(d))
		else
			checkFields(problems, DEFINITIONS_FILE, where, d, "definition")
			if not contains(SHAPES, d.shape) then
				add("shape \"%s\" is none of \"box\", \"circle\" (%s)", _G.tostring(d.shape), nearest(d.shape, SHAPES))
			elseif d.shape == "box" and not (d.width and d.height) then
				add("a box needs width and height (metres)")
			elseif d.shape == "circle" and not d.radius and not d.sensor then
				add("a circle needs radius (metres)")
			end
			if not contains(MATERIALS, d.material) then
				add("material \"%s\" is not one of MATERIALS (%s)", _G.tostring(d.material), nearest(d.material, MATERIALS))
			end
			-- (One that is no text has its line from checkFields.)
			if _G.type(d.sprite) == "string" and d.sprite ~= "" and not spriteKnown(d.sprite) then
				add("sprite %s is in no sprite sheet (%s)", shown(d.sprite), nearestSprite(d.sprite))
			end
		end
	end
end

local checkLevelTable

-- The problems of level name (LEVELS) as packed in the data folder, and the
-- level's table when it could be read: the table given (read already, as
-- loadLevel reads it), else the file read here.
local function checkLevel(problems, name, given)
	local file = levelPath .. "/" .. name .. ".lua"
	if given then
		return checkLevelTable(problems, name, file, given)
	end
	local found, why = _G.pcall(checkForLuaFile, file)
	if not found then
		why = _G.tostring(why):match("^[^\n]*")
		if why:find("No such file", 1, true) then
			problems[#problems + 1] = format("%s: not in the data folder: a level of LEVELS must be packed (shipped_files of data/CMakeLists.txt)", file)
		else
			-- There, but not a file to read (a FIFO, a folder, a link to nothing...).
			problems[#problems + 1] = format("%s: cannot be opened: %s", file, why)
		end
		return nil
	end
	local holder = {}
	local read, message = _G.pcall(loadLuaFileToObject, file, holder, "level")
	if not read or not holder.level then
		-- The interpreter's position and message where it gives one.
		local why = _G.tostring(message or "no table"):match("^[^\n]*")
		local at = why:find(file .. ":", 1, true)
		problems[#problems + 1] = format("%s: cannot be read: %s", file, at and why:sub(at) or why)
		return nil
	end
	return checkLevelTable(problems, name, file, holder.level)
end

-- The problems of level name's table level, read from file.
checkLevelTable = function(problems, name, file, level)
	local add = function(text, ...)
		problems[#problems + 1] = file .. ": " .. format(text, ...)
	end
	checkFields(problems, file, "", level, "level")
	if level.filename ~= name .. ".lua" then
		add("filename is \"%s\", not \"%s\" (the file's own name)", _G.tostring(level.filename), name .. ".lua")
	end
	if level.theme ~= nil and not themes[level.theme] then
		add("theme \"%s\" is not in the themes table of %s (%s)", _G.tostring(level.theme), DEFINITIONS_FILE, nearest(level.theme, themes))
	end
	if _G.type(level.counts) == "table" then
		checkFields(problems, file, "counts: ", level.counts, "counts")
	end
	if _G.type(level.worldGravity) == "table" then
		checkFields(problems, file, "worldGravity: ", level.worldGravity, "worldGravity")
	end
	local names = {}
	local world = _G.type(level.world) == "table" and level.world or {}
	local keys = keysOf(world)
	if #keys > LARGE_LEVEL and not largeLevelSaid then
		largeLevelSaid = true
		print(format("Lantern Drift: level %s holds %d entries: checking and building it takes a few seconds\n", name, #keys))
	end
	for _, key in ipairs(keys) do
		local entry = world[key]
		local where = format("entry %s: ", _G.tostring(key))
		if _G.type(entry) ~= "table" then
			add("%sis %s, not a table", where, shown(entry))
		else
			-- A misspelt field is its one line: what it leaves missing is not
			-- reported again.
			local misspelt = checkFields(problems, file, where, entry, "entry") > 0
			local definition = DEFINITIONS[entry.definition]
			if entry.definition == nil then
				if not misspelt then
					add("%sno definition", where)
				end
			elseif definition == nil then
				add("%sdefinition \"%s\" is not in DEFINITIONS of %s (%s)", where, _G.tostring(entry.definition), DEFINITIONS_FILE,
					nearest(entry.definition, DEFINITIONS))
			elseif _G.type(definition) == "table" then
				-- (One that is no table has its line from checkDefinitions.)
				if entry.type ~= nil and entry.type ~= definition.shape and contains(SHAPES, definition.shape) then
					add("%stype \"%s\" is not the shape of %s (\"%s\"); leave type out or write \"%s\"", where, _G.tostring(entry.type),
						entry.definition, _G.tostring(definition.shape), _G.tostring(definition.shape))
				end
				if definition.shape == "circle" and (entry.scaleX or entry.scaleY) then
					add("%s%s stretches boxes only; a circle (%s) takes scale", where, entry.scaleX and "scaleX" or "scaleY", entry.definition)
				end
				if definition.sensor and not entry.radius then
					add("%sa sensor (%s) needs radius (world pixels)", where, entry.definition)
				end
				-- A target beyond the bounds never breaks: the level is never won.
				if definition.target and ofKind(entry.x, "number") and ofKind(entry.y, "number") and not inBounds(entry.x, entry.y) then
					add("%sthe target at x %s, y %s lies outside the level's bounds (x %d to %d, y %d to 0; BOUNDS of %s): the level can never be won",
						where, shown(entry.x), shown(entry.y), BOUNDS.left, BOUNDS.right, BOUNDS.top, DEFINITIONS_FILE)
				end
			end
			if entry.sensorType ~= nil and entry.sensorType ~= "gravitation" then
				add("%ssensorType \"%s\" is not \"gravitation\"", where, _G.tostring(entry.sensorType))
			elseif entry.sensorType == "gravitation" and not misspelt then
				for _, field in ipairs({ "gravitationMinForce", "gravitationMaxForce", "radius" }) do
					if entry[field] == nil then
						add("%sa gravity well (sensorType \"gravitation\") needs %s", where, field)
					end
				end
			end
			for _, field in ipairs({ "x", "y" }) do
				if entry[field] == nil and not misspelt then
					add("%sno %s (world pixels)", where, field)
				end
			end
			local objectName = _G.type(entry.name) == "string" and entry.name or _G.tostring(key)
			if names[objectName] then
				add("%sname \"%s\" is also entry %s's", where, objectName, names[objectName])
			end
			names[objectName] = _G.tostring(key)
		end
	end
	local joints = _G.type(level.joints) == "table" and level.joints or {}
	for i, joint in ipairs(joints) do
		local where = format("joint %s: ", _G.type(joint) == "table" and _G.type(joint.name) == "string" and joint.name or _G.tostring(i))
		if _G.type(joint) ~= "table" then
			add("%sis %s, not a table", where, shown(joint))
		else
			checkFields(problems, file, where, joint, "joint")
			if not (_G.type(joint.type) == "number" and joint.type >= 1 and joint.type <= JOINT_TYPES and joint.type == floor(joint.type)) then
				add("%stype %s is not 1 (line), 2 (weld), 3 (hinge), 4 (slider) or 5 (timed link)", where, shown(joint.type))
			end
			-- (One that is no number has its line from checkFields.)
			if _G.type(joint.coordType) == "number" and not contains(COORD_TYPES, joint.coordType) then
				add("%scoordType %s is not 0 (the ends' centres), 1 (x1, y1, x2, y2 points of the world) or 2 (x1, y1, x2, y2 points on the ends)",
					where, shown(joint.coordType))
			end
			for _, field in ipairs({ "end1", "end2" }) do
				if not names[joint[field]] then
					add("%s%s \"%s\" names no object of the level (%s)", where, field, _G.tostring(joint[field]), nearest(joint[field], names))
				end
			end
		end
	end
	return level
end

-- The stars' file: every level of LEVELS has its three limits, none below
-- the one before, and every limit is a level's.
local function checkStars(problems)
	local stars = _G.type(starTable) == "table" and starTable or {}
	for _, name in ipairs(LEVELS) do
		local limits = stars[name]
		if not isLuaName(name) then
			-- (Its line comes from the levels' check.)
		elseif limits == nil then
			problems[#problems + 1] = format("%s: no star limits for level \"%s\": its stars would always be 0", STARS_FILE, name)
		else
			local rising = _G.type(limits) == "table" and #limits == 3
			for i = 1, 3 do
				rising = rising and _G.type(limits[i]) == "number" and (i == 1 and limits[i] > 0 or i > 1 and limits[i] >= limits[i - 1])
			end
			if not rising then
				problems[#problems + 1] = format("%s: %s: the limits are not three numbers above 0, each at least the one before", STARS_FILE, name)
			end
		end
	end
	local others = {}
	for key in pairs(stars) do
		if not contains(LEVELS, key) then
			others[#others + 1] = _G.tostring(key)
		end
	end
	sort(others)
	for _, name in ipairs(others) do
		problems[#problems + 1] = format("%s: limits for \"%s\", a level not in LEVELS of %s (%s)", STARS_FILE, name, DEFINITIONS_FILE,
			nearest(name, LEVELS))
	end
end

-- The checks, given what they check by: given._G (the Lua libraries);
-- the host's print, res, levelPath, checkForLuaFile, loadLuaFileToObject
-- and its starTable; the game's themes, DEFINITIONS, MATERIALS, LEVELS,
-- BOUNDS, DEFINITIONS_FILE, STARS_FILE and its helpers keysOf, nearest,
-- contains, shown, isLuaName and inBounds. Returns { definitions =
-- function(problems), level = function(problems, name, given), stars =
-- function(problems) }, each adding its lines to problems; level returns
-- the level's table when it could be read (given, a table loadLevel read
-- already, else the file read here).
function newDataCheck(given)
	_G = given._G
	format, floor, sort = _G.string.format, _G.math.floor, _G.table.sort
	pairs, ipairs = _G.pairs, _G.ipairs
	print, res, levelPath, themes, starTable = given.print, given.res, given.levelPath, given.themes, given.starTable
	checkForLuaFile, loadLuaFileToObject = given.checkForLuaFile, given.loadLuaFileToObject
	DEFINITIONS, MATERIALS, LEVELS, BOUNDS = given.DEFINITIONS, given.MATERIALS, given.LEVELS, given.BOUNDS
	DEFINITIONS_FILE, STARS_FILE = given.DEFINITIONS_FILE, given.STARS_FILE
	keysOf, nearest, contains, shown, isLuaName, inBounds = given.keysOf, given.nearest, given.contains, given.shown,
		given.isLuaName, given.inBounds
	return { definitions = checkDefinitions, level = checkLevel, stars = checkStars }
end
